// Tabs of the check's panels: a row of buttons (role tab) over the
// panels, one shown at a time, the arrows moving between the buttons.
import { make } from "./check_dom";

export class Tabs {
  readonly element: HTMLElement;
  private readonly list: HTMLElement;
  private readonly buttons: HTMLButtonElement[] = [];
  private readonly panels: HTMLElement[] = [];
  private readonly shown: (() => void)[] = [];

  constructor(parent: Element) {
    this.element = make("div", { class: "tabs" }, parent);
    this.list = make("div", { role: "tablist", class: "tab-list" }, this.element);
    this.list.addEventListener("keydown", (event) => {
      const k = this.buttons.indexOf(document.activeElement as HTMLButtonElement);
      const step = event.key === "ArrowRight" ? 1 : event.key === "ArrowLeft" ? -1 : 0;
      if (k < 0 || !step) return;
      event.preventDefault();
      const next = (k + step + this.buttons.length) % this.buttons.length;
      this.show(next);
      this.buttons[next].focus();
    });
  }

  // A panel named `name`, its button's id `id`; the first one is shown.
  // `shown` is called whenever the panel is shown.
  add(id: string, name: string, shown: () => void = () => {}): HTMLElement {
    const k = this.buttons.length;
    const button = make("button", { id, type: "button", role: "tab", "aria-controls": `${id}Panel` }, this.list, name);
    const panel = make("div", { id: `${id}Panel`, role: "tabpanel", "aria-labelledby": id, class: "tab-panel" }, this.element);
    button.addEventListener("click", () => this.show(k));
    this.buttons.push(button);
    this.panels.push(panel);
    this.shown.push(shown);
    this.show(0);
    return panel;
  }

  private show(shown: number): void {
    this.buttons.forEach((b, k) => {
      b.setAttribute("aria-selected", String(k === shown));
      b.tabIndex = k === shown ? 0 : -1;
    });
    this.panels.forEach((p, k) => (p.hidden = k !== shown));
    this.shown[shown]();
  }
}
