// "Confirmar: <status>": an order status move, with the delivery time for a delivery and the
// reason for a cancellation.
import { Field, FormattedInput } from "../../kit";
import { localCandidates, missingLocalTime } from "../../lib/dates";
import { labelOf } from "../../lib/labels";
import { OrderDialog } from "./OrderDialog";
import { orderStatusLabels } from "./vocabulary";

export interface StatusDraft {
  target: string;
  confirmed: boolean;
  notes: string;
  /** Local YYYY-MM-DDTHH:MM of the delivery. */
  deliveredLocal: string;
}

/** The status payload; the delivery time as its UTC instant with milliseconds, or empty. */
export function statusPayload(draft: StatusDraft) {
  let delivered_at = "";
  if (draft.deliveredLocal) {
    // A repeated local time (clock turned back) is read as its earlier instant.
    const instant = localCandidates(draft.deliveredLocal)[0];
    if (!instant) throw new Error(missingLocalTime);
    delivered_at = new Date(instant).toISOString();
  }
  return { status: draft.target, confirmed: draft.confirmed, notes: draft.notes, delivered_at };
}

export function StatusDialog({
  draft,
  busy,
  hasOperator,
  error,
  onDraft,
  onSubmit,
  onClose,
}: {
  draft: StatusDraft;
  busy: boolean;
  hasOperator: boolean;
  error: string;
  onDraft: (patch: Partial<StatusDraft>) => void;
  onSubmit: () => void;
  onClose: () => void;
}) {
  const cancelling = draft.target === "cancelled";
  return (
    <OrderDialog
      title={`Confirmar: ${labelOf(orderStatusLabels, draft.target)}`}
      description="A operação será registrada no histórico. Entregue não significa pagamento recebido."
      busy={busy}
      hasOperator={hasOperator}
      error={error}
      submitLabel="Confirmar mudança"
      submitDisabled={!draft.confirmed}
      onSubmit={onSubmit}
      onClose={onClose}
    >
      {draft.target === "delivered" ? (
        <Field label="Data e hora da entrega" required wide>
          {(id) => (
            <FormattedInput
              kind="datetime"
              id={id}
              required
              disabled={busy}
              value={draft.deliveredLocal}
              onChange={(typed) => onDraft({ deliveredLocal: typed })}
            />
          )}
        </Field>
      ) : null}
      <Field label={cancelling ? "Motivo do cancelamento" : "Observação da mudança"} required={cancelling} wide>
        {(id) => (
          <textarea
            id={id}
            rows={3}
            maxLength={2000}
            required={cancelling}
            minLength={cancelling ? 3 : undefined}
            disabled={busy}
            value={draft.notes}
            onChange={(event) => onDraft({ notes: event.target.value })}
          />
        )}
      </Field>
      <label className="field-wide so-check">
        <input type="checkbox" required disabled={busy} checked={draft.confirmed} onChange={(event) => onDraft({ confirmed: event.target.checked })} />
        Confirmo esta mudança de status.
      </label>
    </OrderDialog>
  );
}
