// The check's Workers: nec2c on every hardware thread the browser reports,
// at most one per run and no more than the memory allows, fed from one
// queue. The Workers are kept from one round of runs to the next and from
// one check to the next, and the check's are started before it needs them
// (starting one holds the page's thread some 10 ms). Cancel ends every
// Worker at once (terminate), so a run stops mid-frequency; the check's
// fresh ones are started in a task of their own afterwards.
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

function threads(): number {
  return navigator.hardwareConcurrency || 1;
}

// Workers for `runs` runs of `runBytes` each.
export function workerCount(runs: number, runBytes: number): number {
  const byMemory = Math.max(1, Math.floor(memoryBudget() / Math.max(runBytes, 1)));
  return Math.max(1, Math.min(threads(), runs, byMemory));
}

interface PoolWorker {
  worker: Worker;
  busy: boolean;
}

export class CheckPool {
  private workers: PoolWorker[] = [];
  private queue: CheckRun[] = [];
  private events: PoolEvents | undefined;
  private allowed = 0; // how many Workers the runs queued may keep busy

  // `source`: the Worker's script (nec2c's, the check core's, then
  // check_worker's) as a blob: URL; `nec2c`: compiled once, instantiated
  // afresh for every run; `reader`: the check core, compiled once. With
  // `ready`, a Worker per hardware thread is started at once, else with the
  // first runs.
  constructor(
    private readonly source: string,
    private readonly nec2c: WebAssembly.Module,
    private readonly reader: WebAssembly.Module,
    private readonly ready: boolean,
  ) {
    if (ready) this.start(threads());
  }

  get running(): boolean {
    return this.queue.length > 0 || this.workers.some((w) => w.busy);
  }

  // Queues `runs` behind those still queued, on at most `workers` Workers.
  run(runs: CheckRun[], workers: number, events: PoolEvents): void {
    this.events = events;
    this.queue.push(...runs);
    this.allowed = workers;
    this.start(workers);
    this.feed();
  }

  cancel(): void {
    for (const { worker } of this.workers) worker.terminate();
    this.workers = [];
    this.queue = [];
    this.events = undefined;
    // The next runs' Workers, started once this task has ended.
    if (this.ready) setTimeout(() => this.start(threads()), 0);
  }

  // Workers started up to `count`.
  private start(count: number): void {
    while (this.workers.length < count) {
      const entry: PoolWorker = { worker: new Worker(this.source), busy: false };
      const { worker } = entry;
      worker.onmessage = (event: MessageEvent) => {
        const answer = event.data as { first: number; read?: string; error?: string };
        const events = this.events;
        entry.busy = false;
        if (answer.error !== undefined) {
          this.cancel();
          events?.failed(answer.error);
          return;
        }
        this.feed();
        events?.read(answer.first, answer.read as string);
      };
      worker.onerror = (event: ErrorEvent) => {
        event.preventDefault();
        const events = this.events;
        this.cancel();
        events?.failed(event.message || "nec2c stopped");
      };
      worker.postMessage({ nec2c: this.nec2c, reader: this.reader });
      this.workers.push(entry);
    }
  }

  // The queue's next runs to the idle Workers, as many as allowed.
  private feed(): void {
    const events = this.events;
    if (!events) return;
    let busy = this.workers.filter((w) => w.busy).length;
    for (const entry of this.workers) {
      if (busy >= this.allowed) return;
      if (entry.busy) continue;
      const run = this.queue.shift();
      if (!run) return;
      entry.busy = true;
      ++busy;
      entry.worker.postMessage({ first: run.first, ...events.request(run) });
    }
  }
}
