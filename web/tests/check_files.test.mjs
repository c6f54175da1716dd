// The check's words and files in the page, in Debian's Chromium, headless,
// opened from disk: a shared link fills the fields and calculates but starts
// no check; the verdict in Russian is the check window's words for the
// figures kvarnis-nec prints for the same design; a measured .s1p (made
// from kvarnis-nec's Touchstone export, shifted) is laid over the Smith
// chart before a check, against its own reference, and over the SWR,
// impedance and Smith charts after one, against the design's Rвх; a file
// that is no one-port Touchstone is refused with the check window's
// message; each export's bytes are kvarnis-nec's.
//
// KV_WEB_PAGE: the page built with the tests' design table; KV_NEC_TOOL:
// kvarnis-nec of the main build (build/bin/kvarnis-nec).
import assert from "node:assert/strict";
import { copyFileSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";
import { toolCheck } from "./check_page.mjs";
import { closeMessageBox, messageBox, root, waitFor } from "./steps.mjs";

const pagePath = join(root, process.env.KV_WEB_PAGE ?? "build-web/fixture/kvarnis.html");

// The small design of check.test.mjs (6 dipoles), in the window's order.
const kDesign = ["5", "75", "8", "1", "2", "12"];
// Its check took 8 to 16 s on two cores under load; a broken check fails
// here rather than holding the test command.
const kCheckTimeout = 300_000;
const kExports = [
  ["CheckSaveDeck", "lpda.nec"],
  ["CheckSaveCsv", "sweep.csv"],
  ["CheckSaveJson", "sweep.json"],
  ["CheckSaveTouchstone", "lpda.s1p"],
];

let folder;
let browser;
let page;
let report; // kvarnis-nec's report of the design
const errors = [];

async function openPage(url) {
  const opened = await browser.newPage({ locale: "en-US", viewport: { width: 1280, height: 800 } });
  // No save dialog: the exports come as downloads.
  await opened.addInitScript(() => {
    delete window.showSaveFilePicker;
  });
  opened.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  opened.on("pageerror", (error) => errors.push(String(error)));
  opened.on("request", (request) => {
    if (!/^(file|data|blob):/.test(request.url())) errors.push(`request beyond the page: ${request.url()}`);
  });
  await opened.goto(url);
  return opened;
}

before(async () => {
  folder = mkdtempSync(join(tmpdir(), "kvarnis-check-files-"));
  copyFileSync(pagePath, join(folder, "kvarnis.html"));
  // kvarnis-nec's report and exports of the design.
  const args = [...kDesign, "--table", join(root, "tests/data/datebase.txt")];
  for (const [option, name] of [
    ["--deck", "lpda.nec"],
    ["--csv", "sweep.csv"],
    ["--json", "sweep.json"],
    ["--s1p", "lpda.s1p"],
  ])
    args.push(option, join(folder, `tool-${name}`));
  report = toolCheck(args);
  // What the report says of the files written is kvarnis-nec's alone.
  report = report.replace(/^(deck|sweep|input reflection) written to .*\n/gm, "");
  browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
  });
  page = await openPage(pathToFileURL(join(folder, "kvarnis.html")).href);
  await page.waitForSelector("body[data-check-ready]");
  for (const [k, value] of kDesign.entries()) await page.fill(`#Edit${k}`, value);
});

after(async () => {
  await browser?.close();
  rmSync(folder, { recursive: true, force: true });
  assert.deepEqual(errors, []);
});

const comma = (v, digits) => v.toFixed(digits).replace(".", ",");

test("a shared link fills the fields and calculates; the check waits for its button", async () => {
  const fragment = kDesign.map((v, k) => `Edit${k}=${v}`).join("&");
  const linked = await openPage(`${pathToFileURL(join(folder, "kvarnis.html")).href}#${fragment}`);
  // The calculation begins in the task that marks the page ready.
  await waitFor(linked, "body[data-ready][data-check-ready]:not([data-busy])");
  const state = await linked.evaluate(() => ({
    results: ["Edit21", "Edit22", "Edit25"].map((id) => document.getElementById(id).value),
    check: document.body.dataset.check ?? "none",
    start: !document.getElementById("CheckStart").disabled,
    cancel: !document.getElementById("CheckCancel").disabled,
    progress: document.getElementById("CheckProgress").textContent,
  }));
  assert.deepEqual(state, { results: ["0.8", "6", "16.83"], check: "none", start: true, cancel: false, progress: "" });
  await linked.close();
});

// A measured sweep from kvarnis-nec's Touchstone file (S11 against 75 ohm):
// every fifth frequency down from the band's top, 3 % higher (the top ones
// beyond the band), with 25 ohm more reactance, written against 50 ohm; its
// points (MHz and impedance).
function shiftedS1p() {
  const points = readFileSync(join(folder, "tool-lpda.s1p"), "utf8")
    .split("\n")
    .filter((line) => /^\d/.test(line))
    .filter((_, k, all) => (all.length - 1 - k) % 5 === 0)
    .map((line) => {
      const [mhz, re, im] = line.split(" ").map(Number);
      // Z = 75 (1 + S) / (1 - S)
      const d = (1 - re) ** 2 + im ** 2;
      const r = (75 * (1 - re * re - im * im)) / d;
      const x = (75 * 2 * im) / d + 25;
      return { mhz: mhz * 1.03, r, x };
    });
  const lines = points.map(({ mhz, r, x }) => {
    // S = (Z - 50) / (Z + 50)
    const d = (r + 50) ** 2 + x ** 2;
    return `${mhz.toFixed(6)} ${((r * r + x * x - 2500) / d).toFixed(12)} ${((100 * x) / d).toFixed(12)}`;
  });
  writeFileSync(join(folder, "shifted.s1p"), `! measured\n# MHz S RI R 50\n${lines.join("\n")}\n`);
  return points;
}

// What the pointer over a measured point writes, its SWR against `r0`.
function measuredReadout({ mhz, r, x }, r0) {
  const g = Math.hypot(r - r0, x) / Math.hypot(r + r0, x);
  return `измерение, ${mhz.toFixed(3)} МГц: КСВ ${((1 + g) / (1 - g)).toFixed(2)}, R ${r.toFixed(1)} Ом, X ${x.toFixed(1)} Ом`;
}

// A finger on the Smith chart's dot of the measured sweep's lowest frequency.
async function pointAtMeasured() {
  await page.click("#CheckTabSmith");
  await page.$eval("#CheckTabSmithPanel circle.lowest.measured", (dot) => {
    const box = dot.getBoundingClientRect();
    const at = { clientX: box.x + box.width / 2, clientY: box.y + box.height / 2, pointerType: "touch", bubbles: true };
    dot.dispatchEvent(new PointerEvent("pointerdown", at));
  });
  return page.textContent("#CheckPointed");
}

let measured;

test("a measured .s1p before a check: on the Smith chart against its own reference; a broken one is refused", async () => {
  measured = shiftedS1p();
  await page.setInputFiles("#CheckMeasuredFile", join(folder, "shifted.s1p"));
  await waitFor(page, "#CheckFilesStatus:not(:empty)");
  assert.equal(await page.textContent("#CheckFilesStatus"), `Измерение shifted.s1p: ${measured.length} частот`);
  assert.equal(await pointAtMeasured(), measuredReadout(measured[0], 50));
  const traces = await page.$$eval("#CheckTabSmithPanel polyline", (lines) =>
    lines.map((l) => [l.getAttribute("class"), l.getAttribute("points").split(" ").length]),
  );
  assert.deepEqual(traces, [["curve measured band0", measured.length]]);

  writeFileSync(join(folder, "bad.s1p"), "# MHZ Z RI R 50\n145 1 2\n");
  await page.setInputFiles("#CheckMeasuredFile", join(folder, "bad.s1p"));
  assert.deepEqual(await messageBox(page), {
    title: "Кварнис",
    text: "Измерение bad.s1p не прочитано: Touchstone line 1: Z parameters; only S parameters are read",
    stop: true,
  });
  await closeMessageBox(page);
  assert.equal(await page.textContent("#CheckFilesStatus"), `Измерение shifted.s1p: ${measured.length} частот`);
});

// The CSV's frequency nearest to `mhz` (which the report prints to three
// decimals), to two, as the verdict writes it.
function csvMhz(rows, mhz) {
  let best = rows[0];
  for (const row of rows) if (Math.abs(row.mhz - mhz) < Math.abs(best.mhz - mhz)) best = row;
  return comma(best.mhz, 2);
}

// The check window's verdict for the figures kvarnis-nec printed: its
// words as they stand in the window's tests, the numbers from the report
// (and where the verdict writes a frequency to two decimals, from the CSV's
// six, which the report's three would round twice).
function desktopVerdict() {
  const rows = readFileSync(join(folder, "tool-sweep.csv"), "utf8")
    .trim()
    .split("\n")
    .slice(1)
    .map((line) => {
      const [mhz, , , , , swr] = line.split(",").map(Number);
      return { mhz, swr };
    });
  const n = (pattern) => {
    const found = report.match(pattern);
    assert.ok(found, String(pattern));
    return found.slice(1).map(Number);
  };
  const [gainMean, asked, gainMin, gainMax] = n(/forward gain: mean ([\d.-]+) dBi \(asked ([\d.-]+), off by [\d.+-]+ dB\), min ([\d.-]+), max ([\d.-]+)/);
  const [fbMedian, fbMin] = n(/front-to-back: median ([\d.-]+) dB, min ([\d.-]+) dB/);
  const [swrMax, swrMaxMhz, share] = n(/SWR against 75 ohm: max ([\d.]+) at ([\d.]+) MHz, at most 2.5 on (\d+) % of the band/);
  const [powerMin, powerMax] = n(/power check \(average power gain\): ([\d.]+) \.\. ([\d.]+)/);
  const verdict = report.match(/criteria \(.*\): (met|NOT met: (.*))\n/);
  const failed = (verdict[2] ?? "").split(", ");
  const mark = (name) => (failed.includes(name) ? "✗" : "✓");
  const off = comma(Number((gainMean - asked).toFixed(2)), 2);
  const notchText = report.match(/SWR above 2.5: (.*)\n/)[1];
  const notches =
    notchText === "none"
      ? ["   Провалов согласования (КСВ выше 2,5) нет."]
      : [
          "   Провалы согласования (КСВ выше 2,5):",
          ...notchText.split(", ").map((notch) => {
            const single = notch.match(/^([\d.]+) MHz \(SWR ([\d.]+)\)$/);
            if (single)
              return `   • ${csvMhz(rows, +single[1])} МГц, пик КСВ ${comma(+single[2], 2)} на ${csvMhz(rows, +single[1])} МГц`;
            const [, from, to, swr, peak] = notch.match(/^([\d.]+)-([\d.]+) MHz \(peak ([\d.]+) at ([\d.]+)\)$/);
            return `   • ${csvMhz(rows, +from)}–${csvMhz(rows, +to)} МГц, пик КСВ ${comma(+swr, 2)} на ${csvMhz(rows, +peak)} МГц`;
          }),
        ];
  assert.equal(csvMhz(rows, swrMaxMhz), comma(rows.reduce((a, b) => (b.swr > a.swr ? b : a)).mhz, 2));
  return [
    verdict[1] === "met" ? "Обещание таблицы выполнено." : "Обещание таблицы не выполнено.",
    "Обещание: КУ ±0,5 дБ, КСВ <= 2,5 на 90 % полосы, КЗД >= 15 дБ, мощность 0,98…1,02.",
    "Модель: проводники без потерь, свободное пространство; алюминиевые вибраторы теряют 0,01–0,06 дБ " +
      "усиления (самые тонкие вибраторы таблицы, 200–300 МГц).",
    "",
    `${mark("gain")} Усиление вперёд в среднем по полосе ${comma(gainMean, 2)} дБи при заданном ${comma(asked, 2)} дБ ` +
      `(отклонение ${off} дБ, допуск ±0,5); от ${comma(gainMin, 2)} до ${comma(gainMax, 2)} дБи.`,
    `${mark("SWR")} КСВ ≤ 2,5 на ${share} % полосы (нужно не меньше 90 %).`,
    `   Наибольший КСВ ${comma(swrMax, 2)} на ${csvMhz(rows, swrMaxMhz)} МГц.`,
    ...notches,
    `${mark("F/B")} Отношение вперёд/назад (медиана) ${comma(fbMedian, 1)} дБ (нужно не меньше 15 дБ); ` +
      `наименьшее ${comma(fbMin, 1)} дБ.`,
    `${mark("power")} Проверка мощности (средний коэффициент усиления по сфере) ${comma(powerMin, 3)}…` +
      `${comma(powerMax, 3)} (нужно 0,98…1,02).`,
  ].join("\n");
}

test("the verdict in Russian is the check window's for kvarnis-nec's figures; the measured sweep scored against Rвх", async () => {
  await page.click("#CheckTabVerdict");
  await page.click("#CheckStart");
  await page.waitForSelector("body[data-check=running]");
  assert.equal(await page.textContent("#CheckVerdict"), "Идёт расчёт…");
  for (const [id] of kExports) assert.ok(await page.locator(`#${id}`).isDisabled(), id);
  await page.waitForSelector("body[data-check=done], body[data-check=stopped]", { timeout: kCheckTimeout });
  assert.equal(await page.getAttribute("body", "data-check"), "done", await page.textContent("#CheckProgress"));
  // The full report stays beside it, kvarnis-nec's without its first two lines.
  assert.equal(await page.textContent("#CheckReport"), report.replace(/^table: .*\ninputs: .*\n/, ""));
  assert.equal(await page.textContent("#CheckVerdict"), desktopVerdict());
  // Inside the promise's domain: no warning.
  assert.ok(await page.locator("#CheckDomain").isHidden());

  // The measured sweep now against the design's 75 ohm: its points within
  // the band on the SWR and impedance charts, all of them on the Smith chart.
  assert.equal(await pointAtMeasured(), measuredReadout(measured[0], 75));
  const band = await page.$$eval("#CheckTabSmithPanel polyline.simulated", ([line]) => line.getAttribute("points"));
  assert.ok(band.length > 0);
  const top = Number(report.match(/^\s+([\d.]+)\s.*\n\nforward gain/m)[1]);
  const inBand = measured.filter((p) => p.mhz <= top + 0.0005).length;
  assert.ok(inBand < measured.length && inBand > measured.length / 2, `${inBand} of ${measured.length}`);
  await page.click("#CheckTabSwr");
  const over = await page.$$eval("#CheckTabSwrPanel polyline.measured", (lines) =>
    lines.map((l) => l.getAttribute("points").trim().split(" ").length),
  );
  assert.deepEqual(over, [inBand, inBand, inBand]);
  const legends = await page.$$eval("#CheckTabSwrPanel .legend", (texts) => texts.map((t) => t.textContent));
  for (const name of ["КСВ, измеренный", "Rвх, измеренное", "Xвх, измеренное"]) assert.ok(legends.includes(name), name);
});

test("each export's bytes are kvarnis-nec's for the same design", async () => {
  for (const [id, name] of kExports) {
    const [download] = await Promise.all([page.waitForEvent("download"), page.click(`#${id}`)]);
    assert.equal(download.suggestedFilename(), name);
    assert.ok(readFileSync(await download.path()).equals(readFileSync(join(folder, `tool-${name}`))), name);
    assert.equal(await page.textContent("#CheckFilesStatus"), `Записан файл ${name}`);
  }
});

test("a design outside the promise's domain is told so as its check begins", async () => {
  await page.click("#CheckTabVerdict");
  await page.fill("#Edit1", "100");
  await page.click("#CheckStart");
  await page.waitForSelector("body[data-check=running]");
  assert.equal(
    await page.textContent("#CheckDomain"),
    "Внимание: конструкция вне области, для которой таблица что-либо обещает; оценка ниже — только расчёт, " +
      "не обещание таблицы:\n• Rвх 100 Ом: вне 50–75 Ом",
  );
  await page.click("#CheckCancel");
  await page.waitForSelector("body[data-check=stopped]");
  assert.equal(await page.textContent("#CheckVerdict"), "Проверка отменена.");
});
