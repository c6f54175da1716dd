// The decimal separator: the browser's language stands for the system's
// regional setting the page cannot read. Only a printable ASCII character
// can be one, as on the desktop; anything else reads as ".".
//   "ru-RU" → ","   "en-US" → "."   "ar-EG" ("٫") → "."

export function separatorOfLanguage(language: string | undefined): string {
  let symbol = ".";
  try {
    const part = new Intl.NumberFormat(language).formatToParts(1.5).find((p) => p.type === "decimal");
    if (part) symbol = part.value;
  } catch {
    // an unknown language tag: the point
  }
  const code = symbol.charCodeAt(0);
  return symbol.length === 1 && code > 0x20 && code < 0x7f ? symbol : ".";
}

// The select that shows the separator in use and lets the person change it.
export class SeparatorChoice {
  private current: string;

  constructor(private readonly select: HTMLSelectElement) {
    this.current = separatorOfLanguage(navigator.language);
    this.show();
    select.addEventListener("change", () => {
      this.current = select.value;
    });
  }

  get value(): string {
    return this.current;
  }

  private show(): void {
    if (![...this.select.options].some((o) => o.value === this.current)) {
      const option = document.createElement("option");
      option.value = this.current;
      option.textContent = `«${this.current}»`;
      this.select.append(option);
    }
    this.select.value = this.current;
  }
}
