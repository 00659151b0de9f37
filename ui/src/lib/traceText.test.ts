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
});
