// The order finance panel over mocked clients: when a charge is offered, which fields it asks,
// the envelope it sends, and the same envelope sent again after a lost answer.
import { cleanup, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { ChangeEnvelope } from "../../lib/envelope";
import type { ChargedOrder, OrderFinanceSummary, OrderFinanceTitle } from "./orderCharge";
import { OrderFinancePanel } from "./OrderFinancePanel";

vi.stubEnv("TZ", "America/Sao_Paulo");

const calls = vi.hoisted(() => ({ change: vi.fn(), get: vi.fn() }));
vi.mock("./api", () => ({ financeApi: { change: calls.change } }));
vi.mock("../service_orders/api", () => ({ serviceOrdersApi: { get: calls.get } }));

const employees = [
  { id: "e1", name: "Ana Souza", archived_at: null },
  { id: "e2", name: "Bruno Lima", archived_at: "2025-01-01T00:00:00Z" },
];

const summary = (change: Partial<OrderFinanceSummary> = {}): OrderFinanceSummary => ({
  status: "unbilled",
  reference_cents: 150000,
  amount_cents: null,
  paid_cents: null,
  balance_cents: null,
  commercial_pending: false,
  cancelled_order_has_charge: false,
  titles: [],
  payments: [],
  ...change,
});
const title = (change: Partial<OrderFinanceTitle> = {}): OrderFinanceTitle => ({
  id: "t1",
  number: 12,
  cancelled_at: null,
  order_id: null,
  ...change,
});
const order = (change: Partial<ChargedOrder> = {}, finance = summary()): ChargedOrder => ({
  id: "o1",
  version: 4,
  status: "in_progress",
  source_revision_id: "r1",
  finance,
  ...change,
});

function show(record: ChargedOrder, onOpenFinance?: (id: string) => void) {
  const onSaved = vi.fn();
  const onDirty = vi.fn();
  render(
    <OrderFinancePanel
      order={record}
      employees={employees}
      onSaved={onSaved}
      onBusy={() => {}}
      onDirty={onDirty}
      {...(onOpenFinance ? { onOpenFinance } : {})}
    />,
  );
  return { onSaved, onDirty };
}

async function fillCommon(user: ReturnType<typeof userEvent.setup>) {
  await user.selectOptions(screen.getByLabelText(/Responsável pela cobrança/), "e1");
  await user.type(screen.getByLabelText(/Motivo da geração ou vínculo/), "  Serviço concluído  ");
  await user.click(screen.getByLabelText(/Confirmo a autorização comercial/));
}

beforeEach(() => {
  calls.change.mockReset();
  calls.get.mockReset();
});

describe("OrderFinancePanel", () => {
  it.each([
    ["from an estimate, no title", order(), "Gerar cobrança da OS"],
    ["standalone, no title", order({ source_revision_id: null }), "Gerar cobrança da OS"],
    ["an unlinked compatible title", order({}, summary({ titles: [title()] })), "Vincular cobrança existente"],
    ["only a cancelled title", order({}, summary({ titles: [title({ cancelled_at: "2026-01-01" })] })), "Gerar cobrança da OS"],
    ["a linked title", order({}, summary({ status: "open", titles: [title({ order_id: "o1" })] })), null],
    ["a cancelled order", order({ status: "cancelled" }), null],
    ["a commercial question pending", order({}, summary({ commercial_pending: true, titles: [title()] })), null],
  ])("with %s", (_case, record, offered) => {
    show(record);
    const buttons = screen.queryAllByRole("button", { name: /cobrança/ });
    expect(buttons.map((button) => button.textContent)).toEqual(offered ? [offered] : []);
  });

  it("lists every title, disabled without a way to open finance, and opens it when given", async () => {
    const user = userEvent.setup();
    const record = order({}, summary({ titles: [title({ cancelled_at: "2026-01-01" }), title({ id: "t2", number: 13 })] }));
    show(record);
    expect(screen.getByRole("button", { name: "Consultar financeiro #12 (cancelado)" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Consultar financeiro #13" })).toBeDisabled();
    cleanup();
    const onOpenFinance = vi.fn();
    show(record, onOpenFinance);
    await user.click(screen.getByRole("button", { name: "Consultar financeiro #13" }));
    expect(onOpenFinance).toHaveBeenCalledWith("t2");
  });

  it("writes money as the service-order screens do, the minus after the symbol", () => {
    const entry = { entry_date: "2026-03-10", created_at: "2026-03-10T12:00:00Z", occurred_at: null, method: null, reference: null, employee_name: "Ana Souza", notes: "" };
    const payments = [
      { ...entry, id: "p1", kind: "payment", amount_cents: 123456, reverses_id: null },
      { ...entry, id: "p2", kind: "payment_reversal", amount_cents: -4999, reverses_id: "p1" },
    ];
    show(order({}, summary({ status: "partial", amount_cents: 150000, paid_cents: 118457, balance_cents: -1000, titles: [title({ order_id: "o1" })], payments })));
    expect(screen.getByText("Saldo a receber").nextElementSibling).toHaveTextContent(/^R\$ -10,00$/);
    const amounts = [...document.querySelectorAll("tbody td.money")].map((cell) => cell.textContent);
    expect(amounts).toEqual(["R$ 1.234,56", "R$ -49,99"]);
  });

  it("asks an estimate order's charge no authorization and shows the frozen value", async () => {
    const user = userEvent.setup();
    show(order());
    await user.click(screen.getByRole("button", { name: "Gerar cobrança da OS" }));
    expect(screen.getByText(/Valor congelado da revisão aprovada: R\$ 1\.500,00\./)).toBeInTheDocument();
    expect(screen.queryByLabelText(/Cliente ou representante/)).not.toBeInTheDocument();
    expect(screen.queryByRole("option", { name: "Bruno Lima" })).not.toBeInTheDocument();
    await fillCommon(user);
    calls.change.mockResolvedValue({ changed_id: "t9" });
    calls.get.mockResolvedValue(order({ version: 5 }));
    await user.click(screen.getByRole("button", { name: "Confirmar cobrança" }));
    await waitFor(() => expect(calls.get).toHaveBeenCalledWith("o1"));
    const sent = calls.change.mock.calls[0]![0] as ChangeEnvelope;
    expect(sent).toMatchObject({
      employee_id: "e1",
      action: "order_charge",
      entity_id: "o1",
      expected_version: 4,
      payload: { authorization: null, confirmed: true, notes: "Serviço concluído" },
    });
    expect((sent.payload as { due_date: string }).due_date).toMatch(/^\d{4}-\d{2}-\d{2}$/);
  });

  it("links an existing title with neither due date nor authorization", async () => {
    const user = userEvent.setup();
    show(order({ source_revision_id: null }, summary({ titles: [title()] })));
    await user.click(screen.getByRole("button", { name: "Vincular cobrança existente" }));
    expect(screen.getByText("Será utilizado o título #12, preservando valor, vencimento e pagamentos.")).toBeInTheDocument();
    expect(screen.queryByLabelText(/Valor comercial autorizado/)).not.toBeInTheDocument();
    await fillCommon(user);
    calls.change.mockResolvedValue({ changed_id: "t1" });
    calls.get.mockResolvedValue(order());
    await user.click(screen.getByRole("button", { name: "Confirmar cobrança" }));
    await waitFor(() => expect(calls.change).toHaveBeenCalledTimes(1));
    expect((calls.change.mock.calls[0]![0] as ChangeEnvelope).payload).toEqual({
      authorization: null,
      confirmed: true,
      due_date: null,
      notes: "Serviço concluído",
    });
  });

  it("asks a standalone order's authorization and refuses a bad amount before sending", async () => {
    const user = userEvent.setup();
    show(order({ source_revision_id: null }));
    await user.click(screen.getByRole("button", { name: "Gerar cobrança da OS" }));
    await fillCommon(user);
    await user.type(screen.getByLabelText(/Valor comercial autorizado/), "100,005");
    await user.type(screen.getByLabelText(/Cliente ou representante/), "Maria Lima");
    await user.type(screen.getByLabelText(/Descrição da autorização/), "Aprovou por telefone");
    await user.click(screen.getByRole("button", { name: "Confirmar cobrança" }));
    expect(await screen.findByText("Informe número positivo com até 2 casas, sem separador de milhar.")).toBeInTheDocument();
    const amount = screen.getByLabelText(/Valor comercial autorizado/);
    expect(amount).toHaveAttribute("aria-invalid", "true");
    expect(amount).toHaveAccessibleDescription("Informe número positivo com até 2 casas, sem separador de milhar.");
    await waitFor(() => expect(amount).toHaveFocus());
    expect(calls.change).not.toHaveBeenCalled();

    await user.clear(screen.getByLabelText(/Valor comercial autorizado/));
    await user.type(screen.getByLabelText(/Valor comercial autorizado/), "100,50");
    calls.change.mockResolvedValue({ changed_id: "t9" });
    calls.get.mockResolvedValue(order());
    await user.click(screen.getByRole("button", { name: "Confirmar cobrança" }));
    await waitFor(() => expect(calls.change).toHaveBeenCalledTimes(1));
    expect((calls.change.mock.calls[0]![0] as ChangeEnvelope).payload).toMatchObject({
      authorization: { amount_cents: 10050, representative: "Maria Lima", channel: "presential", reference: "" },
    });
  });

  it("refuses without an operator or the confirmation, and with a short reason", async () => {
    const user = userEvent.setup();
    show(order());
    await user.click(screen.getByRole("button", { name: "Gerar cobrança da OS" }));
    await user.click(screen.getByRole("button", { name: "Confirmar cobrança" }));
    expect(await screen.findByText("Selecione o responsável e confirme explicitamente a operação.")).toBeInTheDocument();
    await user.selectOptions(screen.getByLabelText(/Responsável pela cobrança/), "e1");
    await user.click(screen.getByLabelText(/Confirmo a autorização comercial/));
    await user.type(screen.getByLabelText(/Motivo da geração ou vínculo/), " ok ");
    await user.click(screen.getByRole("button", { name: "Confirmar cobrança" }));
    expect(await screen.findByText("Informe um motivo com pelo menos três caracteres.")).toBeInTheDocument();
    expect(calls.change).not.toHaveBeenCalled();
  });

  it("sends the very same envelope after a lost answer and a fresh one after a sentence", async () => {
    const user = userEvent.setup();
    const { onDirty } = show(order());
    await user.click(screen.getByRole("button", { name: "Gerar cobrança da OS" }));
    await fillCommon(user);
    calls.change.mockRejectedValueOnce(new Error("Não foi possível concluir a operação."));
    await user.click(screen.getByRole("button", { name: "Confirmar cobrança" }));
    expect(await screen.findByText(/A mesma chave será reutilizada/)).toBeInTheDocument();
    expect(onDirty).toHaveBeenLastCalledWith(true);
    expect(screen.getByRole("button", { name: "Cancelar" })).toBeDisabled();
    await user.keyboard("{Escape}");
    expect(screen.getByRole("dialog")).toBeInTheDocument();

    calls.change.mockRejectedValueOnce("Registro financeiro alterado. Atualize antes de confirmar.");
    await user.click(screen.getByRole("button", { name: "Conferir cobrança pendente" }));
    expect(await screen.findByText("Registro financeiro alterado. Atualize antes de confirmar.")).toBeInTheDocument();
    const [first, second] = calls.change.mock.calls.map(([envelope]) => (envelope as ChangeEnvelope).request_id);
    expect(second).toBe(first);
    expect(screen.queryByText(/A mesma chave será reutilizada/)).not.toBeInTheDocument();

    calls.change.mockResolvedValue({ changed_id: "t9" });
    calls.get.mockResolvedValue(order());
    await user.click(screen.getByRole("button", { name: "Confirmar cobrança" }));
    await waitFor(() => expect(calls.change).toHaveBeenCalledTimes(3));
    expect((calls.change.mock.calls[2]![0] as ChangeEnvelope).request_id).not.toBe(first);
    await waitFor(() => expect(screen.queryByRole("dialog")).not.toBeInTheDocument());
  });

  it("says to refresh when the document carries no finance section", () => {
    show(order({ finance: null }));
    expect(screen.getByText("Atualize a ficha para consultar o resumo financeiro.")).toBeInTheDocument();
  });
});
