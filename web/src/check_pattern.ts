// A plane's pattern as a polar chart: each cut in dB below its own peak
// down to the floor (the centre), rings every 10 dB up to the peak (the
// outer ring), angles every 30 degrees, 0 degrees (forward) to the right and
// counter-clockwise, a legend line per cut with its peak and -3 dB width,
// the rings' values where the check core placed them off the curves. The
// values are the check core's; this draws them.
import type { DrawnCut, RingLabel } from "./check_core";
import { chartElement, node, text, written } from "./check_svg";

const kWidth = 480;
const kPolar = 344;
const kRadius = 130;
const kCentre = { x: kWidth / 2, y: 36 + kRadius + 26 };
const kLegendLine = 16;
// The halo around a ring's label (.ring-label's stroke), user units.
const kHalo = 3;

const ringLabel = (ring: number, separator: string) => `${written(ring, 0, separator)} дБ`;

export class PatternView {
  readonly element: SVGSVGElement;
  private measured: { key: string; sizes: number[][] } | undefined;

  constructor(
    private readonly title: string,
    private readonly separator: () => string,
  ) {
    this.element = chartElement(title, kWidth, kPolar + 3 * kLegendLine + 8);
  }

  // The rings' labels' [width, height] in radii of the outer ring, as the
  // chart's font writes them, for the check core to place; measured once.
  ringLabelSizes(rings: number[]): number[][] {
    const key = `${rings.join(" ")} ${this.separator()}`;
    if (this.measured?.key !== key) this.measured = { key, sizes: this.measure(rings) };
    return this.measured.sizes;
  }

  private measure(rings: number[]): number[][] {
    const style = getComputedStyle(this.element);
    const context = document.createElement("canvas").getContext("2d");
    if (!context) return [];
    context.font = `${style.fontSize} ${style.fontFamily}`;
    const fontSize = parseFloat(style.fontSize) || 11;
    return rings.map((ring) => {
      const m = context.measureText(ringLabel(ring, this.separator()));
      const height = m.fontBoundingBoxAscent + m.fontBoundingBoxDescent || 1.2 * fontSize;
      return [(m.width + kHalo) / kRadius, (height + kHalo) / kRadius];
    });
  }

  // `cuts` at the frequencies `mhz`, the rings' values at `labels`.
  draw(cuts: DrawnCut[], mhz: number[], floor: number, rings: number[], labels: RingLabel[]): void {
    const svg = this.element;
    svg.replaceChildren();
    const number = (v: number, digits: number) => written(v, digits, this.separator());
    const at = (deg: number, db: number) => {
      const r = (kRadius * (db - floor)) / -floor;
      const a = (deg * Math.PI) / 180;
      return { x: kCentre.x + r * Math.cos(a), y: kCentre.y - r * Math.sin(a) };
    };
    // The title in two lines at its first comma: the plane, then the scale.
    const comma = this.title.indexOf(", ");
    const lines = comma < 0 ? [this.title] : [this.title.slice(0, comma), this.title.slice(comma + 2)];
    lines.forEach((line, k) => text(line, { x: 4, y: 15 + 14 * k, class: k ? "" : "title" }, svg));
    for (const ring of rings)
      node("circle", { cx: kCentre.x, cy: kCentre.y, r: (kRadius * (ring - floor)) / -floor, class: "grid ring" }, svg);
    for (let deg = 0; deg < 360; deg += 30) {
      const end = at(deg, 0);
      node("line", { x1: kCentre.x, y1: kCentre.y, x2: end.x, y2: end.y, class: "grid" }, svg);
      const label = at(deg, -floor * 0.12);
      text(`${number(deg, 0)}°`, { x: label.x, y: label.y + 4, "text-anchor": "middle" }, svg);
    }
    cuts.forEach((cut, k) => {
      const points = cut.angle.map((deg, i) => {
        const p = at(deg, cut.db[i]);
        return `${p.x.toFixed(1)},${p.y.toFixed(1)}`;
      });
      node("polyline", { points: points.join(" "), class: `curve cut band${k % 3}` }, svg);
      const y = kPolar + kLegendLine * (k + 1);
      node("line", { x1: 8, x2: 24, y1: y - 4, y2: y - 4, class: `curve band${k % 3}` }, svg);
      const name =
        cut.beamwidth > 0
          ? `${number(mhz[k], 2)} МГц: максимум ${number(cut.peak, 2)} дБи, ширина по -3 дБ ${number(cut.beamwidth, 0)}°`
          : `${number(mhz[k], 2)} МГц: максимум ${number(cut.peak, 2)} дБи, лепестка по -3 дБ нет`;
      text(name, { x: 28, y, class: "legend" }, svg);
    });
    rings.forEach((ring, k) => {
      const p = labels[k];
      if (!p) return;
      const place = { x: kCentre.x + kRadius * p.x, y: kCentre.y - kRadius * p.y };
      text(ringLabel(ring, this.separator()), { ...place, class: "ring-label", "text-anchor": "middle", "dominant-baseline": "central" }, svg);
    });
  }
}
