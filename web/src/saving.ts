// Saving a file: through the browser's save dialog where it has one (the
// File System Access API), else as a download under the default name.

export interface FileKind {
  defaultName: string; // "antenna.txt"
  description: string; // the dialog's file type: "Текстовый файл"
  extension: string; // ".txt"
}

export type SaveResult =
  | { outcome: "saved"; name: string }
  | { outcome: "cancelled" }
  | { outcome: "failed"; text: string };

interface SaveHandle {
  name: string;
  createWritable(): Promise<{ write(data: Blob): Promise<void>; close(): Promise<void> }>;
}
type SavePicker = (options: object) => Promise<SaveHandle>;

export async function saveFile(bytes: Uint8Array, kind: FileKind): Promise<SaveResult> {
  const blob = new Blob([bytes], { type: "application/octet-stream" });
  const picker = (window as unknown as { showSaveFilePicker?: SavePicker }).showSaveFilePicker;
  if (typeof picker !== "function") {
    download(blob, kind.defaultName);
    return { outcome: "saved", name: kind.defaultName };
  }
  let handle: SaveHandle;
  try {
    handle = await picker.call(window, {
      suggestedName: kind.defaultName,
      types: [{ description: kind.description, accept: { "application/octet-stream": [kind.extension] } }],
    });
  } catch (e) {
    if (e instanceof DOMException && e.name === "AbortError") return { outcome: "cancelled" };
    return { outcome: "failed", text: `Cannot create file "${kind.defaultName}". ${reason(e)}` };
  }
  let writable: Awaited<ReturnType<SaveHandle["createWritable"]>>;
  try {
    writable = await handle.createWritable();
  } catch (e) {
    return { outcome: "failed", text: `Cannot create file "${handle.name}". ${reason(e)}` };
  }
  try {
    await writable.write(blob);
    await writable.close();
  } catch {
    return { outcome: "failed", text: "Stream write error." };
  }
  return { outcome: "saved", name: handle.name };
}

function reason(e: unknown): string {
  const text = e instanceof Error ? e.message : String(e);
  return text.replace(/[\s.]+$/, "") + ".";
}

function download(blob: Blob, name: string): void {
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  // The browser has taken the blob once the click's task is over.
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}
