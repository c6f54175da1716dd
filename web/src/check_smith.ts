// The Smith chart: the input impedance normalised to Rвх as its reflection
// coefficient, with the grid of constant resistance and reactance and the
// SWR limit's circle that the check core gives, as on the desktop; a
// measured sweep dashed beneath it. A dot marks each trace's lowest
// frequency; the pointer within 0.05 of a point names that point's
// frequency, and whether it is measured.
import type { SmithGrid, SweepRow } from "./check_core";
import { chartElement, node, pointIn, text } from "./check_svg";

const kSize = 400;
const kTitleHeight = 36;
const kRadius = 0.45 * (kSize - kTitleHeight);
const kCentre = { x: kSize / 2, y: kTitleHeight + (kSize - kTitleHeight) / 2 };
const kNear = 0.05;

const px = (re: number) => kCentre.x + kRadius * re;
const py = (im: number) => kCentre.y - kRadius * im;

export class SmithView {
  readonly element = chartElement("Диаграмма Смита", kSize, kSize);
  private rows: SweepRow[] = [];
  private measured: SweepRow[] = [];

  constructor(
    private readonly separator: () => string,
    pointed: (mhz: number, measured: boolean) => void,
  ) {
    const follow = (event: PointerEvent) => {
      const at = pointIn(this.element, event);
      const re = (at.x - kCentre.x) / kRadius;
      const im = (kCentre.y - at.y) / kRadius;
      let best = Infinity;
      let mhz = NaN;
      let measured = false;
      for (const [rows, isMeasured] of [
        [this.rows, false],
        [this.measured, true],
      ] as const)
        for (const r of rows) {
          const d = Math.hypot(r.gre - re, r.gim - im);
          if (d < best) [best, mhz, measured] = [d, r.mhz, isMeasured];
        }
      if (best < kNear) pointed(mhz, measured);
    };
    this.element.addEventListener("pointermove", follow);
    this.element.addEventListener("pointerdown", follow);
  }

  draw(rows: SweepRow[], grid: SmithGrid, measured: SweepRow[] = []): void {
    const svg = this.element;
    svg.replaceChildren();
    this.rows = rows.slice().sort((a, b) => a.mhz - b.mhz);
    this.measured = measured;
    text("Входное сопротивление, нормированное к Rвх", { x: 4, y: 14, class: "title" }, svg);
    text("(точка: нижняя частота)", { x: 4, y: 28 }, svg);
    const clip = node("clipPath", { id: "SmithUnit" }, node("defs", {}, svg));
    node("circle", { cx: px(0), cy: py(0), r: kRadius }, clip);
    const inside = node("g", { "clip-path": "url(#SmithUnit)", class: "smith-grid" }, svg);
    for (const c of [...grid.resistance, ...grid.reactance])
      node("circle", { cx: px(c.cx), cy: py(c.cy), r: c.r * kRadius, class: "grid" }, inside);
    node("line", { x1: px(-1), x2: px(1), y1: py(0), y2: py(0), class: "grid" }, inside);
    node("circle", { cx: px(0), cy: py(0), r: kRadius, class: "frame" }, svg);
    // The grid's labels come with the point.
    const label = (written: string) => written.replace(".", this.separator());
    for (const c of grid.resistance) text(label(c.label), { x: px(c.x) + 2, y: py(0) - 3, class: "grid-label" }, svg);
    node("circle", { cx: px(0), cy: py(0), r: grid.swrRadius * kRadius, class: "limit swr-circle" }, svg);
    text(label(grid.swrLabel), { x: px(0) + 4, y: py(grid.swrRadius) - 4, class: "limit-label" }, svg);
    for (const [trace, kind] of [
      [this.measured, "measured band0"],
      [this.rows, "simulated"],
    ] as const) {
      if (!trace.length) continue;
      const points = trace.map((r) => `${px(r.gre).toFixed(1)},${py(r.gim).toFixed(1)}`).join(" ");
      node("polyline", { points, class: `curve ${kind}` }, svg);
      node("circle", { cx: px(trace[0].gre), cy: py(trace[0].gim), r: 3, class: `lowest ${kind}` }, svg);
    }
  }
}
