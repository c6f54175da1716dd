// The check in the page, in Debian's Chromium, headless, opened from disk:
// nec2c in the page's Workers gives the same report as `kvarnis-nec check`
// of the same design, to every printed digit (every frequency's row, the
// band-mean gain, the largest SWR, the median F/B, the power check and the
// verdict); a check cancelled at its click (before its design is made) or
// halfway stops, and the next one gives the same report again. The checked
// design's charts: every frequency on the sweep's charts and the Smith
// chart, its SWR limit's circle, the pattern cuts and their rings' values
// off the cuts, the values under a mouse and under a finger, every chart
// written anew with another separator; a screenshot of each tab at 1280 x
// 800. On a phone (390 x 844, touch) the check runs to its end, draws its
// charts and answers a finger; a screenshot of each tab there.
//
// KV_WEB_PAGE: the page built with the tests' design table; KV_NEC_TOOL:
// kvarnis-nec of the main build (build/bin/kvarnis-nec); KV_WEB_SHOTS: where
// the screenshot of the checked design goes.
import assert from "node:assert/strict";
import { rmSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath, pathToFileURL } from "node:url";
import { openCheckPage, toolReport as toolCheckReport } from "./check_page.mjs";
import {
  chartPoints,
  chartsUnderAFinger,
  checkToEnd as runCheck,
  expectedChartPoints,
  kCheckDesign,
  kCheckTimeout,
  readouts,
} from "./steps.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const pagePath = resolve(root, process.env.KV_WEB_PAGE ?? "build-web/fixture/kvarnis.html");
const shots = resolve(root, process.env.KV_WEB_SHOTS ?? "build-web");

// a, Rвх, gain, lambda min, lambda max, d, in the window's order.
const kDesign = Object.values(kCheckDesign);

let folder;
let browser;
let page;
let errors = [];

before(async () => {
  ({ folder, browser, page, errors } = await openCheckPage(pagePath, { prefix: "kvarnis-check-" }));
  await fill(page);
});

async function fill(page) {
  for (const [id, value] of Object.entries(kCheckDesign)) await page.fill(`#${id}`, value);
}

after(async () => {
  await browser?.close();
  rmSync(folder, { recursive: true, force: true });
  assert.deepEqual(errors, []);
});

// kvarnis-nec's report of the design, once.
let toolOutput;
function toolReport() {
  toolOutput ??= toolCheckReport([...kDesign, "--table", join(root, "tests/data/datebase.txt")]);
  return toolOutput;
}

async function checkToEnd(on = page) {
  const { state, progress, report } = await runCheck(on);
  assert.equal(state, "done", progress);
  return report;
}

test("the page's check prints what kvarnis-nec check prints", { timeout: 2 * kCheckTimeout }, async () => {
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

async function points(panel) {
  return page.$$eval(`#${panel} polyline`, (lines) =>
    lines.map((l) => l.getAttribute("points").trim().split(" ").map((p) => p.split(",").map(Number))),
  );
}

async function checkCharts(report) {
  const rows = readouts(report);
  const count = rows.length;
  assert.ok(count >= 101, `${count} rows`);
  // SWR; R and X; gain; F/B: a point for every frequency, in frequency order
  // (a panel's charts are drawn when it is shown).
  assert.deepEqual(await chartPoints(page), expectedChartPoints(count));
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
  await page.click("#CheckTabPatterns"); // its labels' boxes measured in sight
  for (const plane of ["E", "H"]) {
    const chart = await page.$eval(`#CheckTabPatternsPanel svg[aria-label^="плоскость ${plane}"]`, (svg) => {
      const rings = [...svg.querySelectorAll("circle.ring")].map((c) => Number(c.getAttribute("r")));
      const centre = svg.querySelector("circle.ring");
      return {
        rings,
        centre: [Number(centre.getAttribute("cx")), Number(centre.getAttribute("cy"))],
        legends: [...svg.querySelectorAll(".legend")].map((t) => t.textContent),
        labels: [...svg.querySelectorAll(".ring-label")].map((t) => t.textContent),
        boxes: [...svg.querySelectorAll(".ring-label")].map((t) => {
          const b = t.getBBox();
          return [b.x, b.y, b.x + b.width, b.y + b.height];
        }),
        cuts: [...svg.querySelectorAll("polyline.cut")].map((l) =>
          l.getAttribute("points").split(" ").map((p) => p.split(",").map(Number)),
        ),
      };
    });
    assert.deepEqual(chart.labels, ["-30 дБ", "-20 дБ", "-10 дБ", "0 дБ"]);
    const outer = Math.max(...chart.rings);
    // Each ring's value where no cut's point is and inside the outer ring
    // (the angles' labels stand outside it), as on the desktop.
    for (const [k, [x0, y0, x1, y1]] of chart.boxes.entries()) {
      const corner = Math.hypot(
        Math.max(Math.abs(x0 - chart.centre[0]), Math.abs(x1 - chart.centre[0])),
        Math.max(Math.abs(y0 - chart.centre[1]), Math.abs(y1 - chart.centre[1])),
      );
      assert.ok(corner < outer, `${plane} ${chart.labels[k]} beyond the outer ring`);
      for (const cut of chart.cuts)
        assert.ok(!cut.some(([x, y]) => x > x0 && x < x1 && y > y0 && y < y1), `${plane} ${chart.labels[k]} on a cut`);
    }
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
  await screenshots(page, "1280x800");
  await checkSeparator(rows[0]);
  await page.click("#CheckTabVerdict");
}

// Every tab of the check, its charts and the readout in sight.
async function screenshots(on, size) {
  for (const tab of ["Verdict", "Swr", "Gain", "Patterns", "Smith"]) {
    await on.click(`#CheckTab${tab}`);
    await on.$eval("#CheckPointed", (line) => line.scrollIntoView({ block: "start" }));
    await on.screenshot({ path: join(shots, `kvarnis-check-${tab.toLowerCase()}-${size}.png`) });
  }
}

// The comma chosen after the check: the readout and the charts in sight
// written anew with it at once, the other tabs' when they open; the point
// again, and the point again everywhere.
async function checkSeparator(readout) {
  const texts = (panel) => page.$$eval(`#${panel} text`, (all) => all.map((t) => t.textContent).join("\n"));
  const choose = (separator) =>
    page.evaluate((wanted) => {
      const select = document.getElementById("Separator");
      select.value = wanted;
      select.dispatchEvent(new Event("change"));
    }, separator);
  await choose(",");
  assert.equal(await page.textContent("#CheckPointed"), readout.replace(/(\d)\.(\d)/g, "$1,$2"));
  const comma = {
    CheckTabSmith: "КСВ 2,5",
    CheckTabSwr: "предел КСВ 2,5 на 90 % полосы",
    CheckTabGain: "КУ заданный 8,0 дБи",
    CheckTabPatterns: " дБи, ширина по -3 дБ ",
  };
  for (const [tab, text] of Object.entries(comma)) {
    if (tab !== "CheckTabSmith") await page.click(`#${tab}`);
    const drawn = await texts(`${tab}Panel`);
    assert.ok(drawn.includes(text), `${tab}: ${text}`);
    assert.doesNotMatch(drawn, /\d\.\d/, tab);
  }
  await choose(".");
  for (const tab of Object.keys(comma)) {
    await page.click(`#${tab}`);
    assert.doesNotMatch(await texts(`${tab}Panel`), /\d,\d/, tab);
  }
  assert.equal(await page.textContent("#CheckPointed"), readout);
}

test("on a phone (390 x 844, touch): the check to its end, its charts, a finger's readout", { timeout: 2 * kCheckTimeout }, async () => {
  const phone = await browser.newContext({
    locale: "en-US",
    viewport: { width: 390, height: 844 },
    deviceScaleFactor: 3,
    isMobile: true,
    hasTouch: true,
  });
  try {
    const small = await phone.newPage();
    small.on("pageerror", (error) => errors.push(String(error)));
    await small.goto(pathToFileURL(join(folder, "kvarnis.html")).href);
    await small.waitForSelector("body[data-check-ready]");
    await fill(small);
    const rows = readouts(await checkToEnd(small));
    await chartsUnderAFinger(small, rows);
    await screenshots(small, "390x844");
  } finally {
    await phone.close();
  }
});

test("a check cancelled at its click or halfway stops; the next one gives the same report", { timeout: 2 * kCheckTimeout }, async () => {
  // The click only shows the check running: its design and deck come in a
  // task of their own (they would write the count of its frequencies), so a
  // cancel in the same task stops it before they are made, and they never
  // are.
  const atClick = await page.evaluate(async () => {
    const text = (id) => document.getElementById(id).textContent;
    document.getElementById("CheckStart").click();
    const clicked = { state: document.body.dataset.check, progress: text("CheckProgress"), verdict: text("CheckVerdict") };
    document.getElementById("CheckCancel").click();
    // Two tasks later, where the design and the Workers' feed would have been.
    await new Promise((resolve) => setTimeout(() => setTimeout(resolve, 0), 0));
    return { clicked, state: document.body.dataset.check, progress: text("CheckProgress") };
  });
  assert.deepEqual(atClick, {
    clicked: { state: "running", progress: "", verdict: "Идёт расчёт…" },
    state: "stopped",
    progress: "Проверка отменена.",
  });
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
