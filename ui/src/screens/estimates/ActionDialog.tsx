// The estimate screen's confirmation dialog: leaving unsaved edits, copying a revision, issuing
// it, and the customer's decisions with the form that records who, when and how.
import { AppDialog, Button, DialogCancel, ErrorBox, Field, LabelOptions, Notice, SearchSelect, FormattedInput, type Refusal } from "../../kit";
import { decisionChannelLabels, labelOf, revisionStatusLabels } from "../../lib/labels";
import { employeeLabel, type Employee, type EstimateAction } from "./estimateModel";

export type DialogKind = "back" | "revision" | EstimateAction;

export interface DecisionForm {
  employee_id: string;
  occurred_at: string;
  representative: string;
  channel: string;
  notes: string;
  reference: string;
}

export const emptyDecision = (now: string): DecisionForm => ({
  employee_id: "",
  occurred_at: now,
  representative: "",
  channel: "presential",
  notes: "",
  reference: "",
});

const sameNote = "As ações serão registradas no histórico local.";

/** The customer's decisions, which record who registered them. */
export const isDecision = (kind: DialogKind) => kind === "approved" || kind === "refused" || kind === "cancelled";

/** The decision form's employee field in the screen's refusals. */
export const recorderField = "decision_employee_id";
export const recorderMissing = "Selecione quem registrou a decisão.";

function wording(kind: DialogKind): { title: string; description: string } {
  switch (kind) {
    case "back":
      return { title: "Descartar alterações não salvas?", description: sameNote };
    case "revision":
      return {
        title: "Criar nova revisão?",
        description: "A revisão anterior será preservada. Aprovações anteriores não se aplicam à nova revisão.",
      };
    case "issued":
      return {
        title: "Emitir e congelar esta revisão?",
        description: "Itens, valores, dados cadastrais e condições serão congelados. Depois, ajustes exigirão nova revisão.",
      };
    default:
      return { title: `${labelOf(revisionStatusLabels, kind)}: confirmar registro?`, description: sameNote };
  }
}

export interface ActionDialogProps {
  kind: DialogKind;
  decision: DecisionForm;
  onDecision: (patch: Partial<DecisionForm>) => void;
  employees: Employee[];
  busy: boolean;
  error: string;
  /** The screen's refusals: a decision without its employee is answered beside that field. */
  refusal: Refusal;
  onConfirm: () => void;
  onClose: () => void;
  /** Typed values that closing would throw away. */
  dirty: boolean;
}

export function ActionDialog({ kind, decision, onDecision, employees, busy, error, refusal, onConfirm, onClose, dirty }: ActionDialogProps) {
  const { title, description } = wording(kind);
  const decides = isDecision(kind);
  return (
    <AppDialog open onOpenChange={(open) => (open ? undefined : onClose())} title={title} description={description} busy={busy} dirty={dirty}>
      {decides ? (
        <div className="form-grid">
          <div className="field-wide">
            <Notice>
              Registro manual. Não equivale a assinatura digital, autenticação do cliente ou confirmação juridicamente verificada.
            </Notice>
          </div>
          <Field label="Funcionário que registrou" required refusal={refusal} field={recorderField}>
            {(id) => (
              <SearchSelect
                id={id}
                label="Funcionário que registrou"
                value={decision.employee_id}
                disabled={busy}
                marks={refusal.control(recorderField)}
                options={employees.map((employee) => ({ value: employee.id, label: employeeLabel(employee) }))}
                onChange={(value) => onDecision({ employee_id: value })}
              />
            )}
          </Field>
          <Field label="Data e hora da confirmação" required>
            {(id) => (
              <FormattedInput
                kind="datetime"
                id={id}
                value={decision.occurred_at}
                disabled={busy}
                onChange={(typed) => onDecision({ occurred_at: typed })}
              />
            )}
          </Field>
          <Field label="Cliente ou representante informado" required={kind === "approved"}>
            {(id) => (
              <input
                id={id}
                maxLength={120}
                value={decision.representative}
                disabled={busy}
                onChange={(event) => onDecision({ representative: event.target.value })}
              />
            )}
          </Field>
          <Field label="Meio de confirmação">
            {(id) => (
              <select id={id} value={decision.channel} disabled={busy} onChange={(event) => onDecision({ channel: event.target.value })}>
                <LabelOptions labels={decisionChannelLabels} />
              </select>
            )}
          </Field>
          <Field label="Observação / motivo" required={kind !== "approved"} wide>
            {(id) => (
              <textarea
                id={id}
                rows={3}
                maxLength={4000}
                value={decision.notes}
                disabled={busy}
                onChange={(event) => onDecision({ notes: event.target.value })}
              />
            )}
          </Field>
          <Field label="Referência opcional" wide>
            {(id) => (
              <input
                id={id}
                maxLength={500}
                value={decision.reference}
                disabled={busy}
                onChange={(event) => onDecision({ reference: event.target.value })}
              />
            )}
          </Field>
        </div>
      ) : null}
      {error ? <ErrorBox className="estimates-dialog-error">{error}</ErrorBox> : null}
      <div className="form-footer">
        <DialogCancel disabled={busy}>Voltar</DialogCancel>
        <Button type="button" disabled={busy} onClick={onConfirm}>
          {busy ? "Processando…" : "Confirmar"}
        </Button>
      </div>
    </AppDialog>
  );
}
