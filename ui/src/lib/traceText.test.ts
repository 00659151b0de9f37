import { afterEach, describe, expect, it, vi } from "vitest";
import { traceScreenText } from "./traceText";

afterEach(() => vi.useRealTimers());

describe("traceScreenText", () => {
  it("writes the visible text once the page is still, on one line, and not again while it is unchanged", async () => {
    vi.useFakeTimers();
    const log = vi.spyOn(console, "log").mockImplementation(() => {});
    const target = document.createElement("div");
    // jsdom lays nothing out: innerText is read as the text content.
    Object.defineProperty(target, "innerText", { get: () => target.textContent ?? "" });
    traceScreenText(target);
    target.append("Clientes\n  1 cliente");
    await vi.advanceTimersByTimeAsync(100);
    target.append(" ");
    await vi.advanceTimersByTimeAsync(299);
    expect(log).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(log).toHaveBeenCalledExactlyOnceWith("velno-text: Clientes 1 cliente");
    target.append("");
    await vi.advanceTimersByTimeAsync(400);
    expect(log).toHaveBeenCalledTimes(1);
    log.mockRestore();
  });

  it("names each table frame running past the window, once until that changes; a table scrolling inside its frame is none", async () => {
    vi.useFakeTimers();
    const log = vi.spyOn(console, "log").mockImplementation(() => {});
    const target = document.createElement("div");
    Object.defineProperty(target, "innerText", { get: () => target.textContent ?? "" });
    // jsdom lays nothing out: the window's width, each frame's right edge and widths are given.
    const window = vi.spyOn(document.documentElement, "clientWidth", "get").mockReturnValue(1036);
    const frame = (label: string, right: number, scroll: number) => {
      const node = document.createElement("div");
      node.className = "table-scroll";
      node.innerHTML = `<table aria-label="${label}"></table>`;
      node.getBoundingClientRect = () => DOMRect.fromRect({ x: right - 700, width: 700 });
      Object.defineProperty(node, "scrollWidth", { get: () => scroll });
      Object.defineProperty(node, "clientWidth", { get: () => 700 });
      return node;
    };
    traceScreenText(target);
    target.append(frame("Compras", 1036, 700), frame("Títulos Financeiros", 1036, 1170), frame("Produtos", 1146, 700));
    await vi.advanceTimersByTimeAsync(300);
    expect(log).toHaveBeenCalledWith("velno-overflow: Produtos 1146>1036");
    target.append("Página 2");
    await vi.advanceTimersByTimeAsync(300);
    expect(log.mock.calls.filter(([line]) => String(line).startsWith("velno-overflow: "))).toHaveLength(1);
    window.mockRestore();
    log.mockRestore();
  });
});
