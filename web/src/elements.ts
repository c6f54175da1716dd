// The element table StringGrid4: three columns, row 0 the headings, row k
// dipole k. Only the rows in view are in the document, so a design of
// 100,000 dipoles scrolls as one of six. A column's hint names it, as on the
// desktop. Ctrl+C copies the selected cells as tab-separated lines.

const kColumnHints = ["Номер вибратора", "Длина плеча", "Расстояние между центрами N-ного и наибольшего вибратора"];
const kSpareRows = 8; // drawn above and below the view

export class ElementTable {
  private rows: string[][] = [["No", "l,м", "X,м"], ["", "", ""]];
  private rowHeight = 0;
  private readonly body: HTMLTableSectionElement;

  constructor(private readonly view: HTMLElement) {
    this.body = view.querySelector("tbody")!;
    view.addEventListener("scroll", () => this.draw());
    view.addEventListener("copy", (e) => this.copy(e));
    new ResizeObserver(() => this.draw()).observe(view);
  }

  show(rows: string[][]): void {
    this.rows = rows;
    this.draw();
  }

  private measure(): number {
    if (this.rowHeight === 0) {
      const probe = this.row(0);
      this.body.replaceChildren(probe);
      this.rowHeight = probe.getBoundingClientRect().height || 20;
    }
    return this.rowHeight;
  }

  private draw(): void {
    const height = this.measure();
    const first = Math.max(0, Math.floor(this.view.scrollTop / height) - kSpareRows);
    const count = Math.ceil(this.view.clientHeight / height) + 2 * kSpareRows;
    const last = Math.min(this.rows.length, first + count);
    const drawn: HTMLTableRowElement[] = [];
    if (first > 0) drawn.push(spacer(first * height));
    for (let r = first; r < last; r++) drawn.push(this.row(r));
    if (last < this.rows.length) drawn.push(spacer((this.rows.length - last) * height));
    this.body.replaceChildren(...drawn);
  }

  private row(r: number): HTMLTableRowElement {
    const tr = document.createElement("tr");
    tr.dataset.row = String(r);
    (this.rows[r] ?? ["", "", ""]).forEach((text, c) => {
      const td = document.createElement("td");
      td.textContent = text;
      td.title = kColumnHints[c] ?? "";
      tr.append(td);
    });
    return tr;
  }

  // The cells the selection touches, whole rows between its ends, each row
  // as a line of tab-separated cells; the whole table when nothing is selected.
  private copy(e: ClipboardEvent): void {
    const selection = document.getSelection();
    let from = 0;
    let to = this.rows.length - 1;
    let firstCol = 0;
    let lastCol = 2;
    if (selection && !selection.isCollapsed && this.view.contains(selection.anchorNode)) {
      const a = cellOf(selection.anchorNode);
      const b = cellOf(selection.focusNode);
      if (a && b) {
        from = Math.min(a.row, b.row);
        to = Math.max(a.row, b.row);
        firstCol = Math.min(a.col, b.col);
        lastCol = Math.max(a.col, b.col);
      }
    }
    const lines: string[] = [];
    for (let r = from; r <= to; r++) lines.push((this.rows[r] ?? []).slice(firstCol, lastCol + 1).join("\t"));
    e.clipboardData?.setData("text/plain", lines.join("\n"));
    e.preventDefault();
  }
}

function spacer(height: number): HTMLTableRowElement {
  const tr = document.createElement("tr");
  tr.className = "spacer";
  tr.style.height = `${height}px`;
  return tr;
}

function cellOf(node: Node | null): { row: number; col: number } | undefined {
  const td = (node instanceof Element ? node : node?.parentElement)?.closest("td");
  const tr = td?.parentElement;
  if (!td || !tr || tr.dataset.row === undefined) return undefined;
  return { row: Number(tr.dataset.row), col: td.cellIndex };
}
