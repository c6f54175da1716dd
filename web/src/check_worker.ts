// A Worker of the check: nec2c's script (prepended to this one in the
// Worker's blob) run on one deck at a time, each run in a fresh instance of
// its compiled module, since nec2c keeps its state in globals. The deck and
// the printout live in the instance's file system in memory.
//   in:  {module: WebAssembly.Module}, then {first, deck} per run
//   out: {first, printout} or {first, error}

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

async function run(first: number, deck: string): Promise<void> {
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
    scope.postMessage({ first, printout: nec2c.FS.readFile("/deck.out", { encoding: "utf8" }) });
  } catch (e) {
    scope.postMessage({ first, error: e instanceof Error ? e.message : String(e) });
  }
}

scope.onmessage = (event: MessageEvent) => {
  const data = event.data as { module?: WebAssembly.Module; first?: number; deck?: string };
  if (data.module) compiled = data.module;
  else void run(data.first as number, data.deck as string);
};
