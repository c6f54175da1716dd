// The check's charts' SVG parts: elements by name and attributes, texts,
// and a number written with the page's decimal separator.
export const kNs = "http://www.w3.org/2000/svg";

export function node(name: string, attributes: Record<string, string | number>, parent: Element): SVGElement {
  const element = document.createElementNS(kNs, name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, String(value));
  parent.appendChild(element);
  return element;
}

export function text(content: string, attributes: Record<string, string | number>, parent: Element): void {
  node("text", attributes, parent).textContent = content;
}

// An empty chart: an SVG of `width` x `height` user units, named `title`.
export function chartElement(title: string, width: number, height: number): SVGSVGElement {
  const svg = document.createElementNS(kNs, "svg");
  svg.setAttribute("viewBox", `0 0 ${width} ${height}`);
  svg.setAttribute("role", "img");
  svg.setAttribute("aria-label", title);
  svg.classList.add("check-chart");
  return svg;
}

// `v` with `digits` decimals and the separator `separator`:
// written(2.5, 2, ",") -> "2,50".
export function written(v: number, digits: number, separator: string): string {
  return v.toFixed(digits).replace(".", separator);
}

// The point of the pointer's event in the SVG's own units.
export function pointIn(svg: SVGSVGElement, event: PointerEvent): { x: number; y: number } {
  const box = svg.getBoundingClientRect();
  const view = svg.viewBox.baseVal;
  const scale = Math.max(view.width / box.width, view.height / box.height);
  // preserveAspectRatio's default centres the view in the box.
  const dx = (box.width * scale - view.width) / 2;
  const dy = (box.height * scale - view.height) / 2;
  return { x: (event.clientX - box.left) * scale - dx, y: (event.clientY - box.top) * scale - dy };
}
