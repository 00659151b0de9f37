// The production board over mocked clients: loads (stale answers, the paused search, the day
// changing), and an operation's dialog (a changed order, the actor, resending after a lost
// answer, changing the move after a refusal).
import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { TransportError } from "../../lib/invoke";
import type { BoardAnswer, TaskCard } from "./boardModel";
import type { OrderRecord } from "./moves";
import { searchPause } from "../../lib/usePausedText";
import { dayCheckInterval, Production } from "./Production";

const board = vi.hoisted(() => ({ load: vi.fn(), order: vi.fn(), change: vi.fn() }));
vi.mock("./api", () => ({ productionApi: board }));
vi.mock("../registers/api", () => ({
  registryApi: { employees: () => Promise.resolve([{ id: "e1", name: "Ana Souza", archived_at: null }]) },
}));

const task: TaskCard = {
  id: "t1", order_id: "o1", description: "Pintar porta", specialty: "paint", status: "in_progress", stage_code: "painting",
  priority: "high", employee_id: null, employee_name: "", due_date: "", effective_due: "", block_reason: null, block_notes: null,
  order: { id: "o1", number: 42, version: 7, status: "in_progress", due_date: "", customer: "Marta", vehicle: "Uno", plate: "ABC1D23" },
};

function answerWith(cards: TaskCard[], total = cards.length): BoardAnswer {
  return {
    total,
    counts: { painting: cards.length },
    columns: { painting: cards },
    available: { orders: 1, tasks: total, specialties: ["paint"] },
    limit_per_column: 50,
    column_offsets: {},
  };
}

const record = (version: number): OrderRecord => ({
  id: "o1", number: 42, version, employee_id: null, materials: [],
  tasks: [{ id: "t1", description: "Pintar porta", specialty: "paint", employee_id: null, priority: "high", status: "in_progress", due_date: "", notes: "" }],
});

function renderBoard(query = "") {
  const props = {
    query, onClearQuery: vi.fn(), onDirty: vi.fn(), onBusy: vi.fn(), open: vi.fn(), workspace: null, canSave: true,
    initialFilter: { view: "tasks", columns: "stage" },
  };
  const view = render(<Production {...props} />);
  return { ...props, rerender: (next: string) => view.rerender(<Production {...props} query={next} />) };
}

const moveMenu = () => screen.findByRole("combobox", { name: "Mover para t1" });
const lastLoad = () => board.load.mock.calls.at(-1)![0] as { query: string; today: string };

beforeEach(() => {
  board.load.mockReset().mockResolvedValue(answerWith([task]));
  board.order.mockReset().mockResolvedValue(record(7));
  board.change.mockReset().mockResolvedValue({});
});
afterEach(() => vi.useRealTimers());

describe("loading the board", () => {
  it("shows only the latest load's answer", async () => {
    let answerFirst: (value: BoardAnswer) => void = () => {};
    board.load.mockReturnValueOnce(new Promise((resolve) => (answerFirst = resolve)));
    const { rerender } = renderBoard();
    rerender("Pintar");
    await waitFor(() => expect(board.load).toHaveBeenCalledTimes(2));
    expect(await screen.findByText("1 tarefa no filtro · 1 disponível")).toBeInTheDocument();
    await act(async () => answerFirst(answerWith([], 0)));
    expect(screen.getByText("1 tarefa no filtro · 1 disponível")).toBeInTheDocument();
    expect(screen.getByRole("heading", { name: "Pintar porta" })).toBeInTheDocument();
  });

  it("waits for the search keys to pause, and reloads when the local day changes", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"] });
    vi.setSystemTime(new Date(2026, 2, 10, 23, 59, 50));
    const { rerender } = renderBoard();
    await act(async () => {});
    expect(board.load).toHaveBeenCalledTimes(1);
    expect(lastLoad().today).toBe("2026-03-10");

    rerender("Pin");
    rerender("Pintar");
    await act(async () => vi.advanceTimersByTime(searchPause - 10));
    expect(board.load).toHaveBeenCalledTimes(1);
    await act(async () => vi.advanceTimersByTime(10));
    expect(board.load).toHaveBeenCalledTimes(2);
    expect(lastLoad().query).toBe("Pintar");

    await act(async () => vi.advanceTimersByTime(dayCheckInterval));
    expect(board.load).toHaveBeenCalledTimes(3);
    expect(lastLoad().today).toBe("2026-03-11");
    await act(async () => vi.advanceTimersByTime(dayCheckInterval));
    expect(board.load).toHaveBeenCalledTimes(3);
  });
});

describe("an operation", () => {
  it("on an order changed since the load reloads the board and opens no dialog", async () => {
    board.order.mockResolvedValue(record(8));
    renderBoard();
    const user = userEvent.setup();
    await user.selectOptions(await moveMenu(), "Secagem");
    expect(await screen.findByText("A OS foi alterada. Confira o quadro atualizado antes de tentar novamente.")).toBeInTheDocument();
    expect(board.load).toHaveBeenCalledTimes(2);
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(board.change).not.toHaveBeenCalled();
  });

  it("without an actor keeps the fields editable; the chosen actor stays for the next dialog", async () => {
    const { onDirty } = renderBoard();
    const user = userEvent.setup();
    await user.selectOptions(await moveMenu(), "Secagem");
    const dialog = await screen.findByRole("dialog", { name: "Confirmar operação de produção" });
    expect(within(dialog).getByText("Pintar porta · Secagem")).toBeInTheDocument();
    expect(onDirty).toHaveBeenLastCalledWith(true);
    await user.click(within(dialog).getByRole("button", { name: "Confirmar e registrar" }));
    expect(await within(dialog).findByText("Selecione quem registra a operação. A seleção não constitui autenticação.")).toBeInTheDocument();
    // Once, beside the field, marked and focused: not in a box, not on the board behind.
    expect(screen.getAllByText("Selecione quem registra a operação. A seleção não constitui autenticação.")).toHaveLength(1);
    const actor = within(dialog).getByLabelText("Funcionário que registra");
    expect(actor).toHaveAttribute("aria-invalid", "true");
    expect(actor).toHaveAccessibleDescription("Selecione quem registra a operação. A seleção não constitui autenticação.");
    await waitFor(() => expect(actor).toHaveFocus());
    expect(within(dialog).getByLabelText("Motivo / observações")).toBeEnabled();
    expect(board.change).not.toHaveBeenCalled();

    await user.selectOptions(within(dialog).getByLabelText("Funcionário que registra"), "Ana Souza");
    expect(actor).not.toHaveAttribute("aria-invalid");
    expect(screen.queryByText("Selecione quem registra a operação. A seleção não constitui autenticação.")).toBeNull();
    await user.click(within(dialog).getByRole("button", { name: "Confirmar e registrar" }));
    expect(await screen.findByText("Movimentação confirmada no SQLite e no histórico da OS.")).toBeInTheDocument();
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(onDirty).toHaveBeenLastCalledWith(false);
    expect(board.load).toHaveBeenCalledTimes(2);

    await user.click(await screen.findByRole("button", { name: "Bloquear" }));
    const next = await screen.findByRole("dialog");
    expect(within(next).getByLabelText("Funcionário que registra")).toHaveValue("e1");
  });

  it("resends the same envelope after a lost answer; after a sentence the move can be changed", async () => {
    board.change.mockRejectedValueOnce(new TransportError("HTTP 502"));
    renderBoard();
    const user = userEvent.setup();
    await user.selectOptions(await moveMenu(), "Secagem");
    const dialog = await screen.findByRole("dialog");
    await user.selectOptions(within(dialog).getByLabelText("Funcionário que registra"), "Ana Souza");
    await user.click(within(dialog).getByLabelText("Motivo / observações"));
    await user.paste("Pronta para secar");
    await user.click(within(dialog).getByRole("button", { name: "Confirmar e registrar" }));

    const resend = await within(dialog).findByRole("button", { name: "Repetir mesma operação" });
    expect(within(dialog).getByText(/O comando será repetido com a mesma chave/)).toBeInTheDocument();
    expect(within(dialog).getByLabelText("Motivo / observações")).toBeDisabled();
    board.change.mockRejectedValueOnce("Informe um motivo entre 3 e 2000 caracteres.");
    await user.click(resend);
    await waitFor(() => expect(board.change).toHaveBeenCalledTimes(2));
    expect(board.change.mock.calls[1]![0]).toEqual(board.change.mock.calls[0]![0]);

    // The core's sentence is final: the fields open again and the next sending is a new command.
    expect(await within(dialog).findByText("Informe um motivo entre 3 e 2000 caracteres.")).toBeInTheDocument();
    const notes = within(dialog).getByLabelText("Motivo / observações");
    expect(notes).toBeEnabled();
    await user.clear(notes);
    await user.paste("Secagem completa");
    await user.click(within(dialog).getByRole("button", { name: "Confirmar e registrar" }));
    await waitFor(() => expect(board.change).toHaveBeenCalledTimes(3));
    const [first, , third] = board.change.mock.calls.map((call) => call[0]);
    expect(third.request_id).not.toBe(first.request_id);
    expect(third.payload).toEqual({ task_id: "t1", stage_code: "drying", notes: "Secagem completa" });
    expect(await screen.findByText("Movimentação confirmada no SQLite e no histórico da OS.")).toBeInTheDocument();
  });

  it("keeps the board in place through the reload after a move, hidden until its answer, the other cards untouched", async () => {
    const other: TaskCard = { ...task, id: "t2", description: "Polir capô", order: { ...task.order, id: "o2", number: 43 } };
    board.load.mockResolvedValueOnce(answerWith([task, other]));
    renderBoard();
    const user = userEvent.setup();
    const kept = await screen.findByRole("article", { name: /^Tarefa Polir capô/ });
    await user.selectOptions(await moveMenu(), "Secagem");
    const dialog = await screen.findByRole("dialog");
    await user.selectOptions(within(dialog).getByLabelText("Funcionário que registra"), "Ana Souza");
    let answerReload: (value: BoardAnswer) => void = () => {};
    board.load.mockReturnValueOnce(new Promise((resolve) => (answerReload = resolve)));
    await user.click(within(dialog).getByRole("button", { name: "Confirmar e registrar" }));

    await waitFor(() => expect(board.load).toHaveBeenCalledTimes(2));
    const shown = document.querySelector('[aria-label="Quadro de produção"]');
    expect(shown).not.toBeVisible();
    expect(screen.getByText("Movimentação confirmada no SQLite e no histórico da OS.")).toBeInTheDocument();
    const moved = { ...task, stage_code: "drying", order: { ...task.order, version: 8 } };
    await act(async () => answerReload({ ...answerWith([structuredClone(other)]), columns: { painting: [structuredClone(other)], drying: [moved] } }));

    expect(screen.getByRole("region", { name: "Quadro de produção" })).toBe(shown);
    expect(screen.getByRole("article", { name: /^Tarefa Polir capô/ })).toBe(kept);
    expect(within(screen.getByRole("region", { name: /^Secagem · / })).getByRole("article", { name: /^Tarefa Pintar porta/ })).toBeInTheDocument();
  });

  it("closes on the core's version conflict, reloads and shows it on the board", async () => {
    board.change.mockRejectedValueOnce("A OS foi alterada. Reabra a ficha antes de salvar.");
    renderBoard();
    const user = userEvent.setup();
    await user.selectOptions(await moveMenu(), "Secagem");
    const dialog = await screen.findByRole("dialog");
    await user.selectOptions(within(dialog).getByLabelText("Funcionário que registra"), "Ana Souza");
    await user.click(within(dialog).getByRole("button", { name: "Confirmar e registrar" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("A OS foi alterada. Reabra a ficha antes de salvar.");
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(board.load).toHaveBeenCalledTimes(2);
  });
});
