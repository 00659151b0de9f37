// In a traced desktop run, the words on screen go to the console once the page has been still
// for a moment ("velno-text: " and the visible text on one line), so that the desktop tests can
// read what a user reads in the real window (English words, raw values) without a screen reader.
// Table frames running past the window go there too ("velno-overflow: "), measured in the window's
// own engine: a table whose words need more room than the window scrolls sideways inside its
// frame, but a frame past the window's edge hides columns or row actions behind the page's own
// sideways scrollbar.
const stillMs = 300;

/** Each table frame running past the window's right edge, as its table's name, the frame's right
 * edge and the window's width ("Produtos 1146>1036"). */
function overflowingTables(target: HTMLElement): string[] {
  const width = document.documentElement.clientWidth;
  return Array.from(target.querySelectorAll<HTMLElement>(".table-scroll")).flatMap((frame) => {
    const right = Math.round(frame.getBoundingClientRect().right);
    if (right <= width) return [];
    const name = frame.querySelector("[aria-label]")?.getAttribute("aria-label") ?? "tabela";
    return [`${name} ${right}>${width}`];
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
