// In a traced desktop run, the words on screen go to the console once the page has been still
// for a moment ("velno-text: " and the visible text on one line), so that the desktop tests can
// read what a user reads in the real window (English words, raw values) without a screen reader.
// Tables wider than their frame go there too ("velno-overflow: "), measured in the window's own
// engine: columns or row actions past the window's edge sit behind a sideways scrollbar.
const stillMs = 300;

/** Each table wider than its frame, as its name and both widths ("Produtos 1146>1036"). */
function overflowingTables(target: HTMLElement): string[] {
  return Array.from(target.querySelectorAll<HTMLElement>(".table-scroll"))
    .filter((frame) => frame.scrollWidth > frame.clientWidth)
    .map((frame) => {
      const name = frame.querySelector("[aria-label]")?.getAttribute("aria-label") ?? "tabela";
      return `${name} ${frame.scrollWidth}>${frame.clientWidth}`;
    });
}

export function traceScreenText(target: HTMLElement = document.body): void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let last = "";
  let lastOverflow = "";
  const report = () => {
    const overflow = overflowingTables(target).join(" | ");
    if (overflow !== lastOverflow && overflow !== "") console.log(`velno-overflow: ${overflow}`);
    lastOverflow = overflow;
    const text = target.innerText.replace(/\s+/g, " ").trim();
    if (text === last) return;
    last = text;
    console.log(`velno-text: ${text}`);
  };
  new MutationObserver(() => {
    clearTimeout(timer);
    timer = setTimeout(report, stillMs);
  }).observe(target, { childList: true, subtree: true, characterData: true });
}
