// The check of the README example in the page (Debian's Chromium, headless,
// opened from disk) against `kvarnis-nec check` of the same design with as
// many nec2c jobs as the page has Workers, one after the other in one run.
// Prints the page's first point, last point and longest task on the page's
// thread while checking (and when each task over 50 ms began, from the
// click: near 0 the check's start, the design and its deck; near the last
// point its end, the report), the tool's time, and the ratios.
//   node web/bench/check_bench.mjs [build-web/kvarnis.html] [build/bin/kvarnis-nec]
import { execFileSync } from "node:child_process";
import { resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

const pagePath = resolve(process.argv[2] ?? "build-web/kvarnis.html");
const tool = resolve(process.argv[3] ?? "build/bin/kvarnis-nec");
// a, Rвх, gain, lambda min, lambda max, d: the README's example.
const design = ["1.4", "75", "11.5", "1", "2", "8"];

const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  headless: true,
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
});
const page = await browser.newPage({ locale: "en-US" });
await page.goto(pathToFileURL(pagePath).href);
await page.waitForSelector("body[data-check-ready]");
for (const [k, value] of design.entries()) await page.fill(`#Edit${k}`, value);
const workers = await page.evaluate(() => {
  // Every task of the page's thread longer than 50 ms, from here on.
  window.kvLongTasks = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.kvLongTasks.push([entry.startTime, entry.duration]);
  }).observe({ type: "longtask" });
  return navigator.hardwareConcurrency;
});

const start = Date.now();
const clicked = await page.evaluate(() => performance.now());
await page.click("#CheckStart");
await page.locator("#CheckProgress", { hasText: /^[1-9]\d* из/ }).waitFor({ timeout: 0 });
const first = Date.now() - start;
await page.waitForSelector("body[data-check=done], body[data-check=stopped]", { timeout: 0 });
const last = Date.now() - start;
const state = await page.getAttribute("body", "data-check");
const longTasks = (await page.evaluate(() => window.kvLongTasks)).map(([at, ms]) => [at - clicked, ms]);
const pageReport = await page.textContent("#CheckReport");
await browser.close();
if (state !== "done") throw new Error("the page's check did not end");

const toolStart = Date.now();
let toolOut;
try {
  toolOut = execFileSync(tool, ["check", ...design, "--jobs", String(workers)], { encoding: "utf8", env: { ...process.env, LC_ALL: "C.UTF-8" } });
} catch (e) {
  if (e.status !== 3) throw e;
  toolOut = e.stdout;
}
const native = Date.now() - toolStart;
const same = toolOut.replace(/^table: .*\ninputs: .*\n/, "") === pageReport;

const s = (ms) => (ms / 1000).toFixed(2);
console.log(`page, ${workers} Workers: first point ${s(first)} s, last point ${s(last)} s`);
const longest = longTasks.length ? Math.max(...longTasks.map(([, ms]) => ms)).toFixed(0) : "none over 50";
const when = longTasks.map(([at, ms]) => `${ms.toFixed(0)} ms at ${s(at)} s`).join(", ");
console.log(`page's longest task while checking: ${longest} ms (${longTasks.length} over 50 ms${when ? `: ${when}` : ""})`);
console.log(`kvarnis-nec check --jobs ${workers}: ${s(native)} s; the same report: ${same ? "yes" : "NO"}`);
console.log(`ratio page / native: ${(last / native).toFixed(2)} (last point); first point ${s(first)} s`);
