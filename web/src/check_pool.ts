// The check's Workers: nec2c on every hardware thread the browser reports,
// at most one per run and no more than the memory allows, fed from one
// queue. Cancel ends every Worker at once (terminate), so a run stops
// mid-frequency; a new check starts new Workers.
import type { CheckRun } from "./check_core";

// What a Worker is handed for a run: its deck, and for the pattern run the
// sizes of the rings' labels to place.
export interface RunRequest {
  deck: string;
  ringLabelSizes?: number[][];
}

export interface PoolEvents {
  // What a Worker needs for a run, asked for when it takes the run.
  request(run: CheckRun): RunRequest;
  // A run's results, as the check core read them in the Worker.
  read(first: number, read: string): void;
  failed(error: string): void;
}

// What the page lets its nec2c instances take together, in bytes: half the
// memory the browser reports (Chromium caps its figure at 8 GB), else 2 GB.
function memoryBudget(): number {
  const gb = (navigator as Navigator & { deviceMemory?: number }).deviceMemory;
  return (gb ? gb / 2 : 2) * 2 ** 30;
}

// Workers for `runs` runs of `runBytes` each.
export function workerCount(runs: number, runBytes: number): number {
  const threads = navigator.hardwareConcurrency || 1;
  const byMemory = Math.max(1, Math.floor(memoryBudget() / Math.max(runBytes, 1)));
  return Math.max(1, Math.min(threads, runs, byMemory));
}

export class CheckPool {
  private workers: Worker[] = [];

  // `source`: the Worker's script (nec2c's, the check core's, then
  // check_worker's) as a blob: URL; `nec2c`: compiled once, instantiated
  // afresh for every run; `reader`: the check core, compiled once.
  constructor(
    private readonly source: string,
    private readonly nec2c: WebAssembly.Module,
    private readonly reader: WebAssembly.Module,
  ) {}

  get running(): boolean {
    return this.workers.length > 0;
  }

  run(runs: CheckRun[], workers: number, events: PoolEvents): void {
    this.cancel();
    const queue = runs.slice();
    let left = runs.length;
    for (let k = 0; k < workers; ++k) {
      const worker = new Worker(this.source);
      const next = () => {
        const run = queue.shift();
        if (run) worker.postMessage({ first: run.first, ...events.request(run) });
      };
      worker.onmessage = (event: MessageEvent) => {
        const answer = event.data as { first: number; read?: string; error?: string };
        if (answer.error !== undefined) {
          this.cancel();
          events.failed(answer.error);
          return;
        }
        next();
        if (--left === 0) this.cancel();
        events.read(answer.first, answer.read as string);
      };
      worker.onerror = (event: ErrorEvent) => {
        event.preventDefault();
        this.cancel();
        events.failed(event.message || "nec2c stopped");
      };
      worker.postMessage({ nec2c: this.nec2c, reader: this.reader });
      this.workers.push(worker);
      next();
    }
  }

  cancel(): void {
    for (const worker of this.workers) worker.terminate();
    this.workers = [];
  }
}
