// The page's main window: the six inputs, the two commands, the five
// results and the element table, as the desktop window has them (ids, tab
// order, enabled states and texts are in index.html).
import { Calculator } from "./calculator";
import { startCheckView } from "./check_view";
import type { DesignState } from "./core";
import { errorBox, messageBox, modelPrompt } from "./dialogs";
import { ElementTable } from "./elements";
import { fillFromFragment, linkFor } from "./link";
import { saveFile, type FileKind } from "./saving";
import { SeparatorChoice } from "./separator";

const kInputIds = ["Edit0", "Edit1", "Edit2", "Edit3", "Edit4", "Edit5"];
const kResultIds = ["Edit21", "Edit22", "Edit23", "Edit24", "Edit25"];
const kReport: FileKind = { defaultName: "antenna.txt", description: "Текстовый файл", extension: ".txt" };
const kModel: FileKind = { defaultName: "antenna.maa", description: "MMANA", extension: ".maa" };

const byId = <T extends HTMLElement>(id: string) => document.getElementById(id) as T;
const inputs = kInputIds.map((id) => byId<HTMLInputElement>(id));
const results = kResultIds.map((id) => byId<HTMLInputElement>(id));
const calculateButton = byId<HTMLButtonElement>("Button1");
const saveButton = byId<HTMLButtonElement>("Button2");
const separator = new SeparatorChoice(byId<HTMLSelectElement>("Separator"));
const elements = new ElementTable(byId("StringGrid4"));

function fieldTexts(): string[] {
  return [...inputs, ...results].map((field) => field.value);
}

function setText(field: HTMLInputElement, text: string): void {
  if (field.value !== text) field.value = text;
}

function showState(state: DesignState): void {
  state.inputs.forEach((text, i) => setText(inputs[i], text));
  state.results.forEach((result, i) => {
    setText(results[i], result.text);
    results[i].disabled = !result.enabled;
    results[i].classList.toggle("entry", result.entry);
  });
  saveButton.disabled = !state.canSave;
  elements.show(state.elements);
}

// A command; a failure the core did not answer itself ends in an error box.
// One command at a time, as on the desktop: while the calculator works the
// page stays responsive, but the inputs wait and the buttons start nothing.
let busy = false;
async function command(core: Calculator, run: (core: Calculator) => Promise<void>): Promise<void> {
  if (busy) return;
  busy = true;
  document.body.dataset.busy = "true";
  inputs.forEach((field) => (field.readOnly = true));
  try {
    await run(core);
  } catch (e) {
    await errorBox(e instanceof Error ? e.message : String(e));
  } finally {
    // How much memory the calculator holds now (calculator.ts gives back
    // what a large design left unused).
    document.body.dataset.calculatorMemory = String(core.memoryBytes);
    inputs.forEach((field) => (field.readOnly = false));
    delete document.body.dataset.busy;
    busy = false;
  }
}

async function calculate(core: Calculator): Promise<void> {
  const state = await core.calculate(fieldTexts(), separator.value);
  showState(state);
  if (state.kind === "message") await messageBox(state.text);
  else if (state.kind === "error") await errorBox(state.text);
}

// Saves one file; false when it failed (its error box shown).
async function save(bytes: Uint8Array, kind: FileKind): Promise<boolean> {
  const result = await saveFile(bytes, kind);
  if (result.outcome === "failed") {
    await errorBox(result.text);
    return false;
  }
  if (result.outcome === "saved") await messageBox(`Файл сохранён в ${result.name}`);
  return true;
}

async function saveDesign(core: Calculator): Promise<void> {
  const report = await core.savedReport(fieldTexts());
  if ("error" in report) return errorBox(report.error);
  if (!(await save(report.bytes, kReport))) return;
  // The prompt stays open while saving the model fails.
  while (await modelPrompt()) {
    const model = await core.savedModel();
    if ("error" in model) {
      await errorBox(model.error);
      continue;
    }
    if (await save(model.bytes, kModel)) return;
  }
}

// The bytes the page carries in a data block (base64).
function carriedBytes(id: string): Uint8Array {
  const text = byId(id).textContent?.trim() ?? "";
  return Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
}

// "Поделиться": the link to this design into the address bar and the
// clipboard; where the clipboard refuses, a box shows it to copy by hand.
async function share(): Promise<void> {
  const link = linkFor(location, inputs);
  history.replaceState(null, "", link);
  try {
    await navigator.clipboard.writeText(link);
  } catch {
    await messageBox(link);
  }
}

async function start(): Promise<void> {
  byId<HTMLInputElement>("Edit2").focus();
  const core = await Calculator.start(
    byId("CalcWorker").textContent ?? "",
    carriedBytes("CoreWasm"),
    carriedBytes("DesignTable"),
  );
  elements.onEdit = (col, row, text) => void core.setCell(col, row, text);
  calculateButton.addEventListener("click", () => command(core, calculate));
  saveButton.addEventListener("click", () => command(core, saveDesign));
  byId("Share").addEventListener("click", () => share());
  calculateButton.disabled = false;
  document.body.dataset.ready = "true";
  performance.mark("kvarnis-ready");
  startCheckView().catch((e) => errorBox(e instanceof Error ? e.message : String(e)));
  if (fillFromFragment(location.hash, inputs)) await command(core, calculate);
}

start().catch((e) => errorBox(e instanceof Error ? e.message : String(e)));
