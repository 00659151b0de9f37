// The estimate screen over mocked clients: totals follow the form, the customer resets what
// depends on it, a refused decision stays in its dialog, a used damage cannot be lent twice.
import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { Workspace } from "../registers/workspace";
import { Estimates } from "./Estimates";
import type { EstimateDetail } from "./estimateModel";

const estimates = vi.hoisted(() => ({
  list: vi.fn(),
  keptList: vi.fn(),
  get: vi.fn(),
  save: vi.fn(),
  revise: vi.fn(),
  act: vi.fn(),
  export: vi.fn(),
}));
const inspections = vi.hoisted(() => ({ list: vi.fn(), get: vi.fn() }));
vi.mock("./api", () => ({ estimatesApi: estimates }));
vi.mock("../inspections/api", () => ({ inspectionsApi: inspections }));
vi.mock("../registers/api", () => ({
  registryApi: {
    employees: () => Promise.resolve([{ id: "e1", name: "Ana Souza", role: "", archived_at: null }]),
  },
}));

const c1 = "11111111-1111-4111-8111-111111111111";
const c2 = "22222222-2222-4222-8222-222222222222";
const v1 = "33333333-3333-4333-8333-333333333333";
const v2 = "44444444-4444-4444-8444-444444444444";
const i1 = "55555555-5555-4555-8555-555555555555";

const workspace: Workspace = {
  workshop: { name: "Oficina", phone: "", email: "", address: "", logo: null },
  customers: [
    { id: c1, name: "Maria Lima", document: "", phone: "", email: "", address: "", notes: "", archived_at: null },
    { id: c2, name: "João Souza", document: "", phone: "", email: "", address: "", notes: "", archived_at: null },
  ],
  vehicles: [
    { id: v1, customer_id: c1, plate: "ABC1D23", brand: "Fiat", model: "Uno", year: 2020, color: "", notes: "", archived_at: null },
    { id: v2, customer_id: c2, plate: "XYZ9K87", brand: "VW", model: "Gol", year: null, color: "", notes: "", archived_at: null },
  ],
  database_path: "",
  schema_version: 17,
};

const identity = {
  customer: { id: c1, name: "Maria Lima", document: "", phone: "", email: "", address: "" },
  vehicle: { id: v1, plate: "ABC1D23", brand: "Fiat", model: "Uno", year: 2020, color: "" },
  workshop: workspace.workshop,
  employee: null,
  inspection: null,
};

function detailOf(status: string, patch: Partial<EstimateDetail["data"]> = {}): EstimateDetail {
  const data = {
    id: "r1",
    expected_version: 2,
    customer_id: c1,
    vehicle_id: v1,
    employee_id: null,
    inspection_id: null,
    issue_date: "2026-03-02",
    valid_until: "2026-03-17",
    notes: "",
    conditions: "",
    discount_kind: "fixed",
    discount_value: 0,
    items: [
      { id: "it1", source_damage_id: null, category: "labor", category_label: "", description: "Alinhamento",
        unit: "service", quantity_milli: 1000, price_cents: 5000, cost_cents: null, notes: "" },
    ],
    ...patch,
  };
  const totals = { lines: [5000], labor: 5000, parts: 0, materials: 0, other: 0, subtotal: 5000, discount: 0, total: 5000,
    known_cost: 0, partial_cost: true, gross_profit: 5000, margin_bps: "10000" };
  return {
    id: "r1", estimate_id: "est1", number: 42, revision: 1, status, version: 2,
    created_at: "2026-03-02T12:00:00.000Z", updated_at: "2026-03-02T12:00:00.000Z",
    data, totals, identity, snapshot: status === "draft" ? null : { data, identity, number: 42, revision: 1, totals },
    events: [], decisions: [], revisions: [{ id: "r1", revision: 1, status }],
  };
}

const props = {
  query: "",
  onClearQuery: () => {},
  onDirty: () => {},
  onBusy: () => {},
  open: () => {},
  workspace,
  canSave: true,
  preferences: null,
};

beforeEach(() => {
  for (const mock of [...Object.values(estimates), ...Object.values(inspections)]) mock.mockReset();
  estimates.list.mockResolvedValue([]);
  inspections.get.mockResolvedValue({ id: i1, number: 3, inspected_at: "2026-03-01T09:00", responsible: "Rita", damages: [] });
  inspections.list.mockResolvedValue([
    { id: i1, number: 3, vehicle_id: v1, status: "completed", responsible: "Rita", created_at: "2026-03-01T12:00:00.000Z" },
  ]);
});

describe("the estimate editor", () => {
  it("shows totals only while the form converts, and the customer clears vehicle and inspection", async () => {
    const user = userEvent.setup();
    render(<Estimates {...props} initialRevisionId={null} />);
    await user.click(await screen.findByRole("button", { name: "Novo orçamento" }));
    expect(screen.getByText(/Preencha os valores e vínculos válidos para calcular\./)).toBeInTheDocument();

    await user.click(screen.getByRole("combobox", { name: "Cliente do orçamento" }));
    await user.click(screen.getByRole("option", { name: "Maria Lima" }));
    await user.selectOptions(screen.getByLabelText(/^Veículo do orçamento/), v1);
    await user.selectOptions(screen.getByLabelText("Vistoria vinculada (opcional)"), i1);
    await user.click(screen.getByRole("button", { name: "Adicionar item" }));
    const type = (label: string, text: string) => fireEvent.change(screen.getByLabelText(label), { target: { value: text } });
    type("Descrição do item 1", "Óleo");
    type("Venda unitária do item 1", "12,50");
    expect(screen.getByText("Total ao cliente").nextSibling).toHaveTextContent("R$ 12,50");

    type("Quantidade do item 1", "1,0005");
    expect(screen.queryByText("Total ao cliente")).toBeNull();
    expect(screen.getByText(/Há campos incompletos ou inválidos\./)).toBeInTheDocument();

    await user.click(screen.getByRole("combobox", { name: "Cliente do orçamento" }));
    await user.click(screen.getByRole("option", { name: "João Souza" }));
    expect(screen.getByLabelText(/^Veículo do orçamento/)).toHaveValue("");
    expect(screen.getByLabelText("Vistoria vinculada (opcional)")).toHaveValue("");
  });

  it.each([
    ["Venda unitária do item 1", "1.250,00", "Informe número positivo com até 2 casas, sem separador de milhar."],
    ["Quantidade do item 1", "1,0005", "Informe número positivo com até 3 casas, sem separador de milhar."],
    ["Custo unitário interno do item 1", "12,345", "Informe número positivo com até 2 casas, sem separador de milhar."],
    ["Desconto em reais", "1.000", "Informe número positivo com até 2 casas, sem separador de milhar."],
  ])("refuses %s typed %j beside the field, marked, with the focus on it", async (label, text, sentence) => {
    const user = userEvent.setup();
    estimates.get.mockResolvedValue(detailOf("draft"));
    render(<Estimates {...props} initialRevisionId="r1" />);
    const field = await screen.findByLabelText(label);
    fireEvent.change(field, { target: { value: text } });
    await user.click(screen.getByRole("button", { name: "Salvar rascunho" }));
    expect(estimates.save).not.toHaveBeenCalled();
    expect(field).toHaveAttribute("aria-invalid", "true");
    expect(field).toHaveAccessibleDescription(sentence);
    expect(field.parentElement).toHaveTextContent(sentence);
    await waitFor(() => expect(field).toHaveFocus());
    expect(screen.queryByText(sentence, { selector: ".error-box *" })).toBeNull();
  });

  it("writes a negative amount with its sign after the symbol", async () => {
    const user = userEvent.setup();
    render(<Estimates {...props} initialRevisionId={null} />);
    await user.click(await screen.findByRole("button", { name: "Novo orçamento" }));
    await user.click(screen.getByRole("button", { name: "Adicionar item" }));
    const type = (label: string, text: string) => fireEvent.change(screen.getByLabelText(label), { target: { value: text } });
    await user.click(screen.getByRole("combobox", { name: "Cliente do orçamento" }));
    await user.click(screen.getByRole("option", { name: "Maria Lima" }));
    await user.selectOptions(screen.getByLabelText(/^Veículo do orçamento/), v1);
    type("Descrição do item 1", "Óleo");
    type("Venda unitária do item 1", "1,00");
    type("Custo unitário interno do item 1", "50,99");
    expect(screen.getByText(/^Resultado bruto estimado/).nextSibling).toHaveTextContent("R$ -49,99");
  });

  it("keeps a refused decision inside its dialog with the core's sentence", async () => {
    const user = userEvent.setup();
    estimates.get.mockResolvedValue(detailOf("issued"));
    estimates.act.mockRejectedValue("Informe o nome do cliente ou representante informado.");
    render(<Estimates {...props} initialRevisionId="r1" />);
    await user.click(await screen.findByRole("button", { name: "Registrar aprovação" }));
    const dialog = screen.getByRole("dialog", { name: "Aprovado: confirmar registro?" });
    await user.click(within(dialog).getByRole("combobox", { name: "Funcionário que registrou" }));
    await user.click(screen.getByRole("option", { name: "Ana Souza · Sem função" }));
    await user.click(within(dialog).getByRole("button", { name: "Confirmar" }));
    expect(await within(dialog).findByText("Informe o nome do cliente ou representante informado.")).toBeInTheDocument();
    expect(screen.getByRole("dialog")).toBe(dialog);
    expect(estimates.act).toHaveBeenCalledWith(
      expect.objectContaining({ id: "r1", expected_version: 2, action: "approved", employee_id: "e1", channel: "presential" }),
    );
  });

  it.each([
    ["approved", "Registrar aprovação", "Aprovado: confirmar registro?"],
    ["refused", "Registrar recusa", "Recusado: confirmar registro?"],
  ])("answers the %s decision without its employee once, beside the field, until one is chosen", async (_action, button, title) => {
    const user = userEvent.setup();
    estimates.get.mockResolvedValue(detailOf("issued"));
    estimates.act.mockResolvedValue(detailOf("issued"));
    render(<Estimates {...props} initialRevisionId="r1" />);
    await user.click(await screen.findByRole("button", { name: button }));
    const dialog = screen.getByRole("dialog", { name: title });
    await user.click(within(dialog).getByRole("button", { name: "Confirmar" }));
    const employee = within(dialog).getByRole("combobox", { name: "Funcionário que registrou" });
    await waitFor(() => expect(employee).toHaveFocus());
    expect(employee).toHaveAttribute("aria-invalid", "true");
    expect(employee).toHaveAccessibleDescription("Selecione quem registrou a decisão.");
    expect(screen.getAllByText("Selecione quem registrou a decisão.")).toHaveLength(1);
    expect(estimates.act).not.toHaveBeenCalled();

    await user.click(employee);
    await user.click(screen.getByRole("option", { name: "Ana Souza · Sem função" }));
    expect(employee).not.toHaveAttribute("aria-invalid");
    expect(screen.queryByText("Selecione quem registrou a decisão.")).toBeNull();
  });

  it("offers an issued revision's actions and none on an older one", async () => {
    const older = { ...detailOf("approved"), revisions: [{ id: "r2", revision: 2, status: "draft" }, { id: "r1", revision: 1, status: "approved" }] };
    estimates.get.mockResolvedValue(older);
    render(<Estimates {...props} initialRevisionId="r1" />);
    expect(await screen.findByText(/Revisão preservada\./)).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Criar nova revisão" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Salvar rascunho" })).toBeNull();
    expect(screen.getByRole("button", { name: "Gerar PDF" })).toBeEnabled();
  });

  it("marks a damage already used by an item and leaves it out of the import", async () => {
    const user = userEvent.setup();
    const draft = detailOf("draft", { inspection_id: i1 });
    draft.data.items[0]!.source_damage_id = "d1";
    estimates.get.mockResolvedValue(draft);
    inspections.get.mockResolvedValue({
      id: i1, number: 3, inspected_at: "2026-03-01T09:00", responsible: "Rita",
      damages: [
        { id: "d1", body_panel_code: "Hood", region: "Capô", kind: "Amassado", description: "" },
        { id: "d2", body_panel_code: "DoorFrontLeft", region: "Lateral esquerda", kind: "Risco", description: "Profundo" },
      ],
    });
    render(<Estimates {...props} initialRevisionId="r1" />);
    await user.click(await screen.findByRole("button", { name: "Aproveitar descrições de avarias" }));
    const dialog = screen.getByRole("dialog", { name: "Aproveitar avarias no orçamento" });
    const used = within(dialog).getByRole("checkbox", { name: "Reparo de amassado no capô · já aproveitada" });
    expect(used).toBeChecked();
    expect(used).toBeDisabled();
    const add = within(dialog).getByRole("button", { name: "Adicionar descrições selecionadas" });
    expect(add).toBeDisabled();
    await user.click(within(dialog).getByRole("checkbox", { name: "Reparo de risco na porta dianteira esquerda: Profundo" }));
    await user.click(add);
    await waitFor(() => expect(screen.getByLabelText("Descrição do item 2")).toHaveValue("Reparo de risco na porta dianteira esquerda: Profundo"));
    expect(screen.queryByLabelText("Descrição do item 3")).toBeNull();
    expect(screen.getByText("Alterações não salvas.")).toBeInTheDocument();
  });
});
