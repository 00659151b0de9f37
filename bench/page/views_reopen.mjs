// The page's side of opening every view on a large workshop: each view from the click in the
// sidebar to its content on screen, the first time and again with the data unchanged, the
// longest task of the page's main thread meanwhile (the browser's long-task entries: any task
// over 50 ms), and beside the first opening a bare page receiving and parsing the same answers.
// A test host of its own serves a copy of the workshop folder given (vezivud.sqlite3 and its
// photo folder; the folder itself is never written), and the page runs in headless Chromium at
// 1360 × 900.
//
// A view with a list is shown at its first rows, the overview at its first figures; any other
// view once every call it sent since the click has been answered, parsed and followed by a drawn
// frame (the page's traced timing lines) and no loader turns. The bare reference (bare_answers.mjs) runs on a second fresh copy:
// the calls the page sent at start and at each view's first opening (names and inputs as sent)
// are sent again in the same order from a page without the application, each view's calls timed
// from the first send until every answer is received and parsed; the ratio is the view's first
// opening over that.
//
//   node bench/page/views_reopen.mjs WORKSHOP_DIR [BUILD_DIR]      (BUILD_DIR defaults to build)
//
// Prints one line per view and pass, the table of ratios, then the whole result as one JSON line.
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "../../e2e/node_modules/playwright/index.mjs";
import { startTestHost } from "../testhost.mjs";
import { openBarePage, receiveAndParse } from "./bare_answers.mjs";

const root = fileURLToPath(new URL("../../", import.meta.url));
if (!process.argv[2]) {
  console.error("uso: node bench/page/views_reopen.mjs PASTA_DA_OFICINA [PASTA_DE_BUILD]");
  process.exit(2);
}
const workshop = path.resolve(process.argv[2]);
const build = path.resolve(root, process.argv[3] ?? "build");
/** In the sidebar's order from its second view; the first, shown at start, is opened last. */
const views = [
  { label: "Clientes", list: true },
  { label: "Veículos", list: true },
  { label: "Funcionários", list: true },
  { label: "Vistorias", list: true },
  { label: "Orçamentos", list: true },
  { label: "Ordens de Serviço", list: true },
  { label: "Produção", list: false },
  { label: "Estoque e compras", list: true },
  { label: "Financeiro", list: true },
  { label: "Agenda operacional", list: false },
  { label: "Relatórios", list: false },
  { label: "Minha oficina", list: false },
  { label: "Visão geral", list: false, content: 'main [role="group"][aria-label="Estado atual da operação"]' },
];
const timeout = 180_000;
const browserArgs = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update"];

// Before the page's scripts: the long tasks, each call sent to the host (with the phase the
// measure is in) and each answer the page has drawn a frame after.
const probes = () => {
  window.__longTasks = [];
  window.__phase = "start";
  window.__calls = [];
  window.__drawn = 0;
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.__longTasks.push(entry.duration);
  }).observe({ type: "longtask", buffered: true });
  const send = window.fetch.bind(window);
  window.fetch = (url, init) => {
    const call = /^\/ipc\/([^/?]+)$/.exec(String(url));
    if (call) window.__calls.push({ name: decodeURIComponent(call[1]), body: init?.body ?? "", phase: window.__phase });
    return send(url, init);
  };
  const log = console.log.bind(console);
  console.log = (...parts) => {
    if (typeof parts[0] === "string" && parts[0].startsWith("velno-timing: ") && parts[0].includes(" drawn ")) window.__drawn += 1;
    log(...parts);
  };
};

// The host's marker with its trace on: the page then reports each answer drawn (see probes).
const tracedMarker = `Object.defineProperty(window, "__VELNO__", { value: Object.freeze({ trace: true }), enumerable: false, configurable: false, writable: false });`;

/** Clicks the view in the sidebar; answers ms to its content on screen. */
const openView = (page, { label, list, content }, pass) =>
  page.evaluate(
    ({ label, list, content, pass, timeout }) =>
      new Promise((done, fail) => {
        const button = [...document.querySelectorAll('nav[aria-label="Navegação principal"] button')].find((node) =>
          node.textContent.trim().startsWith(label),
        );
        window.__longTasks = [];
        window.__phase = `${pass} ${label}`;
        const sentBefore = window.__calls.length;
        const drawnBefore = window.__drawn;
        const clicked = performance.now();
        button.click();
        const rows = () => document.querySelectorAll('main [role="row"]').length > 1 || document.querySelector("main tbody tr");
        const settled = () => {
          const sent = window.__calls.length - sentBefore;
          return sent > 0 && window.__drawn - drawnBefore >= sent && !document.querySelector("main .spin");
        };
        const look = () => {
          const shown = list ? rows() : content ? document.querySelector(content) : settled();
          if (document.querySelector("main h1")?.textContent === label && shown) return done(performance.now() - clicked);
          if (performance.now() - clicked > timeout) return fail(new Error(`${label}: nada na tela`));
          requestAnimationFrame(look);
        };
        requestAnimationFrame(look);
      }),
    { label, list, content, pass, timeout },
  );

const rounded = (value) => (value === null ? null : Math.round(value));

/** The application's pass: every view twice; answers the results and the calls it sent. */
async function applicationPass(browser) {
  const host = await startTestHost(build, "views-reopen", workshop);
  const results = [];
  try {
    const page = await browser.newPage({ viewport: { width: 1360, height: 900 }, locale: "pt-BR" });
    await page.route("**/__velno/testhost-bridge.js", (route) =>
      route.fulfill({ status: 200, contentType: "text/javascript", body: tracedMarker }),
    );
    await page.addInitScript(probes);
    await page.goto(host.url);
    await page.getByRole("heading", { level: 1, name: "Visão geral" }).waitFor({ timeout });
    await page.getByText("Abrindo banco local…").waitFor({ state: "detached", timeout });
    for (const pass of ["first", "again"]) {
      for (const view of views) {
        const shown = await openView(page, view, pass).catch(() => null);
        if (shown === null) console.log(`${view.label}: nada na tela em ${timeout / 1000} s`);
        // A read sent on opening finishes before the next view, as while a user reads the rows;
        // the longest task counts until then.
        await page.waitForFunction(() => !document.querySelector("main .spin"), null, { timeout }).catch(() => null);
        await page.waitForTimeout(500);
        const longest = await page.evaluate(() => Math.max(0, ...window.__longTasks));
        results.push({ view: view.label, pass, shown_ms: rounded(shown), longest_task_ms: rounded(longest) });
        const when = pass === "first" ? "primeira vez" : "de novo     ";
        console.log(`${when}  ${view.label.padEnd(20)} ${String(rounded(shown)).padStart(6)} ms até a tela; maior tarefa ${rounded(longest)} ms`);
      }
    }
    return { results, calls: await page.evaluate(() => window.__calls) };
  } finally {
    host.stop();
  }
}

/** The bare pass on a fresh copy: the same calls, each view's timed; answers ms and bytes per view. */
async function barePass(browser, calls) {
  const host = await startTestHost(build, "views-bare", workshop);
  const bare = new Map();
  try {
    const page = await openBarePage(browser, host.url);
    const phaseCalls = (phase) => calls.filter((call) => call.phase === phase);
    await receiveAndParse(page, phaseCalls("start"));
    for (const { label } of views) {
      const sent = phaseCalls(`first ${label}`);
      if (sent.length === 0) continue;
      const { ms, bytes } = await receiveAndParse(page, sent);
      bare.set(label, { ms, bytes, calls: sent.map((call) => call.name) });
      // The same pause as between the application's views.
      await page.waitForTimeout(500);
    }
  } finally {
    host.stop();
  }
  return bare;
}

const browser = await chromium.launch({ executablePath: process.env.VELNO_CHROMIUM ?? "/usr/bin/chromium", args: browserArgs });
let results;
try {
  const application = await applicationPass(browser);
  const bare = await barePass(browser, application.calls);
  results = application.results.map((result) => {
    const reference = result.pass === "first" ? bare.get(result.view) : undefined;
    if (!reference) return result;
    const ratio = result.shown_ms === null ? null : Number((result.shown_ms / reference.ms).toFixed(2));
    return { ...result, calls: reference.calls, bytes: reference.bytes, bare_ms: rounded(reference.ms), ratio };
  });
} finally {
  await browser.close();
}
console.log("\nvista                primeira vez   página nua   razão   maior tarefa   de novo   chamadas (MB)");
for (const first of results.filter((result) => result.pass === "first")) {
  const again = results.find((result) => result.pass === "again" && result.view === first.view);
  const cells = [
    first.view.padEnd(20),
    `${first.shown_ms ?? "-"} ms`.padStart(12),
    (first.bare_ms === undefined ? "-" : `${first.bare_ms} ms`).padStart(12),
    (first.ratio === undefined || first.ratio === null ? "-" : first.ratio.toFixed(2)).padStart(7),
    `${first.longest_task_ms ?? "-"} ms`.padStart(14),
    `${again?.shown_ms ?? "-"} ms`.padStart(9),
    first.calls ? ` ${first.calls.join(", ")} (${(first.bytes / 1e6).toFixed(1)})` : " (a área de trabalho já na página)",
  ];
  console.log(cells.join(" "));
}
console.log(JSON.stringify({ measure: "views_reopen", load_average: os.loadavg().map((value) => value.toFixed(1)), results }));
