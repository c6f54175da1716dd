// The check's files, as the check window's "Файл" menu has them: a measured
// sweep (a Touchstone .s1p, such as a hand-held analyser writes) chosen from
// disk and laid over the charts, scored against the design's Rвх; and the
// exports of a finished check, the NEC deck, CSV, JSON and Touchstone, the
// same bytes as kvarnis-nec check writes, saved through the browser.
import type { Series } from "./check_chart";
import { CheckCore, ExportKind, type SmithGrid, type SweepRow } from "./check_core";
import { make } from "./check_dom";
import { errorBox } from "./dialogs";
import { saveFile, type FileKind } from "./saving";

interface ExportItem {
  id: string;
  label: string;
  kind: ExportKind;
  file: FileKind;
}

// The check window's items and the names its dialogs suggest: the button's
// id, its text, the export, the file's name and its type's description.
const kExports: ExportItem[] = (
  [
    ["CheckSaveDeck", "Сохранить колоду NEC…", ExportKind.Deck, "lpda.nec", "Колода NEC-2"],
    ["CheckSaveCsv", "Сохранить CSV…", ExportKind.Csv, "sweep.csv", "CSV"],
    ["CheckSaveJson", "Сохранить JSON…", ExportKind.Json, "sweep.json", "JSON"],
    ["CheckSaveTouchstone", "Сохранить Touchstone…", ExportKind.Touchstone, "lpda.s1p", "Touchstone"],
  ] as const
).map(([id, label, kind, defaultName, description]) => ({
  id,
  label,
  kind,
  file: { defaultName, description, extension: defaultName.slice(defaultName.lastIndexOf(".")) },
}));

export class CheckFiles {
  // The measured sweep's rows as last scored, none without one.
  rows: SweepRow[] = [];
  // The Smith grid it is shown on before a check.
  grid: SmithGrid | undefined;
  private readonly saves: HTMLButtonElement[] = [];
  private readonly status: HTMLElement;

  // Buttons in `parent`, the status line after them; `changed` redraws
  // the charts once a measured sweep is read.
  constructor(
    private readonly core: CheckCore,
    parent: Element,
    private readonly changed: () => void,
  ) {
    const buttons = make("div", { id: "CheckFiles", class: "buttons" }, parent);
    const chooser = make("input", { id: "CheckMeasuredFile", type: "file", accept: ".s1p,.S1P", hidden: "" }, buttons);
    const open = make("button", { id: "CheckOpenMeasured", type: "button" }, buttons, "Открыть измерение (.s1p)…");
    open.addEventListener("click", () => chooser.click());
    chooser.addEventListener("change", () => {
      const file = chooser.files?.[0];
      chooser.value = "";
      if (file) void this.open(file);
    });
    for (const item of kExports) {
      const save = make("button", { id: item.id, type: "button", disabled: "" }, buttons, item.label);
      save.addEventListener("click", () => void this.save(item));
      this.saves.push(save);
    }
    this.status = make("p", { id: "CheckFilesStatus", role: "status" }, parent);
  }

  // The exports once a check is complete; none while one runs.
  setComplete(complete: boolean): void {
    for (const save of this.saves) save.disabled = !complete;
  }

  // The measured rows scored anew: against the design's Rвх once a check
  // has begun.
  rescore(): void {
    const measured = this.core.measured();
    if (!measured.ok) return;
    this.rows = measured.rows;
    this.grid = measured.smith;
  }

  // The measured SWR (up to `ceiling`, as the sweep's) and impedance within
  // the band, dashed over the sweep's, as the check window draws them; none
  // without a measured sweep.
  swrSeries(band: [number, number], ceiling: number): Series[] {
    const rows = this.inBand(band);
    if (!rows.length) return [];
    const points = this.line(rows, (r) => Math.min(r.swr, ceiling));
    return [{ name: "КСВ, измеренный", kind: "simulated measured", points }];
  }

  impedanceSeries(band: [number, number]): Series[] {
    const rows = this.inBand(band);
    if (!rows.length) return [];
    return [
      { name: "Rвх, измеренное", kind: "resistance measured", points: this.line(rows, (r) => r.r) },
      { name: "Xвх, измеренное", kind: "reactance measured", points: this.line(rows, (r) => r.x) },
    ];
  }

  private inBand([from, to]: [number, number]): SweepRow[] {
    return this.rows.filter((r) => r.mhz >= from && r.mhz <= to);
  }

  private line(rows: SweepRow[], y: (r: SweepRow) => number): { x: number; y: number }[] {
    return rows.map((r) => ({ x: r.mhz, y: y(r) }));
  }

  private async open(file: File): Promise<void> {
    // A file beyond the largest is refused by its size, unread.
    const bytes = file.slice(0, this.core.measuredLargest() + 1);
    const read = this.core.readMeasured(file.name, await bytes.text());
    if (!read.ok) return errorBox(read.error);
    this.rescore();
    this.status.textContent = read.message;
    this.changed();
  }

  private async save(item: ExportItem): Promise<void> {
    const exported = this.core.exported(item.kind);
    if (!exported.ok) return errorBox(exported.error);
    const result = await saveFile(new TextEncoder().encode(exported.text), item.file);
    if (result.outcome === "failed") return errorBox(result.text);
    if (result.outcome === "saved") this.status.textContent = `Записан файл ${result.name}`;
  }
}
