// The service-order record over a fake core: saving needs an operator, changes carry fresh
// request ids and the version the last answer gave, a lost answer is re-sent with the same id
// while a sentence drops it, and the task and material dialogs fill their payloads as the core
// expects them.
import { cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ReactNode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { LeaveGuardContext } from "../../shell/leaveGuard";
import { installFakeCore, type FakeCore } from "../../testing/fakeCore";
import { pick } from "../../testing/picker";
import type { OrderDocument } from "./orderDocument";
import { ServiceOrders } from "./ServiceOrders";
import { archivedEmployeeId, employeeId, testOrder, testTask } from "./testOrder";

vi.stubEnv("TZ", "America/Sao_Paulo");

const employees = [
  { id: employeeId, name: "Rui Damasceno", archived_at: null },
  { id: archivedEmployeeId, name: "Vera Antiga", archived_at: "2026-01-01T00:00:00.000Z" },
];

let core: FakeCore | null = null;
afterEach(() => core?.uninstall());

/** The shell's leave question as the screen meets it: each time it is asked with typed values, the user stays. */
let kitQuestions = 0;
afterEach(() => {
  kitQuestions = 0;
});
function ShellLeaveGuard({ children }: { children: ReactNode }) {
  const confirmLeave = (dirty: boolean, leave: () => void) => {
    if (dirty) kitQuestions += 1;
    else leave();
  };
  return <LeaveGuardContext.Provider value={confirmLeave}>{children}</LeaveGuardContext.Provider>;
}

interface ChangeInput {
  id: string;
  expected_version: number;
  employee_id: string;
  action: string;
  payload: Record<string, unknown>;
  request_id: string;
  source: string;
}

function start(order: OrderDocument, change: (input: ChangeInput) => unknown = () => ({ ...order, version: order.version + 1 })) {
  let current = order;
  core = installFakeCore({
    list_service_orders: () => [],
    list_employees: () => employees,
    list_approved_order_sources: () => [],
    list_inspections: () => [],
    load_personalization: () => ({ specialties: ["brakes"] }),
    get_service_order: () => current,
    change_service_order: (input) => {
      const answer = change(input as ChangeInput) as OrderDocument;
      current = answer;
      return answer;
    },
  });
  const noop = () => undefined;
  render(
    <ServiceOrders
      query=""
      onClearQuery={noop}
      onDirty={noop}
      onBusy={noop}
      open={noop}
      workspace={null}
      canSave
      initialOrderId={order.id}
      onInitialOrderOpened={noop}
    />,
    { wrapper: ShellLeaveGuard },
  );
  return userEvent.setup();
}

const changes = () => core!.callsOf("change_service_order").map((args) => args.input as ChangeInput);

async function chooseOperator(user: ReturnType<typeof userEvent.setup>) {
  const operator = await screen.findByRole("combobox", { name: /Funcionário que registra a operação/ });
  await within(operator).findByRole("option", { name: "Rui Damasceno" });
  await user.selectOptions(operator, "Rui Damasceno");
}

describe("the order record", () => {
  it("keeps every save off without an operator and says why", async () => {
    const user = start(testOrder({ employee_id: archivedEmployeeId, employee_name: "Vera Antiga" }));
    await screen.findByText("OS 000042", { exact: false });
    await user.click(screen.getByRole("button", { name: "Em execução" }));
    const dialog = screen.getByRole("dialog");
    await user.click(within(dialog).getByRole("checkbox", { name: "Confirmo esta mudança de status." }));
    expect(within(dialog).getByRole("button", { name: "Confirmar mudança" })).toBeDisabled();
    expect(within(dialog).getByText("Selecione o funcionário que registra a operação no cabeçalho da ficha.")).toBeVisible();
    vi.spyOn(window, "confirm").mockReturnValue(true);
    await user.click(within(dialog).getByRole("button", { name: "Cancelar" }));
    await user.click(screen.getByRole("button", { name: "Andamento" }));
    await user.type(screen.getByRole("textbox", { name: "Observação operacional ou ocorrência" }), "Cliente ligou");
    expect(screen.getByRole("button", { name: "Registrar ocorrência" })).toBeDisabled();
    expect(changes()).toEqual([]);
  });

  it("proposes the order's active responsible as the operator", async () => {
    start(testOrder());
    const operator = await screen.findByRole("combobox", { name: /Funcionário que registra a operação/ });
    await waitFor(() => expect(operator).toHaveDisplayValue("Rui Damasceno"));
  });

  /** An order without tasks, with the task dialog opened on the suggested stage "Diagnóstico". */
  async function openSuggestedTask() {
    const user = start(testOrder({ tasks: [] }));
    await chooseOperator(user);
    await user.click(screen.getByRole("button", { name: "Serviços" }));
    await user.click(screen.getByText("Freios e suspensão"));
    await user.click(screen.getByRole("button", { name: "Diagnóstico" }));
    return { user, dialog: screen.getByRole("dialog", { name: "Tarefa da OS" }) };
  }

  it("opens a suggested stage as a pending task and sends each change with a new request id and the answered version", async () => {
    const { user, dialog } = await openSuggestedTask();
    expect(within(dialog).getByRole("combobox", { name: "Status da tarefa" })).toHaveDisplayValue("Pendente");
    await user.click(within(dialog).getByRole("button", { name: "Salvar tarefa" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    await user.click(screen.getByRole("button", { name: "Andamento" }));
    await user.type(screen.getByRole("textbox", { name: "Observação operacional ou ocorrência" }), "Peça chegou");
    await user.click(screen.getByRole("button", { name: "Registrar ocorrência" }));
    await screen.findByText("Operação registrada no SQLite e no histórico da OS.");

    const [task, note] = changes();
    expect(task).toMatchObject({
      action: "task",
      expected_version: 3,
      employee_id: employeeId,
      source: "order_form",
      payload: {
        description: "Diagnóstico",
        specialty: "brakes",
        employee_id: null,
        priority: "normal",
        status: "pending",
        due_date: "2026-04-10",
        notes: "",
      },
    });
    expect(note).toMatchObject({ action: "note", expected_version: 4, payload: { notes: "Peça chegou" } });
    expect(note!.request_id).not.toBe(task!.request_id);
    expect(screen.getByRole("textbox", { name: "Observação operacional ou ocorrência" })).toHaveValue("");
  });

  it("refuses a task's due date of a day that does not exist instead of sending none", async () => {
    const { user, dialog } = await openSuggestedTask();
    const due = within(dialog).getByRole("textbox", { name: "Previsão da tarefa" });
    await user.clear(due);
    await user.type(due, "31/02/2026");
    await user.click(within(dialog).getByRole("button", { name: "Salvar tarefa" }));
    expect(await within(dialog).findByText("Data inválida.")).toBeInTheDocument();
    expect(due).toHaveValue("31/02/2026");
    expect(screen.queryByText("Informe uma data válida.")).toBeNull();
    expect(changes()).toEqual([]);
  });

  it("re-sends a lost change with the same request id and drops it after a sentence", async () => {
    const order = testOrder();
    const answers: Array<() => unknown> = [
      () => {
        throw new Error("conexão perdida");
      },
      () => {
        throw "A OS foi alterada. Reabra a ficha antes de salvar.";
      },
      () => ({ ...order, version: 4 }),
    ];
    const user = start(order, () => answers.shift()!());
    await chooseOperator(user);
    await user.click(screen.getByRole("button", { name: "Histórico" }));
    const text = screen.getByRole("textbox", { name: "Observação operacional ou ocorrência" });
    await user.type(text, "Primeira");
    await user.click(screen.getByRole("button", { name: "Registrar ocorrência" }));
    const pending = await screen.findByRole("button", { name: "Conferir operação pendente" });
    expect(screen.getByRole("alert")).toHaveTextContent("A mesma chave será reutilizada");
    await user.click(pending);
    await screen.findByText("A OS foi alterada. Reabra a ficha antes de salvar.");
    await user.click(screen.getByRole("button", { name: "Registrar ocorrência" }));
    await screen.findByText("Operação registrada no SQLite e no histórico da OS.");
    const [lost, resent, fresh] = changes();
    expect(resent!.request_id).toBe(lost!.request_id);
    expect(fresh!.request_id).not.toBe(lost!.request_id);
    expect(new Set(changes().map((sent) => sent.payload.notes))).toEqual(new Set(["Primeira"]));
  });

  it("offers a paused task its own moves and marks an archived responsible as history", async () => {
    const user = start(testOrder({ tasks: [testTask({ status: "paused", notes: "  ", employee_id: archivedEmployeeId, employee_name: "Vera Antiga" })] }));
    await chooseOperator(user);
    await user.click(await screen.findByRole("button", { name: "Serviços" }));
    await user.click(screen.getByRole("button", { name: "Editar tarefa Trocar pastilhas" }));
    const dialog = screen.getByRole("dialog", { name: "Tarefa da OS" });
    const statuses = within(within(dialog).getByRole("combobox", { name: "Status da tarefa" })).getAllByRole("option");
    expect(statuses.map((option) => option.textContent)).toEqual(["Pausada", "Em execução", "Cancelada"]);
    const people = within(within(dialog).getByRole("combobox", { name: "Funcionário responsável pela tarefa" })).getAllByRole("option");
    expect(people.map((option) => option.textContent)).toEqual(["Não atribuído", "Rui Damasceno", "Vera Antiga (arquivado — histórico)"]);
    await user.selectOptions(within(dialog).getByRole("combobox", { name: "Status da tarefa" }), "Cancelada");
    await user.click(within(dialog).getByRole("button", { name: "Salvar tarefa" }));
    expect(await within(dialog).findByText("Informe o motivo do cancelamento.")).toBeVisible();
    expect(changes()).toEqual([]);
  });

  it("opens a hand-typed unit as Personalizada and sends quantities in thousandths", async () => {
    const order = testOrder();
    const user = start({ ...order, materials: [{ ...order.materials[0]!, unit: "caixa", quantity_milli: 1500 }] });
    await chooseOperator(user);
    await user.click(await screen.findByRole("button", { name: "Peças e materiais" }));
    await user.click(screen.getByRole("button", { name: "Editar material Cabo" }));
    const dialog = screen.getByRole("dialog", { name: "Peça ou material operacional" });
    expect(within(dialog).getByRole("combobox", { name: "Unidade" })).toHaveDisplayValue("Personalizada");
    expect(within(dialog).getByRole("textbox", { name: "Nome da unidade personalizada" })).toHaveValue("caixa");
    const quantity = within(dialog).getByRole("textbox", { name: "Quantidade" });
    expect(quantity).toHaveValue("1,5");
    await user.clear(quantity);
    await user.type(quantity, "2,125");
    await user.click(within(dialog).getByRole("button", { name: "Salvar material" }));
    await waitFor(() => expect(changes()).toHaveLength(1));
    expect(changes()[0]!.payload).toEqual({
      id: order.materials[0]!.id,
      description: "Cabo",
      quantity_milli: 2125,
      unit: "caixa",
      notes: "Nota interna do material",
      status: "planned",
    });
  });

  it.each([
    ["0", "Quantidade deve ser positiva."],
    ["1000001", "Quantidade acima do limite."],
    ["-2", "Quantidade deve ser positiva."],
    ["2 kg", "Quantidade deve ser positiva."],
  ])("refuses a material quantity typed %j beside the field, marked, with the focus on it", async (text, sentence) => {
    const user = start(testOrder());
    await chooseOperator(user);
    await user.click(await screen.findByRole("button", { name: "Peças e materiais" }));
    await user.click(screen.getByRole("button", { name: "Editar material Cabo" }));
    const dialog = screen.getByRole("dialog", { name: "Peça ou material operacional" });
    const quantity = within(dialog).getByRole("textbox", { name: "Quantidade" });
    await user.clear(quantity);
    await user.type(quantity, text);
    await user.click(within(dialog).getByRole("button", { name: "Salvar material" }));
    expect(quantity).toHaveAttribute("aria-invalid", "true");
    expect(quantity).toHaveAccessibleDescription(sentence);
    await waitFor(() => expect(quantity).toHaveFocus());
    expect(quantity).toHaveValue(text);
    expect(within(dialog).getAllByText(sentence)).toHaveLength(1);
    expect(changes()).toEqual([]);
  });

  it("lists materials and stock movements with plain three-decimal quantities and Portuguese unit labels", async () => {
    const order = testOrder();
    const movement = { id: "m1", sku: "FLT-01", product_name: "Filtro", unit: "unit", kind: "in", quantity_milli: 1234500,
      notes: null, created_at: "2026-03-10T13:00:00.000Z", employee_name: "Rui Damasceno" };
    start({ ...order, materials: [{ ...order.materials[0]!, quantity_milli: 2500, unit: "meter" }], stock_movements: [movement] });
    await userEvent.setup().click(await screen.findByRole("button", { name: "Peças e materiais" }));
    const materials = screen.getByRole("table", { name: "Peças e materiais informados" });
    expect(within(materials).getAllByRole("row")[1]).toHaveTextContent("2,500 Metro");
    const row = within(screen.getByRole("table", { name: "Movimentações de estoque vinculadas" })).getAllByRole("row")[1]!;
    expect(row).toHaveTextContent("Entrada manual");
    expect(row).toHaveTextContent("1234,500 Unidade");
  });

  it("turns a closed order's record into history and corrections", async () => {
    const user = start(testOrder({ status: "completed" }));
    await screen.findByText("OS 000042", { exact: false });
    expect(screen.getByRole("button", { name: "Registrar entrega" })).toBeVisible();
    expect(screen.queryByRole("button", { name: "Editar dados operacionais" })).toBeNull();
    await user.click(screen.getByRole("button", { name: "Serviços" }));
    expect(screen.queryByRole("button", { name: "Nova tarefa" })).toBeNull();
    expect(screen.queryByRole("button", { name: /Editar tarefa/ })).toBeNull();
    await user.click(screen.getByRole("button", { name: "Peças e materiais" }));
    expect(screen.queryByRole("button", { name: "Registrar material" })).toBeNull();
    await user.click(screen.getByRole("button", { name: "Andamento" }));
    expect(screen.getByRole("button", { name: "Registrar correção no histórico" })).toBeVisible();
  });
});

const revisionId = "66666666-6666-4666-8666-666666666666";
const customerId = "77777777-7777-4777-8777-777777777777";
const vehicleId = "88888888-8888-4888-8888-888888888888";

function listRow(number: number, status: string, patch: Record<string, unknown> = {}) {
  return {
    id: `99999999-9999-4999-8999-${String(number).padStart(12, "0")}`,
    number,
    created_at: "2026-03-10T13:00:00.000Z",
    customer: number === 2 ? "João Conceição" : "Marta Quintela",
    customer_id: customerId,
    vehicle: "Fiat Uno",
    vehicle_id: vehicleId,
    plate: `ABC1D2${number}`,
    due_date: "",
    employee_name: null,
    estimate_number: null,
    estimate_revision: null,
    source_revision_id: null,
    status,
    ...patch,
  };
}

function startList(query: string, create: (input: Record<string, unknown>) => unknown) {
  core = installFakeCore({
    list_service_orders: () => [
      listRow(3, "open"),
      listRow(2, "delivered"),
      listRow(1, "in_progress", { source_revision_id: revisionId, estimate_number: 5, estimate_revision: 2 }),
    ],
    list_employees: () => employees,
    list_approved_order_sources: () => [
      { id: revisionId, number: 5, revision: 2, status: "approved", customer: "Marta Quintela", plate: "ABC1D21" },
    ],
    list_inspections: () => [],
    load_personalization: () => ({ specialties: [] }),
    get_estimate: () => ({
      data: { customer_id: customerId, vehicle_id: vehicleId, inspection_id: null, employee_id: archivedEmployeeId },
    }),
    create_service_order: (input) => create(input as Record<string, unknown>),
  });
  const noop = () => undefined;
  render(
    <ServiceOrders
      query={query}
      onClearQuery={noop}
      onDirty={noop}
      onBusy={noop}
      open={noop}
      workspace={null}
      canSave
      initialOrderId={null}
      onInitialOrderOpened={noop}
    />,
    { wrapper: ShellLeaveGuard },
  );
  return userEvent.setup();
}

describe("the order list", () => {
  it("counts every order whatever the filters, while the table follows the search and the status", async () => {
    const user = startList("conceicao", () => null);
    const table = await screen.findByRole("table", { name: "Ordens de Serviço" });
    expect(within(table).getAllByRole("row")).toHaveLength(2);
    expect(within(table).getByRole("button", { name: "Abrir OS 000002" })).toBeVisible();
    const counter = (label: string) => screen.getByText(label, { selector: ".inventory-metric span" }).parentElement!.querySelector("strong")!.textContent;
    expect([counter("Total de OS"), counter("Em execução"), counter("Entregues")]).toEqual(["3", "1", "1"]);
    await user.selectOptions(screen.getByRole("combobox", { name: "Status" }), "Aberta");
    expect(screen.getByText("Nenhuma OS encontrada")).toBeVisible();
    expect(counter("Total de OS")).toBe("3");
  });

  it("warns about a revision that has its order, keeps the request id across resubmissions and opens the existing order", async () => {
    const order = testOrder({ source_revision_id: revisionId, source_snapshot: { number: 5, revision: 2 } });
    const answers: Array<() => unknown> = [
      () => {
        throw "Vínculos devem corresponder à revisão aprovada.";
      },
      () => order,
    ];
    const user = startList("", () => answers.shift()!());
    await user.click(await screen.findByRole("button", { name: "Nova OS" }));
    const dialog = screen.getByRole("dialog", { name: "Nova Ordem de Serviço" });
    await user.click(within(dialog).getByRole("button", { name: "Criar ou abrir OS vinculada" }));
    expect(await within(dialog).findByText("Selecione uma revisão aprovada.")).toBeVisible();
    await pick(user, within(dialog).getByRole("combobox", { name: "Revisão aprovada" }), "000005 / R2 — Marta Quintela — ABC1D21", "marta");
    expect(await within(dialog).findByText(/Esta revisão já possui OS\. Ao continuar/)).toBeVisible();
    // The revision's responsible is archived: the order gets none.
    expect(within(dialog).getByRole("combobox", { name: "Responsável pela OS" })).toHaveValue("");
    await user.click(within(dialog).getByRole("button", { name: "Criar ou abrir OS vinculada" }));
    expect(await within(dialog).findByText("Vínculos devem corresponder à revisão aprovada.")).toBeVisible();
    await user.click(within(dialog).getByRole("button", { name: "Criar ou abrir OS vinculada" }));
    expect(
      await screen.findByText("Esta revisão já possui OS. A ficha existente foi aberta; nenhum serviço adicional foi presumido."),
    ).toBeVisible();
    const sent = core!.callsOf("create_service_order").map((args) => args.input as Record<string, unknown>);
    expect(sent).toHaveLength(2);
    expect(sent[1]!.request_id).toBe(sent[0]!.request_id);
    expect(sent[0]).toMatchObject({ source_revision_id: revisionId, customer_id: customerId, vehicle_id: vehicleId, employee_id: null });
    expect(screen.getByRole("heading", { name: /OS 000042/ })).toBeVisible();
  });
});

describe("reading the lists", () => {
  it("reads the creation dialog's lists when it opens, and shows the kept list at once when the view opens again", async () => {
    const user = startList("", () => null);
    await screen.findByRole("table", { name: "Ordens de Serviço" });
    expect(core!.callsOf("list_approved_order_sources")).toHaveLength(0);
    expect(core!.callsOf("list_inspections")).toHaveLength(0);
    await user.click(screen.getByRole("button", { name: "Nova OS" }));
    const dialog = screen.getByRole("dialog", { name: "Nova Ordem de Serviço" });
    await user.click(within(dialog).getByRole("combobox", { name: "Revisão aprovada" }));
    await within(dialog).findByRole("option", { name: /000005 \/ R2/ });
    await user.click(within(dialog).getByRole("button", { name: "Cancelar" }));
    await user.click(screen.getByRole("button", { name: "Nova OS" }));
    expect(core!.callsOf("list_approved_order_sources")).toHaveLength(1);
    expect(core!.callsOf("list_inspections")).toHaveLength(1);

    // Opened again: the kept rows are on screen before the core's new answer arrives.
    cleanup();
    let answer: (rows: unknown[]) => void = () => undefined;
    core!.handlers.list_service_orders = () => new Promise((resolve) => (answer = resolve));
    render(
      <ServiceOrders
        query=""
        onClearQuery={() => undefined}
        onDirty={() => undefined}
        onBusy={() => undefined}
        open={() => undefined}
        workspace={null}
        canSave
        initialOrderId={null}
        onInitialOrderOpened={() => undefined}
      />,
    );
    const table = screen.getByRole("table", { name: "Ordens de Serviço" });
    expect(within(table).getAllByRole("row")).toHaveLength(4);
    // Asked again once the page has drawn them.
    await waitFor(() => expect(core!.callsOf("list_service_orders")).toHaveLength(2));
    expect(within(table).getAllByRole("row")).toHaveLength(4);
    answer([listRow(3, "open")]);
    await waitFor(() => expect(within(table).getAllByRole("row")).toHaveLength(2));
    expect(core!.callsOf("list_employees")).toHaveLength(1);
  });
});

describe("closing a dialog", () => {
  type User = ReturnType<typeof userEvent.setup>;
  const discardQuestion = "Descartar os campos ainda não salvos?";
  const dialogs: [string, (user: User) => Promise<void>][] = [
    ["Nova Ordem de Serviço", async (user) => user.click(await screen.findByRole("button", { name: "Nova OS" }))],
    ["Tarefa da OS", async (user) => {
      await user.click(await screen.findByRole("button", { name: "Serviços" }));
      await user.click(screen.getByRole("button", { name: "Editar tarefa Trocar pastilhas" }));
    }],
    ["Peça ou material operacional", async (user) => {
      await user.click(await screen.findByRole("button", { name: "Peças e materiais" }));
      await user.click(screen.getByRole("button", { name: "Editar material Cabo" }));
    }],
    ["Dados operacionais", async (user) => user.click(await screen.findByRole("button", { name: "Editar dados operacionais" }))],
    ["Confirmar: Em execução", async (user) => user.click(await screen.findByRole("button", { name: "Em execução" }))],
  ];
  const ways: [string, (user: User, dialog: HTMLElement) => Promise<void>][] = [
    ["Escape", (user) => user.keyboard("{Escape}")],
    ["its close button", (user, dialog) => user.click(within(dialog).getByRole("button", { name: "Fechar" }))],
    ["Cancelar", (user, dialog) => user.click(within(dialog).getByRole("button", { name: "Cancelar" }))],
  ];

  it.each(dialogs)("%s asks the screen's one question, typed or not, whichever way it is left", async (name, open) => {
    const user = name === "Nova Ordem de Serviço" ? startList("", () => null) : start(testOrder());
    const confirm = vi.spyOn(window, "confirm");
    for (const [way, leave] of ways) {
      for (const typed of [false, true]) {
        await open(user);
        const dialog = screen.getByRole("dialog", { name });
        if (typed) await user.type(within(dialog).getAllByRole("textbox").at(-1)!, "Anotado");
        confirm.mockClear().mockReturnValueOnce(false);
        await leave(user, dialog);
        expect(confirm.mock.calls, `${way}, typed: ${typed}`).toEqual([[discardQuestion]]);
        expect(screen.getByRole("dialog", { name })).toBe(dialog);
        confirm.mockReturnValueOnce(true);
        await leave(user, dialog);
        await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
      }
    }
    expect(kitQuestions).toBe(0);
  });
});
