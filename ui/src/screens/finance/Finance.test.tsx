// The finance screen over mocked clients: only the latest load is shown, a command whose answer
// is lost is sent again with the same request id, a sentence of the core ends it, and the
// evidence of an event is its detail indented by two spaces.
import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { ChangeEnvelope } from "../../lib/envelope";
import { offered, pick } from "../../testing/picker";
import type { Workspace } from "../registers/workspace";
import { Finance } from "./Finance";
import type { FinanceAnswer } from "./financeModel";

vi.stubEnv("TZ", "America/Sao_Paulo");

const api = vi.hoisted(() => ({ load: vi.fn(), kept: vi.fn(), change: vi.fn(), history: vi.fn() }));
vi.mock("./api", () => ({ financeApi: api }));
vi.mock("../registers/api", () => ({
  registryApi: { employees: () => Promise.resolve([{ id: "e1", name: "Ana Souza", archived_at: null }]) },
}));
vi.mock("../inventory/api", () => ({ inventoryApi: { loadKept: () => Promise.resolve({ suppliers: [] }) } }));

const answer = (name: string): FinanceAnswer => ({
  accounts: [
    {
      id: "a1",
      name,
      kind: "cash",
      allow_negative: 0,
      version: 2,
      archived_at: null,
      created_at: "2026-01-01T00:00:00.000Z",
      balance_cents: 0,
    },
  ],
  titles: [],
  entries: [],
  entries_total: 0,
  transfers: [],
  sources: [],
  summary: { balance_cents: "0", income_cents: "0", expense_cents: "0", net_cents: "0", expected_in_cents: "0", expected_out_cents: "0" },
  today: "2026-03-10",
});

/** Picks the register's operator once the employees, read apart from the working set, are listed. */
async function chooseOperator(user: ReturnType<typeof userEvent.setup>) {
  const operator = await screen.findByLabelText("Responsável pelo registro");
  await within(operator).findByRole("option", { name: "Ana Souza" });
  await user.selectOptions(operator, "e1");
}

function show(query = "", workspace: Workspace | null = null) {
  const props = {
    query,
    onClearQuery: () => {},
    onDirty: vi.fn(),
    onBusy: vi.fn(),
    open: vi.fn(),
    workspace,
    canSave: true,
    initialTab: "receivable" as const,
    initialTitleId: null,
  };
  const { rerender } = render(<Finance {...props} />);
  return { ...props, search: (text: string) => rerender(<Finance {...props} query={text} />) };
}

beforeEach(() => {
  api.load.mockReset();
  api.kept.mockReset();
  api.change.mockReset();
  api.history.mockReset();
});

describe("Finance", () => {
  it("reads once the typing pauses, and shows the kept first read until the core answers", async () => {
    api.kept.mockReturnValue(answer("Cofre guardado"));
    let fresh: (value: FinanceAnswer) => void = () => {};
    api.load.mockReturnValueOnce(new Promise((resolve) => (fresh = resolve))).mockResolvedValue(answer("Cofre buscado"));
    const { search } = show();
    await userEvent.setup().click(screen.getByRole("tab", { name: "Contas" }));
    expect(screen.getByText("Cofre guardado")).toBeInTheDocument();
    expect(screen.getByText("Carregando financeiro local…")).toBeInTheDocument();
    fresh(answer("Cofre lido"));
    expect(await screen.findByText("Cofre lido")).toBeInTheDocument();
    expect(screen.queryByText("Carregando financeiro local…")).not.toBeInTheDocument();
    for (const text of ["c", "co", "cof", "cofre"]) search(text);
    expect(await screen.findByText("Cofre buscado")).toBeInTheDocument();
    expect(api.load.mock.calls.map(([read]) => (read as { query: string }).query)).toEqual(["", "cofre"]);
  });

  it("applies only the latest load", async () => {
    let first: (value: FinanceAnswer) => void = () => {};
    api.load.mockReturnValueOnce(new Promise((resolve) => (first = resolve))).mockResolvedValue(answer("Cofre novo"));
    const { search } = show();
    expect(screen.getByText("Carregando financeiro local…")).toBeInTheDocument();
    search("cofre");
    await userEvent.setup().click(screen.getByRole("tab", { name: "Contas" }));
    expect(await screen.findByText("Cofre novo")).toBeInTheDocument();
    first(answer("Cofre antigo"));
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(screen.queryByText("Cofre antigo")).not.toBeInTheDocument();
    expect(api.load).toHaveBeenLastCalledWith({ from: "", until: "", account_id: null, query: "cofre", offset: 0, limit: 50 });
  });

  it("resends a lost command with its request id and builds a new one after a sentence", async () => {
    const user = userEvent.setup();
    api.load.mockResolvedValue(answer("Cofre"));
    const props = show();
    await user.click(await screen.findByRole("tab", { name: "Contas" }));
    await chooseOperator(user);
    await user.click(screen.getByRole("button", { name: "Ajustar saldo" }));
    const dialog = screen.getByRole("dialog");
    await user.type(within(dialog).getByLabelText(/Ajuste em R\$/), "-2,50");
    await user.type(within(dialog).getByLabelText(/Motivo/), "Conferência");
    api.change.mockRejectedValueOnce(new Error("Não foi possível concluir a operação."));
    await user.click(within(dialog).getByRole("button", { name: "Confirmar registro" }));
    expect(await within(dialog).findByText("Resposta não confirmada. Consulte o resultado com a mesma chave.")).toBeInTheDocument();
    expect(within(dialog).getByRole("button", { name: "Voltar" })).toBeDisabled();
    expect(props.onDirty).toHaveBeenLastCalledWith(true);

    api.change.mockRejectedValueOnce("Registro financeiro alterado. Atualize antes de confirmar.");
    await user.click(within(dialog).getByRole("button", { name: "Conferir operação pendente" }));
    await waitFor(() => expect(api.change).toHaveBeenCalledTimes(2));
    const [lost, resent] = api.change.mock.calls.map(([sent]) => sent as ChangeEnvelope);
    expect(resent).toEqual(lost);
    expect(lost!.payload).toEqual({ signed_cents: -250, entry_date: "2026-03-10", notes: "Conferência" });
    expect(await within(dialog).findAllByText("Registro financeiro alterado. Atualize antes de confirmar.")).not.toHaveLength(0);

    api.change.mockResolvedValueOnce({ changed_id: "a1" });
    await user.click(within(dialog).getByRole("button", { name: "Confirmar registro" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).not.toBeInTheDocument());
    expect((api.change.mock.calls[2]![0] as ChangeEnvelope).request_id).not.toBe(lost!.request_id);
    expect(screen.getByText("Operação registrada no SQLite local.")).toBeInTheDocument();
  });

  const openTitle = {
    id: "t1", number: 7, direction: "receivable", category: "Serviços", description: "Revisão", amount_cents: 10000,
    due_date: "2026-03-20", party_kind: "other", customer_id: null, supplier_id: null, party_name: "Maria",
    source_kind: "manual", source_id: null, source_snapshot: null, notes: "", version: 1, cancelled_at: null,
    created_at: "2026-03-01T12:00:00.000Z", order_id: null, commercial_snapshot: null, paid_cents: 0,
  };

  it("asks in the 'Liquidar' dialog for what is missing, beside the field, with the focus on it", async () => {
    const user = userEvent.setup();
    api.load.mockResolvedValue({ ...answer("Cofre"), accounts: [], titles: [openTitle] });
    show();
    await user.click(await screen.findByRole("button", { name: "Liquidar" }));
    const dialog = screen.getByRole("dialog", { name: "Liquidar título" });
    expect(within(dialog).getByText("Cadastre a primeira conta para registrar liquidações.")).toBeVisible();
    await user.type(within(dialog).getByLabelText(/^Motivo/), "Pago no balcão");
    const confirm = within(dialog).getByRole("button", { name: "Confirmar registro" });
    expect(confirm).toBeEnabled();

    await user.click(confirm);
    const operator = within(dialog).getByRole("combobox", { name: /^Responsável pelo registro/ });
    expect(operator).toHaveAttribute("aria-invalid", "true");
    expect(operator).toHaveAccessibleDescription("Selecione o funcionário responsável.");
    await waitFor(() => expect(operator).toHaveFocus());

    await user.selectOptions(operator, "e1");
    await user.click(confirm);
    const account = within(dialog).getByRole("combobox", { name: /^Conta da liquidação/ });
    expect(account).toHaveAccessibleDescription("Selecione uma conta.");
    await waitFor(() => expect(account).toHaveFocus());
    expect(operator).not.toHaveAttribute("aria-invalid");
    expect(api.change).not.toHaveBeenCalled();
  });

  it("refuses a settlement's date typed without its hour beside the field", async () => {
    const user = userEvent.setup();
    api.load.mockResolvedValue({ ...answer("Cofre"), titles: [openTitle] });
    show();
    await chooseOperator(user);
    await user.click(await screen.findByRole("button", { name: "Liquidar" }));
    const dialog = screen.getByRole("dialog", { name: "Liquidar título" });
    await user.type(within(dialog).getByLabelText(/^Motivo/), "Pago no balcão");
    const account = within(dialog).getByRole("combobox", { name: /^Conta da liquidação/ });
    await user.selectOptions(account, within(account).getAllByRole("option")[1]!);
    const method = within(dialog).getByRole("combobox", { name: /^Forma de pagamento/ });
    await user.selectOptions(method, within(method).getAllByRole("option")[1]!);
    const occurred = within(dialog).getByLabelText(/^Data\/hora efetiva/);
    await user.clear(occurred);
    await user.type(occurred, "14/12/2026");
    await user.click(within(dialog).getByRole("button", { name: "Confirmar registro" }));
    expect(occurred).toHaveAttribute("aria-invalid", "true");
    expect(occurred).toHaveAccessibleDescription("Horário inválido ou inexistente no fuso deste computador.");
    expect(within(dialog).getAllByRole("alert")).toHaveLength(1);
    await waitFor(() => expect(occurred).toHaveFocus());
    expect(api.change).not.toHaveBeenCalled();
  });

  it("says a settlement's day that does not exist under its own field, and marks the field", async () => {
    const user = userEvent.setup();
    api.load.mockResolvedValue({ ...answer("Cofre"), titles: [openTitle] });
    show();
    await user.click(await screen.findByRole("button", { name: "Liquidar" }));
    const dialog = screen.getByRole("dialog", { name: "Liquidar título" });
    const occurred = within(dialog).getByLabelText(/^Data\/hora efetiva/);
    await user.clear(occurred);
    await user.type(occurred, "31/02/2026 10:00");
    await user.tab();
    const sentence = within(dialog).getByRole("alert");
    expect(sentence).toHaveTextContent("Horário inválido ou inexistente no fuso deste computador.");
    // The sentence stands in the field's own cell of the form's grid, not in a cell of its own.
    expect(occurred.closest(".field")).toContainElement(sentence);
    expect(occurred).toHaveAttribute("aria-invalid", "true");
    expect(occurred).toHaveAccessibleDescription("Horário inválido ou inexistente no fuso deste computador.");
    expect(occurred).toHaveValue("31/02/2026 10:00");
  });

  it("refuses each empty required field of a new title, and a grouped amount, beside the field", async () => {
    const user = userEvent.setup();
    api.load.mockResolvedValue(answer("Cofre"));
    show();
    await chooseOperator(user);
    await user.click(screen.getByRole("button", { name: "Novo título a receber" }));
    const dialog = screen.getByRole("dialog", { name: "Novo título" });
    const confirm = within(dialog).getByRole("button", { name: "Confirmar registro" });
    const steps: [RegExp, string, string][] = [
      [/^Nome da contraparte/, "Maria Lima", "Campo obrigatório."],
      [/^Descrição/, "Revisão completa", "Campo obrigatório."],
      [/^Valor do título/, "1.250,00", "Campo obrigatório."],
    ];
    for (const [label, text, sentence] of steps) {
      await user.click(confirm);
      const field = within(dialog).getByLabelText(label);
      expect(field).toHaveAttribute("aria-invalid", "true");
      expect(field).toHaveAccessibleDescription(sentence);
      await waitFor(() => expect(field).toHaveFocus());
      await user.type(field, text);
    }
    await user.click(confirm);
    const amount = within(dialog).getByLabelText(/^Valor do título/);
    expect(amount).toHaveAccessibleDescription("Informe número positivo com até 2 casas, sem separador de milhar.");
    await waitFor(() => expect(amount).toHaveFocus());
    expect(api.change).not.toHaveBeenCalled();
  });

  it("offers a new title's sources and customers in the searchable picker, and refuses no customer on it", async () => {
    const user = userEvent.setup();
    const source = (key: string, direction: string, description: string, party_name: string) => ({
      key,
      source_kind: "estimate_revision",
      source_id: key,
      direction,
      party_kind: "customer",
      party_id: "c2",
      party_name,
      reference_cents: "125000",
      description,
    });
    api.load.mockResolvedValue({
      ...answer("Cofre"),
      sources: [source("s2", "receivable", "OS 000002", "Otávio Lemos"), source("s9", "payable", "Compra 9", "Sul"), source("s1", "receivable", "OS 000001", "Ana Conceição")],
    });
    const customer = (id: string, name: string, archived_at: string | null = null) => ({ id, name, document: null, phone: null, email: null, address: null, notes: null, archived_at });
    show("", {
      workshop: { name: "Oficina", phone: "", email: "", address: "", logo: null },
      customers: [customer("c2", "Otávio Lemos"), customer("c3", "Bruno Antigo", "2026-01-01T00:00:00.000Z"), customer("c1", "Ana Conceição")],
      vehicles: [],
      database_path: "",
      schema_version: 17,
    });
    await chooseOperator(user);
    await user.click(screen.getByRole("button", { name: "Novo título a receber" }));
    const dialog = screen.getByRole("dialog", { name: "Novo título" });
    const origin = within(dialog).getByRole("combobox", { name: "Origem" });
    await user.click(origin);
    expect(offered(origin)).toEqual(["Título manual", "OS 000002 · Otávio Lemos · R$ 1.250,00", "OS 000001 · Ana Conceição · R$ 1.250,00"]);
    await user.keyboard("{Escape}");

    await user.selectOptions(within(dialog).getByRole("combobox", { name: "Tipo de contraparte" }), "customer");
    await user.click(within(dialog).getByRole("button", { name: "Confirmar registro" }));
    const party = within(dialog).getByRole("combobox", { name: /^Cadastro vinculado/ });
    await waitFor(() => expect(party).toHaveFocus());
    expect(party).toHaveAttribute("aria-invalid", "true");
    expect(party).toHaveAccessibleDescription("Selecione o cadastro vinculado.");
    expect(offered(party)).toEqual(["Otávio Lemos", "Ana Conceição"]);
    await pick(user, party, "Ana Conceição", "conceicao");
    expect(party).toHaveValue("Ana Conceição");
    expect(party).not.toHaveAttribute("aria-invalid");
  });

  it("shows an event's detail indented by two spaces", async () => {
    const user = userEvent.setup();
    api.load.mockResolvedValue(answer("Cofre"));
    api.history.mockResolvedValue([
      { id: "ev1", entity_id: "a1", action: "account_adjust", detail: '{"after":{"v":2}}', employee_name: "Ana Souza", created_at: "2026-03-10T12:00:00.000Z" },
    ]);
    show();
    await user.click(await screen.findByRole("tab", { name: "Contas" }));
    await user.click(await screen.findByRole("button", { name: "Histórico" }));
    expect(api.history).toHaveBeenLastCalledWith("a1", 0);
    await user.click(await screen.findByRole("button", { name: "Detalhes auditáveis" }));
    expect(screen.getByRole("dialog", { name: "Evidência financeira" }).querySelector("pre")!.textContent).toBe(
      '{\n  "after": {\n    "v": 2\n  }\n}',
    );
  });
});
