import { describe, expect, it, onTestFinished, vi } from "vitest";
import { digestOf } from "./answerDigest";
import { callCommand } from "./commandModule";
import { drawWaitMs, keptAnswer } from "./keptAnswers";
import { installDesktop } from "../testing/desktopHost";

/** A core whose lists answer a counter, so each real read is told apart from a kept one. */
function countingCore(refuse: ReadonlySet<string> = new Set()) {
  let reads = 0;
  return installDesktop(async (name) => {
    if (refuse.has(name)) throw "Registro alterado.";
    if (name === "lost_change") throw new Error("connection closed");
    return name.startsWith("list_") || name.startsWith("load_") ? { read: ++reads } : null;
  });
}

const namesSent = (host: ReturnType<typeof countingCore>) => host.mock.calls.map(([name]) => name);

describe("kept lists", () => {
  it("answers a repeated whole-list read from the page until a change command is answered", async () => {
    const host = countingCore();
    expect(await callCommand("list_service_orders")).toEqual({ read: 1 });
    expect(keptAnswer("list_service_orders")).toEqual({ read: 1 });
    expect(await callCommand("list_service_orders")).toEqual({ read: 1 });
    await callCommand("get_service_order", { id: "a" });
    await callCommand("set_edit_guard", { dirty: true, busy: false });
    await callCommand("maintenance_status");
    expect(await callCommand("list_service_orders")).toEqual({ read: 1 });
    await callCommand("change_service_order", { id: "a" });
    expect(keptAnswer("list_service_orders")).toBeUndefined();
    expect(await callCommand("list_service_orders")).toEqual({ read: 2 });
    expect(namesSent(host)).toEqual([
      "list_service_orders",
      "get_service_order",
      "set_edit_guard",
      "maintenance_status",
      "change_service_order",
      "list_service_orders",
    ]);
  });

  it.each([
    ["a refusal", "save_estimate"],
    ["a lost answer", "lost_change"],
  ])("drops every kept list after %s of a change", async (_case, change) => {
    countingCore(new Set(["save_estimate"]));
    await callCommand("list_estimates");
    await callCommand("list_employees");
    await callCommand(change, {}).catch(() => undefined);
    expect(keptAnswer("list_estimates")).toBeUndefined();
    expect(keptAnswer("list_employees")).toBeUndefined();
  });

  it("keeps one input per command and never keeps reads outside the whole lists", async () => {
    const host = countingCore();
    await callCommand("load_finance", { query: "a" });
    expect(await callCommand("load_finance", { query: "b" })).toEqual({ read: 2 });
    expect(keptAnswer("load_finance", { query: "a" })).toBeUndefined();
    expect(await callCommand("load_finance", { query: "b" })).toEqual({ read: 2 });
    await callCommand("load_agenda", {});
    await callCommand("load_agenda", {});
    expect(namesSent(host).filter((name) => name === "load_agenda")).toHaveLength(2);
  });

  it("shares a read on its way and asks again when a fresh answer is wanted", async () => {
    const host = countingCore();
    const [first, second] = await Promise.all([callCommand("list_inspections"), callCommand("list_inspections")]);
    expect(first).toEqual({ read: 1 });
    expect(second).toBe(first);
    const fresh = callCommand("list_inspections", undefined, true);
    // The current answer stays on hand while the fresh one is on its way.
    expect(keptAnswer("list_inspections")).toEqual({ read: 1 });
    expect(await fresh).toEqual({ read: 2 });
    expect(keptAnswer("list_inspections")).toEqual({ read: 2 });
    expect(host).toHaveBeenCalledTimes(2);
  });

  it("keeps the list it holds, unparsed, when a fresh read answers its bytes again, and takes a changed one", async () => {
    // Over a megabyte, as a whole list of a ten-year workshop is.
    const rows = Array.from({ length: 30_000 }, (_, at) => ({ id: `r${at}`, name: `Cliente ${at} da Silva` }));
    let listed: unknown = rows;
    installDesktop(async () => listed);
    const held = await callCommand("list_estimates");
    expect(held).toEqual(rows);
    // Its digest is worked out once the page has taken it.
    await vi.waitFor(() => expect(digestOf(held)).toBeDefined());
    const parse = vi.spyOn(JSON, "parse");
    onTestFinished(() => parse.mockRestore());
    const parsedLists = () => parse.mock.calls.filter(([text]) => text.length > 1000).length;

    expect(await callCommand("list_estimates", undefined, true)).toBe(held);
    expect(parsedLists()).toBe(0);

    listed = rows.slice(1);
    const changed = await callCommand("list_estimates", undefined, true);
    expect(changed).not.toBe(held);
    expect(changed).toEqual(rows.slice(1));
    expect(keptAnswer("list_estimates")).toBe(changed);
  });

  it("does not keep an answer that crossed a change", async () => {
    let release: () => void = () => undefined;
    installDesktop(async (name) => {
      if (name === "list_employees") await new Promise<void>((resolve) => (release = resolve));
      return [];
    });
    const read = callCommand("list_employees");
    await new Promise((resolve) => setTimeout(resolve));
    await callCommand("save_employee", {});
    release();
    await read;
    expect(keptAnswer("list_employees")).toBeUndefined();
  });

  // A fresh ask waits for the page to draw the kept answer (see the views opened again), but a
  // page that draws nothing must not hold it back.
  it.each([
    ["in a hidden page, at once", true, 0],
    ["where no frame comes, after the longest wait", false, drawWaitMs],
  ])("sends a fresh ask %s", async (_case, hidden, wait) => {
    const host = countingCore();
    await callCommand("list_inspections");
    vi.stubGlobal("requestAnimationFrame", () => 0);
    Object.defineProperty(document, "hidden", { value: hidden, configurable: true });
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    onTestFinished(() => {
      vi.useRealTimers();
      vi.unstubAllGlobals();
      Reflect.deleteProperty(document, "hidden");
    });
    const fresh = callCommand("list_inspections", undefined, true);
    if (wait > 0) {
      await vi.advanceTimersByTimeAsync(wait - 1);
      expect(host).toHaveBeenCalledTimes(1);
    }
    await vi.advanceTimersByTimeAsync(Math.min(wait, 1));
    expect(host).toHaveBeenCalledTimes(2);
    expect(await fresh).toEqual({ read: 2 });
  });
});
