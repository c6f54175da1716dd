// The page with its check, as the check's tests open it: copied into a
// folder of its own and opened from disk in Debian's Chromium, headless,
// once the check is ready; every error of the page and every request
// beyond it collected in `errors`, which a test expects empty at its end.
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
// kvarnis-nec of the main build (KV_NEC_TOOL), whose check the page's is held to.
const tool = resolve(root, process.env.KV_NEC_TOOL ?? "build/bin/kvarnis-nec");

// What `kvarnis-nec check` prints for `args` (the six inputs and options),
// in the C locale; its exit status 3 says the criteria are not met, and the
// report is printed all the same.
export function toolCheck(args) {
  try {
    return execFileSync(tool, ["check", ...args], { encoding: "utf8", env: { ...process.env, LC_ALL: "C.UTF-8" } });
  } catch (e) {
    if (e.status !== 3) throw e;
    return e.stdout;
  }
}

// That report less its first two lines (the table's file and the inputs):
// what the page's check shows.
export function toolReport(args) {
  return toolCheck(args).replace(/^table: .*\ninputs: .*\n/, "");
}

// `context`: the browser context's options beside the locale and a 1280 x
// 800 viewport; `init`: a script run in the page before its own.
export async function openCheckPage(pagePath, { prefix, context = {}, init } = {}) {
  const folder = mkdtempSync(join(tmpdir(), prefix));
  copyFileSync(pagePath, join(folder, "kvarnis.html"));
  const browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
  });
  const made = await browser.newContext({ locale: "en-US", viewport: { width: 1280, height: 800 }, ...context });
  if (init) await made.addInitScript(init);
  const page = await made.newPage();
  const errors = [];
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  page.on("pageerror", (error) => errors.push(String(error)));
  page.on("request", (request) => {
    if (!/^(file|data|blob):/.test(request.url())) errors.push(`request beyond the page: ${request.url()}`);
  });
  await page.goto(pathToFileURL(join(folder, "kvarnis.html")).href);
  await page.waitForSelector("body[data-check-ready]");
  return { folder, browser, page, errors };
}
