// The check in the page, in Debian's Chromium, headless, opened from disk:
// nec2c in the page's Workers gives the same report as `kvarnis-nec check`
// of the same design, to every printed digit (every frequency's row, the
// band-mean gain, the largest SWR, the median F/B, the power check and the
// verdict); a check cancelled halfway stops, and the next one gives the
// same report again.
//
// KV_WEB_PAGE: the page built with the tests' design table; KV_NEC_TOOL:
// kvarnis-nec of the main build (build/bin/kvarnis-nec); KV_WEB_SHOTS: where
// the screenshot of the checked design goes.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath, pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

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
const errors = [];

before(async () => {
  folder = mkdtempSync(join(tmpdir(), "kvarnis-check-"));
  copyFileSync(pagePath, join(folder, "kvarnis.html"));
  browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
  });
  page = await browser.newPage({ locale: "en-US", viewport: { width: 1280, height: 800 } });
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  page.on("pageerror", (error) => errors.push(String(error)));
  page.on("request", (request) => {
    if (!/^(file|data|blob):/.test(request.url())) errors.push(`request beyond the page: ${request.url()}`);
  });
  await page.goto(pathToFileURL(join(folder, "kvarnis.html")).href);
  await page.waitForSelector("body[data-check-ready]");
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
  assert.equal(await page.textContent("#CheckProgress"), "101 из 101 частот");
  // The verdict the page shows is the report's lines after its table.
  const verdict = await page.textContent("#CheckVerdict");
  assert.match(verdict, /^forward gain: mean [\d.-]+ dBi/);
  assert.ok(report.endsWith(verdict));
  for (const line of ["front-to-back: median", "SWR against 75 ohm: max", "power check (average power gain):"])
    assert.ok(verdict.includes(line), line);
  // Every frequency's point on both charts.
  assert.equal(await page.locator("#Check svg polyline").count(), 2);
  const points = await page.$$eval("#Check svg polyline", (lines) =>
    lines.map((l) => l.getAttribute("points").split(" ").length),
  );
  assert.deepEqual(points, [101, 101]);
  await page.screenshot({ path: join(shots, "kvarnis-check-1280x800.png"), fullPage: true });
});

test("a check cancelled halfway stops; the next one gives the same report", async () => {
  await page.click("#CheckStart");
  await page.locator("#CheckProgress", { hasText: /^([5-9]\d|100) из 101 частот$/ }).waitFor({ timeout: kCheckTimeout });
  await page.click("#CheckCancel");
  assert.equal(await page.getAttribute("body", "data-check"), "stopped");
  assert.equal(await page.textContent("#CheckProgress"), "Проверка отменена");
  assert.equal(await page.textContent("#CheckReport"), "");
  assert.ok(await page.locator("#CheckCancel").isDisabled());
  assert.equal(await checkToEnd(), toolReport());
});
