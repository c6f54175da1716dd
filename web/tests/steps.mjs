// What a person does on the page, and what the tests check of it, written
// against what Playwright's and Puppeteer's pages have in common (evaluate
// with one argument, click, focus, keyboard), so that the
// same steps drive Chromium (page.test.mjs) and Firefox (firefox.test.mjs).
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

export const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
export const golden = (name) => readFileSync(join(root, "tests/golden", name));

export const kExample = { Edit0: "5", Edit1: "75", Edit2: "8", Edit3: "1", Edit4: "2", Edit5: "12" };
export const kResultIds = ["Edit21", "Edit22", "Edit23", "Edit24", "Edit25"];
export const kExampleResults = ["0.8", "6", "0.85", "104", "16.83"];
export const kExampleRows = [
  ["No", "l,м", "X,м"],
  ["1", "0.5", "0"],
  ["2", "0.4", "0.25"],
  ["3", "0.32", "0.45"],
  ["4", "0.256", "0.61"],
  ["5", "0.2048", "0.738"],
  ["6", "0.16384", "0.8404"],
];

// Waits until the selector matches, on the page's own changes (the page's
// policy forbids the string predicates of waitForFunction).
export function waitFor(page, selector) {
  return page.evaluate(
    (wanted) =>
      new Promise((resolve) => {
        const observer = new MutationObserver(() => {
          if (document.querySelector(wanted)) {
            observer.disconnect();
            resolve();
          }
        });
        observer.observe(document, { subtree: true, childList: true, attributes: true });
        if (document.querySelector(wanted)) {
          observer.disconnect();
          resolve();
        }
      }),
    selector,
  );
}

export async function focusedId(page) {
  return page.evaluate(() => document.activeElement.id);
}

// Types each field's text where the focus is and moves on with Tab, in the
// window's tab order from the gain field.
export async function typeExample(page, inputs = kExample) {
  for (const id of ["Edit2", "Edit3", "Edit4", "Button1", "Edit5", "Button2", "StringGrid4", "Edit0", "Edit1"]) {
    if (id === "Button2" && (await page.evaluate(() => document.getElementById("Button2").disabled))) continue;
    assert.equal(await focusedId(page), id);
    if (inputs[id] !== undefined) await page.keyboard.type(inputs[id]);
    await page.keyboard.press("Tab");
  }
}

// The fields' texts set as a paste would set them.
export async function fillFields(page, inputs) {
  await page.evaluate((fields) => {
    for (const [id, text] of Object.entries(fields)) document.getElementById(id).value = text;
  }, inputs);
}

// Presses the calculate button and waits until the command has ended or
// shows a box.
export async function calculate(page) {
  await page.click("#Button1");
  await waitFor(page, "body:not([data-busy]), dialog[open]");
}

export async function values(page, ids) {
  return page.evaluate((list) => list.map((id) => document.getElementById(id).value), ids);
}

export async function tableRows(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll("#StringGrid4 tr:not(.spacer)")].map((tr) =>
      [...tr.cells].map((td) => td.textContent),
    ),
  );
}

// The open message box: its title, text and whether it has the stop icon.
export async function messageBox(page) {
  await waitFor(page, "#MessageBox[open]");
  return page.evaluate(() => {
    const box = document.getElementById("MessageBox");
    return {
      title: box.querySelector(".title").textContent,
      text: document.getElementById("MessageBoxText").textContent,
      stop: getComputedStyle(box.querySelector(".stop")).display !== "none",
    };
  });
}

export async function closeMessageBox(page) {
  await page.click("#MessageBoxOk");
  await waitFor(page, "#MessageBox:not([open])");
}

// A save dialog of the browser's File System Access API that answers from
// `answers` in turn, and records what it was asked and what was written:
//   "ok"      a handle under the suggested name
//   "cancel"  the person closes the dialog (AbortError)
//   "locked"  a handle whose file cannot be opened for writing
//   "full"    a handle whose write fails
export async function installPicker(page, answers) {
  await page.evaluate((list) => {
    window.picker = { answers: list, asked: [], files: [] };
    window.showSaveFilePicker = async (options) => {
      window.picker.asked.push(JSON.parse(JSON.stringify(options)));
      const answer = window.picker.answers.shift() ?? "ok";
      if (answer === "cancel") throw new DOMException("The user aborted a request.", "AbortError");
      const file = { name: options.suggestedName, bytes: [], closed: false };
      return {
        name: options.suggestedName,
        async createWritable() {
          if (answer === "locked") throw new DOMException("The file is in use.", "NoModificationAllowedError");
          window.picker.files.push(file);
          return {
            async write(blob) {
              if (answer === "full") throw new DOMException("The disk is full.", "QuotaExceededError");
              file.bytes.push(...new Uint8Array(await blob.arrayBuffer()));
            },
            async close() {
              file.closed = true;
            },
          };
        },
      };
    };
  }, answers);
}

// What the picker was asked and the files written (closed ones only).
export async function picked(page) {
  const { asked, files } = await page.evaluate(() => window.picker);
  return {
    asked: asked.map((options) => options.suggestedName),
    files: files.filter((f) => f.closed).map((f) => ({ name: f.name, bytes: Buffer.from(f.bytes) })),
  };
}

// "Сохранить", the report's confirmation, "Да" in the prompt and the
// model's confirmation, however the page writes the files.
async function saveAndConfirmBoth(page) {
  await page.click("#Button2");
  assert.deepEqual(await messageBox(page), { title: "Кварнис", text: "Файл сохранён в antenna.txt", stop: false });
  await closeMessageBox(page);
  await waitFor(page, "#Form2[open]");
  await page.click("#Form2Button1");
  assert.deepEqual(await messageBox(page), { title: "Кварнис", text: "Файл сохранён в antenna.maa", stop: false });
  await closeMessageBox(page);
  await waitFor(page, "body:not([data-busy])");
}

// "Сохранить", its confirmation, "Да" and its confirmation, through the
// browser's save dialog (installPicker): the two files written.
export async function saveBothThroughPicker(page) {
  await installPicker(page, ["ok", "ok"]);
  await saveAndConfirmBoth(page);
  assert.equal(await page.evaluate(() => document.getElementById("Form2").open), false);
  const { asked, files } = await picked(page);
  assert.deepEqual(asked, ["antenna.txt", "antenna.maa"]);
  return files;
}

// "Сохранить" and "Да" where the browser has no save dialog: the page's
// downloads caught as it starts them (the blob and the name its link
// gives), the browser's own download left out. The two files written.
export async function saveBothAsDownloads(page) {
  await page.evaluate(() => {
    window.downloads = [];
    const blobs = new Map();
    const makeUrl = URL.createObjectURL;
    URL.createObjectURL = (blob) => {
      const url = makeUrl(blob);
      blobs.set(url, blob);
      return url;
    };
    HTMLAnchorElement.prototype.click = function () {
      const name = this.download;
      const bytes = blobs.get(this.href).arrayBuffer();
      window.downloads.push(bytes.then((b) => ({ name, bytes: [...new Uint8Array(b)] })));
    };
  });
  await saveAndConfirmBoth(page);
  const files = await page.evaluate(() => Promise.all(window.downloads));
  assert.deepEqual(
    files.map((f) => f.name),
    ["antenna.txt", "antenna.maa"],
  );
  return files.map((f) => ({ name: f.name, bytes: Buffer.from(f.bytes) }));
}

// The worked example typed as a person types it, calculated, its results
// and table checked, and both files saved (by `save`): the desktop's bytes.
export async function workedExample(page, save = saveBothThroughPicker) {
  await typeExample(page);
  await calculate(page);
  assert.deepEqual(await values(page, kResultIds), kExampleResults);
  assert.deepEqual(await tableRows(page), kExampleRows);
  const [report, model] = await save(page);
  assert.ok(report.bytes.equals(golden("example_point_report.txt")), "report differs from the golden file");
  assert.ok(model.bytes.equals(golden("example_point.maa")), "model differs from the golden file");
}

// The comma chosen, points and commas typed: the desktop's comma files.
export async function commaExample(page, save = saveBothThroughPicker) {
  await page.evaluate(() => {
    const select = document.getElementById("Separator");
    select.value = ",";
    select.dispatchEvent(new Event("change"));
  });
  await page.focus("#Edit2");
  await typeExample(page, { ...kExample, Edit2: "8,0", Edit3: "1.0" });
  await calculate(page);
  assert.deepEqual(await values(page, ["Edit2", "Edit3", "Edit21", "Edit23", "Edit25"]), [
    "8,0",
    "1,0",
    "0,8",
    "0,85",
    "16,83",
  ]);
  // The files of the example as typed on the desktop.
  await fillFields(page, kExample);
  await calculate(page);
  const [report, model] = await save(page);
  assert.ok(report.bytes.equals(golden("example_comma_report.txt")), "report differs from the golden file");
  assert.ok(model.bytes.equals(golden("example_comma.maa")), "model differs from the golden file");
}

// A small design of the tests' table (6 dipoles) for the check, in the
// window's fields.
export const kCheckDesign = { Edit0: "5", Edit1: "75", Edit2: "8", Edit3: "1", Edit4: "2", Edit5: "12" };
// A check of it took 8 to 16 s in Chromium on two cores under a load of
// 15; a broken check fails here rather than holding the test command.
export const kCheckTimeout = 300_000;

// "Проверить" pressed and the check's end awaited: its state ("done" or
// "stopped"), progress and report.
export async function checkToEnd(page) {
  await page.evaluate(() => delete document.body.dataset.check);
  await page.click("#CheckStart");
  await waitFor(page, "body[data-check=done], body[data-check=stopped]");
  return page.evaluate(() => ({
    state: document.body.dataset.check,
    progress: document.getElementById("CheckProgress").textContent,
    report: document.getElementById("CheckReport").textContent,
  }));
}

// The report's frequency rows, as the pointer's readout writes them.
export function readouts(report) {
  const rows = report.split("\n").filter((line) => /^\s+\d+\.\d{3}\s/.test(line));
  return rows.map((line) => {
    const [mhz, , gain, fb, r, x, swr] = line.trim().split(/\s+/);
    return `${mhz} МГц: КСВ ${swr}, R ${r} Ом, X ${x} Ом, усиление ${gain} дБи, F/B ${fb} дБ`;
  });
}

// Each of the check's chart tabs opened in turn: the number of points of
// every curve it draws, by tab.
export async function chartPoints(page) {
  const drawn = {};
  for (const tab of ["Swr", "Gain", "Patterns", "Smith"]) {
    await page.click(`#CheckTab${tab}`);
    drawn[tab] = await page.evaluate(
      (panel) =>
        [...document.querySelectorAll(`#${panel} polyline`)].map((l) => l.getAttribute("points").trim().split(" ").length),
      `CheckTab${tab}Panel`,
    );
  }
  return drawn;
}

// The charts of a check of `count` frequencies: SWR, R and X, gain and F/B
// a point each; the patterns three cuts a plane, every 2 degrees round and
// closed; the Smith chart a point each.
export function expectedChartPoints(count) {
  return { Swr: [count, count, count], Gain: [count, count], Patterns: Array(6).fill(181), Smith: [count] };
}

// A finger put down on the chart `selector` at the fractions `fx`, `fy` of
// its width and height (the chart scrolled into view first): the readout.
async function fingerOn(page, selector, fx, fy) {
  const box = await page.evaluate((wanted) => {
    const chart = document.querySelector(wanted);
    chart.scrollIntoView({ block: "center" });
    const b = chart.getBoundingClientRect();
    return { x: b.x, y: b.y, width: b.width, height: b.height };
  }, selector);
  await page.touchscreen.tap(box.x + box.width * fx, box.y + box.height * fy);
  return page.evaluate(() => document.getElementById("CheckPointed").textContent);
}

// The checked design's charts, each frequency of `rows` (readouts) on
// them, and a finger on the SWR chart's right edge and on the Smith chart's
// dot (the band's lowest frequency): the last and the first row.
export async function chartsUnderAFinger(page, rows) {
  assert.deepEqual(await chartPoints(page), expectedChartPoints(rows.length));
  await page.click("#CheckTabSwr");
  assert.equal(await fingerOn(page, "#CheckTabSwrPanel svg", 0.97, 0.4), rows[rows.length - 1]);
  await page.click("#CheckTabSmith");
  const [fx, fy] = await page.evaluate(() => {
    const chart = document.querySelector("#CheckTabSmithPanel svg").getBoundingClientRect();
    const dot = document.querySelector("#CheckTabSmithPanel circle.lowest").getBoundingClientRect();
    return [(dot.x + dot.width / 2 - chart.x) / chart.width, (dot.y + dot.height / 2 - chart.y) / chart.height];
  });
  assert.equal(await fingerOn(page, "#CheckTabSmithPanel svg", fx, fy), rows[0]);
}
