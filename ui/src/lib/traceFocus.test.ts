import { afterEach, describe, expect, it, vi } from "vitest";
import { focusKind, focusName, traceFocus } from "./traceFocus";

afterEach(() => {
  document.body.innerHTML = "";
  vi.useRealTimers();
});

describe("focusName and focusKind", () => {
  it.each([
    ["a button by its text, icons and spacing aside", `<button><svg aria-hidden="true"></svg> Novo\n  cliente</button>`, "button", "Novo cliente"],
    ["a field by its label, without the required mark", `<label for="f">Nome completo<span aria-hidden="true"> *</span></label><input id="f">`, "input", "Nome completo"],
    ["a field inside its label", `<label>Digite RESTAURAR para confirmar <input></label>`, "input", "Digite RESTAURAR para confirmar"],
    ["an aria-label before the text", `<button aria-label="Fechar">×</button>`, "button", "Fechar"],
    ["a placeholder when nothing else names it", `<input placeholder="Buscar cliente">`, "input", "Buscar cliente"],
    ["a native list by the label wrapping it, not its entries", `<label><span>Responsável</span><select><option>Ana</option></select></label>`, "select", "Responsável"],
    ["the kit's picker by its own label", `<input role="combobox" aria-label="Veículo">`, "combobox", "Veículo"],
    ["a radio button by its wrapping label", `<label><input type="radio" name="m"> OS avulsa</label>`, "radio", "OS avulsa"],
  ])("names %s", (_, html, kind, name) => {
    document.body.innerHTML = html;
    const control = document.body.querySelector("select, input, button");
    expect(focusKind(control)).toBe(kind);
    expect(focusName(control)).toBe(name);
  });

  it("names the page when no control holds the focus", () => {
    expect(focusName(document.body)).toBe("(página)");
    expect(focusName(null)).toBe("(página)");
    expect(focusKind(null)).toBe("page");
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
    expect(log).toHaveBeenCalledExactlyOnceWith("velno-focus: input | Nome");
    log.mockRestore();
  });
});
