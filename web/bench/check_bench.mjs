// The check of the README example in the page (Debian's Chromium, headless,
// opened from disk) against `kvarnis-nec check` of the same design with as
// many nec2c jobs as the page has Workers, one after the other, ROUNDS times
// (3 unless given) in one run, so that a shared machine's load weighs on
// both alike. Prints per round the page's first point, last point and
// longest task on the page's thread while checking (and when each task over
// 50 ms began, from the click: near 0 the check's start, the design and its
// deck; near the last point its end, the report), the tool's time, and the
// ratio, and from a Chromium trace of the check's first 2 s the click's
// task and the longest of any length (the click's, the design's and deck's,
// the Workers' feed, the drawing, the first points'); then the medians.
//   node web/bench/check_bench.mjs [build-web/kvarnis.html] [build/bin/kvarnis-nec] [ROUNDS]
import { execFileSync } from "node:child_process";
import { loadavg } from "node:os";
import { resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

const pagePath = resolve(process.argv[2] ?? "build-web/kvarnis.html");
const tool = resolve(process.argv[3] ?? "build/bin/kvarnis-nec");
const rounds = Number(process.argv[4] ?? 3);
// a, Rвх, gain, lambda min, lambda max, d: the README's example.
const design = ["1.4", "75", "11.5", "1", "2", "8"];
const s = (ms) => (ms / 1000).toFixed(2);
// How long the trace of the check's start runs, ms from the click.
const kTracedMs = 2000;
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];

const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  headless: true,
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
});

// The page's check from a freshly opened page: its first and last point,
// ms from the click, its long tasks [ms from the click, ms], its report and
// its Workers.
async function pageCheck() {
  const page = await browser.newPage({ locale: "en-US" });
  await page.goto(pathToFileURL(pagePath).href);
  await page.waitForSelector("body[data-check-ready]");
  for (const [k, value] of design.entries()) await page.fill(`#Edit${k}`, value);
  // What the page pays ahead when idle, paid, as it is before a person's
  // click (a page without it waits the 5 s).
  await page.waitForSelector("body[data-check-warm]", { timeout: 5000 }).catch(() => {});
  const workers = await page.evaluate(() => {
    // Every task of the page's thread longer than 50 ms, from here on; the
    // click, the first point shown and the end, timed in the page (the
    // driver sees a change some 100 to 400 ms late).
    window.kvLongTasks = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.kvLongTasks.push([entry.startTime, entry.duration]);
    }).observe({ type: "longtask" });
    window.kvTimes = {};
    document.getElementById("CheckStart").addEventListener("click", (event) => (window.kvTimes.click = event.timeStamp));
    const progress = document.getElementById("CheckProgress");
    new MutationObserver(() => {
      if (window.kvTimes.first === undefined && /^[1-9]\d* из/.test(progress.textContent))
        window.kvTimes.first = performance.now();
    }).observe(progress, { childList: true, characterData: true, subtree: true });
    new MutationObserver(() => {
      if (/done|stopped/.test(document.body.dataset.check ?? "") && window.kvTimes.last === undefined)
        window.kvTimes.last = performance.now();
    }).observe(document.body, { attributes: true, attributeFilter: ["data-check"] });
    return navigator.hardwareConcurrency;
  });
  // Chromium's trace of the check's first seconds, for its tasks under 50 ms
  // too: the click's and those of the design, the deck, the Workers' feed
  // and the drawing after it.
  const cdp = await page.context().newCDPSession(page);
  const traced = [];
  cdp.on("Tracing.dataCollected", (event) => traced.push(...event.value));
  const traceEnded = new Promise((resolve) => cdp.once("Tracing.tracingComplete", resolve));
  await cdp.send("Tracing.start", { traceConfig: { includedCategories: ["toplevel", "devtools.timeline"] } });
  await page.click("#CheckStart");
  await page.waitForTimeout(kTracedMs);
  await cdp.send("Tracing.end");
  await traceEnded;
  await page.waitForSelector("body[data-check=done], body[data-check=stopped]", { timeout: 0 });
  const state = await page.getAttribute("body", "data-check");
  const times = await page.evaluate(() => window.kvTimes);
  const first = times.first - times.click;
  const last = times.last - times.click;
  const longTasks = (await page.evaluate(() => window.kvLongTasks)).map(([at, ms]) => [at - times.click, ms]);
  const report = await page.textContent("#CheckReport");
  await page.close();
  if (state !== "done") throw new Error("the page's check did not end");
  return { first, last, longTasks, early: earlyTasks(traced), report, workers };
}

// The tasks of the page's thread in the traced time from the click: the
// click's own, ms, and the longest, [ms from the click, ms].
function earlyTasks(events) {
  const click = events.find((e) => e.name === "EventDispatch" && e.args?.data?.type === "click");
  if (!click) return { click: 0, longest: [0, 0] };
  const tasks = events.filter(
    (e) =>
      e.name === "ThreadControllerImpl::RunTask" &&
      e.pid === click.pid &&
      e.tid === click.tid &&
      e.ts + e.dur >= click.ts &&
      e.ts <= click.ts + kTracedMs * 1000,
  );
  const longest = tasks.reduce((a, b) => (b.dur > a.dur ? b : a), { ts: click.ts, dur: 0 });
  const own = tasks.find((e) => e.ts <= click.ts && click.ts <= e.ts + e.dur);
  return { click: (own?.dur ?? 0) / 1000, longest: [(longest.ts - click.ts) / 1000, longest.dur / 1000] };
}

// kvarnis-nec check with `jobs` jobs: ms and its report.
function nativeCheck(jobs) {
  const start = Date.now();
  let out;
  try {
    out = execFileSync(tool, ["check", ...design, "--jobs", String(jobs)], {
      encoding: "utf8",
      env: { ...process.env, LC_ALL: "C.UTF-8" },
    });
  } catch (e) {
    if (e.status !== 3) throw e;
    out = e.stdout;
  }
  return { ms: Date.now() - start, report: out.replace(/^table: .*\ninputs: .*\n/, "") };
}

const ratios = [];
const firsts = [];
const longest = [];
const earliest = [];
const clicks = [];
for (let round = 1; round <= rounds; ++round) {
  const load = loadavg()[0].toFixed(1);
  const p = await pageCheck();
  const n = nativeCheck(p.workers);
  const most = p.longTasks.length ? Math.max(...p.longTasks.map(([, ms]) => ms)) : 0;
  const when = p.longTasks.map(([at, ms]) => `${ms.toFixed(0)} ms at ${s(at)} s`).join(", ");
  console.log(
    `round ${round} (load ${load}): page, ${p.workers} Workers: first point ${s(p.first)} s, last point ${s(p.last)} s; ` +
      `kvarnis-nec check --jobs ${p.workers}: ${s(n.ms)} s; ratio ${(p.last / n.ms).toFixed(2)}; ` +
      `the same report: ${n.report === p.report ? "yes" : "NO"}; ` +
      `tasks over 50 ms: ${p.longTasks.length}${when ? ` (${when})` : ""}; ` +
      `traced: the click's task ${p.early.click.toFixed(0)} ms, the longest in the first ${s(kTracedMs)} s ` +
      `${p.early.longest[1].toFixed(0)} ms at ${s(p.early.longest[0])} s`,
  );
  clicks.push(p.early.click);
  earliest.push(p.early.longest[1]);
  ratios.push(p.last / n.ms);
  firsts.push(p.first);
  longest.push(most);
}
await browser.close();
console.log(
  `median of ${rounds}: ratio page / native ${median(ratios).toFixed(2)} (last point); ` +
    `first point ${s(median(firsts))} s; longest task ${median(longest).toFixed(0)} ms; ` +
    `the click's task ${median(clicks).toFixed(0)} ms; the longest in the first ${s(kTracedMs)} s ` +
    `${median(earliest).toFixed(0)} ms`,
);
