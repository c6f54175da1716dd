// The build sheet's parts of the page (web/build.mjs packs them beside the
// check's): the PDF Worker's script (web/src/sheet_worker.ts with pdf-lib
// and fontkit), gzipped, which the page ungzips and starts from a blob: URL
// only when a sheet is asked for; and DejaVu Sans, regular and bold, from
// Debian's fonts-dejavu-core, cut to the letters a sheet writes (Latin,
// Cyrillic and the few signs of its texts). Blocks are base64, so no text
// of theirs can end the page's elements.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { gzipSync } from "node:zlib";
import subsetFont from "subset-font";
import { bundled } from "../bundle.mjs";

const kFonts = "/usr/share/fonts/truetype/dejavu";

function letters() {
  let text = "λτΩØ±−–—…→←↑↓№°×";
  for (const [from, to] of [
    [0x20, 0x7e],
    [0x400, 0x45f],
  ])
    for (let c = from; c <= to; ++c) text += String.fromCodePoint(c);
  return text;
}

// Answers {blocks, sizes}: the data blocks and what each takes in the page.
export async function sheetParts() {
  const worker = await bundled("src/sheet_worker.ts");
  const parts = [["SheetWorkerScript", "application/gzip", gzipSync(worker, { level: 9 })]];
  for (const [id, file] of [
    ["SheetFontRegular", "DejaVuSans.ttf"],
    ["SheetFontBold", "DejaVuSans-Bold.ttf"],
  ])
    parts.push([id, "font/ttf", await subsetFont(readFileSync(join(kFonts, file)), letters(), { targetFormat: "truetype" })]);
  const base64 = (bytes) => Buffer.from(bytes).toString("base64");
  return {
    blocks: parts.map(([id, type, bytes]) => `<script type="${type}" id="${id}">${base64(bytes)}</script>`).join("\n"),
    sizes: Object.fromEntries(parts.map(([id, , bytes]) => [id, Math.ceil(bytes.length / 3) * 4])),
  };
}
