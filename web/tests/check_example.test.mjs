// The README's example (1,4 75 11,5 1 2 8: 23 dipoles, 289 segments), the
// check a person meets first, in the page as shipped (with the program's own
// design table), opened from disk in Debian's Chromium, headless: nec2c in
// the page's Workers gives the same report as `kvarnis-nec check` of the same
// design with the same table, to every printed digit.
//
// KV_WEB_SHIPPED_PAGE: the page built with data/datebase.txt
// (build-web/kvarnis.html); KV_NEC_TOOL: kvarnis-nec of the main build.
import assert from "node:assert/strict";
import { rmSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";
import { openCheckPage, toolReport } from "./check_page.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const pagePath = resolve(root, process.env.KV_WEB_SHIPPED_PAGE ?? "build-web/kvarnis.html");
const kExample = ["1,4", "75", "11,5", "1", "2", "8"];
// Its check took about 6 s natively on two loaded cores and about twice that
// in the page; a broken check fails here rather than holding the test command.
const kCheckTimeout = 300_000;

let folder;
let browser;
let page;
let errors = [];

before(async () => {
  ({ folder, browser, page, errors } = await openCheckPage(pagePath, { prefix: "kvarnis-example-" }));
  for (const [k, value] of kExample.entries()) await page.fill(`#Edit${k}`, value);
});

after(async () => {
  await browser?.close();
  rmSync(folder, { recursive: true, force: true });
  assert.deepEqual(errors, []);
});

test("the README's example checks in the page as kvarnis-nec checks it", async () => {
  await page.click("#CheckStart");
  await page.waitForSelector("body[data-check=done], body[data-check=stopped]", { timeout: kCheckTimeout });
  assert.equal(await page.getAttribute("body", "data-check"), "done", await page.textContent("#CheckProgress"));
  const report = await page.textContent("#CheckReport");
  assert.equal(report, toolReport([...kExample, "--table", join(root, "data/datebase.txt")]));
  const rows = report.split("\n").filter((line) => /^\s+\d+\.\d{3}\s/.test(line)).length;
  assert.ok(rows >= 101, `${rows} rows`);
  assert.equal(await page.textContent("#CheckProgress"), `${rows} из ${rows} частот`);
});
