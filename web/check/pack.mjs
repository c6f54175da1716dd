// The check's parts of the page (web/build.mjs packs them): the check
// core's script, which the page runs, and the data blocks it carries: the
// check core's WebAssembly and nec2c's (base64), nec2c's script and
// web/src/check_worker.ts (text). The page starts its Workers from a blob:
// URL of nec2c's script, the check core's and the Worker's, the check core's
// taken from the page's own script element (CheckCoreScript), so that the
// page carries it once.
import { readFileSync } from "node:fs";
import { bundled } from "../bundle.mjs";

// checkCore: kvarnis_check_core.js (its .wasm beside it); nec2c: nec2c.js
// (likewise). Answers {script, texts: {Nec2cScript, CheckWorkerScript},
// blocks}: the texts are in blocks as they are, so build.mjs checks that
// none ends its element.
export async function checkParts(checkCore, nec2c) {
  const script = readFileSync(checkCore, "utf8");
  const texts = { Nec2cScript: readFileSync(nec2c, "utf8"), CheckWorkerScript: await bundled("src/check_worker.ts") };
  const base64 = (bytes) => Buffer.from(bytes).toString("base64");
  const block = (id, type, content) => `<script type="${type}" id="${id}">${content}</script>`;
  return {
    script,
    texts,
    blocks: [
      block("CheckCoreWasm", "application/wasm", base64(readFileSync(checkCore.replace(/\.js$/, ".wasm")))),
      block("Nec2cWasm", "application/wasm", base64(readFileSync(nec2c.replace(/\.js$/, ".wasm")))),
      ...Object.entries(texts).map(([id, text]) => block(id, "text/plain", text)),
    ].join("\n"),
  };
}
