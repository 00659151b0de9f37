// In a traced desktop run, the words on screen go to the console once the page has been still
// for a moment ("velno-text: " and the visible text on one line), so that the desktop tests can
// read what a user reads in the real window (English words, raw values) without a screen reader.
const stillMs = 300;

export function traceScreenText(target: HTMLElement = document.body): void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let last = "";
  const report = () => {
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
