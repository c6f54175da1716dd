// A link that carries the six inputs in its fragment, by the fields' ids:
//   kvarnis.html#Edit0=5&Edit1=75&Edit2=8&Edit3=1&Edit4=2&Edit5=12
// Opening it fills the fields and calculates; it starts no check: the
// check (check_view.ts) runs only when its button is pressed.

export function linkFor(location: Location, inputs: readonly HTMLInputElement[]): string {
  const fragment = new URLSearchParams(inputs.map((field) => [field.id, field.value]));
  return `${location.href.split("#")[0]}#${fragment}`;
}

// The inputs a fragment carries into their fields; false when it carries none.
export function fillFromFragment(fragment: string, inputs: readonly HTMLInputElement[]): boolean {
  const params = new URLSearchParams(fragment.replace(/^#/, ""));
  let filled = false;
  for (const field of inputs) {
    const text = params.get(field.id);
    if (text === null) continue;
    field.value = text;
    filled = true;
  }
  return filled;
}
