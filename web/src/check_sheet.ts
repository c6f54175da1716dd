// "Лист сборки (PDF)": the build sheet of the checked design (else of the
// six inputs as they stand), as kvarnis-check saves it: the check core lays
// out its pages (nec/sheet_layout.h), the arms' tolerance comes from two
// sweeps run in Workers of its own, with their progress, and a Worker of
// pdf-lib (web/src/sheet_worker.ts, carried gzipped and started from a
// blob: URL when first asked for) writes the PDF at 1:1 on A4, saved as the
// page saves its other files.
import type { CheckRun } from "./check_core";
import { CheckPool, workerCount } from "./check_pool";
import { make } from "./check_dom";
import type { SheetCore, SheetPage } from "./check_sheet_core";
import { saveFile } from "./saving";

const kSheetFile = { defaultName: "build_sheet.pdf", description: "PDF", extension: ".pdf" };

function carried(id: string): Uint8Array {
  const text = document.getElementById(id)?.textContent?.trim() ?? "";
  return Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
}

// The PDF Worker's script, ungzipped, as a blob: URL.
async function pdfWorkerSource(): Promise<string> {
  const stream = new Blob([carried("SheetWorkerScript")]).stream().pipeThrough(new DecompressionStream("gzip"));
  const script = await new Response(stream).text();
  return URL.createObjectURL(new Blob([script], { type: "text/javascript" }));
}

function pdfOf(source: string, pages: SheetPage[]): Promise<Uint8Array> {
  return new Promise((resolve, reject) => {
    const worker = new Worker(source);
    worker.onmessage = (event: MessageEvent) => {
      worker.terminate();
      const answer = event.data as { bytes?: Uint8Array; error?: string };
      if (answer.bytes) resolve(answer.bytes);
      else reject(new Error(answer.error));
    };
    worker.onerror = (event: ErrorEvent) => {
      event.preventDefault();
      worker.terminate();
      reject(new Error(event.message || "the PDF was not made"));
    };
    worker.postMessage({ pages, regular: carried("SheetFontRegular"), bold: carried("SheetFontBold") });
  });
}

export class SheetMaker {
  private readonly button: HTMLButtonElement;
  private readonly progress: HTMLElement;
  private pdfSource: Promise<string> | undefined;

  // The button among `buttons`, its progress line under them; `inputs`:
  // the six inputs of the design the sheet is of.
  constructor(
    buttons: Element,
    private readonly core: SheetCore,
    private readonly pool: CheckPool,
    private readonly inputs: () => string[],
  ) {
    this.button = make("button", { id: "SheetSave", type: "button" }, buttons, "Лист сборки (PDF)…");
    this.progress = document.createElement("p");
    this.progress.id = "SheetProgress";
    this.progress.setAttribute("role", "status");
    buttons.after(this.progress);
    this.button.addEventListener("click", () => this.make());
  }

  private make(): void {
    const begun = this.core.sheetBegin(this.inputs());
    if (!begun.ok) return this.ended("failed", `Лист сборки не составлен: ${begun.error}`);
    this.button.disabled = true;
    document.body.dataset.sheet = "running";
    const total = begun.runs.length;
    this.progress.textContent = `Допуск плеч: 0 из ${total} частот`;
    this.pool.run(begun.runs, workerCount(total, begun.runBytes), {
      request: (run: CheckRun) => ({ deck: this.core.sheetDeck(run) }),
      read: (first: number, read: string) => {
        const added = this.core.sheetAdd(first, read);
        if (!added.ok) {
          this.pool.cancel();
          return void this.write(added.error);
        }
        this.progress.textContent = `Допуск плеч: ${added.done} из ${added.total} частот`;
        if (added.done === added.total) void this.write(null);
      },
      failed: (error: string) => void this.write(error),
    });
  }

  // Without the sweeps the sheet still holds the plan, the cut list and the
  // spacing's tolerance; the reason the arms' is missing is told.
  private async write(armsError: string | null): Promise<void> {
    const sheet = this.core.sheet(armsError);
    if (!sheet.ok) return this.ended("failed", `Лист сборки не составлен: ${sheet.error}`);
    this.progress.textContent = "Пишется PDF…";
    let bytes: Uint8Array;
    try {
      this.pdfSource ??= pdfWorkerSource();
      bytes = await pdfOf(await this.pdfSource, sheet.pages);
    } catch (e) {
      return this.ended("failed", `Лист сборки не записан: ${e instanceof Error ? e.message : String(e)}`);
    }
    const saved = await saveFile(bytes, kSheetFile);
    if (saved.outcome === "cancelled") return this.ended("cancelled", "Лист сборки не сохранён");
    if (saved.outcome === "failed") return this.ended("failed", saved.text);
    this.ended(
      "saved",
      sheet.armsError === null
        ? `Записан лист сборки ${saved.name}`
        : `Записан лист сборки ${saved.name} без допуска плеч: ${sheet.armsError}`,
    );
  }

  // The sheet's state on the page's body, for its tests: data-sheet is
  // "running", then "saved", "cancelled" or "failed".
  private ended(state: "saved" | "cancelled" | "failed", text: string): void {
    this.button.disabled = false;
    this.progress.textContent = text;
    document.body.dataset.sheet = state;
  }
}
