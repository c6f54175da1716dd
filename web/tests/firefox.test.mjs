// The page opened from disk in Debian's Firefox ESR, headless, driven by
// Puppeteer over WebDriver BiDi: the worked example typed with keys and Tab
// and both files saved, with the point and with the comma, by the same steps
// as in Chromium (steps.mjs). Firefox has no save dialog for pages: the
// files are the page's downloads. A small design's check runs to its end
// in Firefox's Workers, draws its charts and answers a finger on them.
// Skipped where firefox-esr is not installed.
import assert from "node:assert/strict";
import { copyFileSync, existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { after, before, describe, test } from "node:test";
import { pathToFileURL } from "node:url";
import puppeteer from "puppeteer-core";
import {
  chartsUnderAFinger,
  checkToEnd,
  commaExample,
  fillFields,
  kCheckDesign,
  kCheckTimeout,
  readouts,
  root,
  saveBothAsDownloads,
  workedExample,
} from "./steps.mjs";

const firefox = "/usr/bin/firefox-esr";
const pagePath = resolve(root, process.env.KV_WEB_PAGE ?? "build-web/fixture/kvarnis.html");

describe("the page opened from disk in Firefox", { skip: !existsSync(firefox) && `${firefox} is not installed` }, () => {
  let folder;
  let browser;
  let pageUrl;
  const outsideRequests = [];

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), "kvarnis-firefox-"));
    copyFileSync(pagePath, join(folder, "kvarnis.html"));
    pageUrl = pathToFileURL(join(folder, "kvarnis.html")).href;
    browser = await puppeteer.launch({
      browser: "firefox",
      protocol: "webDriverBiDi",
      executablePath: firefox,
      headless: true,
      userDataDir: join(folder, "profile"),
      extraPrefsFirefox: { "intl.accept_languages": "en-US", "intl.locale.requested": "en-US" },
    });
  });

  after(async () => {
    await browser?.close();
    rmSync(folder, { recursive: true, force: true });
    assert.deepEqual(outsideRequests, [], "the page made requests beyond its own file");
  });

  async function openPage() {
    const page = await browser.newPage();
    const errors = [];
    page.on("console", (message) => {
      if (message.type() === "error") errors.push(message.text());
    });
    page.on("pageerror", (error) => errors.push(String(error)));
    page.on("request", (request) => {
      if (!/^(file|data|blob):/.test(request.url())) outsideRequests.push(request.url());
    });
    await page.goto(pageUrl);
    await page.waitForSelector("body[data-ready]");
    return { page, errors };
  }

  for (const [name, steps] of [
    ["the worked example, typed with keys and Tab: results, table, both files byte for byte", workedExample],
    ["the comma chosen as separator, points and commas typed: the desktop's comma files", commaExample],
  ]) {
    test(name, async () => {
      const { page, errors } = await openPage();
      assert.equal(await page.evaluate(() => document.getElementById("Separator").value), ".");
      assert.equal(await page.evaluate(() => typeof window.showSaveFilePicker), "undefined");
      await steps(page, saveBothAsDownloads);
      assert.deepEqual(errors, []);
      await page.close();
    });
  }

  test("a small design's check to its end, its charts, a finger's readout", { timeout: 2 * kCheckTimeout }, async () => {
    const { page, errors } = await openPage();
    await page.waitForSelector("body[data-check-ready]");
    await fillFields(page, kCheckDesign);
    const { state, progress, report } = await checkToEnd(page);
    assert.equal(state, "done", progress);
    const rows = readouts(report);
    assert.ok(rows.length >= 101, `${rows.length} rows`);
    assert.equal(progress, `${rows.length} из ${rows.length} частот`);
    await chartsUnderAFinger(page, rows);
    assert.deepEqual(errors, []);
    await page.close();
  });
});
