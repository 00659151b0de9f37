// The page's side of opening the data views on a large workshop: each view from the click in
// the sidebar to its first rows on screen, the first time and again with the data unchanged,
// and the longest task of the page's main thread meanwhile (the browser's long-task entries:
// any task over 50 ms). A test host of its own serves a copy of the workshop folder given
// (vezivud.sqlite3 and its photo folder; the folder itself is never written), and the page runs
// in headless Chromium at 1360 × 900.
//
//   node bench/page/views_reopen.mjs WORKSHOP_DIR [BUILD_DIR]      (BUILD_DIR defaults to build)
//
// Prints one line per view and pass, then the whole result as one JSON line.
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "../../e2e/node_modules/playwright/index.mjs";
import { startTestHost } from "../testhost.mjs";

const root = fileURLToPath(new URL("../../", import.meta.url));
if (!process.argv[2]) {
  console.error("uso: node bench/page/views_reopen.mjs PASTA_DA_OFICINA [PASTA_DE_BUILD]");
  process.exit(2);
}
const workshop = path.resolve(process.argv[2]);
const build = path.resolve(root, process.argv[3] ?? "build");
const views = ["Ordens de Serviço", "Orçamentos", "Vistorias", "Estoque e compras", "Financeiro", "Funcionários"];
const timeout = 180_000;

/** Clicks the view in the sidebar; answers ms to the first rows. */
const openView = (page, label) =>
  page.evaluate(
    ({ label, timeout }) =>
      new Promise((done, fail) => {
        const button = [...document.querySelectorAll('nav[aria-label="Navegação principal"] button')].find((node) =>
          node.textContent.trim().startsWith(label),
        );
        window.__longTasks = [];
        const clicked = performance.now();
        button.click();
        const rows = () =>
          document.querySelector("main h1")?.textContent.startsWith(label.split(" ")[0]) &&
          (document.querySelectorAll('main [role="row"]').length > 1 || document.querySelector("main tbody tr"));
        const look = () => {
          if (rows()) return done(performance.now() - clicked);
          if (performance.now() - clicked > timeout) return fail(new Error(`${label}: sem linhas`));
          requestAnimationFrame(look);
        };
        requestAnimationFrame(look);
      }),
    { label, timeout },
  );

const host = await startTestHost(build, "views-reopen", workshop);
const browser = await chromium.launch({
  executablePath: process.env.VELNO_CHROMIUM ?? "/usr/bin/chromium",
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update"],
});
const results = [];
try {
  const page = await browser.newPage({ viewport: { width: 1360, height: 900 }, locale: "pt-BR" });
  await page.addInitScript(() => {
    window.__longTasks = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.__longTasks.push(entry.duration);
    }).observe({ type: "longtask", buffered: true });
  });
  await page.goto(host.url);
  await page.getByRole("heading", { level: 1, name: "Visão geral" }).waitFor({ timeout });
  await page.getByText("Abrindo banco local…").waitFor({ state: "detached", timeout });
  for (const pass of ["first", "again"]) {
    for (const view of views) {
      const shown = await openView(page, view).catch(() => null);
      if (shown === null) {
        results.push({ view, pass, shown_ms: null, longest_task_ms: null });
        console.log(`${view}: nenhuma linha em ${timeout / 1000} s`);
        continue;
      }
      // A read sent on opening finishes before the next view, as while a user reads the rows;
      // the longest task counts until then.
      await page.waitForFunction(() => !document.querySelector("main .spin"), null, { timeout });
      await page.waitForTimeout(500);
      const longest = await page.evaluate(() => Math.max(0, ...window.__longTasks));
      results.push({ view, pass, shown_ms: Math.round(shown), longest_task_ms: Math.round(longest) });
      console.log(`${pass === "first" ? "primeira vez" : "de novo     "}  ${view.padEnd(20)} ${String(Math.round(shown)).padStart(6)} ms até as linhas; maior tarefa ${Math.round(longest)} ms`);
    }
  }
} finally {
  await browser.close();
  host.stop();
}
console.log(JSON.stringify({ measure: "views_reopen", load_average: os.loadavg().map((value) => value.toFixed(1)), results }));
