// The page's "Проверка": the design of the six inputs as they stand checked
// by nec2c in the page's Workers, as `kvarnis-nec check` checks it; the
// progress ("12 из 101 частот"), a cancel, the verdict with the band's
// figures, and SWR and gain against frequency as they arrive.
import { CheckCore, type SweepRow } from "./check_core";
import { CheckPool, workerCount } from "./check_pool";
import { SweepChart } from "./check_chart";

const kInputIds = ["Edit0", "Edit1", "Edit2", "Edit3", "Edit4", "Edit5"];

function carried(id: string): Uint8Array {
  const text = document.getElementById(id)?.textContent?.trim() ?? "";
  return Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
}

function make<K extends keyof HTMLElementTagNameMap>(
  tag: K,
  attributes: Record<string, string>,
  parent: Element,
  content = "",
): HTMLElementTagNameMap[K] {
  const element = document.createElement(tag);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
  if (content) element.textContent = content;
  parent.appendChild(element);
  return element;
}

function separator(): string {
  return (document.getElementById("Separator") as HTMLSelectElement | null)?.value ?? ".";
}

class CheckView {
  private readonly start: HTMLButtonElement;
  private readonly cancel: HTMLButtonElement;
  private readonly progress: HTMLElement;
  private readonly verdict: HTMLElement;
  private readonly report: HTMLElement;
  private readonly swr = new SweepChart("КСВ", separator);
  private readonly gain = new SweepChart("Усиление вперёд, дБи", separator);
  private rows: SweepRow[] = [];
  private check = 0; // the running check's number; a late answer of an earlier one is dropped

  constructor(
    private readonly core: CheckCore,
    private readonly pool: CheckPool,
  ) {
    const section = make("section", { id: "Check", "aria-labelledby": "CheckTitle" }, document.body);
    make("h2", { id: "CheckTitle" }, section, "Проверка");
    make(
      "p",
      { class: "note" },
      section,
      "Модель nec2c: проводники без потерь, свободное пространство; 101 частота полосы, " +
        "диаграмма по сфере (проверка мощности), как в kvarnis-check. " +
        "nec2c собран из пакета исходников Debian; он общественное достояние.",
    );
    const buttons = make("div", { class: "buttons" }, section);
    this.start = make("button", { id: "CheckStart", type: "button" }, buttons, "Проверить");
    this.cancel = make("button", { id: "CheckCancel", type: "button", disabled: "" }, buttons, "Отменить");
    this.progress = make("p", { id: "CheckProgress", role: "status" }, section);
    this.verdict = make("pre", { id: "CheckVerdict" }, section);
    const charts = make("div", { class: "charts" }, section);
    charts.append(this.swr.element, this.gain.element);
    const details = make("details", {}, section);
    make("summary", {}, details, "Все частоты");
    this.report = make("pre", { id: "CheckReport" }, details);
    this.start.addEventListener("click", () => this.run());
    this.cancel.addEventListener("click", () => this.stop("Проверка отменена"));
  }

  private run(): void {
    const check = ++this.check;
    const inputs = kInputIds.map((id) => (document.getElementById(id) as HTMLInputElement).value);
    const begun = this.core.begin(inputs, separator());
    this.verdict.textContent = "";
    this.report.textContent = "";
    this.rows = [];
    if (!begun.ok) return this.stop(begun.error);
    const total = begun.frequencies.length;
    const band = [begun.frequencies[0], begun.frequencies[total - 1]];
    const draw = () => {
      const swr = this.rows.map((r) => ({ x: r.mhz, y: Math.min(r.swr, 10) }));
      const gain = this.rows.map((r) => ({ x: r.mhz, y: r.gain }));
      this.swr.draw(swr, band[0], band[1], begun.swrLimit);
      this.gain.draw(gain, band[0], band[1], begun.gainAsked ?? undefined);
    };
    const shown = (done: number) => `${done} из ${total} частот`;
    draw();
    this.progress.textContent = shown(0);
    this.start.disabled = true;
    this.cancel.disabled = false;
    document.body.dataset.check = "running";
    this.pool.run(begun.runs, workerCount(begun.runs.length, begun.runBytes), {
      deck: (run) => this.core.deck(run),
      read: (first, read) => {
        if (check !== this.check) return;
        const added = this.core.add(first, read);
        if (!added.ok) return this.stop(added.error);
        this.rows.push(...added.rows);
        this.progress.textContent = shown(added.done);
        draw();
        if (added.done === total) this.finish();
      },
      failed: (error) => this.stop(error),
    });
  }

  private finish(): void {
    const ended = this.core.end();
    if (!ended.ok) return this.stop(ended.error);
    this.idle("done");
    this.verdict.textContent = ended.summary;
    this.report.textContent = ended.report;
  }

  private stop(text: string): void {
    ++this.check;
    this.pool.cancel();
    this.idle("stopped");
    this.progress.textContent = text;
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
  const script = new TextDecoder().decode(carried("CheckWorkerScript"));
  const source = URL.createObjectURL(new Blob([script], { type: "text/javascript" }));
  new CheckView(core, new CheckPool(source, nec2c, reader));
  document.body.dataset.checkReady = "true";
}
