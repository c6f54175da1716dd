// The modal boxes, as the desktop program shows them: a message box (title
// "Кварнис", the text, OK), an error box (the same with a stop icon) and the
// model prompt ("???", "Да"/"Нет"). Each resolves when it is closed; the
// page below takes no input meanwhile.

function element<T extends HTMLElement>(id: string): T {
  const found = document.getElementById(id);
  if (!found) throw new Error(`missing #${id}`);
  return found as T;
}

function shown(dialog: HTMLDialogElement): Promise<string> {
  return new Promise((resolve) => {
    dialog.returnValue = "";
    dialog.addEventListener("close", () => resolve(dialog.returnValue), { once: true });
    dialog.showModal();
  });
}

async function box(text: string, error: boolean): Promise<void> {
  const dialog = element<HTMLDialogElement>("MessageBox");
  dialog.classList.toggle("error", error);
  dialog.setAttribute("role", error ? "alertdialog" : "dialog");
  element("MessageBoxText").textContent = text;
  const closed = shown(dialog);
  element<HTMLButtonElement>("MessageBoxOk").focus();
  await closed;
}

export function messageBox(text: string): Promise<void> {
  return box(text, false);
}

export function errorBox(text: string): Promise<void> {
  return box(text, true);
}

// true for "Да"; "Нет", Escape and closing give false.
export async function modelPrompt(): Promise<boolean> {
  const dialog = element<HTMLDialogElement>("Form2");
  const closed = shown(dialog);
  element<HTMLButtonElement>("Form2Button1").focus();
  return (await closed) === "yes";
}
