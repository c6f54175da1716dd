// The page's benchmarks in Debian's Chromium, headless: its first paint and
// readiness opened from disk, and the calculate command (in its worker) for
// the worked example and for N = 100,000 (the gain the core's benchmark asks
// for with the tests' table), with the worker's memory after each. Prints
// medians; compare them with bench/command_bench (BM_CalculateAndSave/2) for
// the ratio to the native command.
//   node web/bench/page_bench.mjs [build-web/fixture/kvarnis.html]
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

const pageUrl = pathToFileURL(resolve(process.argv[2] ?? "build-web/fixture/kvarnis.html")).href;
const profile = mkdtempSync(join(tmpdir(), "kvarnis-bench-"));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: "/usr/bin/chromium",
  headless: true,
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
  locale: "en-US",
});
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];

const paints = [];
const ready = [];
for (let i = 0; i < 7; i++) {
  const page = await context.newPage();
  await page.goto(pageUrl);
  await page.waitForSelector("body[data-ready]");
  const [paint, mark] = await page.evaluate(() => [
    performance.getEntriesByName("first-contentful-paint")[0]?.startTime ?? NaN,
    performance.getEntriesByName("kvarnis-ready")[0]?.startTime ?? NaN,
  ]);
  paints.push(paint);
  ready.push(mark);
  await page.close();
}
console.log(`first contentful paint from disk: ${median(paints).toFixed(1)} ms; ready to calculate: ${median(ready).toFixed(1)} ms`);

const page = await context.newPage();
await page.goto(pageUrl);
await page.waitForSelector("body[data-ready]");
// The calculate command, from the click to the state shown (the worker's
// answer taken over by the page), `runs` times after one untimed run;
// milliseconds each, and the worker's memory afterwards.
async function calculate(gain, runs) {
  return page.evaluate(
    async ({ gain, runs }) => {
      const fields = { Edit0: "5", Edit1: "75", Edit2: gain, Edit3: "1", Edit4: "2", Edit5: "12" };
      for (const [id, text] of Object.entries(fields)) document.getElementById(id).value = text;
      const button = document.getElementById("Button1");
      const done = () =>
        new Promise((resolve) => {
          const observer = new MutationObserver(() => {
            if (!document.body.dataset.busy) {
              observer.disconnect();
              resolve();
            }
          });
          observer.observe(document.body, { attributes: true });
        });
      const once = async () => {
        const start = performance.now();
        const finished = done();
        button.click();
        await finished;
        return performance.now() - start;
      };
      await once();
      const times = [];
      for (let i = 0; i < runs; i++) times.push(await once());
      return { times, n: document.getElementById("Edit22").value, memory: document.body.dataset.calculatorMemory };
    },
    { gain, runs },
  );
}
const mib = (bytes) => (Number(bytes) / 2 ** 20).toFixed(0);
const example = await calculate("8", 21);
console.log(`worked example (N = ${example.n}): ${median(example.times).toFixed(2)} ms; worker memory ${mib(example.memory)} MiB`);
const large = await calculate("9.999879602240369", 5);
console.log(`N = ${large.n}: ${median(large.times).toFixed(0)} ms; worker memory ${mib(large.memory)} MiB`);
// The worked example after N = 100,000: once, with the worker replaced.
const after = await calculate("8", 0);
console.log(`worked example after it, its worker replaced: ${mib(after.memory)} MiB`);
await context.close();
rmSync(profile, { recursive: true, force: true });
