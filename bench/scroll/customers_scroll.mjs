// Scrolling the customers view of a large register, frame by frame, in headless Chromium:
// the page scrolls the window by a fixed step inside requestAnimationFrame for a few seconds
// and records every frame's interval; a frame counts as dropped when it took more than one
// and a half intervals of the display (60 Hz). A blank page of the same height, scrolled the
// same way in the same browser, is the baseline: on a shared machine frames drop without any
// page work, and only the difference is the list's. The same measure in the real window is
// desktop_scroll.py beside this file.
//
//   node bench/scroll/customers_scroll.mjs URL   (a browser test host serving the register,
//                                                 e.g. one started on velno-bench-register-folder's data)
import { chromium } from "../../e2e/node_modules/playwright/index.mjs";

const url = process.argv[2] ?? "http://127.0.0.1:4173/";
const browser = await chromium.launch({
  executablePath: process.env.VELNO_CHROMIUM ?? "/usr/bin/chromium",
  args: ["--headless", "--no-sandbox", "--disable-gpu"],
});
const page = await browser.newPage({ viewport: { width: 1360, height: 900 } });
const personalization = page.waitForResponse((response) => response.url().endsWith("/ipc/load_personalization"), { timeout: 120_000 });
await page.goto(url);
await personalization;
// The set-up wizard of a new installation covers the page, and may show a moment after the
// overview: leave it whenever it shows, until the overview stands alone.
const leave = page.getByRole("button", { name: /^(Fazer depois|Salvar e sair)$/ }).first();
const overview = page.getByRole("heading", { level: 1, name: "Visão geral" });
for (let tries = 0; ; tries++) {
  if (await leave.isVisible()) await leave.click();
  else if (await overview.isVisible()) break;
  if (tries === 600) throw new Error("the overview never showed");
  await page.waitForTimeout(100);
}
await page.getByRole("navigation", { name: "Navegação principal" }).getByRole("button", { name: /^Clientes/ }).click();
// The list renders only the rows in view: wait for them rather than for the table's frame.
await page.waitForFunction(() => document.querySelectorAll("[role=row]").length > 10, null, { timeout: 120_000 });

// Scrolls the window by `pixels` in 300 animation frames; answers the frames' intervals, sorted.
const scrollFrames = (target, pixels) =>
  target.evaluate(
    (step) =>
      new Promise((done) => {
        window.scrollTo(0, 0);
        const times = [];
        const frame = (now) => {
          times.push(now);
          window.scrollBy(0, step);
          if (times.length < 300) requestAnimationFrame(frame);
          else done(times.slice(1).map((time, index) => time - times[index]).sort((a, b) => a - b));
        };
        requestAnimationFrame(frame);
      }),
    pixels,
  );
const summary = (gaps) =>
  `median ${gaps[gaps.length >> 1].toFixed(1)} ms, 95th ${gaps[Math.floor(gaps.length * 0.95)].toFixed(1)} ms, ` +
  `worst ${gaps.at(-1).toFixed(1)} ms, dropped ${gaps.filter((gap) => gap > 25).length}`;

const height = await page.evaluate(() => document.documentElement.scrollHeight);
const blank = await browser.newPage({ viewport: { width: 1360, height: 900 } });
await blank.setContent(`<div style="height:${height}px"></div>`);
for (const step of (process.env.STEPS ?? "60,400,2000").split(",").map(Number)) {
  const list = await scrollFrames(page, step);
  const rows = await page.evaluate(() => document.querySelectorAll("[role=row]").length);
  const bare = await scrollFrames(blank, step);
  console.log(`${step} px per frame, ${list.length} frames: customers ${summary(list)} (${rows} rows in the page); ` +
    `blank page ${summary(bare)}`);
}
await browser.close();
