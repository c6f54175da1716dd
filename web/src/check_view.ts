// The page's "Проверка": the design of the six inputs as they stand checked
// by nec2c in the page's Workers, as `kvarnis-nec check` checks it, when the
// person asks (a link fills the fields, it starts no check); the
// progress ("12 из 101 частот"), a cancel, and in tabs as on the desktop
// the verdict in the check window's words, SWR and impedance, gain and F/B
// against frequency with the promise's limits, the E- and H-plane
// patterns and the Smith chart, the sweep's charts growing as its
// frequencies arrive. The values under the pointer or a finger are written
// beside the charts. A measured sweep is laid over them, and a finished
// check's exports are saved (check_files.ts).
import { CheckCore, kPatternRun, type Begun, type CheckRun, type Patterns, type SweepRow } from "./check_core";
import { CheckPool, workerCount } from "./check_pool";
import { SweepChart } from "./check_chart";
import { make } from "./check_dom";
import { CheckFiles } from "./check_files";
import { DrawingView } from "./check_drawing";
import { SheetMaker } from "./check_sheet";
import { SheetCore } from "./check_sheet_core";
import { PatternView } from "./check_pattern";
import { SmithView } from "./check_smith";
import { written } from "./check_svg";
import { Tabs } from "./check_tabs";

const kInputIds = ["Edit0", "Edit1", "Edit2", "Edit3", "Edit4", "Edit5"];

function carried(id: string): Uint8Array {
  const text = document.getElementById(id)?.textContent?.trim() ?? "";
  return Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
}

// `task` in a task of its own when the page is idle, within half a second
// (soon after, where the browser does not tell).
function idle(task: () => void): void {
  if ("requestIdleCallback" in window) requestIdleCallback(task, { timeout: 500 });
  else setTimeout(task, 0);
}

function separator(): string {
  return (document.getElementById("Separator") as HTMLSelectElement | null)?.value ?? ".";
}

type Started = Extract<Begun, { ok: true }>;

function inputs(): string[] {
  return kInputIds.map((id) => (document.getElementById(id) as HTMLInputElement).value);
}

class CheckView {
  private readonly start: HTMLButtonElement;
  private readonly cancel: HTMLButtonElement;
  private readonly progress: HTMLElement;
  private readonly verdict: HTMLElement;
  private readonly domain: HTMLElement;
  private readonly files: CheckFiles;
  private readonly report: HTMLElement;
  private readonly pointedText: HTMLElement;
  private readonly pointed = (mhz: number, measured = false) => this.showPointed(mhz, measured);
  private readonly swr = new SweepChart("КСВ", separator, this.pointed);
  private readonly impedance = new SweepChart("Входное сопротивление, Ом", separator, this.pointed);
  private readonly gain = new SweepChart("Усиление вперёд (свободное пространство), дБи", separator, this.pointed);
  private readonly fb = new SweepChart("Отношение вперёд/назад, дБ", separator, this.pointed);
  private readonly ePlane = new PatternView(
    "плоскость E (плоскость диполей), дБ относительно максимума на каждой частоте; 0° — вперёд",
    separator,
  );
  private readonly hPlane = new PatternView(
    "плоскость H (поперёк диполей), дБ относительно максимума на каждой частоте; 0° — вперёд",
    separator,
  );
  private readonly smith = new SmithView(separator, this.pointed);
  private rows: SweepRow[] = [];
  private begun: Started | undefined;
  private patternsShown = false;
  private patterns: Extract<Patterns, { ok: true }> | undefined;
  private patternsSeparator = ""; // the separator the pattern charts were drawn with; none: not drawn
  private lastPointed: { mhz: number; measured: boolean } | undefined;
  private gainMean: number | undefined;
  private check = 0; // the running check's number; a late answer of an earlier one is dropped
  private readonly drawing: DrawingView;
  private checkedInputs: string[] | undefined;
  private readonly sheetCore: SheetCore;

  constructor(
    private readonly core: CheckCore,
    private readonly pool: CheckPool,
    sheetPool: CheckPool,
  ) {
    const section = make("section", { id: "Check", "aria-labelledby": "CheckTitle" }, document.body);
    make("h2", { id: "CheckTitle" }, section, "Проверка");
    make(
      "p",
      { class: "note" },
      section,
      "Модель nec2c: проводники без потерь, свободное пространство; 101 частота полосы " +
        "и частоты между ними там, где соседние расходятся, " +
        "диаграмма по сфере (проверка мощности), как в kvarnis-check. " +
        "nec2c собран из пакета исходников Debian; он общественное достояние.",
    );
    const buttons = make("div", { class: "buttons" }, section);
    this.start = make("button", { id: "CheckStart", type: "button" }, buttons, "Проверить");
    this.cancel = make("button", { id: "CheckCancel", type: "button", disabled: "" }, buttons, "Отменить");
    this.files = new CheckFiles(core, section, () => this.drawSweep());
    this.progress = make("p", { id: "CheckProgress", role: "status" }, section);
    this.pointedText = make("p", { id: "CheckPointed", "aria-live": "polite" }, section);
    const tabs = new Tabs(section);
    const verdictPanel = tabs.add("CheckTabVerdict", "Вывод");
    this.domain = make("p", { id: "CheckDomain", hidden: "" }, verdictPanel);
    this.verdict = make("pre", { id: "CheckVerdict" }, verdictPanel);
    const details = make("details", {}, verdictPanel);
    make("summary", {}, details, "Все частоты");
    this.report = make("pre", { id: "CheckReport" }, details);
    // A hidden panel's charts are drawn when it is shown.
    const panel = (id: string, name: string, charts: Element[]) =>
      make("div", { class: "charts" }, tabs.add(id, name, () => this.drawShown())).append(...charts);
    panel("CheckTabSwr", "КСВ и импеданс", [this.swr.element, this.impedance.element]);
    panel("CheckTabGain", "Усиление и F/B", [this.gain.element, this.fb.element]);
    panel("CheckTabPatterns", "Диаграммы направленности", [this.ePlane.element, this.hPlane.element]);
    panel("CheckTabSmith", "Диаграмма Смита", [this.smith.element]);
    this.sheetCore = new SheetCore(core);
    this.drawing = new DrawingView(this.sheetCore, tabs.add("CheckTabDrawing", "Чертёж", () => this.drawing.draw()));
    new SheetMaker(buttons, this.sheetCore, sheetPool, () => this.checkedInputs ?? inputs());
    this.start.addEventListener("click", () => this.run());
    this.cancel.addEventListener("click", () => this.stop(this.core.failureText(true)));
    // Another separator: the charts in sight and the readout written anew
    // with it, the others when their tabs open.
    document.getElementById("Separator")?.addEventListener("change", () => {
      this.drawShown();
      if (this.lastPointed) this.showPointed(this.lastPointed.mhz, this.lastPointed.measured);
    });
  }

  // The click only clears the last check and shows this one running; the
  // design and its deck, the Workers fed and the drawing follow in tasks of
  // their own (`later`), so that no task holds the page long.
  private run(): void {
    const check = ++this.check;
    const typed = inputs();
    this.verdict.textContent = "Идёт расчёт…";
    this.report.textContent = "";
    this.pointedText.textContent = "";
    this.progress.textContent = "";
    this.rows = [];
    this.patternsShown = false;
    this.patterns = undefined;
    this.lastPointed = undefined;
    this.gainMean = undefined;
    this.ePlane.element.replaceChildren();
    this.hPlane.element.replaceChildren();
    this.begun = undefined;
    this.domain.hidden = true;
    this.files.setComplete(false);
    this.start.disabled = true;
    this.cancel.disabled = false;
    document.body.dataset.check = "running";
    this.later(check, () => this.begin(check, typed));
  }

  // `step` in a task of its own, unless check `check` has ended by then.
  private later(check: number, step: () => void): void {
    setTimeout(() => {
      if (check === this.check) step();
    }, 0);
  }

  private begin(check: number, typed: string[]): void {
    const begun = this.core.begin(typed, separator());
    this.files.rescore();
    if (!begun.ok) return this.stop(begun.error);
    this.begun = begun;
    this.domain.textContent = this.core.domain();
    this.domain.hidden = !this.domain.textContent;
    this.checkedInputs = typed;
    let total = begun.frequencies.length;
    const shown = (done: number) => `${done} из ${total} частот`;
    const draw = () => this.drawSweep();
    draw();
    this.progress.textContent = shown(0);
    let done = 0;
    const ended = () => done === total && this.patternsShown;
    const events = {
      request: (run: CheckRun) => ({
        deck: this.core.deck(run),
        ringLabelSizes: run.first === kPatternRun ? this.ePlane.ringLabelSizes(begun.patternRings) : undefined,
      }),
      read: (first: number, read: string) => {
        if (check !== this.check) return;
        if (first === kPatternRun) {
          // Read and made ready to draw in the Worker: the page's thread only draws.
          const patterns = JSON.parse(read) as Patterns;
          if (!patterns.ok) return this.stop(`Диаграммы направленности не рассчитаны: ${patterns.error}`);
          const mhz = begun.patternFrequencies;
          if (patterns.e.length !== mhz.length || patterns.h.length !== mhz.length)
            return this.stop("Диаграммы направленности не рассчитаны: не все частоты в выводе nec2c");
          // Drawn now if in sight, else when their tab opens.
          this.patterns = patterns;
          this.patternsSeparator = "";
          this.drawShown();
          this.patternsShown = true;
        } else {
          const added = this.core.add(first, read);
          if (!added.ok) return this.stop(added.error);
          this.rows.push(...added.rows);
          if (first >= begun.frequencies.length) this.rows.sort((a, b) => a.mhz - b.mhz);
          done = added.done;
          this.progress.textContent = shown(done);
          draw();
        }
        if (ended()) refineOrFinish();
      },
      failed: (error: string) => this.stop(this.core.failureText(false, error)),
    };
    // Once every run so far has arrived: the frequencies added where
    // neighbours differ, as the desktop's check adds them, until none.
    const refineOrFinish = () => {
      const refined = this.core.refine();
      if (!refined.ok) return this.stop(refined.error);
      if (!refined.runs.length) return this.finish();
      total += refined.runs.length;
      this.progress.textContent = shown(done);
      this.pool.run(refined.runs, workerCount(refined.runs.length, begun.runBytes), events);
    };
    // The Workers fed, then the drawing made.
    this.later(check, () => {
      if (this.pool.running) this.pool.cancel();
      this.pool.run(begun.runs, workerCount(begun.runs.length, begun.runBytes), events);
      this.later(check, () => this.drawing.show(typed));
    });
  }

  // What a check's first tasks would pay once, paid when the page is idle,
  // a task each: the core's functions compiled at their first call (the
  // README's example: any design the table gives will do), the font of the
  // rings' labels measured, the drawing's functions compiled. No result
  // changes. Then data-check-warm on the page's body, for its benchmark.
  warm(): void {
    const design = ["1.4", "75", "11.5", "1", "2", "8"];
    const steps = [
      () => {
        const begun = this.core.warm(design);
        if (begun.ok) steps.push(() => this.ePlane.ringLabelSizes(begun.patternRings));
      },
      () => this.sheetCore.warmDrawing(design),
    ];
    const next = () => {
      const step = steps.shift();
      if (!step) {
        document.body.dataset.checkWarm = "true";
        return;
      }
      step();
      idle(next);
    };
    idle(next);
  }

  // The charts on the panel shown: the sweep's so far, and the patterns
  // when not drawn yet or drawn with another separator.
  private drawShown(): void {
    this.drawSweep();
    if (this.patterns && this.patternsSeparator !== separator() && !this.ePlane.element.closest("[hidden]"))
      this.drawPatterns();
  }

  private drawPatterns(): void {
    const b = this.begun;
    const p = this.patterns;
    if (!b || !p) return;
    this.ePlane.draw(p.e, b.patternFrequencies, b.patternFloor, b.patternRings, p.eLabels);
    this.hPlane.draw(p.h, b.patternFrequencies, b.patternFloor, b.patternRings, p.hLabels);
    this.patternsSeparator = separator();
  }

  // The sweep's four charts and the Smith chart with the rows so far, those
  // on the panel shown.
  private drawSweep(): void {
    const b = this.begun;
    const shown = (chart: { element: Element }) => !chart.element.closest("[hidden]");
    const measured = this.files.rows;
    if (!b) {
      // A measured sweep alone, against its file's reference, as the desktop shows it.
      if (this.files.grid && shown(this.smith)) this.smith.draw([], this.files.grid, measured);
      return;
    }
    const band: [number, number] = [b.frequencies[0], b.frequencies[b.frequencies.length - 1]];
    const n = (v: number, digits: number) => written(v, digits, separator());
    const line = (y: (r: SweepRow) => number) => this.rows.map((r) => ({ x: r.mhz, y: y(r) }));
    const peak = Math.max(...this.rows.map((r) => r.swr));
    const swrName = peak > b.swrCeiling ? `КСВ (пик ${n(peak, 1)} выше шкалы)` : "КСВ";
    if (shown(this.swr))
      this.swr.draw(
        [
          { name: swrName, kind: "simulated", points: line((r) => Math.min(r.swr, b.swrCeiling)) },
          ...this.files.swrSeries(band, b.swrCeiling),
        ],
        ...band,
        [{ name: `предел КСВ ${n(b.swrLimit, 1)} на ${n(b.swrShare * 100, 0)} % полосы`, value: b.swrLimit }],
      );
    if (shown(this.impedance))
      this.impedance.draw(
        [
          { name: "Rвх, Ом", kind: "resistance", points: line((r) => r.r) },
          { name: "Xвх, Ом", kind: "reactance", points: line((r) => r.x) },
          ...this.files.impedanceSeries(band),
        ],
        ...band,
      );
    const gainLimits = [];
    if (b.gainAsked !== null) {
      gainLimits.push({ name: `КУ заданный ${n(b.gainAsked, 1)} дБи`, value: b.gainAsked, kind: "asked" });
      const tolerance = `КУ заданный ±${n(b.gainTolerance, 1)} дБ`;
      gainLimits.push({ name: tolerance, value: b.gainAsked - b.gainTolerance, kind: "tolerance" });
      gainLimits.push({ name: "", value: b.gainAsked + b.gainTolerance, kind: "tolerance" });
    }
    if (this.gainMean !== undefined)
      gainLimits.push({ name: `средний КУ в полосе ${n(this.gainMean, 2)} дБи`, value: this.gainMean, kind: "mean" });
    if (shown(this.gain))
      this.gain.draw([{ name: "усиление", kind: "simulated", points: line((r) => r.gain) }], ...band, gainLimits);
    if (shown(this.fb))
      this.fb.draw([{ name: "F/B, дБ", kind: "simulated", points: line((r) => r.fb) }], ...band, [
        { name: `предел F/B ${n(b.fbLimit, 1)} дБ (медиана)`, value: b.fbLimit, kind: "fb" },
      ]);
    if (shown(this.smith)) this.smith.draw(this.rows, b.smith, measured);
  }

  // The nearest row to `mhz`, of the sweep or the measured one, written as
  // the desktop's status line.
  private showPointed(mhz: number, measured: boolean): void {
    const rows = measured ? this.files.rows : this.rows;
    if (!rows.length) return;
    this.lastPointed = { mhz, measured };
    let r = rows[0];
    for (const row of rows) if (Math.abs(row.mhz - mhz) < Math.abs(r.mhz - mhz)) r = row;
    const n = (v: number, digits: number) => written(v, digits, separator());
    this.pointedText.textContent =
      `${measured ? "измерение, " : ""}${n(r.mhz, 3)} МГц: КСВ ${n(Math.min(r.swr, 999.99), 2)}, ` +
      `R ${n(r.r, 1)} Ом, X ${n(r.x, 1)} Ом` +
      (measured ? "" : `, усиление ${n(r.gain, 2)} дБи, F/B ${n(r.fb, 1)} дБ`);
  }

  private finish(): void {
    const ended = this.core.end();
    if (!ended.ok) return this.stop(ended.error);
    this.gainMean = ended.figures.gainMean;
    this.drawSweep();
    this.idle("done");
    this.files.setComplete(true);
    this.verdict.textContent = ended.verdict;
    this.report.textContent = ended.report;
  }

  private stop(text: string): void {
    ++this.check;
    this.pool.cancel();
    this.idle("stopped");
    this.progress.textContent = text;
    this.verdict.textContent = text;
  }

  // The check's state on the page's body, for its tests: data-check is
  // "running", then "done" or "stopped" (cancelled or failed).
  private idle(state: "done" | "stopped"): void {
    this.start.disabled = false;
    this.cancel.disabled = true;
    document.body.dataset.check = state;
  }
}

// The view, once the check's core and nec2c are ready; the page's
// calculator does not wait for it.
export async function startCheckView(): Promise<void> {
  const [reader, nec2c] = await Promise.all([
    WebAssembly.compile(carried("CheckCoreWasm")),
    WebAssembly.compile(carried("Nec2cWasm")),
  ]);
  const core = await CheckCore.load(reader, carried("DesignTable"));
  // The Workers' script: nec2c's, the check core's (the page's own script
  // element, or its text where the script is a file of the site), then
  // check_worker's (web/check/pack.mjs).
  const text = (id: string) => document.getElementById(id)?.textContent ?? "";
  const script = ["Nec2cScript", "CheckCoreScript", "CheckWorkerScript"].map(text).join("\n");
  const source = URL.createObjectURL(new Blob([script], { type: "text/javascript" }));
  // The check's Workers ready before it starts; the sheet's arms' with its first sweep.
  const view = new CheckView(
    core,
    new CheckPool(source, nec2c, reader, true),
    new CheckPool(source, nec2c, reader, false),
  );
  document.body.dataset.checkReady = "true";
  view.warm();
}
