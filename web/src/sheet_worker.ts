// The build sheet's PDF, made in a Worker of its own with pdf-lib: the
// pages the check core laid out (mm from each page's top left) drawn at 1:1
// on A4, the texts in DejaVu Sans embedded as a subset of the subsets the
// page carries.
//   in:  {pages, regular, bold} (the fonts' TrueType bytes)
//   out: {bytes} (the PDF) or {error}
import fontkit from "@pdf-lib/fontkit";
import {
  LineCapStyle,
  PDFDocument,
  type PDFFont,
  type PDFPage,
  clip,
  endPath,
  popGraphicsState,
  pushGraphicsState,
  rectangle,
  rgb,
} from "pdf-lib";
import { kDashes, type Paint, type SheetPage, type Shape, type Stroke } from "./check_sheet_core";

interface Scope {
  onmessage: ((event: MessageEvent) => void) | null;
  postMessage(message: unknown, transfer?: Transferable[]): void;
}
const scope = self as unknown as Scope;

const kPointsPerMm = 72 / 25.4;

function colour(hex: string) {
  const v = parseInt(hex.slice(1), 16);
  return rgb(((v >> 16) & 255) / 255, ((v >> 8) & 255) / 255, (v & 255) / 255);
}

function strokeOptions(s: Stroke | null) {
  if (!s) return {};
  const width = s.width * kPointsPerMm;
  return {
    borderColor: colour(s.colour),
    borderOpacity: s.opacity,
    borderWidth: width,
    borderLineCap: s.cap === "flat" ? LineCapStyle.Butt : LineCapStyle.Projecting,
    borderDashArray: kDashes[s.dash].map((d) => d * width),
  };
}

function fillOptions(f: Paint | null) {
  return f ? { color: colour(f.colour), opacity: f.opacity } : {};
}

function drawShape(page: PDFPage, s: Shape, height: number, fonts: { regular: PDFFont; bold: PDFFont }): void {
  const x = (mm: number) => mm * kPointsPerMm;
  const y = (mm: number) => (height - mm) * kPointsPerMm;
  switch (s.kind) {
    case "line": {
      if (!s.stroke) return;
      const stroke = strokeOptions(s.stroke);
      page.drawLine({
        start: { x: x(s.x1), y: y(s.y1) },
        end: { x: x(s.x2), y: y(s.y2) },
        thickness: stroke.borderWidth,
        color: stroke.borderColor,
        opacity: stroke.borderOpacity,
        lineCap: stroke.borderLineCap,
        dashArray: stroke.borderDashArray,
      });
      return;
    }
    case "rect":
      page.drawRectangle({
        x: x(s.x),
        y: y(s.y + s.height),
        width: s.width * kPointsPerMm,
        height: s.height * kPointsPerMm,
        ...fillOptions(s.fill),
        ...strokeOptions(s.stroke),
      });
      return;
    case "circle":
      page.drawCircle({ x: x(s.cx), y: y(s.cy), size: s.r * kPointsPerMm, ...fillOptions(s.fill), ...strokeOptions(s.stroke) });
      return;
    case "polygon": {
      // An SVG path from the page's top left, y down, as drawSvgPath takes it.
      const path = s.points.map(([px, py], k) => `${k ? "L" : "M"}${x(px)} ${py * kPointsPerMm}`).join(" ") + " Z";
      page.drawSvgPath(path, { x: 0, y: height * kPointsPerMm, ...fillOptions(s.fill), ...strokeOptions(s.stroke) });
      return;
    }
    case "text": {
      const font = s.bold ? fonts.bold : fonts.regular;
      const size = s.size * kPointsPerMm;
      const width = font.widthOfTextAtSize(s.text, size);
      const shift = s.anchor === "middle" ? width / 2 : s.anchor === "end" ? width : 0;
      page.drawText(s.text, { x: x(s.x) - shift, y: y(s.y), size, font, color: colour(s.colour) });
      return;
    }
  }
}

async function makePdf(pages: SheetPage[], regular: Uint8Array, bold: Uint8Array): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  doc.registerFontkit(fontkit);
  doc.setTitle("Кварнис — лист сборки");
  doc.setCreator("Кварнис");
  doc.setProducer("Кварнис (pdf-lib)");
  const fonts = {
    regular: await doc.embedFont(regular, { subset: true }),
    bold: await doc.embedFont(bold, { subset: true }),
  };
  for (const sheetPage of pages) {
    const page = doc.addPage([sheetPage.width * kPointsPerMm, sheetPage.height * kPointsPerMm]);
    let clipped = "";
    for (const shape of sheetPage.shapes) {
      const wanted = shape.clip ? shape.clip.join(" ") : "";
      if (wanted !== clipped) {
        if (clipped) page.pushOperators(popGraphicsState());
        if (shape.clip) {
          const [cx, cy, cw, ch] = shape.clip;
          page.pushOperators(
            pushGraphicsState(),
            rectangle(cx * kPointsPerMm, (sheetPage.height - cy - ch) * kPointsPerMm, cw * kPointsPerMm, ch * kPointsPerMm),
            clip(),
            endPath(),
          );
        }
        clipped = wanted;
      }
      drawShape(page, shape, sheetPage.height, fonts);
    }
    if (clipped) page.pushOperators(popGraphicsState());
  }
  return doc.save();
}

scope.onmessage = (event: MessageEvent) => {
  const { pages, regular, bold } = event.data as { pages: SheetPage[]; regular: Uint8Array; bold: Uint8Array };
  makePdf(pages, regular, bold).then(
    (bytes) => scope.postMessage({ bytes }, [bytes.buffer]),
    (e: unknown) => scope.postMessage({ error: e instanceof Error ? e.message : String(e) }),
  );
};
