// The element table StringGrid4: three columns, row 0 the headings, row k
// dipole k. Only the rows in view are in the document, so a design of
// 100,000 dipoles scrolls as one of six. A column's hint names it, as on the
// desktop. Ctrl+C copies the selected cells as tab-separated lines.
//
// Every cell can be edited in place, the headings too, as on the desktop:
// a click makes a cell the current one (the arrows move it); a double
// click, F2, Enter or a typed character opens it; Enter or leaving it keeps
// the text, Escape drops it. The save command reads the cells as they stand.

const kColumnHints = ["Номер вибратора", "Длина плеча", "Расстояние между центрами N-ного и наибольшего вибратора"];
const kSpareRows = 8; // drawn above and below the view

type Cell = { row: number; col: number };

export class ElementTable {
  private rows: string[][] = [["No", "l,м", "X,м"], ["", "", ""]];
  private rowHeight = 0;
  private readonly body: HTMLTableSectionElement;
  private current: Cell = { row: 0, col: 0 };
  private editor: (Cell & { input: HTMLInputElement }) | undefined;
  // Told of every cell the person changed.
  onEdit: (col: number, row: number, text: string) => void = () => {};

  constructor(private readonly view: HTMLElement) {
    this.body = view.querySelector("tbody")!;
    view.addEventListener("scroll", () => {
      this.commit();
      this.draw();
    });
    view.addEventListener("copy", (e) => this.copy(e));
    view.addEventListener("click", (e) => {
      const cell = cellOf(e.target as Node);
      if (cell && !this.editor) this.moveTo(cell);
    });
    view.addEventListener("dblclick", (e) => {
      const cell = cellOf(e.target as Node);
      if (cell) this.open(cell);
    });
    view.addEventListener("keydown", (e) => this.key(e));
    new ResizeObserver(() => this.draw()).observe(view);
  }

  show(rows: string[][]): void {
    this.editor = undefined;
    this.rows = rows;
    this.current = { row: Math.min(this.current.row, rows.length - 1), col: this.current.col };
    this.draw();
  }

  private key(e: KeyboardEvent): void {
    if (this.editor || e.ctrlKey || e.altKey || e.metaKey) return;
    const { row, col } = this.current;
    const moves: Record<string, Cell> = {
      ArrowUp: { row: row - 1, col },
      ArrowDown: { row: row + 1, col },
      ArrowLeft: { row, col: col - 1 },
      ArrowRight: { row, col: col + 1 },
      Home: { row, col: 0 },
      End: { row, col: 2 },
    };
    if (moves[e.key]) this.moveTo(moves[e.key]);
    else if (e.key === "F2" || e.key === "Enter") this.open(this.current);
    else if (e.key.length === 1) this.open(this.current, e.key);
    else return;
    e.preventDefault();
  }

  private moveTo(cell: Cell): void {
    this.current = {
      row: Math.max(0, Math.min(cell.row, this.rows.length - 1)),
      col: Math.max(0, Math.min(cell.col, 2)),
    };
    const height = this.measure();
    const top = this.current.row * height;
    if (top < this.view.scrollTop) this.view.scrollTop = top;
    else if (top + height > this.view.scrollTop + this.view.clientHeight)
      this.view.scrollTop = top + height - this.view.clientHeight;
    this.draw();
  }

  // The cell's editor, with the cell's text or the character typed.
  private open(cell: Cell, typed?: string): void {
    this.commit();
    this.moveTo(cell);
    const td = this.cellElement(this.current);
    if (!td) return;
    const input = document.createElement("input");
    input.className = "cell-editor";
    input.value = typed ?? this.rows[this.current.row][this.current.col];
    input.setAttribute("aria-label", kColumnHints[this.current.col]);
    input.addEventListener("keydown", (e) => {
      e.stopPropagation();
      if (e.key !== "Enter" && e.key !== "Escape") return;
      e.preventDefault();
      if (e.key === "Escape") this.editor = undefined;
      this.commit();
      this.view.focus();
    });
    input.addEventListener("blur", () => {
      if (this.editor?.input === input) this.commit();
    });
    this.editor = { ...this.current, input };
    td.replaceChildren(input);
    input.focus();
    if (typed === undefined) input.select();
  }

  private commit(): void {
    const editor = this.editor;
    this.editor = undefined;
    if (editor && editor.input.value !== this.rows[editor.row][editor.col]) {
      this.rows[editor.row][editor.col] = editor.input.value;
      this.onEdit(editor.col, editor.row, editor.input.value);
    }
    this.draw();
  }

  private cellElement(cell: Cell): HTMLTableCellElement | undefined {
    return this.body.querySelector<HTMLTableRowElement>(`tr[data-row="${cell.row}"]`)?.cells[cell.col];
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
    if (this.editor) return;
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
      if (r === this.current.row && c === this.current.col) td.className = "current";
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
