import { describe, expect, it, vi } from "vitest";
import { traceFocus } from "./traceFocus";

describe("traceFocus", () => {
  it.each([
    ["a field's native list, without its required mark", `<label for="c">Cliente<span aria-hidden="true"> *</span></label><select id="c"></select>`, "select | Cliente"],
    ["a native list by the label wrapping it", `<label><span>Responsável</span><select><option>Ana</option></select></label>`, "select | Responsável"],
    ["the kit's picker by its own label", `<input role="combobox" aria-label="Veículo">`, "combobox | Veículo"],
    ["a button by its text", `<button><svg aria-hidden="true"></svg> Nova OS</button>`, "button | Nova OS"],
    ["a radio button by its wrapping label", `<label><input type="radio" name="m"> OS avulsa</label>`, "radio | OS avulsa"],
  ])("names %s", (_, html, line) => {
    const log = vi.spyOn(console, "log").mockImplementation(() => {});
    document.body.innerHTML = html;
    traceFocus();
    (document.body.querySelector("select, input, button") as HTMLElement).focus();
    expect(log).toHaveBeenLastCalledWith(`velno-focus: ${line}`);
    log.mockRestore();
  });
});
