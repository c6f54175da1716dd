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
import { fileURLToPath, pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const pagePath = resolve(root, process.env.KV_WEB_PAGE ?? "build-web/fixture/kvarnis.html");
const shots = resolve(root, process.env.KV_WEB_SHOTS ?? "build-web");
const golden = (name) => readFileSync(join(root, "tests/golden", name));

const kExample = { Edit0: "5", Edit1: "75", Edit2: "8", Edit3: "1", Edit4: "2", Edit5: "12" };

let folder;
let context;
let pageUrl;
let siteOrigin = "none:";
const outsideRequests = [];

before(async () => {
  folder = mkdtempSync(join(tmpdir(), "kvarnis-page-"));
  copyFileSync(pagePath, join(folder, "kvarnis.html"));
  pageUrl = pathToFileURL(join(folder, "kvarnis.html")).href;
  context = await chromium.launchPersistentContext(join(folder, "profile"), {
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
    locale: "en-US",
    viewport: { width: 1280, height: 800 },
    acceptDownloads: true,
  });
  // The browser's save dialog cannot be answered headless: the page falls
  // back to downloads, which the test receives.
  await context.addInitScript(() => {
    delete window.showSaveFilePicker;
  });
  context.on("request", (request) => {
    if (!/^(file|data|blob):/.test(request.url()) && !request.url().startsWith(siteOrigin))
      outsideRequests.push(request.url());
  });
});

after(async () => {
  await context?.close();
  rmSync(folder, { recursive: true, force: true });
  assert.deepEqual(outsideRequests, [], "the page made requests beyond its own file");
});

// A fresh page, ready for input; its console errors (a blocked script or
// WebAssembly, a policy violation) fail the test that opened it.
async function openPage() {
  const page = await context.newPage();
  const errors = [];
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  page.on("pageerror", (error) => errors.push(String(error)));
  await page.goto(pageUrl);
  await page.waitForSelector("body[data-ready]");
  return { page, errors };
}

// Types each field's text where the focus is and moves on with Tab, in the
// window's tab order from the gain field.
async function typeExample(page, inputs = kExample) {
  const focused = () => page.evaluate(() => document.activeElement.id);
  for (const id of ["Edit2", "Edit3", "Edit4", "Button1", "Edit5", "Button2", "StringGrid4", "Edit0", "Edit1"]) {
    if (id === "Button2" && (await page.locator("#Button2").isDisabled())) continue;
    assert.equal(await focused(), id);
    if (inputs[id] !== undefined) await page.keyboard.type(inputs[id]);
    await page.keyboard.press("Tab");
  }
}

async function values(page, ids) {
  return page.evaluate((list) => list.map((id) => document.getElementById(id).value), ids);
}

async function tableRows(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll("#StringGrid4 tr:not(.spacer)")].map((tr) =>
      [...tr.cells].map((td) => td.textContent),
    ),
  );
}

// The open message box: its title, text and whether it has the stop icon.
async function messageBox(page) {
  await page.waitForSelector("#MessageBox[open]");
  return page.evaluate(() => {
    const box = document.getElementById("MessageBox");
    return {
      title: box.querySelector(".title").textContent,
      text: document.getElementById("MessageBoxText").textContent,
      stop: getComputedStyle(box.querySelector(".stop")).display !== "none",
    };
  });
}

async function closeMessageBox(page) {
  await page.click("#MessageBoxOk");
  await page.waitForSelector("#MessageBox:not([open])", { state: "attached" });
}

// Presses the save button, answers the prompt with "Да", and returns the two
// downloads' names and bytes, checking each confirmation on the way.
async function saveBoth(page) {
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
    for (const id of ["Edit21", "Edit22", "Edit23", "Edit24", "Edit25"])
      assert.equal(await page.locator(`#${id}`).isDisabled(), true, id);
    assert.deepEqual(await tableRows(page), [
      ["No", "l,м", "X,м"],
      ["", "", ""],
    ]);
    // Nothing from elsewhere, no eval, no inline code but the page's own.
    const policy = await page.getAttribute('meta[http-equiv="Content-Security-Policy"]', "content");
    assert.match(policy, /^default-src 'none';/);
    assert.doesNotMatch(policy, /'unsafe-inline'|'unsafe-eval'|\*|https?:/);
    // The browser's language (en-US) gives the point, and the page says so.
    assert.equal(await page.inputValue("#Separator"), ".");
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("the worked example, typed with keys and Tab: results, table, both files byte for byte", async () => {
    const { page, errors } = await openPage();
    await typeExample(page);
    await page.click("#Button1");
    assert.deepEqual(await values(page, ["Edit21", "Edit22", "Edit23", "Edit24", "Edit25"]), [
      "0.8",
      "6",
      "0.85",
      "104",
      "16.83",
    ]);
    assert.deepEqual(await tableRows(page), [
      ["No", "l,м", "X,м"],
      ["1", "0.5", "0"],
      ["2", "0.4", "0.25"],
      ["3", "0.32", "0.45"],
      ["4", "0.256", "0.61"],
      ["5", "0.2048", "0.738"],
      ["6", "0.16384", "0.8404"],
    ]);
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

    const [report, model] = await saveBoth(page);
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

  test("the comma chosen as separator, points and commas typed: the desktop's comma files", async () => {
    const { page, errors } = await openPage();
    await page.selectOption("#Separator", ",");
    await page.focus("#Edit2");
    await typeExample(page, { ...kExample, Edit2: "8,0", Edit3: "1.0" });
    await page.click("#Button1");
    assert.deepEqual(await values(page, ["Edit2", "Edit3", "Edit21", "Edit23", "Edit25"]), [
      "8,0",
      "1,0",
      "0,8",
      "0,85",
      "16,83",
    ]);
    // The files of the example as typed on the desktop.
    for (const [id, text] of Object.entries(kExample)) await page.fill(`#${id}`, text);
    await page.click("#Button1");
    const [report, model] = await saveBoth(page);
    assert.ok(report.bytes.equals(golden("example_comma_report.txt")), "report differs from the golden file");
    assert.ok(model.bytes.equals(golden("example_comma.maa")), "model differs from the golden file");
    assert.deepEqual(errors, []);
    await page.close();
  });

  // Each case: the fields, then the box the calculation ends with.
  const boxes = [
    ["an empty field", {}, { text: "Введите значение a, мм", stop: false }],
    [
      "a text that is no number",
      { ...kExample, Edit0: "x" },
      { text: "'x' is not a valid floating point value.", stop: true },
    ],
    [
      "a design too large for the page's memory",
      { ...kExample, Edit2: "9.9999999" },
      { text: "Out of memory.", stop: true },
    ],
  ];
  for (const [name, inputs, expected] of boxes) {
    test(`a box for ${name}, and the page goes on working`, async () => {
      const { page, errors } = await openPage();
      for (const [id, text] of Object.entries(inputs)) await page.fill(`#${id}`, text);
      await page.click("#Button1");
      assert.deepEqual(await messageBox(page), { title: "Кварнис", ...expected });
      await closeMessageBox(page);
      for (const [id, text] of Object.entries(kExample)) await page.fill(`#${id}`, text);
      await page.click("#Button1");
      assert.equal(await page.inputValue("#Edit22"), "6");
      assert.equal(await page.locator("#MessageBox[open]").count(), 0);
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
});

test("a link carries the six inputs: opening it fills the fields and calculates", async () => {
  const { page, errors } = await openPage();
  for (const [id, text] of Object.entries({ ...kExample, Edit3: "1,0" })) await page.fill(`#${id}`, text);
  await page.click("#Share");
  const link = await page.evaluate(() => location.href);
  assert.equal(link, `${pageUrl}#Edit0=5&Edit1=75&Edit2=8&Edit3=1%2C0&Edit4=2&Edit5=12`);
  await page.close();

  const opened = await context.newPage();
  await opened.goto(link);
  await opened.waitForSelector("body[data-ready]");
  assert.deepEqual(await values(opened, ["Edit3", "Edit21", "Edit22", "Edit25"]), ["1.0", "0.8", "6", "16.83"]);
  assert.deepEqual(errors, []);
  await opened.close();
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

  after(() => new Promise((resolve) => server.close(resolve)));

  test("calculates the worked example", async () => {
    const page = await context.newPage();
    const errors = [];
    page.on("console", (message) => {
      if (message.type() === "error") errors.push(message.text());
    });
    await page.goto(siteOrigin);
    await page.waitForSelector("body[data-ready]");
    await typeExample(page);
    await page.click("#Button1");
    assert.deepEqual(await values(page, ["Edit21", "Edit22", "Edit25"]), ["0.8", "6", "16.83"]);
    assert.deepEqual(errors, []);
    await page.close();
  });
});
