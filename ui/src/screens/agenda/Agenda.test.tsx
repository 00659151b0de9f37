// The agenda screen over mocked clients: a change whose answer is lost is kept and sent again
// with the same request id; a sentence of the core ends it.
import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { Agenda } from "./Agenda";
import type { AgendaAnswer, AppointmentRow } from "./agendaModel";

vi.stubEnv("TZ", "America/Sao_Paulo");

const agenda = vi.hoisted(() => ({
  load: vi.fn(),
  change: vi.fn(),
  history: vi.fn(),
  resourceChange: vi.fn(),
  resourceHistory: vi.fn(),
}));
vi.mock("./api", () => ({ agendaApi: agenda }));
vi.mock("../registers/api", () => ({
  registryApi: {
    employees: () => Promise.resolve([{ id: "e1", name: "Ana Souza", archived_at: null }]),
  },
}));
vi.mock("../service_orders/api", () => ({ serviceOrdersApi: { list: () => Promise.resolve([]) } }));

const appointment: AppointmentRow = {
  id: "a1",
  number: 7,
  title: "Revisão de freios",
  customer_id: "c1",
  vehicle_id: "v1",
  customer_name: "Maria Lima",
  vehicle_label: "ABC1D23 · Fiat Uno",
  employee_id: null,
  employee_name: null,
  order_id: null,
  specialty: "brakes",
  specialty_label: "Freios e suspensão",
  starts_at: "2030-03-12T12:00:00Z",
  ends_at: "2030-03-12T13:00:00Z",
  start_offset_minutes: -180,
  end_offset_minutes: -180,
  status: "scheduled",
  priority: "normal",
  notes: "",
  overlap_reason: "",
  version: 1,
  created_at: "2030-03-01T12:00:00.000Z",
  updated_at: "2030-03-01T12:00:00.000Z",
  resources: [],
};
const answer: AgendaAnswer = {
  appointments: [appointment],
  resources: [],
  total: 1,
  local_today: "2030-03-10",
  local_offset_minutes: -180,
  local_offset: "-03:00",
};

function renderAgenda() {
  const onDirty = vi.fn();
  render(
    <Agenda
      query=""
      onClearQuery={() => {}}
      onDirty={onDirty}
      onBusy={() => {}}
      open={() => {}}
      workspace={null}
      canSave
      initialDay="2030-03-12"
      preferredSpecialties={[]}
    />,
  );
  return { onDirty };
}

/** Opens the note form of the appointment, with the acting employee chosen and a note typed. */
async function writeNote(user: ReturnType<typeof userEvent.setup>) {
  // The employees are read apart from the agenda: the field shows before its options.
  const operator = await screen.findByLabelText("Funcionário que registra");
  await within(operator).findByRole("option", { name: "Ana Souza" });
  await user.selectOptions(operator, "e1");
  await user.click(await screen.findByRole("button", { name: /^Atendimento 7, Revisão de freios/ }));
  await user.click(screen.getByRole("button", { name: "Adicionar observação" }));
  const dialog = await screen.findByRole("dialog");
  await user.click(within(dialog).getByLabelText(/Motivo \/ observação/));
  await user.paste("Cliente avisou atraso");
  await user.click(within(dialog).getByRole("button", { name: "Confirmar atendimento" }));
  return dialog;
}

describe("the agenda screen's pending change", () => {
  beforeEach(() => {
    vi.clearAllMocks();
    agenda.load.mockResolvedValue(answer);
  });

  it("resends a lost change with the same request id, and closes the form on the answer", async () => {
    const user = userEvent.setup();
    agenda.change.mockRejectedValueOnce(new Error("A janela não respondeu.")).mockResolvedValueOnce(appointment);
    const { onDirty } = renderAgenda();
    const dialog = await writeNote(user);

    await within(dialog).findByText("Resposta não confirmada. Use a mesma chave para conferir.");
    expect(within(dialog).getByRole("button", { name: "Confirmar atendimento" })).toBeDisabled();
    expect(within(dialog).getByRole("button", { name: "Voltar" })).toBeDisabled();
    await user.click(within(dialog).getByRole("button", { name: "Conferir operação pendente" }));

    await screen.findByText("Atendimento registrado no SQLite local.");
    expect(screen.queryByRole("dialog")).toBeNull();
    const [first, second] = agenda.change.mock.calls.map(([envelope]) => envelope);
    expect(second).toEqual(first);
    expect(first).toMatchObject({ employee_id: "e1", action: "note", entity_id: "a1", expected_version: 1, payload: { notes: "Cliente avisou atraso" } });
    await waitFor(() => expect(onDirty).toHaveBeenLastCalledWith(false));
  });

  it("drops the change on a sentence of the core, so the next confirmation is a new request", async () => {
    const user = userEvent.setup();
    agenda.change.mockRejectedValueOnce("Agendamento não encontrado.").mockResolvedValueOnce(appointment);
    renderAgenda();
    const dialog = await writeNote(user);

    await within(dialog).findByText("Agendamento não encontrado.");
    expect(within(dialog).queryByText("Conferir operação pendente")).toBeNull();
    await user.click(within(dialog).getByRole("button", { name: "Confirmar atendimento" }));
    await screen.findByText("Atendimento registrado no SQLite local.");
    const [first, second] = agenda.change.mock.calls.map(([envelope]) => envelope as { request_id: string });
    expect(second!.request_id).not.toBe(first!.request_id);
  });

  it("offers the recording employee inside the form and answers a confirmation without one beside it", async () => {
    const user = userEvent.setup();
    renderAgenda();
    await user.click(await screen.findByRole("button", { name: /^Atendimento 7, Revisão de freios/ }));
    await user.click(screen.getByRole("button", { name: "Adicionar observação" }));
    const dialog = await screen.findByRole("dialog");
    await user.click(within(dialog).getByLabelText(/Motivo \/ observação/));
    await user.paste("Cliente avisou atraso");
    const confirm = within(dialog).getByRole("button", { name: "Confirmar atendimento" });
    expect(confirm).toBeEnabled();
    await user.click(confirm);
    const actor = within(dialog).getByLabelText(/^Funcionário que registra/);
    expect(actor).toHaveAttribute("aria-invalid", "true");
    expect(actor).toHaveAccessibleDescription("Selecione o funcionário que registra.");
    await waitFor(() => expect(actor).toHaveFocus());
    expect(agenda.change).not.toHaveBeenCalled();

    agenda.change.mockResolvedValueOnce(appointment);
    await user.selectOptions(actor, "e1");
    expect(actor).not.toHaveAttribute("aria-invalid");
    expect(within(dialog).queryByText("Selecione o funcionário que registra.")).toBeNull();
    await user.click(confirm);
    await screen.findByText("Atendimento registrado no SQLite local.");
    expect(agenda.change.mock.calls[0]![0]).toMatchObject({ employee_id: "e1", action: "note" });
  });
});
