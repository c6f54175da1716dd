// A chart of a sweep as SVG of the page's own: quantities against
// frequency, one line each, with dashed limits where the promise has them.
// Its axes hold all of its points and limits; the points arrive in any
// order and are drawn in frequency order. The pointer (a mouse's or a
// finger's) over it names the frequency it points at.
import { chartElement, node, pointIn, text, written } from "./check_svg";

const kWidth = 480;
const kHeight = 260;
const kLeft = 48;
const kRight = 12;
const kTop = 26;
const kBottom = 40;
const kLegendRow = 14;

export interface ChartPoint {
  x: number;
  y: number;
}

export interface Series {
  name: string;
  points: ChartPoint[];
  kind: string; // the line's class: its colour
}

export interface Limit {
  name: string; // none: the legend names it with the line before
  value: number;
  kind?: string; // the line's class beside "limit": its pen
}

export class SweepChart {
  readonly element: SVGSVGElement;
  private toMhz: (x: number) => number = () => NaN;

  // `pointed(mhz)`: the pointer over the plot at frequency mhz.
  constructor(
    private readonly title: string,
    private readonly separator: () => string,
    pointed: (mhz: number) => void,
  ) {
    this.element = chartElement(title, kWidth, kHeight);
    const follow = (event: PointerEvent) => {
      const at = pointIn(this.element, event);
      if (at.x >= kLeft && at.x <= kWidth - kRight && at.y >= kTop && at.y <= kHeight - kBottom)
        pointed(this.toMhz(at.x));
    };
    this.element.addEventListener("pointermove", follow);
    this.element.addEventListener("pointerdown", follow);
  }

  // Draws `series` over the band `fromMhz`..`toMhz`, with `limits` dashed.
  draw(series: Series[], fromMhz: number, toMhz: number, limits: Limit[] = []): void {
    const svg = this.element;
    svg.replaceChildren();
    const sorted = series.map((s) => ({ ...s, points: s.points.slice().sort((a, b) => a.x - b.x) }));
    const ys = sorted.flatMap((s) => s.points.map((p) => p.y)).concat(limits.map((l) => l.value));
    let low = ys.length ? Math.min(...ys) : 0;
    let high = ys.length ? Math.max(...ys) : 1;
    if (high - low < 1e-9) {
      low -= 0.5;
      high += 0.5;
    }
    const pad = (high - low) * 0.05;
    low -= pad;
    high += pad;
    const span = toMhz - fromMhz || 1;
    const plotWidth = kWidth - kLeft - kRight;
    const x = (mhz: number) => kLeft + ((mhz - fromMhz) / span) * plotWidth;
    this.toMhz = (px: number) => fromMhz + ((px - kLeft) / plotWidth) * span;
    const y = (v: number) => kTop + ((high - v) / (high - low)) * (kHeight - kTop - kBottom);
    const number = (v: number, digits: number) => written(v, digits, this.separator());
    node("rect", { x: kLeft, y: kTop, width: plotWidth, height: kHeight - kTop - kBottom, class: "frame" }, svg);
    for (let k = 0; k <= 4; ++k) {
      const v = low + ((high - low) * k) / 4;
      node("line", { x1: kLeft, x2: kWidth - kRight, y1: y(v), y2: y(v), class: "grid" }, svg);
      text(number(v, 2), { x: kLeft - 4, y: y(v) + 4, "text-anchor": "end" }, svg);
      const mhz = fromMhz + ((toMhz - fromMhz) * k) / 4;
      const anchor = k === 0 ? "start" : k === 4 ? "end" : "middle";
      text(number(mhz, 1), { x: x(mhz), y: kHeight - kBottom + 14, "text-anchor": anchor }, svg);
    }
    text(this.title, { x: 4, y: 15, class: "title" }, svg);
    text("Частота, МГц", { x: kLeft + plotWidth / 2, y: kHeight - kBottom + 28, "text-anchor": "middle" }, svg);
    const legend: { name: string; kind: string }[] = [];
    for (const limit of limits) {
      const kind = `limit ${limit.kind ?? ""}`;
      node("line", { x1: kLeft, x2: kWidth - kRight, y1: y(limit.value), y2: y(limit.value), class: kind }, svg);
      if (limit.name) legend.push({ name: limit.name, kind });
    }
    for (const s of sorted) {
      if (s.points.length)
        node(
          "polyline",
          { points: s.points.map((p) => `${x(p.x).toFixed(1)},${y(p.y).toFixed(1)}`).join(" "), class: `curve ${s.kind}` },
          svg,
        );
      legend.push({ name: s.name, kind: `curve ${s.kind}` });
    }
    // The legend below, in two columns.
    const rows = Math.ceil(legend.length / 2);
    svg.setAttribute("viewBox", `0 0 ${kWidth} ${kHeight + rows * kLegendRow}`);
    legend.forEach((item, k) => {
      const left = 8 + (k % 2) * (kWidth / 2);
      const top = kHeight + Math.floor(k / 2) * kLegendRow;
      node("line", { x1: left, x2: left + 16, y1: top - 4, y2: top - 4, class: item.kind }, svg);
      text(item.name, { x: left + 20, y: top, class: "legend" }, svg);
    });
  }
}
