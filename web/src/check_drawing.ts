// The "Чертёж" tab: the checked design drawn to scale from the shapes the
// check core places (nec/sheet_layout.h, as kvarnis-check draws them), in
// SVG; the wheel, a pinch or the buttons zoom, a drag or a finger pans, "Весь"
// shows the whole antenna again. As on the desktop, zooming grows the
// target the drawing is placed in about the view's centre while the labels
// keep their size; the point under the pointer stays where it is.
import { make } from "./check_dom";
import { kDashes, type Plan, type SheetCore, type Shape } from "./check_sheet_core";
import { kNs, node } from "./check_svg";

const kZoomStep = 1.25;
const kZoomMin = 0.5;
const kZoomMax = 40;
const kFontPx = 12;
const kLinePx = 1;

// Shapes as SVG elements: attributes, not styles, under the page's policy.
export function drawShapes(shapes: Shape[], parent: Element): void {
  let clips = 0;
  for (const s of shapes) {
    let into = parent;
    if (s.clip) {
      const id = `DrawingClip${++clips}`;
      const path = node("clipPath", { id }, parent);
      const [x, y, width, height] = s.clip;
      node("rect", { x, y, width, height }, path);
      into = node("g", { "clip-path": `url(#${id})` }, parent);
    }
    const paint: Record<string, string | number> = {};
    if (s.kind !== "text") {
      paint.fill = s.kind !== "line" && s.fill ? s.fill.colour : "none";
      if (s.kind !== "line" && s.fill) paint["fill-opacity"] = s.fill.opacity;
      const stroke = s.stroke;
      if (stroke) {
        paint.stroke = stroke.colour;
        paint["stroke-width"] = stroke.width;
        paint["stroke-linecap"] = stroke.cap === "flat" ? "butt" : "square";
        const dashes = kDashes[stroke.dash];
        if (dashes.length) paint["stroke-dasharray"] = dashes.map((d) => d * stroke.width).join(" ");
      }
    }
    switch (s.kind) {
      case "line":
        node("line", { x1: s.x1, y1: s.y1, x2: s.x2, y2: s.y2, ...paint }, into);
        break;
      case "rect":
        node("rect", { x: s.x, y: s.y, width: s.width, height: s.height, ...paint }, into);
        break;
      case "circle":
        node("circle", { cx: s.cx, cy: s.cy, r: s.r, ...paint }, into);
        break;
      case "polygon":
        node("polygon", { points: s.points.map((p) => p.join(",")).join(" "), ...paint }, into);
        break;
      case "text":
        node(
          "text",
          {
            x: s.x,
            y: s.y,
            "font-size": s.size,
            "font-family": "DejaVu Sans, sans-serif",
            "font-weight": s.bold ? "bold" : "normal",
            "text-anchor": s.anchor,
            fill: s.colour,
          },
          into,
        ).textContent = s.text;
        break;
    }
  }
}

export class DrawingView {
  readonly element: HTMLElement;
  private readonly svg: SVGSVGElement;
  private readonly status: HTMLElement;
  private hasDesign = false;
  private zoom = 1;
  private pan = { x: 0, y: 0 };
  private readonly pointers = new Map<number, { x: number; y: number }>();

  // The view in `parent`, empty until a design is shown.
  constructor(
    private readonly core: SheetCore,
    parent: Element,
  ) {
    this.element = make("div", { class: "drawing" }, parent);
    const buttons = make("div", { class: "buttons" }, this.element);
    const button = (id: string, text: string, label: string, act: () => void) =>
      make("button", { id, type: "button", "aria-label": label }, buttons, text).addEventListener("click", act);
    button("DrawingZoomIn", "+", "Крупнее", () => this.zoomAt(kZoomStep, this.centre()));
    button("DrawingZoomOut", "−", "Мельче", () => this.zoomAt(1 / kZoomStep, this.centre()));
    button("DrawingWhole", "Весь", "Вся антенна", () => this.showWhole());
    const waiting = "Чертёж появится после начала проверки.";
    this.status = make("p", { id: "DrawingStatus" }, this.element, waiting);
    this.svg = document.createElementNS(kNs, "svg");
    this.svg.setAttribute("id", "Drawing");
    this.svg.setAttribute("role", "img");
    this.svg.setAttribute("aria-label", "Антенна в масштабе, вид сверху");
    this.element.append(this.svg);
    this.svg.addEventListener("wheel", (event) => {
      event.preventDefault();
      const steps = -event.deltaY / 100;
      if (steps) this.zoomAt(Math.pow(kZoomStep, steps), this.at(event));
    });
    this.svg.addEventListener("pointerdown", (event) => {
      this.pointers.set(event.pointerId, this.at(event));
      // A drag goes on outside the view; a pointer the browser does not
      // track (one a script made) is followed over the view alone.
      try {
        this.svg.setPointerCapture(event.pointerId);
      } catch {
        // followed without capture
      }
    });
    this.svg.addEventListener("pointermove", (event) => this.moved(event));
    for (const end of ["pointerup", "pointercancel"])
      this.svg.addEventListener(end, (event) => this.pointers.delete((event as PointerEvent).pointerId));
    new ResizeObserver(() => this.draw()).observe(this.svg);
  }

  // The design of the check begun, as its inputs were typed.
  show(inputs: string[]): void {
    const begun = this.core.drawingBegin(inputs);
    this.hasDesign = begun.ok;
    this.status.textContent = begun.ok ? "" : begun.error;
    this.showWhole();
  }

  showWhole(): void {
    this.zoom = 1;
    this.pan = { x: 0, y: 0 };
    this.draw();
  }

  // Draws the design as now zoomed and panned, when the tab is shown.
  draw(): void {
    const placed = this.place();
    this.svg.replaceChildren();
    if (!placed) return;
    const { width, height } = this.size();
    this.svg.setAttribute("viewBox", `0 0 ${width} ${height}`);
    this.svg.dataset.zoom = String(this.zoom);
    this.svg.dataset.plan = JSON.stringify(placed.plan);
    drawShapes(placed.shapes, this.svg);
  }

  // The view's size in the page's pixels; nothing while its tab is hidden.
  private size(): { width: number; height: number } {
    const box = this.svg.getBoundingClientRect();
    return { width: box.width, height: box.height };
  }

  private centre(): { x: number; y: number } {
    const { width, height } = this.size();
    return { x: width / 2, y: height / 2 };
  }

  private place(): { shapes: Shape[]; plan: Plan } | undefined {
    const { width, height } = this.size();
    if (!this.hasDesign || width < 1 || height < 1) return undefined;
    // The whole antenna fits the view at zoom 1; zooming grows the target
    // about the view's centre, panning moves it.
    const w = (width - 16) * this.zoom;
    const h = (height - 16) * this.zoom;
    const target = { x: width / 2 - w / 2 + this.pan.x, y: height / 2 - h / 2 + this.pan.y, width: w, height: h };
    const placed = this.core.drawing(target, kFontPx, kLinePx);
    return placed.ok ? placed : undefined;
  }

  // Zooms by `factor` keeping the point `anchor` (the view's pixels) in place.
  private zoomAt(factor: number, anchor: { x: number; y: number }): void {
    const before = this.place();
    if (!before) return;
    const plan = before.plan;
    const px = (anchor.x - plan.left) / plan.scale;
    const py = (plan.middle - anchor.y) / plan.scale;
    this.zoom = Math.min(kZoomMax, Math.max(kZoomMin, this.zoom * factor));
    const after = this.place();
    if (after) {
      this.pan.x += anchor.x - (after.plan.left + after.plan.scale * px);
      this.pan.y += anchor.y - (after.plan.middle - after.plan.scale * py);
    }
    this.draw();
  }

  private at(event: MouseEvent): { x: number; y: number } {
    const box = this.svg.getBoundingClientRect();
    return { x: event.clientX - box.left, y: event.clientY - box.top };
  }

  // One pointer pans; two pinch, zooming about their middle by the change
  // of their distance and panning by the middle's move.
  private moved(event: PointerEvent): void {
    const last = this.pointers.get(event.pointerId);
    if (!last) return;
    const now = this.at(event);
    if (this.pointers.size === 1) {
      this.pan.x += now.x - last.x;
      this.pan.y += now.y - last.y;
      this.pointers.set(event.pointerId, now);
      this.draw();
      return;
    }
    const other = [...this.pointers.entries()].find(([id]) => id !== event.pointerId)?.[1];
    this.pointers.set(event.pointerId, now);
    if (!other) return;
    const before = Math.hypot(last.x - other.x, last.y - other.y);
    const after = Math.hypot(now.x - other.x, now.y - other.y);
    this.pan.x += (now.x - last.x) / 2;
    this.pan.y += (now.y - last.y) / 2;
    if (before > 0 && after > 0) this.zoomAt(after / before, { x: (now.x + other.x) / 2, y: (now.y + other.y) / 2 });
    else this.draw();
  }
}
