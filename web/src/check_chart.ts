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
const kBottom = 48;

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
  name: string;
  value: number;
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
      node("line", { x1: kLeft, x2: kWidth - kRight, y1: y(limit.value), y2: y(limit.value), class: "limit" }, svg);
      legend.push({ name: limit.name, kind: "limit" });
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
    let at = kLeft;
    for (const item of legend) {
      node("line", { x1: at, x2: at + 14, y1: kHeight - 8, y2: kHeight - 8, class: item.kind }, svg);
      const label = node("text", { x: at + 17, y: kHeight - 4, class: "legend" }, svg);
      label.textContent = item.name;
      at += 24 + item.name.length * 5.6;
    }
  }
}
