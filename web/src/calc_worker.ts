// The calculation's worker: one core (core.ts) in a Worker of its own, so
// that a long calculation leaves the page free, and so that the page can
// end it to give its WebAssembly memory back (calculator.ts). Every request
// is answered once, in order:
//   → { id: 1, op: "load", args: [wasm, table] }
//   ← { id: 1, ok: true, value: null, memory: { grown, inUse } }
//   → { id: 2, op: "calculate", args: [fields, ","] }
//   ← { id: 2, ok: true, value: { kind: "completed", … }, memory: { … } }
// A failure the core does not answer itself comes back as { ok: false,
// error: "its message" }.
import { Core } from "./core";

export type CoreOp = "load" | "calculate" | "savedReport" | "savedModel" | "keptState" | "restore" | "setCell";

export interface CoreRequest {
  id: number;
  op: CoreOp;
  args: unknown[];
}

export type CoreReply =
  | { id: number; ok: true; value: unknown; memory: { grown: number; inUse: number } }
  | { id: number; ok: false; error: string };

let core: Core | undefined;

async function answer(request: CoreRequest): Promise<unknown> {
  const args = request.args as never[];
  if (request.op === "load") {
    core = await Core.load(args[0], args[1]);
    return null;
  }
  if (!core) throw new Error("The calculator is not loaded");
  switch (request.op) {
    case "calculate":
      return core.calculate(args[0], args[1]);
    case "savedReport":
      return core.savedReport(args[0]);
    case "savedModel":
      return core.savedModel();
    case "keptState":
      return core.keptState();
    case "restore":
      return core.restore(args[0]);
    case "setCell":
      return core.setCell(args[0], args[1], args[2]);
  }
}

// Requests run one after the other, as the window's commands do.
let queue: Promise<void> = Promise.resolve();

self.addEventListener("message", (event: MessageEvent<CoreRequest>) => {
  const request = event.data;
  queue = queue.then(async () => {
    let reply: CoreReply;
    try {
      const value = await answer(request);
      reply = { id: request.id, ok: true, value: value ?? null, memory: core!.memory() };
    } catch (e) {
      reply = { id: request.id, ok: false, error: e instanceof Error ? e.message : String(e) };
    }
    const bytes = (reply.ok && (reply.value as { bytes?: Uint8Array })?.bytes) || undefined;
    (self as unknown as Worker).postMessage(reply, bytes ? [bytes.buffer] : []);
  });
});
