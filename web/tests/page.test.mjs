// The page in Debian's Chromium, headless, driven as a person uses it: keys,
// Tab and the buttons. The page is copied alone into a fresh folder and
// opened from disk; any request that leaves the page fails the test.
//
// KV_WEB_PAGE: the page built with the tests' design table (its worked
// example gives tests/golden/), its site/ beside it; KV_WEB_SHOTS: where the
// screenshots go.
//   KV_WEB_PAGE=build-web/fixture/kvarnis.html KV_WEB_SHOTS=build-web node --test web/tests/
import assert from "node:assert/strict";
import { copyFileSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { after, before, describe, test } from "node:test";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";
import {
  calculate,
  closeMessageBox,
  commaExample,
  fillFields,
  golden,
  installPicker,
  kExample,
  kExampleResults,
  kExampleRows,
  kResultIds,
  messageBox,
  picked,
  root,
  saveBothThroughPicker,
  tableRows,
  typeExample,
  values,
  waitFor,
  workedExample,
} from "./steps.mjs";

const pagePath = resolve(root, process.env.KV_WEB_PAGE ?? "build-web/fixture/kvarnis.html");
const shots = resolve(root, process.env.KV_WEB_SHOTS ?? "build-web");
// The gain that gives N = 100,000 with the tests' design table.
const kLargeGain = "9.999879602240369";

let folder;
let browser;
let context;
let pageUrl;
let siteOrigin = "none:";
const outsideRequests = [];

// A browser context as a person's browser would be: `options` are
// Playwright's (locale, viewport, touch, scale).
async function newContext(options = {}) {
  const made = await browser.newContext({
    locale: "en-US",
    viewport: { width: 1280, height: 800 },
    acceptDownloads: true,
    ...options,
  });
  // The browser's own save dialog cannot be answered headless: without it
  // the page falls back to downloads, which the test receives; the tests of
  // the dialog put a recording one in its place (installPicker).
  await made.addInitScript(() => {
    delete window.showSaveFilePicker;
  });
  made.on("request", (request) => {
    if (!/^(file|data|blob):/.test(request.url()) && !request.url().startsWith(siteOrigin))
      outsideRequests.push(request.url());
  });
  return made;
}

before(async () => {
  folder = mkdtempSync(join(tmpdir(), "kvarnis-page-"));
  copyFileSync(pagePath, join(folder, "kvarnis.html"));
  pageUrl = pathToFileURL(join(folder, "kvarnis.html")).href;
  browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
  context = await newContext();
});

after(async () => {
  await browser?.close();
  rmSync(folder, { recursive: true, force: true });
  assert.deepEqual(outsideRequests, [], "the page made requests beyond its own file");
});

// A fresh page, ready for input; its console errors (a blocked script or
// WebAssembly, a policy violation) fail the test that opened it.
async function openPage(url = pageUrl, inContext = context) {
  const page = await inContext.newPage();
  const errors = [];
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  page.on("pageerror", (error) => errors.push(String(error)));
  await page.goto(url);
  await page.waitForSelector("body[data-ready]");
  return { page, errors };
}

// Presses the save button, answers the prompt with "Да", and returns the two
// downloads' names and bytes, checking each confirmation on the way.
async function saveBothAsDownloads(page) {
  const files = [];
  for (const press of ["#Button2", "#Form2Button1"]) {
    const [download] = await Promise.all([page.waitForEvent("download"), page.click(press)]);
    files.push({ name: download.suggestedFilename(), bytes: readFileSync(await download.path()) });
    assert.deepEqual(await messageBox(page), {
      title: "Кварнис",
      text: `Файл сохранён в ${download.suggestedFilename()}`,
      stop: false,
    });
    await closeMessageBox(page);
    if (press === "#Button2") await page.waitForSelector("#Form2[open]");
  }
  assert.equal(await page.locator("#Form2[open]").count(), 0);
  return files;
}

describe("the page opened from disk", () => {
  test("start: texts, hints, focus and enabled states as on the desktop", async () => {
    const { page, errors } = await openPage();
    const labels = await page.evaluate(() =>
      [...document.querySelectorAll(".inputs label[id^=Label]")].map((l) => [l.id, l.textContent, l.title]),
    );
    assert.deepEqual(labels, [
      ["Label0", "a, мм", "Радиус вибраторов"],
      ["Label1", "Rвх, Ом", "Входное сопротивление"],
      ["Label2", "КУ, дБ", "Коэффициент усиления антенны"],
      ["Label3", "min lambda, м", "Наименьшая длина волны рабочей полосы частот"],
      ["Label4", "max lambda, м", "Наибольшая длина волны рабочей полосы частот"],
      ["Label5", "d, мм", "Диаметр трубок двухпроводной линии"],
      ["Label21", "tau", "Коэффициент подобия"],
      ["Label22", "N", "Число вибраторов"],
      ["Label23", "L, м", "Длина ЛПА"],
      ["Label24", "W, Ом", "Волновое вопротивление"],
      ["Label25", "D, мм", "Расстояние между центрами проводников двухпроводной линии"],
    ]);
    assert.equal(await page.evaluate(() => document.activeElement.id), "Edit2");
    assert.equal(await page.textContent("#Button1"), "Рассчитать параметры антенны");
    assert.equal(await page.textContent("#Button2"), "Сохранить");
    assert.equal(await page.locator("#Button1").isEnabled(), true);
    assert.equal(await page.locator("#Button2").isDisabled(), true);
    for (const id of kResultIds) assert.equal(await page.locator(`#${id}`).isDisabled(), true, id);
    assert.deepEqual(await tableRows(page), [
      ["No", "l,м", "X,м"],
      ["", "", ""],
    ]);
    // Nothing from elsewhere, no eval, no inline code but the page's own;
    // workers only from the page's own blob: URLs.
    const policy = await page.getAttribute('meta[http-equiv="Content-Security-Policy"]', "content");
    assert.match(policy, /^default-src 'none';/);
    assert.match(policy, /; worker-src blob:;/);
    assert.doesNotMatch(policy, /'unsafe-inline'|'unsafe-eval'|\*|https?:/);
    // The browser's language (en-US) gives the point, and the page says so.
    assert.equal(await page.inputValue("#Separator"), ".");
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("the worked example, typed with keys and Tab: results, table, both files as downloads", async () => {
    const { page, errors } = await openPage();
    await typeExample(page);
    await calculate(page);
    assert.deepEqual(await values(page, kResultIds), kExampleResults);
    assert.deepEqual(await tableRows(page), kExampleRows);
    // Ctrl+C on a selection from l of dipole 1 to X of dipole 2: those cells,
    // tab-separated, a line a row.
    await page.evaluate(() => {
      const cell = (row, col) => document.querySelector(`#StringGrid4 tr[data-row="${row}"]`).cells[col].firstChild;
      document.getSelection().setBaseAndExtent(cell(1, 1), 0, cell(2, 2), 1);
      document.addEventListener("copy", (e) => (window.copied = e.clipboardData.getData("text/plain")));
    });
    await page.focus("#StringGrid4");
    await page.keyboard.press("Control+C");
    assert.equal(await page.evaluate(() => window.copied), "0.5\t0\n0.4\t0.25");
    // Now the results and the save button take part in the tab order.
    await page.focus("#Edit2");
    const order = [];
    for (let i = 0; i < 14; i++) {
      order.push(await page.evaluate(() => document.activeElement.id));
      await page.keyboard.press("Tab");
    }
    assert.deepEqual(order, [
      "Edit2", "Edit3", "Edit4", "Button1", "Edit5", "Button2", "StringGrid4",
      "Edit21", "Edit22", "Edit23", "Edit24", "Edit25", "Edit0", "Edit1",
    ]);

    const [report, model] = await saveBothAsDownloads(page);
    assert.equal(report.name, "antenna.txt");
    assert.equal(model.name, "antenna.maa");
    assert.ok(report.bytes.equals(golden("example_point_report.txt")), "report differs from the golden file");
    assert.ok(model.bytes.equals(golden("example_point.maa")), "model differs from the golden file");

    await page.screenshot({ path: join(shots, "kvarnis-1280x800.png") });
    await page.setViewportSize({ width: 390, height: 844 });
    await page.screenshot({ path: join(shots, "kvarnis-390x844.png"), fullPage: true });
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("the browser's save dialog: the suggested names and the desktop's bytes", async () => {
    const { page, errors } = await openPage();
    await workedExample(page);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("the comma chosen as separator, points and commas typed: the desktop's comma files", async () => {
    const { page, errors } = await openPage();
    await commaExample(page);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("the table's cells edited in place, the heading too: the report saves them as they stand", async () => {
    const { page, errors } = await openPage();
    await fillFields(page, kExample);
    await calculate(page);
    const cell = (row, col) => `#StringGrid4 tr[data-row="${row}"] td:nth-child(${col + 1})`;
    // A double click opens a cell with its text selected: typing replaces it.
    await page.dblclick(cell(1, 1));
    await page.keyboard.type("0.55");
    await page.keyboard.press("Enter");
    // A click makes a cell the current one; a typed character opens it.
    await page.click(cell(0, 0));
    await page.keyboard.type("Nr");
    await page.keyboard.press("Enter");
    // Escape drops what was typed; the arrows move the current cell.
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("F2");
    await page.keyboard.type("9");
    await page.keyboard.press("Escape");
    assert.deepEqual((await tableRows(page)).slice(0, 3), [
      ["Nr", "l,м", "X,м"],
      ["1", "0.55", "0"],
      ["2", "0.4", "0.25"],
    ]);
    const [report, model] = await saveBothThroughPicker(page);
    const edited = golden("example_point_report.txt")
      .toString("latin1")
      .replace("No        ", "Nr        ")
      .replace("1         0.5       ", "1         0.55      ");
    assert.equal(report.bytes.toString("latin1"), edited);
    assert.ok(model.bytes.equals(golden("example_point.maa")), "model differs from the golden file");
    assert.deepEqual(errors, []);
    await page.close();
  });

  // Each case: what the save dialog answers for the report and the model,
  // the boxes shown on the way (null where none), whether the prompt opens
  // and whether it is still open at the end, and the files written.
  const saves = [
    ["both dialogs cancelled: nothing written, no box", ["cancel", "cancel"], [], true, []],
    [
      "the report's file cannot be opened: its error box, no prompt",
      ["locked"],
      [{ text: 'Cannot create file "antenna.txt". The file is in use.', stop: true }],
      false,
      [],
    ],
    [
      "the model's write fails: the error box, the prompt stays open",
      ["ok", "full"],
      [
        { text: "Файл сохранён в antenna.txt", stop: false },
        { text: "Stream write error.", stop: true },
      ],
      true,
      ["antenna.txt"],
    ],
  ];
  describe("saving through the browser's save dialog, when it does not save", () => {
    let page;
    let errors;
    before(async () => {
      ({ page, errors } = await openPage());
      await fillFields(page, kExample);
      await calculate(page);
    });
    after(async () => {
      assert.deepEqual(errors, []);
      await page.close();
    });
    for (const [name, answers, boxes, prompt, written] of saves) {
      test(name, async () => {
        await installPicker(page, answers);
        await page.click("#Button2");
        const expected = [...boxes];
        if (expected[0]?.text.startsWith("Файл")) {
          assert.deepEqual(await messageBox(page), { title: "Кварнис", ...expected.shift() });
          await closeMessageBox(page);
        }
        if (!prompt) {
          assert.deepEqual(await messageBox(page), { title: "Кварнис", ...expected.shift() });
          await closeMessageBox(page);
          await waitFor(page, "body:not([data-busy])");
          assert.equal(await page.evaluate(() => document.getElementById("Form2").open), false);
        } else {
          await waitFor(page, "#Form2[open]");
          await page.click("#Form2Button1");
          if (expected.length > 0) {
            assert.deepEqual(await messageBox(page), { title: "Кварнис", ...expected.shift() });
            await closeMessageBox(page);
            await waitFor(page, "#Form2[open]");
            await page.click("#Form2Button2");
          }
          await waitFor(page, "body:not([data-busy])");
          assert.equal(await page.evaluate(() => document.getElementById("MessageBox").open), false);
        }
        assert.deepEqual(
          (await picked(page)).files.map((f) => f.name),
          written,
        );
      });
    }
  });

  // Every box the calculate command can end with on the page, from the
  // worked example with one field changed (the tests' design table), each
  // followed by the worked example calculated on the same page. The design
  // table's own failures cannot happen: the page carries its table.
  const boxes = [
    ["all fields empty", { Edit0: "", Edit1: "", Edit2: "", Edit3: "", Edit4: "", Edit5: "" }, "Введите значение a, мм", false],
    ["an empty wavelength", { Edit3: "" }, "Введите значение min lambda, м", false],
    ["a radius that is no number", { Edit0: "x" }, "'x' is not a valid floating point value.", true],
    ["thousands written with both marks", { Edit5: "1.000,5" }, "'1.000.5' is not a valid floating point value.", true],
    ["a wavelength of spaces", { Edit3: "   " }, "'   ' is not a valid floating point value.", true],
    ["a gain that is no number", { Edit2: "abc" }, "'abc' is not a valid floating point value.", true],
    ["a resistance that is no number", { Edit1: "q" }, "'q' is not a valid floating point value.", true],
    [
      "dipoles thicker than the tubes",
      { Edit0: "7" },
      "Диаметр вибраторов не должен превышать диаметр трубок двухпроводной линии",
      false,
    ],
    ["a gain outside the table's range", { Edit2: "20" }, "Попробуйте выбрать КУ в пределах 5 - 12 дБ", false],
    ["a radius of 0", { Edit0: "0" }, "Floating point division by zero.", true],
    ["wavelengths of opposite signs", { Edit3: "-1" }, "Invalid floating point operation.", true],
    ["the largest wavelength there is", { Edit4: "1E4932" }, "Floating point overflow.", true],
    ["a design too large for the page's memory", { Edit2: "9.9999999" }, "Out of memory.", true],
  ];
  describe("a box for each message, and the page goes on working", () => {
    let page;
    let errors;
    before(async () => ({ page, errors } = await openPage()));
    after(async () => {
      assert.deepEqual(errors, []);
      await page.close();
    });
    for (const [name, change, text, stop] of boxes) {
      test(name, async () => {
        await fillFields(page, { ...kExample, ...change });
        await calculate(page);
        assert.deepEqual(await messageBox(page), { title: "Кварнис", text, stop });
        await closeMessageBox(page);
        await fillFields(page, kExample);
        await calculate(page);
        assert.deepEqual(await values(page, kResultIds), kExampleResults);
        assert.equal(await page.evaluate(() => document.getElementById("MessageBox").open), false);
      });
    }
  });

  test("a request the worker fails: its error box; the design before kept and saved, the next calculation done", async () => {
    const { page, errors } = await openPage();
    await fillFields(page, kExample);
    await calculate(page);
    // The next calculate request reaches the worker without its fields.
    await page.evaluate(() => {
      const post = Worker.prototype.postMessage;
      Worker.prototype.postMessage = function (message, ...rest) {
        if (message?.op === "calculate" && !window.spoilt) {
          window.spoilt = true;
          message = { ...message, args: [null, ","] };
        }
        return post.call(this, message, ...rest);
      };
    });
    await calculate(page);
    const box = await messageBox(page);
    assert.equal(box.stop, true);
    assert.match(box.text, /null/);
    await closeMessageBox(page);
    const [report, model] = await saveBothThroughPicker(page);
    assert.ok(report.bytes.equals(golden("example_point_report.txt")), "report differs from the golden file");
    assert.ok(model.bytes.equals(golden("example_point.maa")), "model differs from the golden file");
    await calculate(page);
    assert.deepEqual(await values(page, kResultIds), kExampleResults);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("N = 100,000 in a worker: the page stays responsive, then gives the memory back and keeps the design", async () => {
    const { page, errors } = await openPage();
    await fillFields(page, { ...kExample, Edit2: kLargeGain });
    // Tasks of the page that run while the calculation does: none at all
    // when it blocks the page.
    await page.evaluate(() => {
      window.ticks = 0;
      const tick = () => {
        if (document.body.dataset.busy) window.ticks++;
        setTimeout(tick, 0);
      };
      tick();
    });
    await calculate(page);
    assert.deepEqual(await values(page, ["Edit22"]), ["100000"]);
    assert.ok((await page.evaluate(() => window.ticks)) >= 10, "the page was blocked during the calculation");
    const grown = async () => Number(await page.evaluate(() => document.body.dataset.calculatorMemory));
    const large = await grown();
    assert.ok(large > 96 * 2 ** 20, `memory after N = 100,000: ${large}`);
    // The last rows drawn when scrolled there.
    await page.evaluate(() => {
      const grid = document.getElementById("StringGrid4");
      grid.scrollTop = grid.scrollHeight;
    });
    await waitFor(page, '#StringGrid4 tr[data-row="100000"]');
    // The worked example next: a fresh worker takes over.
    await fillFields(page, kExample);
    await calculate(page);
    assert.ok((await grown()) < 32 * 2 ** 20, `memory after the worked example: ${await grown()}`);
    // A calculation that stops leaves the design before it to save.
    await fillFields(page, { ...kExample, Edit2: "20" });
    await calculate(page);
    await closeMessageBox(page);
    await fillFields(page, kExample);
    const [report, model] = await saveBothThroughPicker(page);
    assert.ok(report.bytes.equals(golden("example_point_report.txt")), "report differs from the golden file");
    assert.ok(model.bytes.equals(golden("example_point.maa")), "model differs from the golden file");
    assert.deepEqual(errors, []);
    await page.close();
  });
});

// Every control and text of the window, the boxes' included: in view once
// scrolled to (the page scrolls, nothing else does), not covered, its text
// not cut off; and the page never wider than the screen. A phone's browser
// widens its layout to a page too wide and zooms out: the screen's size in
// CSS pixels is the measure, not the window's.
const kControls = [
  ...["0", "1", "2", "3", "4", "5", "21", "22", "23", "24", "25"].flatMap((n) => [`Label${n}`, `Edit${n}`]),
  "Button1",
  "Button2",
  "Share",
  "Separator",
  "StringGrid4",
];
async function lostControls(page, ids) {
  return page.evaluate((list) => {
    const lost = [];
    const width = Math.min(innerWidth, screen.width);
    const height = Math.min(innerHeight, screen.height);
    if (document.documentElement.scrollWidth > width) lost.push(`page ${document.documentElement.scrollWidth} wide`);
    for (const id of list) {
      const element = document.getElementById(id);
      element.scrollIntoView({ block: "center", inline: "center" });
      const box = element.getBoundingClientRect();
      if (box.width === 0 || box.height === 0 || box.left < 0 || box.top < 0 || box.right > width || box.bottom > height)
        lost.push(`${id} out of view`);
      const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
      if (!element.contains(top) && !top?.contains(element) && top?.control !== element) lost.push(`${id} covered`);
      if (!(element instanceof HTMLInputElement) && id !== "StringGrid4" && element.scrollWidth > element.clientWidth + 1)
        lost.push(`${id} text cut off`);
    }
    return lost;
  }, ids);
}

describe("a phone and a large zoom: no control or text lost", () => {
  for (const [name, options] of [
    ["200 % zoom of a 1280 × 800 window", { viewport: { width: 640, height: 400 }, deviceScaleFactor: 2 }],
    ["a phone, 390 × 844, touch", { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true }],
  ]) {
    test(name, async () => {
      const screen = await newContext(options);
      const { page, errors } = await openPage(pageUrl, screen);
      const press = (selector) => (options.hasTouch ? page.tap(selector) : page.click(selector));
      assert.deepEqual(await lostControls(page, kControls), []);
      // The fields and buttons taken by touch (or the mouse), the results
      // and both files as on the desktop.
      for (const [id, text] of Object.entries(kExample)) {
        await press(`#${id}`);
        await page.keyboard.type(text);
      }
      await press("#Button1");
      await waitFor(page, "body:not([data-busy])");
      assert.deepEqual(await values(page, kResultIds), kExampleResults);
      assert.deepEqual(await lostControls(page, kControls), []);
      await installPicker(page, ["ok", "ok"]);
      await press("#Button2");
      await waitFor(page, "#MessageBox[open]");
      assert.deepEqual(await lostControls(page, ["MessageBoxText", "MessageBoxOk"]), []);
      await press("#MessageBoxOk");
      await waitFor(page, "#Form2[open]");
      assert.deepEqual(await lostControls(page, ["Form2Label1", "Form2Button1", "Form2Button2"]), []);
      await press("#Form2Button1");
      await waitFor(page, "#MessageBox[open]");
      await press("#MessageBoxOk");
      await waitFor(page, "body:not([data-busy])");
      const [report, model] = (await picked(page)).files;
      assert.ok(report.bytes.equals(golden("example_point_report.txt")), "report differs from the golden file");
      assert.ok(model.bytes.equals(golden("example_point.maa")), "model differs from the golden file");
      assert.deepEqual(errors, []);
      await screen.close();
    });
  }
});

test("the separator from the browser's language (ru-RU: the comma), shown and changeable", async () => {
  const russian = await newContext({ locale: "ru-RU" });
  const { page, errors } = await openPage(pageUrl, russian);
  assert.equal(await page.evaluate(() => navigator.language), "ru-RU");
  assert.equal(await page.inputValue("#Separator"), ",");
  assert.equal(await page.evaluate(() => document.getElementById("Separator").selectedOptions[0].textContent), "запятая «,»");
  await fillFields(page, { ...kExample, Edit3: "1.0" });
  await calculate(page);
  assert.deepEqual(await values(page, ["Edit3", "Edit21", "Edit25"]), ["1,0", "0,8", "16,83"]);
  await page.selectOption("#Separator", ".");
  await calculate(page);
  assert.deepEqual(await values(page, ["Edit3", "Edit21", "Edit25"]), ["1.0", "0.8", "16.83"]);
  assert.deepEqual(errors, []);
  await russian.close();
});

test("a link carries the six inputs: opening it fills the fields and calculates", async () => {
  const { page, errors } = await openPage();
  await fillFields(page, { ...kExample, Edit3: "1,0" });
  await page.click("#Share");
  const link = await page.evaluate(() => location.href);
  assert.equal(link, `${pageUrl}#Edit0=5&Edit1=75&Edit2=8&Edit3=1%2C0&Edit4=2&Edit5=12`);
  await page.close();

  const opened = await openPage(link);
  await waitFor(opened.page, "body:not([data-busy])");
  assert.deepEqual(await values(opened.page, ["Edit3", "Edit21", "Edit22", "Edit25"]), ["1.0", "0.8", "6", "16.83"]);
  assert.deepEqual([...errors, ...opened.errors], []);
  await opened.page.close();
});

describe("the site from a static server", () => {
  const site = join(dirname(pagePath), "site");
  const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css" };
  let server;

  before(async () => {
    server = createServer((request, response) => {
      const name = request.url === "/" ? "/index.html" : request.url;
      try {
        const body = readFileSync(join(site, name.replace(/\.\.+/g, "")));
        response.writeHead(200, { "content-type": types[name.slice(name.lastIndexOf("."))] ?? "text/plain" });
        response.end(body);
      } catch {
        response.writeHead(404).end();
      }
    });
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    siteOrigin = `http://127.0.0.1:${server.address().port}/`;
  });

  after(() => {
    // The browser keeps its connection open: close it, or close() waits.
    server.closeAllConnections();
    return new Promise((resolve) => server.close(resolve));
  });

  test("calculates the worked example", async () => {
    const { page, errors } = await openPage(siteOrigin);
    await typeExample(page);
    await calculate(page);
    assert.deepEqual(await values(page, ["Edit21", "Edit22", "Edit25"]), ["0.8", "6", "16.83"]);
    assert.deepEqual(errors, []);
    await page.close();
  });
});
