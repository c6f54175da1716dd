// The check's core (web/check/check_core.cpp) as the page calls it: the
// design's decks out, nec2c's printouts in, the report and figures out.

export interface CheckCoreModule {
  _malloc(size: number): number;
  _free(pointer: number): void;
  _kvc_set_table(pointer: number, size: number): void;
  _kvc_begin(pointer: number): number;
  _kvc_warm(pointer: number): number;
  _kvc_deck(first: number, count: number): number;
  _kvc_read(pointer: number): number;
  _kvc_read_patterns(printout: number, sizes: number): number;
  _kvc_add(first: number, pointer: number): number;
  _kvc_refine(): number;
  _kvc_end(): number;
  _kvc_domain(): number;
  _kvc_failure_text(stopped: number, pointer: number): number;
  _kvc_export(kind: number): number;
  _kvc_measured_largest(): number;
  _kvc_measured(name: number, text: number): number;
  _kvc_measured_rows(): number;
  HEAPU8: Uint8Array;
  UTF8ToString(pointer: number): string;
  stringToUTF8(text: string, pointer: number, maxBytes: number): void;
  lengthBytesUTF8(text: string): number;
}

declare function createKvarnisCheckCore(options?: object): Promise<CheckCoreModule>;

export interface CheckRun {
  first: number;
  count: number;
}

// The Smith chart's grid in the plane of the reflection coefficient; its
// labels with the point.
export interface SmithGrid {
  swrRadius: number;
  swrLabel: string;
  resistance: { cx: number; cy: number; r: number; x: number; label: string }[];
  reactance: { cx: number; cy: number; r: number }[];
}

// The pattern run's number in place of a first frequency.
export const kPatternRun = -1;

export type Begun =
  | {
      ok: true;
      frequencies: number[];
      segments: number;
      runBytes: number;
      swrLimit: number;
      gainAsked: number | null;
      gainTolerance: number;
      fbLimit: number;
      swrCeiling: number;
      swrShare: number;
      smith: SmithGrid;
      patternFrequencies: number[];
      patternFloor: number;
      patternRings: number[];
      runs: CheckRun[];
    }
  | { ok: false; error: string };

export interface SweepRow {
  i: number;
  mhz: number;
  gain: number;
  fb: number;
  r: number;
  x: number;
  swr: number;
  power: number;
  gre: number;
  gim: number;
}

// A pattern cut as drawn, the pattern run's cuts in the order of
// patternFrequencies.
export interface DrawnCut {
  peak: number;
  beamwidth: number;
  angle: number[];
  db: number[];
}

// Where a ring's value is written: its centre in radii of the outer ring,
// x right and y up.
export interface RingLabel {
  x: number;
  y: number;
}

export type Patterns =
  | { ok: true; e: DrawnCut[]; h: DrawnCut[]; eLabels: RingLabel[]; hLabels: RingLabel[] }
  | { ok: false; error: string };

export type Added = { ok: true; done: number; rows: SweepRow[] } | { ok: false; error: string };

export interface BandFigures {
  gainMean: number;
  gainMin: number;
  gainMax: number;
  fbMedian: number;
  fbMin: number;
  swrMax: number;
  swrMaxMhz: number;
  swrShare: number;
  swrLimit: number;
  powerMin: number;
  powerMax: number;
  count: number;
}

export type Ended =
  | {
      ok: true;
      report: string;
      verdict: string; // the check window's words
      met: boolean;
      failures: string;
      figures: BandFigures;
      gainAsked: number | null;
      rin: number;
    }
  | { ok: false; error: string };

// The exports of a finished check, as kvarnis-nec check's --deck, --csv,
// --json and --s1p write them.
export enum ExportKind {
  Deck = 0,
  Csv = 1,
  Json = 2,
  Touchstone = 3,
}

export type Exported = { ok: true; text: string } | { ok: false; error: string };

export type MeasuredRead = { ok: true; message: string } | { ok: false; error: string };

// A measured sweep's rows (mhz, r, x, swr, gre, gim) scored as the check
// window scores them, and the Smith grid to show them on before a check.
export type Measured = { ok: true; rows: SweepRow[]; smith: SmithGrid } | { ok: false; error: string };

export class CheckCore {
  private constructor(readonly module: CheckCoreModule) {}

  // The core from its compiled module; with the design table's bytes on
  // the page (a Worker only reads printouts).
  static async load(module: WebAssembly.Module, table?: Uint8Array): Promise<CheckCore> {
    const core = new CheckCore(
      await createKvarnisCheckCore({
        instantiateWasm(imports: WebAssembly.Imports, done: (instance: WebAssembly.Instance) => void) {
          WebAssembly.instantiate(module, imports).then(done);
          return {};
        },
      }),
    );
    if (!table) return core;
    const pointer = core.module._malloc(Math.max(table.length, 1));
    core.module.HEAPU8.set(table, pointer);
    core.module._kvc_set_table(pointer, table.length);
    core.module._free(pointer);
    return core;
  }

  // The six inputs as typed, the separator of the report's numbers.
  begin(inputs: string[], separator: string): Begun {
    return this.call(JSON.stringify({ inputs, separator }), (p) => this.module._kvc_begin(p)) as Begun;
  }

  // A check of `inputs` begun, its first decks written and a result added,
  // all forgotten: the browser compiles the core's functions at their first
  // call, so that is paid here, in idle time, not in the person's first
  // check. The answer begin() would give.
  warm(inputs: string[]): Begun {
    return this.call(JSON.stringify({ inputs }), (p) => this.module._kvc_warm(p)) as Begun;
  }

  deck(run: CheckRun): string {
    return this.module.UTF8ToString(this.module._kvc_deck(run.first, run.count));
  }

  // A run's printout read: the answer as JSON text, for add().
  read(printout: string): string {
    return this.call(printout, (p) => this.module._kvc_read(p), false) as string;
  }

  // The pattern run's printout read, its rings' labels placed for labels
  // of `sizes` ([width, height] in radii of the outer ring, one per ring):
  // Patterns as JSON text.
  readPatterns(printout: string, sizes: number[][]): string {
    return this.withText(JSON.stringify(sizes), (s) =>
      this.withText(printout, (p) => this.module.UTF8ToString(this.module._kvc_read_patterns(p, s))),
    );
  }

  add(first: number, read: string): Added {
    return this.call(read, (p) => this.module._kvc_add(first, p)) as Added;
  }

  // The runs of the frequencies added where neighbours differ, once every
  // run so far has arrived; none when the sweep is resolved.
  refine(): { ok: true; runs: CheckRun[] } | { ok: false; error: string } {
    return JSON.parse(this.module.UTF8ToString(this.module._kvc_refine()));
  }

  end(): Ended {
    return JSON.parse(this.module.UTF8ToString(this.module._kvc_end())) as Ended;
  }

  // The check window's warning that the begun check's design lies outside
  // the promise's domain; "" inside it.
  domain(): string {
    return this.module.UTF8ToString(this.module._kvc_domain());
  }

  // A cancel, or the error a run of nec2c ended with, in the check window's words.
  failureText(stopped: boolean, error = ""): string {
    return this.call(error, (p) => this.module._kvc_failure_text(stopped ? 1 : 0, p), false) as string;
  }

  exported(kind: ExportKind): Exported {
    return JSON.parse(this.module.UTF8ToString(this.module._kvc_export(kind))) as Exported;
  }

  // The largest measured file read, bytes.
  measuredLargest(): number {
    return this.module._kvc_measured_largest();
  }

  // A measured .s1p (the file's `name` and its text) laid over the checks.
  readMeasured(name: string, text: string): MeasuredRead {
    const answer = this.withText(name, (n) =>
      this.withText(text, (t) => this.module.UTF8ToString(this.module._kvc_measured(n, t))),
    );
    return JSON.parse(answer) as MeasuredRead;
  }

  measured(): Measured {
    return JSON.parse(this.module.UTF8ToString(this.module._kvc_measured_rows())) as Measured;
  }

  // `text` handed to a function of the core as a C string; its answer,
  // parsed as JSON unless `parse` is false.
  call(text: string, use: (pointer: number) => number, parse = true): unknown {
    const answer = this.withText(text, (pointer) => this.module.UTF8ToString(use(pointer)));
    return parse ? JSON.parse(answer) : answer;
  }

  // `text` in the core's memory, as a C string, while `use` runs.
  withText<T>(text: string, use: (pointer: number) => T): T {
    const size = this.module.lengthBytesUTF8(text) + 1;
    const pointer = this.module._malloc(size);
    if (pointer === 0) throw new Error("Out of memory.");
    try {
      this.module.stringToUTF8(text, pointer, size);
      return use(pointer);
    } finally {
      this.module._free(pointer);
    }
  }
}
