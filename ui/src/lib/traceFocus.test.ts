import { afterEach, describe, expect, it, vi } from "vitest";
import { focusName, traceFocus } from "./traceFocus";

afterEach(() => {
  document.body.innerHTML = "";
  vi.useRealTimers();
});

describe("focusName", () => {
  it.each([
    ["a button by its text, icons and spacing aside", `<button><svg aria-hidden="true"></svg> Novo\n  cliente</button>`, "Novo cliente"],
    ["a field by its label, without the required mark", `<label for="f">Nome completo<span aria-hidden="true"> *</span></label><input id="f">`, "Nome completo"],
    ["a field inside its label", `<label>Digite RESTAURAR para confirmar <input></label>`, "Digite RESTAURAR para confirmar"],
    ["an aria-label before the text", `<button aria-label="Fechar">×</button>`, "Fechar"],
    ["a placeholder when nothing else names it", `<input placeholder="Buscar cliente">`, "Buscar cliente"],
  ])("names %s", (_, html, name) => {
    document.body.innerHTML = html;
    expect(focusName(document.body.querySelector("button, input"))).toBe(name);
  });

  it("names the page when no control holds the focus", () => {
    expect(focusName(document.body)).toBe("(página)");
    expect(focusName(null)).toBe("(página)");
  });
});

describe("traceFocus", () => {
  it("writes where the focus ended once the next frame is drawn, once for a move", async () => {
    vi.useFakeTimers();
    const log = vi.spyOn(console, "log").mockImplementation(() => {});
    document.body.innerHTML = `<button>Clientes</button><label for="n">Nome</label><input id="n">`;
    traceFocus();
    document.querySelector("button")!.focus();
    // A field that takes the focus in the same turn, as one that appears under the key does.
    document.querySelector("input")!.focus();
    expect(log).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(50);
    expect(log).toHaveBeenCalledExactlyOnceWith("velno-focus: Nome");
    log.mockRestore();
  });
});
