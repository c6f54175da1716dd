// The build sheet and the drawing in the page, in Debian's Chromium,
// headless, opened from disk. The sheet of a small design saved as the
// page saves its files (a download here) and read back with poppler's
// pdfinfo and pdftotext: every page A4, every dipole's arm and D as the
// calculation gives them, the spacing's and the arms' tolerance (from the
// two sweeps in the page's Workers); the drilling template's 100 mm check
// bar measured in the PDF's own drawing, rendered by pdftoppm at 254 dpi.
// The "Чертёж" tab: the wheel, a drag, a pinch and the buttons change the
// view, the point under the pointer kept; screenshots at 1280 x 800 and
// 390 x 844.
//
// KV_WEB_PAGE: the page built with the tests' design table; KV_WEB_SHOTS:
// where the screenshots and the saved sheet go.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { copyFileSync, rmSync } from "node:fs";
import { join, resolve } from "node:path";
import { after, before, test } from "node:test";
import { openCheckPage } from "./check_page.mjs";
import { kExample, kExampleResults, kExampleRows, root } from "./steps.mjs";

const pagePath = resolve(root, process.env.KV_WEB_PAGE ?? "build-web/fixture/kvarnis.html");
const shots = resolve(root, process.env.KV_WEB_SHOTS ?? "build-web");
// The sheet's two sweeps of this design took about 20 s on two cores
// beside another page's check; a broken one fails here rather than holding
// the test command.
const kSheetTimeout = 300_000;

let folder;
let browser;
let page;
let errors = [];

before(async () => {
  ({ folder, browser, page, errors } = await openCheckPage(pagePath, {
    prefix: "kvarnis-sheet-",
    context: { acceptDownloads: true },
    // Headless, the browser's own save dialog cannot be answered: the page
    // falls back to a download.
    init: () => {
      delete window.showSaveFilePicker;
    },
  }));
  for (const [id, value] of Object.entries(kExample)) await page.fill(`#${id}`, value);
});

after(async () => {
  await browser?.close();
  rmSync(folder, { recursive: true, force: true });
  assert.deepEqual(errors, []);
});

const mm = (metres, decimals = 1) => (Number(metres) * 1000).toFixed(decimals).replace(".", ",");

// The dark runs of a row of a greyscale image: [first, last] pixel.
function darkRuns(row) {
  const runs = [];
  for (let x = 0; x < row.length; ++x) {
    if (row[x] >= 128) continue;
    const first = x;
    while (x + 1 < row.length && row[x + 1] < 128) ++x;
    runs.push([first, x]);
  }
  return runs;
}

// A page of the PDF at `dpi` as rows of grey values (pdftoppm's PGM).
function rendered(pdf, pageNumber, dpi) {
  const pgm = execFileSync("pdftoppm", ["-gray", "-r", String(dpi), "-f", String(pageNumber), "-l", String(pageNumber), pdf], {
    maxBuffer: 64 << 20,
  });
  const [, width, height] = pgm.subarray(0, 40).toString("latin1").match(/^P5\s+(\d+)\s+(\d+)\s+255\s/);
  const start = pgm.length - width * height;
  return Array.from({ length: Number(height) }, (_, y) => pgm.subarray(start + y * width, start + (y + 1) * width));
}

test("the build sheet saved from the page: A4, the arms, D, the tolerances, a 100 mm check bar", async () => {
  const [download] = await Promise.all([
    page.waitForEvent("download", { timeout: kSheetTimeout }),
    page.click("#SheetSave"),
  ]);
  assert.equal(download.suggestedFilename(), "build_sheet.pdf");
  const pdf = join(folder, "build_sheet.pdf");
  await download.saveAs(pdf);
  copyFileSync(pdf, join(shots, "kvarnis-build-sheet.pdf"));
  await page.waitForSelector("body[data-sheet=saved]");
  assert.equal(await page.textContent("#SheetProgress"), "Записан лист сборки build_sheet.pdf");

  const info = execFileSync("pdfinfo", ["-f", "1", "-l", "99", pdf], { encoding: "utf8" });
  const sizes = [...info.matchAll(/^Page\s+\d+ size:\s+(.*)$/gm)].map((m) => m[1]);
  const pages = Number(info.match(/^Pages:\s+(\d+)/m)[1]);
  assert.equal(sizes.length, pages);
  // The sheet on portrait pages, then the template's, A4 across: this
  // design's tubes of 840 mm take four.
  const portrait = sizes.filter((s) => s === "595.276 x 841.89 pts (A4)").length;
  assert.ok(portrait >= 1, info);
  assert.deepEqual(sizes.slice(portrait), Array(4).fill("841.89 x 595.276 pts (A4)"), info);

  const text = execFileSync("pdftotext", ["-layout", pdf, "-"], { encoding: "utf8" });
  assert.ok(text.includes("лист сборки ЛПА"), text);
  // The dipoles' table: number, place along the boom, arm, tip to tip and
  // the tubes of the arms up and down, as the element table gives them.
  for (const [number, arm, place] of kExampleRows.slice(1)) {
    const row = new RegExp(`^\\s*${number}\\s+${mm(place)}\\s+${mm(arm)}\\s+${mm(2 * arm)}\\s+[12]\\s+[12]\\s*$`, "m");
    assert.match(text, row, `dipole ${number}`);
    assert.ok(text.includes(`Плечо вибратора ${number}`), `cut list: dipole ${number}`);
  }
  const spacing = kExampleResults[4].replace(".", ",");
  assert.ok(text.includes(`D = ${spacing} мм`), spacing);
  assert.match(text, /Волновое сопротивление линии W: -?\d+,\d\d Ом на 1 мм ошибки/);
  assert.match(text, /На 1 мм удлинения всех плеч \(nec2c, плечи ±3,0 мм\):/);
  const edge = "([+-]\\d+,\\d{3} МГц|вне расчёта)";
  assert.match(text, new RegExp(`нижний край полосы \\(КСВ = 2,5\\): ${edge}; верхний край: ${edge}`));
  assert.match(text, /средний по полосе КУ: [+-]\d+,\d{3} дБ/);
  for (let k = 1; k <= 4; ++k) assert.ok(text.includes(`лист ${k} из 4`), `template page ${k}`);

  // The check bar at the foot of the template's first page: the longest
  // dark line of its lowest 30 mm, its ticks at 0, 50 and 100 mm measured
  // between their centres, 1.5 mm above the bar.
  const perMm = 10;
  const rows = rendered(pdf, portrait + 1, 254);
  let bar = { length: 0, y: 0, runs: [] };
  for (let y = rows.length - 30 * perMm; y < rows.length; ++y)
    for (const [first, last] of darkRuns(rows[y]))
      if (last - first > bar.length) bar = { length: last - first, y, first, last };
  assert.ok(bar.length > 90 * perMm, JSON.stringify(bar));
  const ticks = darkRuns(rows[Math.round(bar.y - 1.5 * perMm)]).filter(
    ([first, last]) => first >= bar.first - perMm && last <= bar.last + perMm,
  );
  assert.equal(ticks.length, 3, JSON.stringify(ticks));
  const centre = ([first, last]) => (first + last + 1) / 2;
  const length = (centre(ticks[2]) - centre(ticks[0])) / perMm;
  assert.ok(Math.abs(length - 100) <= 0.5, `the check bar measures ${length} mm`);
});

// The drawing's plan transform and zoom as the view last drew them.
async function view() {
  return page.$eval("#Drawing", (svg) => ({ zoom: Number(svg.dataset.zoom), plan: JSON.parse(svg.dataset.plan) }));
}
const toPlan = (plan, p) => ({ x: (p.x - plan.left) / plan.scale, y: (plan.middle - p.y) / plan.scale });
const fromPlan = (plan, q) => ({ x: plan.left + plan.scale * q.x, y: plan.middle - plan.scale * q.y });

test("the drawing: the checked design to scale, zoomed and panned", async () => {
  // The drawing is of the check begun: begun and cancelled at once.
  await page.click("#CheckStart");
  await page.click("#CheckCancel");
  await page.click("#CheckTabDrawing");
  await page.waitForSelector("#Drawing text");
  const texts = await page.$$eval("#Drawing text", (t) => t.map((e) => e.textContent));
  for (const label of ["1", "6", "КЗ", "точка питания", `D = ${kExampleResults[4].replace(".", ",")} мм`])
    assert.ok(texts.includes(label), label);
  const length = kExampleRows[kExampleRows.length - 1][2];
  assert.ok(texts.includes(`L = ${mm(length)} мм`), texts.join("|"));
  // A mouse outside the viewport moves nothing: the drawing scrolled into view first.
  await page.locator("#Drawing").scrollIntoViewIfNeeded();
  const box = await page.locator("#Drawing").boundingBox();
  const whole = await view();
  assert.equal(whole.zoom, 1);

  // The wheel zooms about the pointer: the plan point under it stays. The
  // pointer on whole pixels of the page, as the browser reports a mouse.
  const at = { x: Math.round(box.x + box.width * 0.7), y: Math.round(box.y + box.height * 0.5) };
  const pointer = { x: at.x - box.x, y: at.y - box.y };
  await page.mouse.move(at.x, at.y);
  const under = toPlan(whole.plan, pointer);
  await page.mouse.wheel(0, -300);
  await page.waitForSelector('#Drawing:not([data-zoom="1"])');
  const zoomed = await view();
  assert.ok(zoomed.plan.scale > 1.5 * whole.plan.scale, JSON.stringify(zoomed));
  const kept = fromPlan(zoomed.plan, under);
  assert.ok(Math.hypot(kept.x - pointer.x, kept.y - pointer.y) < 1, JSON.stringify({ kept, pointer }));

  // A drag pans by as much as the pointer moved.
  await page.mouse.down();
  await page.mouse.move(at.x - 60, at.y + 25, { steps: 3 });
  await page.mouse.up();
  const panned = await view();
  assert.ok(Math.abs(panned.plan.left - zoomed.plan.left + 60) < 1e-6, JSON.stringify(panned));
  assert.ok(Math.abs(panned.plan.middle - zoomed.plan.middle - 25) < 1e-6, JSON.stringify(panned));
  assert.equal(panned.plan.scale, zoomed.plan.scale);

  // Two fingers moving apart zoom in about their middle.
  await page.$eval("#Drawing", (svg) => {
    const box = svg.getBoundingClientRect();
    const touch = (type, id, x, y) =>
      svg.dispatchEvent(
        new PointerEvent(type, { pointerId: id, pointerType: "touch", clientX: box.x + x, clientY: box.y + y, bubbles: true }),
      );
    touch("pointerdown", 11, 200, 150);
    touch("pointerdown", 12, 300, 150);
    touch("pointermove", 12, 400, 150);
    touch("pointerup", 11, 200, 150);
    touch("pointerup", 12, 400, 150);
  });
  const pinched = await view();
  assert.ok(pinched.zoom > panned.zoom * 1.5, JSON.stringify(pinched));

  // The buttons: minus zooms out, "Весь" shows the whole antenna again.
  await page.click("#DrawingZoomOut");
  assert.ok((await view()).zoom < pinched.zoom);
  await page.click("#DrawingWhole");
  assert.deepEqual(await view(), whole);
  await page.click("#DrawingZoomIn");
  assert.ok((await view()).zoom > 1);
  await page.click("#DrawingWhole");

  for (const [width, height] of [
    [1280, 800],
    [390, 844],
  ]) {
    await page.setViewportSize({ width, height });
    await page.$eval("#CheckTabDrawing", (tab) => tab.scrollIntoView({ block: "start" }));
    await page.screenshot({ path: join(shots, `kvarnis-check-drawing-${width}x${height}.png`) });
  }
  await page.setViewportSize({ width: 1280, height: 800 });
});
