// A Worker of the check: nec2c's script and the check core's (prepended to
// this one in the Worker's blob); nec2c run on one deck at a time, each run
// in a fresh instance of its compiled module, since nec2c keeps its state
// in globals, the deck and the printout in the instance's file system in
// memory; the printout read here by the check core, so that the page's
// thread gets a few numbers, not 100 kB of text per frequency.
//   in:  {nec2c: WebAssembly.Module, reader: WebAssembly.Module}, then
//        {first, deck, ringLabelSizes?} per run (check_pool's RunRequest)
//   out: {first, read} (the check core's kvc_read answer, kvc_read_patterns'
//        for the pattern run) or {first, error}
import { CheckCore, kPatternRun } from "./check_core";
import type { RunRequest } from "./check_pool";

interface Nec2cModule {
  callMain(args: string[]): number;
  FS: {
    writeFile(path: string, data: string): void;
    readFile(path: string, options: { encoding: "utf8" }): string;
  };
}

declare function createNec2c(options: object): Promise<Nec2cModule>;

interface Scope {
  onmessage: ((event: MessageEvent) => void) | null;
  postMessage(message: unknown): void;
}
const scope = self as unknown as Scope;

let compiled: WebAssembly.Module | undefined;
let reader: Promise<CheckCore> | undefined;

async function run(first: number, { deck, ringLabelSizes }: RunRequest): Promise<void> {
  const errors: string[] = [];
  try {
    const nec2c = await createNec2c({
      instantiateWasm(imports: WebAssembly.Imports, done: (instance: WebAssembly.Instance) => void) {
        WebAssembly.instantiate(compiled as WebAssembly.Module, imports).then(done);
        return {};
      },
      print: () => {},
      printErr: (text: string) => errors.push(text),
    });
    nec2c.FS.writeFile("/deck.nec", deck);
    const status = nec2c.callMain(["-i", "/deck.nec", "-o", "/deck.out"]);
    if (status !== 0) throw new Error(`nec2c ended with status ${status}: ${errors.join(" ").trim()}`);
    const core = (await reader) as CheckCore;
    const printout = nec2c.FS.readFile("/deck.out", { encoding: "utf8" });
    const read = first === kPatternRun ? core.readPatterns(printout, ringLabelSizes ?? []) : core.read(printout);
    const answer = JSON.parse(read) as { ok: boolean; error?: string };
    if (!answer.ok) throw new Error(answer.error);
    scope.postMessage({ first, read });
  } catch (e) {
    scope.postMessage({ first, error: e instanceof Error ? e.message : String(e) });
  }
}

scope.onmessage = (event: MessageEvent) => {
  const data = event.data as { nec2c?: WebAssembly.Module; reader?: WebAssembly.Module; first: number } & RunRequest;
  if (data.nec2c && data.reader) {
    compiled = data.nec2c;
    reader = CheckCore.load(data.reader);
  } else void run(data.first, data);
};
