// One of the page's TypeScript entry points as the page carries it: bundled
// with what it imports into one script (an IIFE), minified, no comments.
// web/build.mjs and web/check/pack.mjs pack the page with it.
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import * as esbuild from "esbuild";

const here = dirname(fileURLToPath(import.meta.url));

// `entry`: a path under web/, e.g. "src/main.ts". Answers the script's text.
export async function bundled(entry) {
  const result = await esbuild.build({
    entryPoints: [join(here, entry)],
    bundle: true,
    format: "iife",
    target: "es2020",
    minify: true,
    write: false,
    legalComments: "none",
  });
  return result.outputFiles[0].text;
}
