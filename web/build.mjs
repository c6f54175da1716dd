// Packs the page from the core's script and WebAssembly (kvarnis_core.js and
// .wasm), the TypeScript modules, the styles and the design table:
//   OUT/kvarnis.html  one self-contained file, every part inline, its
//                     Content-Security-Policy allowing exactly those parts
//   OUT/site/         the same page with its scripts and styles as separate
//                     files, for a static server
// Both carry the WebAssembly, the table, the calculation's worker (the
// core's script with src/calc_worker.ts, started from a blob: URL) and the
// check's parts inside the page: nothing is fetched. kvarnis.html carries
// the check core's script once, run by the page and read by it for its
// Workers (check/pack.mjs).
// usage: node web/build.mjs --core FILE --check-core FILE --nec2c FILE --table FILE --out DIR
import { createHash } from "node:crypto";
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";
import { bundled } from "./bundle.mjs";
import { checkParts } from "./check/pack.mjs";
import { sheetParts } from "./check/sheet_pack.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const { values: args } = parseArgs({
  options: {
    core: { type: "string" },
    "check-core": { type: "string" },
    nec2c: { type: "string" },
    table: { type: "string" },
    out: { type: "string" },
  },
});
if (!args.core || !args["check-core"] || !args.nec2c || !args.table || !args.out) {
  console.error("usage: node web/build.mjs --core FILE --check-core FILE --nec2c FILE --table FILE --out DIR");
  process.exit(2);
}

execFileSync(process.execPath, [join(here, "node_modules/typescript/bin/tsc"), "-p", join(here, "tsconfig.json")], {
  stdio: "inherit",
});
const app = await bundled("src/main.ts");
const core = readFileSync(args.core, "utf8");
const worker = `${core}\n${await bundled("src/calc_worker.ts")}`;
const style = readFileSync(join(here, "src/style.css"), "utf8");
const table = readFileSync(args.table).toString("base64");
const wasm = readFileSync(args.core.replace(/\.js$/, ".wasm")).toString("base64");
const template = readFileSync(join(here, "index.html"), "utf8");
const check = await checkParts(args["check-core"], args.nec2c);
const sheet = await sheetParts();

for (const [name, text] of [
  ["the worker", worker],
  ["the check core", check.script],
  ...Object.entries(check.texts),
  ["the script", app],
  ["the styles", style],
]) {
  if (/<\/(script|style)|<!--/i.test(text)) throw new Error(`${name} would end its inline element`);
}

// Nothing from the network; WebAssembly ('wasm-unsafe-eval') from the
// page's own bytes; workers from blob: URLs the page makes; no eval.
const policy = (scripts, styles) =>
  [
    "default-src 'none'",
    `script-src ${scripts} 'wasm-unsafe-eval'`,
    `style-src ${styles}`,
    "img-src data:",
    "worker-src blob:",
    "base-uri 'none'",
    "form-action 'none'",
  ].join("; ");
const hash = (text) => `'sha256-${createHash("sha256").update(text, "utf8").digest("base64")}'`;
const fill = (parts) => template.replace(/\{\{(\w+)\}\}/g, (_, key) => parts[key]);

const single = fill({
  csp: policy(`${hash(check.script)} ${hash(app)}`, hash(style)),
  style: `<style>${style}</style>`,
  table,
  wasm,
  worker,
  check: `${check.blocks}\n${sheet.blocks}`,
  scripts: `<script id="CheckCoreScript">${check.script}</script>\n<script>${app}</script>`,
});
const site = fill({
  csp: policy("'self'", "'self'"),
  style: '<link rel="stylesheet" href="kvarnis.css">',
  table,
  wasm,
  worker,
  // The check core's script as a file, and as text for the Workers.
  check: `${check.blocks}\n${sheet.blocks}\n<script type="text/plain" id="CheckCoreScript">${check.script}</script>`,
  scripts: '<script src="kvarnis_check_core.js"></script>\n<script src="kvarnis.js"></script>',
});

mkdirSync(join(args.out, "site"), { recursive: true });
writeFileSync(join(args.out, "kvarnis.html"), single);
writeFileSync(join(args.out, "site/index.html"), site);
writeFileSync(join(args.out, "site/kvarnis_check_core.js"), check.script);
writeFileSync(join(args.out, "site/kvarnis.js"), app);
writeFileSync(join(args.out, "site/kvarnis.css"), style);
console.log(`${join(args.out, "kvarnis.html")}: ${Buffer.byteLength(single)} bytes (the sheet's parts: ${JSON.stringify(sheet.sizes)})`);
