// The scroll measure's page (scroll-probe.html): the application's own page and this script. No
// screen links to it, and the core serves it only to a window started with
// VELNO_QA_PAGE=scroll-probe.html (bench/scroll/desktop_scroll.py starts one on a large workshop).
//
// Once the workspace is held, it opens the customers view and scrolls the document (the list
// scrolls with the page) by a fixed step in each animation frame, recording every frame's
// interval; a frame is dropped when it took more than one and a half periods of the display,
// the period being the median interval of idle frames measured first. Beside the list, in the
// same window and run, baselines scroll the same way over the same height, on a copy of the whole
// screen as plain elements (the same styles and rows, no React):
// - "plain": a bare virtual list: the copy's list keeps the rows in view and eight around them,
//   adding and removing them one at a time with a few lines of script in the scroll event,
//   copies of the list's own rows: what the same rows entering and leaving the page cost without
//   the application's code;
// - "static": every row over the distance scrolled stands in the copy, no script at all;
// - "blank": the copy without rows: what scrolling the window costs at all.
// Each pass prints one line "velno-scroll: ..." on the console (the program's output in a traced
// run); "velno-scroll: done" ends the measure.
const steps = [60, 400];
const framesPerPass = 300;
const rounds = 3;

const report = (text: string) => console.log(`velno-scroll: ${text}`);
const pause = (ms: number) => new Promise((done) => setTimeout(done, ms));
const nextFrame = () => new Promise<number>((done) => requestAnimationFrame(done));

async function until<T>(find: () => T | null | undefined | false, what: string, seconds = 120): Promise<T> {
  const limit = performance.now() + seconds * 1000;
  for (;;) {
    const found = find();
    if (found) return found;
    if (performance.now() > limit) throw new Error(`never ${what}`);
    await pause(50);
  }
}

const buttonNamed = (pattern: RegExp, within: ParentNode = document) =>
  Array.from(within.querySelectorAll<HTMLButtonElement>("button")).find(
    (button) => pattern.test(button.textContent?.trim() ?? "") && button.offsetParent !== null,
  );
const navigation = () => document.querySelector('nav[aria-label="Navegação principal"]');
const listTable = () => document.querySelector<HTMLElement>('#root [role=table][aria-label="Clientes"]');
const listBody = () => listTable()?.querySelector<HTMLElement>(".virtual-body") ?? null;
/** Rows beyond each edge of the view in the plain list: the virtual table's own overscan. */
const overscan = 8;

async function openView(name: RegExp) {
  const button = await until(() => navigation() && buttonNamed(name, navigation()!), `found the button ${name}`);
  button.click();
}

/** Leaves the set-up wizard of a new installation whenever it shows, until the overview stands alone. */
async function overviewReady() {
  await until(() => {
    const leave = buttonNamed(/^(Fazer depois|Salvar e sair)$/);
    if (leave) {
      leave.click();
      return false;
    }
    return Array.from(document.querySelectorAll("h1")).some((heading) => heading.textContent === "Visão geral");
  }, "showed the overview");
}

/** The median interval of idle frames: the display's frame period. */
async function framePeriod(): Promise<number> {
  const times: number[] = [];
  for (let frame = 0; frame < 61; frame++) times.push(await nextFrame());
  return median(times.slice(1).map((time, index) => time - (times[index] as number)));
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[sorted.length >> 1] as number;
}

interface Pass {
  intervals: number[];
  /** Rows the list added to the page, per frame. */
  rowsAdded: number[];
  scrolled: number;
}

/** Scrolls the document from the top by `step` in each of `frames` animation frames. */
async function scrollPass(step: number, frames: number, body: HTMLElement | null): Promise<Pass> {
  const scroller = document.scrollingElement ?? document.documentElement;
  scroller.scrollTop = 0;
  await nextFrame();
  await pause(500);
  let added = 0;
  const observer = new MutationObserver((records) => {
    for (const record of records) added += record.addedNodes.length;
  });
  if (body) observer.observe(body, { childList: true });
  const times: number[] = [];
  const rowsAdded: number[] = [];
  await new Promise<void>((done) => {
    const frame = (now: number) => {
      times.push(now);
      rowsAdded.push(added);
      added = 0;
      if (times.length > frames) return done();
      scroller.scrollTop += step;
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  });
  observer.disconnect();
  return {
    intervals: times.slice(1).map((time, index) => time - (times[index] as number)),
    rowsAdded: rowsAdded.slice(1),
    scrolled: scroller.scrollTop,
  };
}

function describe(kind: string, step: number, period: number, pass: Pass): string {
  const sorted = [...pass.intervals].sort((a, b) => a - b);
  const dropped = sorted.filter((interval) => interval > 1.5 * period).length;
  const at = (share: number) => (sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * share))] as number).toFixed(1);
  const rows = pass.rowsAdded.reduce((sum, count) => sum + count, 0);
  return (
    `${kind} step ${step} px: dropped ${dropped} of ${sorted.length} frames (> ${(1.5 * period).toFixed(1)} ms); ` +
    `median ${at(0.5)} ms, 95th ${at(0.95)} ms, worst ${at(1)} ms; scrolled ${pass.scrolled} px; ` +
    `rows added ${rows} (most in a frame ${Math.max(0, ...pass.rowsAdded)})`
  );
}

/** A row's height as drawn: the copies stand one such height apart, as the list's rows of one line do. */
const rowHeightOf = (row: HTMLElement) => row.getBoundingClientRect().height;

interface ScreenCopy {
  copy: HTMLElement;
  rows: HTMLElement;
  /** A copy of the list's row `index` (rows of the view repeated), placed where it belongs. */
  row: (index: number) => HTMLElement;
}

/** A copy of the whole screen as plain elements, its list empty. */
function screenCopy(): ScreenCopy {
  const copy = document.getElementById("root")!.cloneNode(true) as HTMLElement;
  copy.id = "scroll-probe-copy";
  const rows = copy.querySelector<HTMLElement>('[aria-label="Clientes"] .virtual-body')!;
  const samples = Array.from(rows.children) as HTMLElement[];
  const height = rowHeightOf(samples[0]!);
  rows.replaceChildren();
  const row = (index: number) => {
    const copied = samples[index % samples.length]!.cloneNode(true) as HTMLElement;
    copied.dataset.index = String(index);
    copied.setAttribute("aria-rowindex", String(index + 2));
    copied.style.transform = `translateY(${index * height}px)`;
    return copied;
  };
  return { copy, rows, row };
}

/** Keeps the copy's rows to those in view and `overscan` around them, at each scroll event. */
function plainList({ rows, row }: ScreenCopy, total: number, height: number): () => void {
  const top = rows.getBoundingClientRect().top + scrollY;
  const shown = new Map<number, HTMLElement>();
  const place = () => {
    const first = Math.max(0, Math.floor((scrollY - top) / height) - overscan);
    const last = Math.min(total, Math.ceil((scrollY + innerHeight - top) / height) + overscan);
    for (const [index, element] of shown) {
      if (index < first || index >= last) {
        element.remove();
        shown.delete(index);
      }
    }
    for (let index = first; index < last; index++) {
      if (shown.has(index)) continue;
      const element = row(index);
      rows.append(element);
      shown.set(index, element);
    }
  };
  place();
  addEventListener("scroll", place, { passive: true });
  return () => removeEventListener("scroll", place);
}

/** Opens the customers view until its rows stand for a second: the page may go back to the
 * overview once more when the personalization arrives after the workspace. */
async function openCustomers() {
  for (let tries = 0; tries < 10; tries++) {
    await openView(/^Clientes/);
    await until(() => (listBody()?.children.length ?? 0) > 10, "showed the customers' rows");
    await pause(1500);
    if (listBody()) return;
  }
  throw new Error("the customers view never stayed open");
}

async function measure() {
  await overviewReady();
  await openCustomers();
  const period = await framePeriod();
  const total = Number(listTable()!.getAttribute("aria-rowcount")) - 1;
  report(`customers listed ${total}; frame period ${period.toFixed(2)} ms; window ${innerWidth}x${innerHeight}`);
  const rowHeight = rowHeightOf(listBody()!.children[0] as HTMLElement);
  for (let round = 1; round <= rounds; round++) {
    for (const step of steps) {
      report(describe("list", step, period, await scrollPass(step, framesPerPass, listBody())));
      // The copy stands in for the application's page, whose list is left for a view that
      // listens to no scrolling, so no script of the application runs while the copy scrolls.
      window.scrollTo(0, 0);
      await nextFrame();
      const screen = screenCopy();
      await openView(/^Funcionários/);
      await pause(1500);
      const root = document.getElementById("root")!;
      root.style.display = "none";
      document.body.append(screen.copy);
      const stop = plainList(screen, total, rowHeight);
      report(describe("plain", step, period, await scrollPass(step, framesPerPass, screen.rows)));
      stop();
      screen.rows.replaceChildren();
      const count = Math.min(total, Math.ceil((step * framesPerPass + innerHeight) / rowHeight) + 1);
      for (let index = 0; index < count; index++) screen.rows.append(screen.row(index));
      report(describe("static", step, period, await scrollPass(step, framesPerPass, null)));
      screen.rows.replaceChildren();
      report(describe("blank", step, period, await scrollPass(step, framesPerPass, null)));
      screen.copy.remove();
      root.style.display = "";
      window.scrollTo(0, 0);
      await openCustomers();
    }
  }
}

measure().then(
  () => report("done"),
  (error: unknown) => report(`failed: ${error instanceof Error ? error.message : String(error)}`),
);
