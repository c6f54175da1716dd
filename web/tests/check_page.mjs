// The page with its check, as the check's tests open it: copied into a
// folder of its own and opened from disk in Debian's Chromium, headless,
// once the check is ready; every error of the page and every request
// beyond it collected in `errors`, which a test expects empty at its end.
import { copyFileSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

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
