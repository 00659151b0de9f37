// Every dialog holding a form, left every way there is: a clean dialog closes at once, a dialog
// with typed values asks the shell's leave question first, and a press outside closes nothing.
// (The service-order screen's dialogs ask a question of their own instead: see its tests.)
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState, type ReactNode } from "react";
import { describe, expect, it, vi } from "vitest";
import { useRefusal, type Refusal } from "../kit";
import { useEditedSinceOpen } from "../lib/unsavedEdits";
import { AppointmentFormDialog } from "../screens/agenda/AppointmentFormDialog";
import { draftFor } from "../screens/agenda/appointmentForm";
import { ResourcesDialog } from "../screens/agenda/ResourcesDialog";
import { EmployeeForm } from "../screens/employees/EmployeeForm";
import { ActionDialog, emptyDecision } from "../screens/estimates/ActionDialog";
import { FinanceDialog } from "../screens/finance/FinanceDialog";
import { formFor, type Dialog as FinanceDialogKind, type FinanceAnswer } from "../screens/finance/financeModel";
import { ChangeDialog } from "../screens/inventory/ChangeDialog";
import { defaultFields, type Dialog as InventoryDialog } from "../screens/inventory/inventoryModel";
import { DamageWorkspace } from "../screens/inspections/DamageWorkspace";
import { stockProduct, stockWorkspace } from "../testing/listRows";
import { LeaveGuardContext } from "./leaveGuard";

vi.mock("../screens/registers/api", () => ({ registryApi: { saveEmployee: vi.fn(), archiveEmployee: vi.fn(), employeeInspections: vi.fn(() => Promise.resolve([])) } }));

/** A dialog's values kept as its screen keeps them, with whether they changed since it opened. */
function Stateful<T>({ initial, children }: { initial: T; children: (value: T, set: (next: T) => void, dirty: boolean) => ReactNode }) {
  const [value, setValue] = useState(initial);
  const dirty = useEditedSinceOpen(value);
  return <>{children(value, setValue, dirty)}</>;
}

const noop = () => undefined;
const employees = [{ id: "e1", name: "Ana Souza", archived_at: null }];
const inventoryWorkspace = stockWorkspace();
const product = stockProduct();
const financeAnswer = {
  accounts: [],
  titles: [],
  entries: [],
  entries_total: 0,
  transfers: [],
  sources: [],
  summary: {},
  today: "2026-03-10",
} as unknown as FinanceAnswer;

function WithRefusal({ children }: { children: (refusal: Refusal) => ReactNode }) {
  return <>{children(useRefusal())}</>;
}

function inventory(dialog: InventoryDialog) {
  return (onClose: () => void) => (
    <Stateful initial={defaultFields}>
      {(fields, setFields, dirty) => (
        <WithRefusal>
          {(refusal) => (
            <ChangeDialog
              dialog={dialog}
              workspace={inventoryWorkspace}
              fields={fields}
              onField={(name, value) => setFields({ ...fields, [name]: value })}
              lines={[]}
              onLines={noop}
              receipt={{}}
              onReceipt={noop}
              employees={employees}
              employee=""
              onEmployee={noop}
              orders={[]}
              materials={[]}
              sending={false}
              unconfirmed={false}
              error=""
              refusal={refusal}
              dirty={dirty}
              onSubmit={noop}
              onClose={onClose}
            />
          )}
        </WithRefusal>
      )}
    </Stateful>
  );
}

function finance(dialog: FinanceDialogKind) {
  return (onClose: () => void) => (
    <Stateful initial={formFor(dialog, financeAnswer.today)}>
      {(form, setForm, dirty) => (
        <WithRefusal>
          {(refusal) => (
            <FinanceDialog
              dialog={dialog}
              form={form}
              onForm={setForm}
              answer={financeAnswer}
              parties={[]}
              busy={false}
              pending={false}
              employees={employees}
              operator="e1"
              onOperator={noop}
              refusal={refusal}
              dirty={dirty}
              error=""
              onConfirm={noop}
              onResend={noop}
              onClose={onClose}
            />
          )}
        </WithRefusal>
      )}
    </Stateful>
  );
}

interface FormDialog {
  name: string;
  open: (onClose: () => void) => ReactNode;
  /** The field typed into, and its accessible name. */
  field: string;
  closeLabel: string;
  cancel: string;
  /** Whether it closed, for a dialog that closes itself instead of asking its caller. */
  closed?: () => boolean;
  /** Its own button leads back to the dialog's list instead of closing it. */
  backToList?: boolean;
  /** Steps from the opened dialog to its form. */
  reach?: (user: ReturnType<typeof userEvent.setup>) => Promise<void>;
}

const dialogs: FormDialog[] = [
  { name: "Novo produto", open: inventory({ kind: "product", record: null }), field: "Nome do produto", closeLabel: "Fechar cadastro", cancel: "Cancelar" },
  { name: "Novo fornecedor", open: inventory({ kind: "supplier", record: null }), field: "Nome do fornecedor", closeLabel: "Fechar cadastro", cancel: "Cancelar" },
  { name: "Pedido de compra", open: inventory({ kind: "purchase", record: null }), field: "Observações", closeLabel: "Fechar cadastro", cancel: "Cancelar" },
  { name: "Movimentar estoque", open: inventory({ kind: "movement", record: product }), field: "Motivo do registro", closeLabel: "Fechar cadastro", cancel: "Cancelar" },
  {
    name: "Novo atendimento",
    open: (onClose) => (
      <Stateful initial={draftFor(null, "2026-03-10", [])}>
        {(draft, setDraft, dirty) => (
          <WithRefusal>
            {(refusal) => (
              <AppointmentFormDialog
                form={{ kind: "save", record: null, target: "" }}
                draft={draft}
                remark={{ text: "", confirmed: false }}
                choices={{ customers: [], vehicles: [], employees, orders: [], resources: [], preferredSpecialties: [] }}
                saving={false}
                pending={false}
                actor="e1"
                onActor={noop}
                refusal={refusal}
                error=""
                dirty={dirty}
                onDraft={(patch) => setDraft({ ...draft, ...patch })}
                onRemark={noop}
                onConfirm={noop}
                onResend={noop}
                onClose={onClose}
              />
            )}
          </WithRefusal>
        )}
      </Stateful>
    ),
    field: "Título do atendimento",
    closeLabel: "Fechar cadastro",
    cancel: "Voltar",
  },
  {
    name: "Novo recurso físico",
    open: (onClose) => (
      <ResourcesDialog open resources={[]} employees={employees} onClose={onClose} onChanged={noop} onDirty={noop} onBusy={noop} />
    ),
    reach: (user) => user.click(screen.getByRole("button", { name: "Novo recurso físico" })),
    field: "Nome do recurso físico",
    closeLabel: "Fechar cadastro",
    cancel: "Voltar aos recursos",
    backToList: true,
  },
  { name: "Novo título a receber", open: finance({ kind: "title", direction: "receivable" }), field: "Descrição", closeLabel: "Fechar operação", cancel: "Voltar" },
  { name: "Conta financeira", open: finance({ kind: "account" }), field: "Nome da conta", closeLabel: "Fechar operação", cancel: "Voltar" },
  { name: "Transferência interna", open: finance({ kind: "transfer" }), field: "Motivo / observação", closeLabel: "Fechar operação", cancel: "Voltar" },
  {
    name: "Aprovação do orçamento",
    open: (onClose) => (
      <WithRefusal>
        {(refusal) => (
          <Stateful initial={emptyDecision("2026-03-10T09:00")}>
            {(decision, setDecision, dirty) => (
              <ActionDialog
                kind="approved"
                decision={decision}
                onDecision={(patch) => setDecision({ ...decision, ...patch })}
                employees={[]}
                busy={false}
                error=""
                refusal={refusal}
                dirty={dirty}
                onConfirm={noop}
                onClose={onClose}
              />
            )}
          </Stateful>
        )}
      </WithRefusal>
    ),
    field: "Cliente ou representante",
    closeLabel: "Fechar cadastro",
    cancel: "Voltar",
  },
  {
    name: "Nova avaria",
    open: () => <DamageWorkspace damages={[]} photos={[]} readOnly={false} busy={false} onChange={noop} onShowPhoto={noop} onGoToPhotos={noop} />,
    reach: (user) => user.click(screen.getByRole("button", { name: "Adicionar avaria" })),
    closed: () => screen.queryByRole("dialog") === null,
    field: "Descrição",
    closeLabel: "Fechar avaria",
    cancel: "Cancelar edição",
  },
  {
    name: "Novo funcionário",
    open: (onClose) => (
      <EmployeeForm initial={{ id: null, name: "", role: "", phone: "", email: "", notes: "" }} onClose={onClose} onSaved={noop} />
    ),
    field: "Nome completo",
    closeLabel: "Fechar cadastro",
    cancel: "Fechar",
  },
];

type User = ReturnType<typeof userEvent.setup>;
const ways: [string, (user: User, dialog: FormDialog) => Promise<void>][] = [
  ["Escape", (user) => user.keyboard("{Escape}")],
  ["the close button", (user, dialog) => user.click(screen.getByRole("button", { name: dialog.closeLabel }))],
  ["its own button", (user, dialog) => user.click(screen.getByRole("button", { name: dialog.cancel }))],
];

/** The dialog under a leave guard that records what it was asked and answers "Continuar edição". */
function renderDialog(dialog: FormDialog) {
  const asked: boolean[] = [];
  const confirm = vi.fn((dirty: boolean, leave: () => void) => {
    asked.push(dirty);
    if (!dirty) leave();
  });
  const onClose = vi.fn();
  render(<LeaveGuardContext.Provider value={confirm}>{dialog.open(onClose)}</LeaveGuardContext.Provider>);
  return { asked, onClose };
}

const typedField = (dialog: FormDialog) => screen.getByRole("textbox", { name: new RegExp(`^${dialog.field}`) });

describe.each(dialogs)("$name", (dialog) => {
  it.each(ways)("%s leaves it at once while clean, and asks first once something was typed", async (way, leave) => {
    const user = userEvent.setup();
    const clean = renderDialog(dialog);
    await dialog.reach?.(user);
    await leave(user, dialog);
    expect(clean.asked.every((dirty) => !dirty)).toBe(true);
    if (dialog.backToList && way === "its own button") {
      expect(screen.getByRole("button", { name: "Novo recurso físico" })).toBeVisible();
    } else if (dialog.closed) {
      expect(dialog.closed()).toBe(true);
    } else {
      expect(clean.onClose).toHaveBeenCalledTimes(1);
    }
    cleanup();

    const typed = renderDialog(dialog);
    await dialog.reach?.(user);
    await user.type(typedField(dialog), "Texto digitado");
    await leave(user, dialog);
    expect(typed.asked).toEqual([true]);
    expect(typed.onClose).not.toHaveBeenCalled();
    expect(typedField(dialog)).toHaveValue("Texto digitado");
  });

  it("a press outside closes nothing and asks nothing", async () => {
    const user = userEvent.setup();
    const { asked, onClose } = renderDialog(dialog);
    await dialog.reach?.(user);
    await user.type(typedField(dialog), "Texto digitado");
    const overlay = document.querySelector(".dialog-overlay");
    expect(overlay).not.toBeNull();
    fireEvent.pointerDown(overlay!);
    fireEvent.click(overlay!);
    expect(asked).toEqual([]);
    expect(onClose).not.toHaveBeenCalled();
    expect(typedField(dialog)).toHaveValue("Texto digitado");
  });
});
