// The drawing's and the build sheet's part of the check core
// (web/check/sheet_core.cpp): the shapes nec/sheet_layout.h places, as the
// page's SVG and PDF draw them, and the arms' tolerance's sweeps.
import type { CheckCore, CheckCoreModule, CheckRun } from "./check_core";

interface SheetCoreModule extends CheckCoreModule {
  _kvs_drawing_begin(pointer: number): number;
  _kvs_drawing_warm(pointer: number): void;
  _kvs_drawing(x: number, y: number, width: number, height: number, fontSize: number, lineWidth: number): number;
  _kvs_sheet_begin(pointer: number): number;
  _kvs_sheet_deck(first: number, count: number): number;
  _kvs_sheet_add(first: number, pointer: number): number;
  _kvs_sheet(pointer: number): number;
}

export interface Paint {
  colour: string;
  opacity: number;
}

export interface Stroke extends Paint {
  width: number;
  cap: "flat" | "square";
  dash: "solid" | "dash" | "dashdot";
}

type Clip = { clip?: [number, number, number, number] };

export type Shape = Clip &
  (
    | { kind: "line"; x1: number; y1: number; x2: number; y2: number; stroke: Stroke | null }
    | { kind: "rect"; x: number; y: number; width: number; height: number; stroke: Stroke | null; fill: Paint | null }
    | { kind: "circle"; cx: number; cy: number; r: number; stroke: Stroke | null; fill: Paint | null }
    | { kind: "polygon"; points: [number, number][]; stroke: Stroke | null; fill: Paint | null }
    | {
        kind: "text";
        x: number;
        y: number;
        text: string;
        size: number;
        bold: boolean;
        anchor: "start" | "middle" | "end";
        colour: string;
      }
  );

// A dash pattern in widths of the stroke, as Qt draws it.
export const kDashes: Record<Stroke["dash"], number[]> = { solid: [], dash: [4, 2], dashdot: [4, 2, 1, 2] };

// The plan (mm, y up) to the target: x' = left + scale x, y' = middle - scale y.
export interface Plan {
  scale: number;
  left: number;
  middle: number;
}

export interface SheetPage {
  width: number; // mm
  height: number;
  shapes: Shape[];
}

type Failed = { ok: false; error: string };

export class SheetCore {
  private readonly module: SheetCoreModule;

  constructor(private readonly core: CheckCore) {
    this.module = core.module as SheetCoreModule;
  }

  // The design the drawing shows, from the six inputs as typed.
  drawingBegin(inputs: string[]): { ok: true; dipoles: number; lengthMm: number } | Failed {
    return this.core.call(JSON.stringify({ inputs }), (p) => this.module._kvs_drawing_begin(p)) as
      | { ok: true; dipoles: number; lengthMm: number }
      | Failed;
  }

  // The drawing of `inputs` laid out and forgotten: the core's functions
  // compiled before the first check shows one.
  warmDrawing(inputs: string[]): void {
    this.core.withText(JSON.stringify({ inputs }), (p) => this.module._kvs_drawing_warm(p));
  }

  // The drawing placed in the target (x, y, width, height), labels of
  // `fontSize`, lines of `lineWidth`, in the page's pixels.
  drawing(
    target: { x: number; y: number; width: number; height: number },
    fontSize: number,
    lineWidth: number,
  ): { ok: true; shapes: Shape[]; plan: Plan } | Failed {
    const { x, y, width, height } = target;
    return JSON.parse(this.module.UTF8ToString(this.module._kvs_drawing(x, y, width, height, fontSize, lineWidth)));
  }

  // The sheet's design and the runs of its arms' two sweeps.
  sheetBegin(inputs: string[]): { ok: true; runs: CheckRun[]; runBytes: number } | Failed {
    return this.core.call(JSON.stringify({ inputs }), (p) => this.module._kvs_sheet_begin(p)) as
      | { ok: true; runs: CheckRun[]; runBytes: number }
      | Failed;
  }

  sheetDeck(run: CheckRun): string {
    return this.module.UTF8ToString(this.module._kvs_sheet_deck(run.first, run.count));
  }

  // A run's printout as the check core read it in a Worker.
  sheetAdd(first: number, read: string): { ok: true; done: number; total: number } | Failed {
    return this.core.call(read, (p) => this.module._kvs_sheet_add(first, p)) as
      | { ok: true; done: number; total: number }
      | Failed;
  }

  // The sheet's pages, with the arms' tolerance from the sweeps or, given
  // `armsError`, without it.
  sheet(armsError: string | null): { ok: true; armsError: string | null; pages: SheetPage[] } | Failed {
    return this.core.call(JSON.stringify({ armsError }), (p) => this.module._kvs_sheet(p)) as
      | { ok: true; armsError: string | null; pages: SheetPage[] }
      | Failed;
  }
}
