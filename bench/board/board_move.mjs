// A move on a busy production board, timed from "Confirmar e registrar" to the board showing
// the card in its new column. A test host of its own on a fresh data folder gets 300 open
// orders (100 open, 80 in progress, 70 waiting for parts, 50 drafts), the board is opened in
// headless Chromium with every card loaded (100 a column), and up to 20 orders are moved from
// "Aberta" to "Em execução" through their move menus, one after the other. The time is taken inside the
// page: from the click to the first animation frame in which the moved card stands in the
// target column of the shown board; the change command's and the reload's own times come from
// the page's resource timings.
//
//   node bench/board/board_move.mjs [BUILD_DIR] [MOVES]      (BUILD_DIR defaults to build)
//
// With TRACE=1 one more move is traced, and the main thread's time in it is summed by kind of
// work (script, style, layout, paint…), the largest first. With PROFILE=1 one more move runs
// under the script profiler, and the functions that took the most time are listed (a page
// built with `npx vite build --minify false` gives them their names).
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "../../e2e/node_modules/playwright/index.mjs";
import { startTestHost } from "../testhost.mjs";

const root = fileURLToPath(new URL("../../", import.meta.url));
const build = path.resolve(root, process.argv[2] ?? "build");
const moves = Math.min(Number(process.argv[3] ?? 15), 20);

/** Registers the orders through the commands the page sends; answers the actor's name. */
const seed = (page) =>
  page.evaluate(async () => {
    const call = async (name, input) => {
      const response = await fetch(`/ipc/${name}`, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ input }) });
      const answer = await response.json();
      if (response.status !== 200) throw new Error(`${name}: ${JSON.stringify(answer)}`);
      return answer;
    };
    const idOf = (saved) => (typeof saved === "string" ? saved : saved.id);
    let serial = 1;
    const requestId = () => `00000000-0000-4000-8000-${String(serial++).padStart(12, "0")}`;
    const actor = idOf(await call("save_employee", { id: null, name: "Ana Souza", role: "", phone: "", email: "", notes: "" }));
    const change = async (order, target) => {
      const { version } = await call("get_service_order", { id: order });
      await call("change_service_order", {
        id: order, expected_version: version, request_id: requestId(), employee_id: actor, action: "status",
        payload: { status: target, confirmed: true, notes: "", delivered_at: "" },
      });
    };
    for (let index = 0; index < 300; index++) {
      const customer = idOf(await call("save_customer", { id: null, name: `Cliente ${index}`, document: "", phone: "", email: "", address: "", notes: "" }));
      const plate = `BRD${String(index).padStart(4, "0")}`;
      const vehicle = idOf(await call("save_vehicle", { id: null, customer_id: customer, plate, brand: "Marca", model: "Modelo", year: 2018, color: "", notes: "" }));
      const order = (await call("create_service_order", { request_id: requestId(), customer_id: customer, vehicle_id: vehicle, due_date: "", notes: "" })).id;
      if (index < 250) await change(order, "open");
      if (index >= 100 && index < 250) await change(order, "in_progress");
      if (index >= 180 && index < 250) await change(order, "waiting_parts");
    }
  });

/** Opens the move of the first card of "Aberta" to "Em execução" and chooses who records it. */
const openMove = (page) =>
  page.evaluate(
    () =>
      new Promise((done) => {
        const column = (label) =>
          [...document.querySelectorAll('[aria-label="Quadro de produção"] section')].find((node) => node.getAttribute("aria-label")?.startsWith(`${label} · `));
        const card = column("Aberta").querySelector("article");
        const menu = card.querySelector("select.board-move");
        menu.value = "in_progress";
        menu.dispatchEvent(new Event("change", { bubbles: true }));
        const dialogReady = () => {
          const dialog = document.querySelector('[role="dialog"]');
          const actor = dialog && [...dialog.querySelectorAll("label")].find((label) => label.textContent.startsWith("Funcionário que registra"));
          if (!actor) return requestAnimationFrame(dialogReady);
          const select = document.getElementById(actor.htmlFor);
          const option = [...select.options].find((candidate) => candidate.text === "Ana Souza");
          // React listens to the native setter's value; a plain assignment would be swallowed.
          Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(select, option.value);
          select.dispatchEvent(new Event("change", { bubbles: true }));
          requestAnimationFrame(() => requestAnimationFrame(() => done(card.getAttribute("aria-label"))));
        };
        requestAnimationFrame(dialogReady);
      }),
  );

/** Confirms the open move of the card `name`; answers the page's times in ms. */
const confirmMove = (page, name) =>
  page.evaluate(
    (name) =>
      new Promise((done, fail) => {
        const board = () => document.querySelector('[aria-label="Quadro de produção"]');
        const column = (label) => [...board().querySelectorAll("section")].find((node) => node.getAttribute("aria-label")?.startsWith(`${label} · `));
        const dialog = document.querySelector('[role="dialog"]');
        const confirm = [...dialog.querySelectorAll("button")].find((button) => button.textContent === "Confirmar e registrar");
        performance.clearResourceTimings();
        const clicked = performance.now();
        confirm.click();
        const moved = () => {
          const shown = board();
          const target = shown && !shown.closest("[hidden]") && column("Em execução");
          if (target && [...target.querySelectorAll("article")].some((node) => node.getAttribute("aria-label") === name)) {
            const resources = performance.getEntriesByType("resource");
            const timing = (command) => resources.find((entry) => entry.name.endsWith(`/ipc/${command}`));
            const change = timing("change_service_order");
            const load = timing("load_production_board");
            done({
              total: performance.now() - clicked,
              change: change ? change.responseEnd - change.startTime : NaN,
              load: load ? load.responseEnd - load.startTime : NaN,
              beforeLoad: change && load ? load.startTime - change.responseEnd : NaN,
              afterLoad: load ? performance.now() - load.responseEnd : NaN,
            });
          } else if (performance.now() - clicked > 60_000) fail(new Error("the card never reached its column"));
          else requestAnimationFrame(moved);
        };
        requestAnimationFrame(moved);
      }),
    name,
  );

const timedMove = async (page) => confirmMove(page, await openMove(page));

const host = await startTestHost(build, "board-move");
const browser = await chromium.launch({
  executablePath: process.env.VELNO_CHROMIUM ?? "/usr/bin/chromium",
  args: ["--headless", "--no-sandbox", "--disable-gpu"],
});
try {
  const page = await browser.newPage({ viewport: { width: 1360, height: 900 } });
  await page.goto(host.url);
  await seed(page);
  await page.reload();
  const leave = page.getByRole("button", { name: /^(Fazer depois|Salvar e sair)$/ });
  await leave.first().click({ timeout: 60_000 }).catch(() => {});
  await page.getByRole("navigation", { name: "Navegação principal" }).getByRole("button", { name: /^Produção/ }).click();
  await page.getByText(/300 OS no filtro/).waitFor({ timeout: 60_000 });
  await page.getByRole("button", { name: /^Carregar mais/ }).first().click();
  await page.waitForFunction(() => document.querySelectorAll('[aria-label="Quadro de produção"] article').length === 300, null, { timeout: 60_000 });
  const runs = [];
  for (let index = 0; index < moves; index++) runs.push(await timedMove(page));
  if (process.env.TRACE) {
    const name = await openMove(page);
    await browser.startTracing(page, { categories: ["devtools.timeline", "disabled-by-default-devtools.timeline"] });
    const traced = await confirmMove(page, name);
    const events = JSON.parse((await browser.stopTracing()).toString()).traceEvents;
    const main = events.find((event) => event.name === "thread_name" && event.args.name === "CrRendererMain");
    const sums = new Map();
    // Top-level tasks' children, by name: nested events of the same kind would count twice.
    const tasks = events.filter((event) => event.tid === main?.tid && event.ph === "X" && event.name === "RunTask");
    for (const event of events) {
      if (event.tid !== main?.tid || event.ph !== "X" || event.name === "RunTask" || !event.dur) continue;
      const parent = tasks.find((task) => task.ts <= event.ts && event.ts + event.dur <= task.ts + task.dur);
      const nested = events.some((other) => other !== event && other.tid === event.tid && other.ph === "X" && other.name !== "RunTask" &&
        other.dur > event.dur && other.ts <= event.ts && event.ts + event.dur <= other.ts + other.dur && (!parent || other.ts >= parent.ts));
      if (!nested) sums.set(event.name, (sums.get(event.name) ?? 0) + event.dur / 1000);
    }
    console.log(`traced move: ${traced.total.toFixed(0)} ms; main thread by kind of work:`);
    for (const [name, ms] of [...sums].sort((a, b) => b[1] - a[1]).slice(0, 10)) console.log(`  ${name.padEnd(30)} ${ms.toFixed(0).padStart(6)} ms`);
    if (process.env.TRACE === "timeline") {
      const start = Math.min(...tasks.map((task) => task.ts));
      for (const event of events.filter((event) => (event.tid === main?.tid && event.ph === "X" && event.dur > 3000 && event.name !== "RunTask") || event.name.startsWith("Resource")).sort((a, b) => a.ts - b.ts))
        console.log(`  ${((event.ts - start) / 1000).toFixed(0).padStart(6)} ms  ${event.name} ${event.dur ? (event.dur / 1000).toFixed(0) + " ms" : ""} ${event.args?.data?.url?.split("/").pop() ?? ""}`);
    }
  }
  if (process.env.PROFILE) {
    const name = await openMove(page);
    const session = await page.context().newCDPSession(page);
    await session.send("Profiler.enable");
    await session.send("Profiler.setSamplingInterval", { interval: 200 });
    await session.send("Profiler.start");
    const profiled = await confirmMove(page, name);
    const { profile } = await session.send("Profiler.stop");
    const self = new Map();
    const interval = (profile.endTime - profile.startTime) / 1000 / profile.samples.length;
    const nodes = new Map(profile.nodes.map((node) => [node.id, node]));
    for (const id of profile.samples) {
      const { functionName, url, lineNumber } = nodes.get(id).callFrame;
      const key = `${functionName || "(anonymous)"} ${url.split("/").pop()}:${lineNumber + 1}`;
      self.set(key, (self.get(key) ?? 0) + interval);
    }
    console.log(`profiled move: ${profiled.total.toFixed(0)} ms; most time by function:`);
    for (const [key, ms] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 25)) console.log(`  ${ms.toFixed(0).padStart(6)} ms  ${key}`);
  }
  const median = (key) => {
    const values = runs.map((run) => run[key]).sort((a, b) => a - b);
    return values[values.length >> 1];
  };
  const range = (key) => runs.map((run) => Math.round(run[key])).sort((a, b) => a - b).join(" ");
  console.log(`${moves} moves on a board of 300 cards (load ${os.loadavg()[0].toFixed(1)} at the end)`);
  for (const [key, label] of [
    ["total", "click to the card in its new column"],
    ["change", "change_service_order request"],
    ["beforeLoad", "from the change's answer to the reload's ask"],
    ["load", "load_production_board request"],
    ["afterLoad", "from the board's answer to the card shown"],
  ]) console.log(`${label.padEnd(44)} median ${median(key).toFixed(0).padStart(5)} ms   [${range(key)}]`);
} finally {
  await browser.close();
  host.stop();
}
