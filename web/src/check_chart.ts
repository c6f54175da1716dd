// A chart of a sweep as SVG of the page's own: one quantity against
// frequency, with a dashed limit where the promise has one. Its axes hold
// all of its points; the points arrive in any order and are drawn in
// frequency order.
const kNs = "http://www.w3.org/2000/svg";
const kWidth = 480;
const kHeight = 220;
const kLeft = 48;
const kRight = 12;
const kTop = 12;
const kBottom = 32;

function node(name: string, attributes: Record<string, string | number>, parent: Element): SVGElement {
  const element = document.createElementNS(kNs, name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, String(value));
  parent.appendChild(element);
  return element;
}

function text(content: string, attributes: Record<string, string | number>, parent: Element): void {
  node("text", attributes, parent).textContent = content;
}

export interface ChartPoint {
  x: number;
  y: number;
}

export class SweepChart {
  readonly element: SVGSVGElement;

  constructor(
    private readonly title: string,
    private readonly separator: () => string,
  ) {
    this.element = document.createElementNS(kNs, "svg");
    this.element.setAttribute("viewBox", `0 0 ${kWidth} ${kHeight}`);
    this.element.setAttribute("role", "img");
    this.element.setAttribute("aria-label", title);
    this.element.classList.add("check-chart");
  }

  // Draws `points` over the band `fromMhz`..`toMhz`, with `limit` dashed.
  draw(points: ChartPoint[], fromMhz: number, toMhz: number, limit?: number): void {
    const svg = this.element;
    svg.replaceChildren();
    const sorted = points.slice().sort((a, b) => a.x - b.x);
    const ys = sorted.map((p) => p.y);
    if (limit !== undefined) ys.push(limit);
    let low = ys.length ? Math.min(...ys) : 0;
    let high = ys.length ? Math.max(...ys) : 1;
    if (high - low < 1e-9) {
      low -= 0.5;
      high += 0.5;
    }
    const pad = (high - low) * 0.05;
    low -= pad;
    high += pad;
    const x = (mhz: number) => kLeft + ((mhz - fromMhz) / (toMhz - fromMhz || 1)) * (kWidth - kLeft - kRight);
    const y = (v: number) => kTop + ((high - v) / (high - low)) * (kHeight - kTop - kBottom);
    const number = (v: number, digits: number) => v.toFixed(digits).replace(".", this.separator());
    node("rect", { x: kLeft, y: kTop, width: kWidth - kLeft - kRight, height: kHeight - kTop - kBottom, class: "frame" }, svg);
    for (let k = 0; k <= 4; ++k) {
      const v = low + ((high - low) * k) / 4;
      node("line", { x1: kLeft, x2: kWidth - kRight, y1: y(v), y2: y(v), class: "grid" }, svg);
      text(number(v, 2), { x: kLeft - 4, y: y(v) + 4, "text-anchor": "end" }, svg);
      const mhz = fromMhz + ((toMhz - fromMhz) * k) / 4;
      const anchor = k === 0 ? "start" : k === 4 ? "end" : "middle";
      text(number(mhz, 1), { x: x(mhz), y: kHeight - kBottom + 14, "text-anchor": anchor }, svg);
    }
    text(`${this.title}; f, МГц`, { x: kLeft, y: kHeight - 4 }, svg);
    if (limit !== undefined)
      node("line", { x1: kLeft, x2: kWidth - kRight, y1: y(limit), y2: y(limit), class: "limit" }, svg);
    if (sorted.length)
      node("polyline", { points: sorted.map((p) => `${x(p.x).toFixed(1)},${y(p.y).toFixed(1)}`).join(" "), class: "curve" }, svg);
  }
}
