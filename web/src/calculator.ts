// The page's side of the calculation: the core runs in a Worker
// (calc_worker.ts) started from the script the page carries, through a
// blob: URL (a page opened from disk may start a worker from nothing else).
//
// WebAssembly memory grows and never shrinks: a design of 100,000 dipoles
// leaves its worker holding hundreds of megabytes after the next, small
// one. So after a command that leaves most of its worker's memory unused,
// and after "Out of memory.", the worker is ended and a fresh one takes over
// what the old one kept (the element table, the model text, whether a
// calculation completed): the page goes on as if nothing happened.
//   const calculator = await Calculator.start(source, wasm, table);
//   const state = await calculator.calculate(fields, ",");
import type { CoreOp, CoreReply, CoreRequest } from "./calc_worker";
import type { DesignState, FieldTexts, KeptState, SavedBytes } from "./core";

// A worker is renewed when the memory it grew exceeds twice what it uses by
// more than this.
const kSpareMemory = 64 * 1024 * 1024;
const kOutOfMemory = "Out of memory.";

class CoreWorker {
  private readonly worker: Worker;
  private nextId = 1;
  private readonly waiting = new Map<number, (reply: CoreReply) => void>();
  private failure: string | undefined; // set once the worker cannot answer
  memory = { grown: 0, inUse: 0 };

  constructor(url: string) {
    this.worker = new Worker(url);
    this.worker.addEventListener("message", (event: MessageEvent<CoreReply>) => this.settle(event.data));
    // A worker whose script failed answers everything still waiting, and
    // everything after, with the failure.
    this.worker.addEventListener("error", (event) => {
      event.preventDefault();
      this.failure = event.message || "The calculator stopped";
      for (const id of [...this.waiting.keys()]) this.settle({ id, ok: false, error: this.failure });
    });
  }

  call<T>(op: CoreOp, ...args: unknown[]): Promise<T> {
    const request: CoreRequest = { id: this.nextId++, op, args };
    if (this.failure) return Promise.reject(new Error(this.failure));
    return new Promise<T>((resolve, reject) => {
      this.waiting.set(request.id, (reply) => {
        if (!reply.ok) return reject(new Error(reply.error));
        this.memory = reply.memory;
        resolve(reply.value as T);
      });
      this.worker.postMessage(request);
    });
  }

  end(): void {
    this.worker.terminate();
    this.failure = "The calculator stopped";
    for (const id of [...this.waiting.keys()]) this.settle({ id, ok: false, error: "The calculator stopped" });
  }

  private settle(reply: CoreReply): void {
    const done = this.waiting.get(reply.id);
    this.waiting.delete(reply.id);
    done?.(reply);
  }
}

export class Calculator {
  private worker: CoreWorker;

  private constructor(
    private readonly url: string,
    private readonly wasm: Uint8Array,
    private readonly table: Uint8Array,
    worker: CoreWorker,
  ) {
    this.worker = worker;
  }

  // A calculator from the worker's script (the core's script and
  // calc_worker.ts), the core's WebAssembly and the design table's bytes.
  static async start(source: string, wasm: Uint8Array, table: Uint8Array): Promise<Calculator> {
    const url = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
    const calculator = new Calculator(url, wasm, table, await Calculator.loaded(url, wasm, table));
    return calculator;
  }

  private static async loaded(url: string, wasm: Uint8Array, table: Uint8Array): Promise<CoreWorker> {
    const worker = new CoreWorker(url);
    try {
      await worker.call("load", wasm, table);
    } catch (e) {
      worker.end();
      throw e;
    }
    return worker;
  }

  async calculate(fields: FieldTexts, separator: string): Promise<DesignState> {
    const state = await this.recovering(this.worker.call<DesignState>("calculate", [...fields], separator));
    const { grown, inUse } = this.worker.memory;
    // Renewing only gives memory back: where it fails, the worker that
    // answered goes on.
    if ((state.kind === "error" && state.text === kOutOfMemory) || grown > 2 * inUse + kSpareMemory)
      await this.renew().catch(() => undefined);
    return state;
  }

  savedReport(fields: FieldTexts): Promise<SavedBytes> {
    return this.recovering(this.worker.call("savedReport", [...fields]));
  }

  savedModel(): Promise<SavedBytes> {
    return this.recovering(this.worker.call("savedModel"));
  }

  setCell(col: number, row: number, text: string): Promise<void> {
    return this.worker.call("setCell", col, row, text);
  }

  // The WebAssembly memory the current worker has grown to.
  get memoryBytes(): number {
    return this.worker.memory.grown;
  }

  // A request the worker itself failed (the core aborted, the worker's
  // script stopped): its failure goes on to the page's error box, and a
  // fresh worker takes over, with what the failed one still gives, so that
  // the next command finds a working calculator.
  private async recovering<T>(answer: Promise<T>): Promise<T> {
    try {
      return await answer;
    } catch (failure) {
      await this.renew().catch(async () => {
        const fresh = await Calculator.loaded(this.url, this.wasm, this.table);
        this.worker.end();
        this.worker = fresh;
      });
      throw failure;
    }
  }

  // A fresh worker with what the current one keeps; the current one ends.
  // Should the fresh one fail to start, the current one stays.
  private async renew(): Promise<void> {
    const kept = await this.worker.call<KeptState>("keptState");
    const fresh = await Calculator.loaded(this.url, this.wasm, this.table);
    try {
      await fresh.call("restore", kept);
    } catch (e) {
      fresh.end();
      throw e;
    }
    this.worker.end();
    this.worker = fresh;
  }
}
