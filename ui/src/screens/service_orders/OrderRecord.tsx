// The record face of an open order: header with the status moves and the operator, and the
// seven tabs. Every action is handed to the screen, which runs it.
import { ArrowLeft } from "lucide-react";
import type { ReactNode } from "react";
import { Button } from "../../kit";
import { labelOf } from "../../lib/labels";
import { DocumentsTab, type PdfOptions } from "./DocumentsTab";
import { HistoryPanel } from "./HistoryPanel";
import { MaterialsTab } from "./MaterialsTab";
import { displayDate, type Employee, type OrderDocument, type OrderMaterial, type OrderTask } from "./orderDocument";
import { OrderStatusBadge } from "./OrderStatusBadge";
import { OverviewTab } from "./OverviewTab";
import { TasksTab } from "./TasksTab";
import { orderStatusLabels, orderTransitions, sixDigits } from "./vocabulary";

export type RecordTab = "overview" | "tasks" | "staff" | "progress" | "materials" | "history" | "documents";

const tabs: ReadonlyArray<[RecordTab, string]> = [
  ["overview", "Visão geral"],
  ["tasks", "Serviços"],
  ["staff", "Funcionários"],
  ["progress", "Andamento"],
  ["materials", "Peças e materiais"],
  ["history", "Histórico"],
  ["documents", "Documentos"],
];

const moveLabels: Readonly<Record<string, string>> = { completed: "Concluir OS", delivered: "Registrar entrega" };

export interface RecordActions {
  onBack: () => void;
  onActor: (id: string) => void;
  onTab: (tab: RecordTab) => void;
  onStatus: (target: string) => void;
  onEditHeader: () => void;
  onNewTask: (description: string, specialty: string | null) => void;
  onEditTask: (task: OrderTask) => void;
  onNewMaterial: () => void;
  onEditMaterial: (material: OrderMaterial) => void;
  onNote: (text: string) => void;
  onSubmitNote: () => void;
  onPdfOptions: (options: PdfOptions) => void;
  onSavePdf: () => void;
  onOpenInspection: (id: string) => void;
  onOpenInventory: () => void;
}

function StaffTab({ order, employees }: { order: OrderDocument; employees: readonly Employee[] }) {
  const archived = new Set(employees.filter((employee) => employee.archived_at).map((employee) => employee.id));
  return (
    <section className="card so-section">
      <div className="card-title">
        <h2>Funcionários da OS</h2>
      </div>
      <div className="so-body">
        <p>Responsável pela OS: {order.employee_name || "Não atribuído"}</p>
        <ul className="so-staff">
          {order.tasks.map((task) => (
            <li key={task.id}>
              {task.description}: {task.employee_name || "Não atribuído"}
              {task.employee_id && archived.has(task.employee_id) ? " (arquivado — vínculo histórico)" : ""}
            </li>
          ))}
        </ul>
        <p className="muted">
          Selecione responsáveis no editor de cada tarefa. Funcionários arquivados não recebem novas atribuições.
        </p>
      </div>
    </section>
  );
}

export function OrderRecord({
  order,
  employees,
  specialties,
  actor,
  tab,
  busy,
  note,
  pdfOptions,
  finance,
  actions,
}: {
  order: OrderDocument;
  employees: readonly Employee[];
  specialties: readonly string[];
  actor: string;
  tab: RecordTab;
  busy: boolean;
  note: string;
  pdfOptions: PdfOptions;
  finance: ReactNode;
  actions: RecordActions;
}) {
  const vehicle = order.identity.vehicle;
  const history = (heading: string) => (
    <HistoryPanel
      order={order}
      heading={heading}
      note={note}
      busy={busy}
      hasOperator={actor !== ""}
      onNote={actions.onNote}
      onSubmit={actions.onSubmitNote}
    />
  );
  return (
    <>
      <header className="card so-header">
        <div className="so-header-top">
          <Button type="button" variant="ghost" size="sm" disabled={busy} onClick={actions.onBack}>
            <ArrowLeft size={14} aria-hidden="true" />
            Ordens de Serviço
          </Button>
          <div className="inventory-actions">
            {(orderTransitions[order.status] ?? []).map((target) => (
              <Button
                key={target}
                type="button"
                size="sm"
                variant={target === "cancelled" ? "ghost" : "default"}
                disabled={busy}
                onClick={() => actions.onStatus(target)}
              >
                {moveLabels[target] ?? labelOf(orderStatusLabels, target)}
              </Button>
            ))}
          </div>
        </div>
        <div className="so-header-body">
          <div>
            <h2 className="so-title">
              OS {sixDigits(order.number)} <OrderStatusBadge status={order.status} />
            </h2>
            <p>
              {order.identity.customer?.name ?? ""} · {`${vehicle?.brand ?? ""} ${vehicle?.model ?? ""}`.trim()} ·{" "}
              <strong>{vehicle?.plate ?? ""}</strong>
            </p>
            <p className="muted">
              Abertura {displayDate(order.created_at)} · Previsão {displayDate(order.due_date)}
            </p>
          </div>
          <label className="inventory-field so-operator">
            <span>Funcionário que registra a operação</span>
            <select value={actor} onChange={(event) => actions.onActor(event.target.value)}>
              <option value="">Selecione</option>
              {employees
                .filter((employee) => !employee.archived_at)
                .map((employee) => (
                  <option key={employee.id} value={employee.id}>
                    {employee.name}
                  </option>
                ))}
            </select>
            <small className="muted">Identificação informada para o histórico; não constitui autenticação.</small>
          </label>
        </div>
        <nav className="so-tabs" aria-label="Seções da OS">
          {tabs.map(([code, label]) => (
            <button
              key={code}
              type="button"
              className={code === tab ? "so-tab so-tab-current" : "so-tab"}
              aria-current={code === tab ? "page" : undefined}
              onClick={() => actions.onTab(code)}
            >
              {label}
            </button>
          ))}
        </nav>
      </header>

      {tab === "overview" ? (
        <OverviewTab
          order={order}
          busy={busy}
          onEditHeader={actions.onEditHeader}
          onOpenInspection={actions.onOpenInspection}
          finance={finance}
        />
      ) : null}
      {tab === "tasks" ? (
        <TasksTab order={order} specialties={specialties} busy={busy} onNewTask={actions.onNewTask} onEditTask={actions.onEditTask} />
      ) : null}
      {tab === "staff" ? <StaffTab order={order} employees={employees} /> : null}
      {tab === "progress" ? history("Andamento do serviço") : null}
      {tab === "materials" ? (
        <MaterialsTab
          order={order}
          busy={busy}
          onNewMaterial={actions.onNewMaterial}
          onEditMaterial={actions.onEditMaterial}
          onOpenInventory={actions.onOpenInventory}
        />
      ) : null}
      {tab === "history" ? history("Histórico rastreável") : null}
      {tab === "documents" ? (
        <DocumentsTab options={pdfOptions} busy={busy} onOptions={actions.onPdfOptions} onSave={actions.onSavePdf} />
      ) : null}
    </>
  );
}
