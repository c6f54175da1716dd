// The check in the page, in Debian's Chromium, headless, opened from disk:
// nec2c in the page's Workers gives the same report as `kvarnis-nec check`
// of the same design, to every printed digit (every frequency's row, the
// band-mean gain, the largest SWR, the median F/B, the power check and the
// verdict); a check cancelled halfway stops, and the next one gives the
// same report again. The checked design's charts: every frequency on the
// sweep's charts and the Smith chart, its SWR limit's circle, the pattern
// cuts, and the values under a mouse and under a finger; a screenshot of
// each tab at 1280 x 800 and 390 x 844.
//
// KV_WEB_PAGE: the page built with the tests' design table; KV_NEC_TOOL:
// kvarnis-nec of the main build (build/bin/kvarnis-nec); KV_WEB_SHOTS: where
// the screenshot of the checked design goes.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { rmSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";
import { openCheckPage } from "./check_page.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const pagePath = resolve(root, process.env.KV_WEB_PAGE ?? "build-web/fixture/kvarnis.html");
const tool = resolve(root, process.env.KV_NEC_TOOL ?? "build/bin/kvarnis-nec");
const shots = resolve(root, process.env.KV_WEB_SHOTS ?? "build-web");

// A small design of the tests' table (6 dipoles): a, Rвх, gain, lambda
// min, lambda max, d, in the window's order.
const kDesign = ["5", "75", "8", "1", "2", "12"];
// A check of it took 8 to 16 s on two cores under a load of 15; a broken
// check fails here rather than holding the test command.
const kCheckTimeout = 300_000;

let folder;
let browser;
let page;
let errors = [];

before(async () => {
  ({ folder, browser, page, errors } = await openCheckPage(pagePath, { prefix: "kvarnis-check-" }));
  for (const [k, value] of kDesign.entries()) await page.fill(`#Edit${k}`, value);
});

after(async () => {
  await browser?.close();
  rmSync(folder, { recursive: true, force: true });
  assert.deepEqual(errors, []);
});

// What kvarnis-nec prints for the design, without its first two lines
// (the table's file and the inputs): the report the page shows. Its exit
// status 3 says the criteria are not met; the report is printed all the same.
let toolOutput;
function toolReport() {
  if (toolOutput === undefined) {
    const args = ["check", ...kDesign, "--table", join(root, "tests/data/datebase.txt")];
    try {
      toolOutput = execFileSync(tool, args, { encoding: "utf8", env: { ...process.env, LC_ALL: "C.UTF-8" } });
    } catch (e) {
      if (e.status !== 3) throw e;
      toolOutput = e.stdout;
    }
  }
  return toolOutput.replace(/^table: .*\ninputs: .*\n/, "");
}

async function checkToEnd() {
  await page.click("#CheckStart");
  await page.waitForSelector("body[data-check=running]");
  await page.waitForSelector("body[data-check=done], body[data-check=stopped]", { timeout: kCheckTimeout });
  assert.equal(await page.getAttribute("body", "data-check"), "done", await page.textContent("#CheckProgress"));
  return page.textContent("#CheckReport");
}

test("the page's check prints what kvarnis-nec check prints", async () => {
  const report = await checkToEnd();
  assert.equal(report, toolReport());
  // The even sweep's 101 frequencies and those added where neighbours differ.
  const rows = report.split("\n").filter((line) => /^\s+\d+\.\d{3}\s/.test(line)).length;
  assert.ok(rows > 101, `${rows} rows: this design's sweep is refined`);
  assert.equal(await page.textContent("#CheckProgress"), `${rows} из ${rows} частот`);
  // The verdict in the check window's words (check_files.test.mjs holds them).
  assert.match(await page.textContent("#CheckVerdict"), /^Обещание таблицы (не )?выполнено\.\n/);
  await checkCharts(report);
});

// The report's frequency rows, as the pointer's readout writes them.
function readouts(report) {
  const rows = report.split("\n").filter((line) => /^\s+\d+\.\d{3}\s/.test(line));
  return rows.map((line) => {
    const [mhz, , gain, fb, r, x, swr] = line.trim().split(/\s+/);
    return `${mhz} МГц: КСВ ${swr}, R ${r} Ом, X ${x} Ом, усиление ${gain} дБи, F/B ${fb} дБ`;
  });
}

async function points(panel) {
  return page.$$eval(`#${panel} polyline`, (lines) =>
    lines.map((l) => l.getAttribute("points").trim().split(" ").map((p) => p.split(",").map(Number))),
  );
}

async function checkCharts(report) {
  const rows = readouts(report);
  const count = rows.length;
  assert.ok(count >= 101, `${count} rows`);
  // SWR; R and X; gain; F/B: a point for every frequency, in frequency order.
  for (const [panel, lines] of [
    ["CheckTabSwrPanel", 3],
    ["CheckTabGainPanel", 2],
    ["CheckTabSmithPanel", 1],
  ]) {
    // A panel's charts are drawn when it is shown.
    await page.click(`#${panel.replace(/Panel$/, "")}`);
    const drawn = await points(panel);
    assert.equal(drawn.length, lines, panel);
    for (const line of drawn) assert.equal(line.length, count, panel);
  }
  for (const line of (await points("CheckTabSwrPanel")).concat(await points("CheckTabGainPanel")))
    for (let k = 1; k < line.length; ++k) assert.ok(line[k][0] > line[k - 1][0]);
  // The limits: SWR 2.5 on 90 % of the band, the gain asked and its
  // tolerance, the band's mean, the F/B median's limit.
  const legends = await page.$$eval("#Check .legend", (texts) => texts.map((t) => t.textContent));
  for (const name of [
    "предел КСВ 2.5 на 90 % полосы",
    "КУ заданный 8.0 дБи",
    "КУ заданный ±0.5 дБ",
    "предел F/B 15.0 дБ (медиана)",
  ])
    assert.ok(legends.includes(name), name);
  const mean = report.match(/forward gain: mean ([\d.-]+) dBi/)[1];
  assert.ok(legends.includes(`средний КУ в полосе ${mean} дБи`), mean);
  // The Smith chart's SWR 2.5 circle: |Γ| = 1.5 / 3.5 of the unit circle.
  const circle = await page.$eval("#CheckTabSmithPanel svg", (svg) => ({
    unit: Number(svg.querySelector("circle.frame").getAttribute("r")),
    swr: Number(svg.querySelector("circle.swr-circle").getAttribute("r")),
    label: [...svg.querySelectorAll("text")].map((t) => t.textContent).find((t) => t.startsWith("КСВ")),
  }));
  assert.ok(Math.abs(circle.swr / circle.unit - 1.5 / 3.5) < 1e-6, JSON.stringify(circle));
  assert.equal(circle.label, "КСВ 2.5");
  // Each plane's three cuts (the band's ends and its geometric middle), every
  // 2 degrees round and closed, each reaching its peak on the outer ring and
  // no point beyond it or inside the centre.
  const band = [rows[0], rows[count - 1]].map((row) => Number(row.split(" ")[0]));
  for (const plane of ["E", "H"]) {
    const chart = await page.$eval(`#CheckTabPatternsPanel svg[aria-label^="плоскость ${plane}"]`, (svg) => {
      const rings = [...svg.querySelectorAll("circle.ring")].map((c) => Number(c.getAttribute("r")));
      const centre = svg.querySelector("circle.ring");
      return {
        rings,
        centre: [Number(centre.getAttribute("cx")), Number(centre.getAttribute("cy"))],
        legends: [...svg.querySelectorAll(".legend")].map((t) => t.textContent),
        labels: [...svg.querySelectorAll(".ring-label")].map((t) => t.textContent),
        cuts: [...svg.querySelectorAll("polyline.cut")].map((l) =>
          l.getAttribute("points").split(" ").map((p) => p.split(",").map(Number)),
        ),
      };
    });
    assert.deepEqual(chart.labels, ["-30 дБ", "-20 дБ", "-10 дБ", "0 дБ"]);
    const outer = Math.max(...chart.rings);
    assert.equal(chart.cuts.length, 3, plane);
    for (const cut of chart.cuts) {
      assert.equal(cut.length, 181, plane);
      assert.deepEqual(cut[0], cut[180]);
      const radii = cut.map(([x, y]) => Math.hypot(x - chart.centre[0], y - chart.centre[1]));
      assert.ok(Math.abs(Math.max(...radii) - outer) < 0.1, plane);
    }
    const mhz = chart.legends.map((l) => Number(l.match(/^([\d.]+) МГц: максимум [\d.-]+ дБи/)[1]));
    assert.ok(Math.abs(mhz[0] - band[0]) < 0.006 && Math.abs(mhz[2] - band[1]) < 0.006, mhz.join(" "));
    assert.ok(Math.abs(mhz[1] - Math.sqrt(band[0] * band[1])) < 0.006, mhz.join(" "));
  }
  // The values under a mouse at the SWR chart's right edge: the band's last
  // frequency; under a finger on the Smith chart's dot: its first.
  await page.click("#CheckTabSwr");
  // A mouse outside the viewport moves nothing: the chart scrolled into view first.
  await page.locator("#CheckTabSwrPanel svg").first().scrollIntoViewIfNeeded();
  const swr = await page.locator("#CheckTabSwrPanel svg").first().boundingBox();
  await page.mouse.move(swr.x + swr.width * 0.97, swr.y + swr.height * 0.4);
  assert.equal(await page.textContent("#CheckPointed"), rows[count - 1]);
  await page.click("#CheckTabSmith");
  await page.$eval("#CheckTabSmithPanel circle.lowest", (dot) => {
    const box = dot.getBoundingClientRect();
    const at = { clientX: box.x + box.width / 2, clientY: box.y + box.height / 2, pointerType: "touch", bubbles: true };
    dot.dispatchEvent(new PointerEvent("pointerdown", at));
  });
  assert.equal(await page.textContent("#CheckPointed"), rows[0]);
  // Every tab on a laptop's screen and a phone's.
  for (const [width, height] of [
    [1280, 800],
    [390, 844],
  ]) {
    await page.setViewportSize({ width, height });
    for (const tab of ["Verdict", "Swr", "Gain", "Patterns", "Smith"]) {
      await page.click(`#CheckTab${tab}`);
      await page.$eval("#CheckPointed", (line) => line.scrollIntoView({ block: "start" }));
      await page.screenshot({ path: join(shots, `kvarnis-check-${tab.toLowerCase()}-${width}x${height}.png`) });
    }
  }
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.click("#CheckTabVerdict");
}

test("a check cancelled halfway stops; the next one gives the same report", async () => {
  await page.click("#CheckStart");
  // Cancelled in the page, in the task that showed the 50th frequency: a
  // click from here could come after the check ended on a loaded machine.
  const cancelledAt = await page.evaluate(
    (timeout) =>
      new Promise((resolve) => {
        setTimeout(() => resolve(`still running after ${timeout} ms`), timeout);
        const progress = document.getElementById("CheckProgress");
        const observer = new MutationObserver(() => {
          const done = Number(progress.textContent.split(" ")[0]);
          if (document.body.dataset.check !== "running") resolve(`ended at ${progress.textContent}`);
          else if (done >= 50) document.getElementById("CheckCancel").click();
          else return;
          observer.disconnect();
          resolve(done);
        });
        observer.observe(progress, { childList: true, characterData: true, subtree: true });
      }),
    kCheckTimeout,
  );
  assert.ok(cancelledAt >= 50 && cancelledAt <= 100, String(cancelledAt));
  assert.equal(await page.getAttribute("body", "data-check"), "stopped");
  assert.equal(await page.textContent("#CheckProgress"), "Проверка отменена.");
  assert.equal(await page.textContent("#CheckReport"), "");
  assert.ok(await page.locator("#CheckCancel").isDisabled());
  assert.equal(await checkToEnd(), toolReport());
});
