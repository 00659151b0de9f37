// A view opened again from the sidebar shows the list the page kept, and asks the core afresh only
// once the page has drawn it: in the window, the new answer's bytes streaming in would hold that
// frame back, leaving the last view on screen until their end. The page's frames are held here
// and let go one at a time, as a busy window draws them.
import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeCore, personalization, workspace, type FakeCore } from "../testing/fakeCore";
import { estimateSummary, stockProduct, stockWorkspace } from "../testing/listRows";
import { App } from "./App";

const estimate = (number: number) => estimateSummary({ id: `e${number}`, estimate_id: `est${number}`, number, total: 5000 });
const stock = (name: string) => stockWorkspace({ products: [stockProduct({ id: `p-${name}`, name })] });

// Each view, the list it reads on opening, its first answer and the core's next one, and a text
// each of them shows.
const views = [
  { view: "Orçamentos", command: "list_estimates", first: [estimate(1)], next: [estimate(2)], kept: "#000001", fresh: "#000002" },
  {
    view: "Estoque e compras",
    command: "load_inventory",
    first: stock("Filtro de óleo"),
    next: stock("Pastilha de freio"),
    kept: "Filtro de óleo",
    fresh: "Pastilha de freio",
  },
];

/** The page's frames, drawn only when the test says so. */
function holdFrames() {
  const waiting: FrameRequestCallback[] = [];
  vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => waiting.push(callback));
  return () => act(() => waiting.splice(0).forEach((callback) => callback(performance.now())));
}

let core: FakeCore | null = null;
afterEach(() => {
  vi.unstubAllGlobals();
  core?.uninstall();
  core = null;
});

describe("a view opened again", () => {
  it.each(views)("$view shows its kept rows and asks afresh once they are drawn", async ({ view, command, first, next, kept, fresh }) => {
    let answerNext: () => void = () => undefined;
    core = installFakeCore({
      load_workspace: () => workspace(),
      load_personalization: () => personalization(),
      list_employees: () => [],
      [command]: () => (core!.callsOf(command).length === 1 ? first : new Promise((resolve) => (answerNext = () => resolve(next)))),
    });
    const user = userEvent.setup();
    render(<App />);
    const sidebar = within(await screen.findByRole("navigation", { name: "Navegação principal" }));
    const entry = (name: string) => sidebar.getByRole("button", { name: new RegExp(`^${name}`) });

    await user.click(entry(view));
    expect(await screen.findByText(kept)).toBeVisible();
    await user.click(entry("Clientes"));
    await waitFor(() => expect(screen.queryByText(kept)).toBeNull());

    const drawFrame = holdFrames();
    await user.click(entry(view));
    expect(screen.getByText(kept)).toBeVisible();
    // The view's own wait before reading (the inventory's), and then some, with no frame drawn.
    await act(() => new Promise((resolve) => setTimeout(resolve, 300)));
    expect(core.callsOf(command)).toHaveLength(1);

    drawFrame();
    drawFrame();
    await waitFor(() => expect(core!.callsOf(command)).toHaveLength(2));
    expect(screen.getByText(kept)).toBeVisible();
    await act(async () => answerNext());
    expect(await screen.findByText(fresh)).toBeVisible();
    expect(screen.queryByText(kept)).toBeNull();
  });
});
