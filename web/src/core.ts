// The calculator's core (web/core.cpp) as the calculation's worker calls it
// (calc_worker.ts): the fields in, the state or a saved file's bytes out.

interface CoreModule {
  _malloc(size: number): number;
  _free(pointer: number): void;
  _kv_set_table(pointer: number, size: number): void;
  _kv_calculate(pointer: number, size: number, separator: number): number;
  _kv_saved_report(pointer: number, size: number): number;
  _kv_saved_model(): number;
  _kv_bytes_size(): number;
  _kv_answer_failed(): number;
  _kv_kept_state(): number;
  _kv_restore(pointer: number, size: number): number;
  _kv_memory_in_use(): number;
  ccall(name: string, returns: null, types: string[], args: unknown[]): void;
  HEAPU8: Uint8Array;
  UTF8ToString(pointer: number, maxBytes?: number): string;
}

declare function createKvarnisCore(options?: object): Promise<CoreModule>;

// The texts of Edit0…Edit5, then Edit21…Edit25, as they stand.
export type FieldTexts = readonly string[];

export interface ResultState {
  text: string;
  enabled: boolean;
  entry: boolean; // the entry background a calculation gives it
}

export interface DesignState {
  kind: "completed" | "message" | "error";
  text: string;
  inputs: string[];
  results: ResultState[];
  elements: string[][];
  canSave: boolean;
}

// A saved file's bytes, or the error box's text when building them failed.
export type SavedBytes = { bytes: Uint8Array } | { error: string };

// What a core holds between commands besides the fields: the element table,
// the model text and whether a calculation completed.
export interface KeptState {
  elements: string[][];
  model: string[];
  canSave: boolean;
}

export class Core {
  private constructor(private readonly module: CoreModule) {}

  // The core from its WebAssembly's bytes, with the design table's bytes
  // (Windows-1251, as the file holds them).
  static async load(wasm: Uint8Array, table: Uint8Array): Promise<Core> {
    const core = new Core(await createKvarnisCore({ wasmBinary: wasm }));
    core.withBuffer(table, (pointer) => core.module._kv_set_table(pointer, table.length));
    return core;
  }

  calculate(fields: FieldTexts, separator: string): DesignState {
    const answer = this.withBuffer(encodeFields(fields), (pointer, size) =>
      this.module._kv_calculate(pointer, size, separator.charCodeAt(0)),
    );
    return JSON.parse(this.module.UTF8ToString(answer)) as DesignState;
  }

  savedReport(fields: FieldTexts): SavedBytes {
    return this.bytesAnswer(
      this.withBuffer(encodeFields(fields), (pointer, size) => this.module._kv_saved_report(pointer, size)),
    );
  }

  savedModel(): SavedBytes {
    return this.bytesAnswer(this.module._kv_saved_model());
  }

  keptState(): KeptState {
    return JSON.parse(this.module.UTF8ToString(this.module._kv_kept_state())) as KeptState;
  }

  restore(state: KeptState): void {
    const texts = [state.canSave ? "1" : "0", String(state.elements.length), ...state.elements.flat(), ...state.model];
    const taken = this.withBuffer(encodeFields(texts), (pointer, size) => this.module._kv_restore(pointer, size));
    if (!taken) throw new Error("Invalid request");
  }

  setCell(col: number, row: number, text: string): void {
    this.module.ccall("kv_set_cell", null, ["number", "number", "string"], [col, row, text]);
  }

  // The WebAssembly memory this core has grown to (it never shrinks), and
  // the part of it in use.
  memory(): { grown: number; inUse: number } {
    return { grown: this.module.HEAPU8.length, inUse: this.module._kv_memory_in_use() };
  }

  private bytesAnswer(pointer: number): SavedBytes {
    const size = this.module._kv_bytes_size();
    if (this.module._kv_answer_failed()) {
      const failure = JSON.parse(this.module.UTF8ToString(pointer, size)) as { text: string };
      return { error: failure.text };
    }
    return { bytes: this.module.HEAPU8.slice(pointer, pointer + size) };
  }

  private withBuffer<T>(bytes: Uint8Array, use: (pointer: number, size: number) => T): T {
    const pointer = this.module._malloc(Math.max(bytes.length, 1));
    if (pointer === 0) throw new Error("Out of memory.");
    try {
      this.module.HEAPU8.set(bytes, pointer);
      return use(pointer, bytes.length);
    } finally {
      this.module._free(pointer);
    }
  }
}

// Texts as web/core.cpp reads them: each a 4-byte little-endian length and
// its UTF-8 bytes.
function encodeFields(fields: FieldTexts): Uint8Array {
  const encoder = new TextEncoder();
  const parts = fields.map((text) => encoder.encode(text));
  const out = new Uint8Array(parts.reduce((size, part) => size + 4 + part.length, 0));
  const view = new DataView(out.buffer);
  let at = 0;
  for (const part of parts) {
    view.setUint32(at, part.length, true);
    out.set(part, at + 4);
    at += 4 + part.length;
  }
  return out;
}
