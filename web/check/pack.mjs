// The check's parts of the page (web/build.mjs packs them): the check
// core's script, which the page runs, and the data blocks it carries: the
// check core's WebAssembly, nec2c's, and the Workers' script (nec2c's
// script, the check core's, then web/src/check_worker.ts), which the page starts from a
// blob: URL. Blocks are base64, so no text of theirs can end the page's
// elements.
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import * as esbuild from "esbuild";

const here = dirname(fileURLToPath(import.meta.url));

// A script of web/ (`entry`, e.g. "src/main.ts") with what it imports, as
// the page runs it: one minified function, no comments.
export async function bundled(entry) {
  const built = await esbuild.build({
    entryPoints: [join(here, "..", entry)],
    bundle: true,
    format: "iife",
    target: "es2020",
    minify: true,
    write: false,
    legalComments: "none",
  });
  return built.outputFiles[0].text;
}

// checkCore: kvarnis_check_core.js (its .wasm beside it); nec2c: nec2c.js
// (likewise). Answers {script, blocks}.
export async function checkParts(checkCore, nec2c) {
  const script = readFileSync(checkCore, "utf8");
  const workerScript = `${readFileSync(nec2c, "utf8")}\n${script}\n${await bundled("src/check_worker.ts")}`;
  const base64 = (bytes) => Buffer.from(bytes).toString("base64");
  const block = (id, type, bytes) => `<script type="${type}" id="${id}">${base64(bytes)}</script>`;
  return {
    script,
    blocks: [
      block("CheckCoreWasm", "application/wasm", readFileSync(checkCore.replace(/\.js$/, ".wasm"))),
      block("Nec2cWasm", "application/wasm", readFileSync(nec2c.replace(/\.js$/, ".wasm"))),
      block("CheckWorkerScript", "application/octet-stream", workerScript),
    ].join("\n"),
  };
}
