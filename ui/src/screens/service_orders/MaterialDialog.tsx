// "Peça ou material operacional": a material of the order, its quantity typed in units and sent
// in thousandths, its unit from the list or typed by hand ("Personalizada").
import { Field, LabelOptions, FormattedInput, readField, type Refusal } from "../../kit";
import { typedNumber } from "../../lib/decimal";
import { OrderDialog } from "./OrderDialog";
import { isListedUnit, materialUnitOptions } from "./orderDocument";
import { checked, materialStatusLabels, orderMaterialSchema, type OrderMaterialPayload } from "./vocabulary";

export interface MaterialDraft {
  material: OrderMaterialPayload;
  /** The quantity as typed, in units. */
  quantity: string;
  /** The unit is typed by hand. */
  custom: boolean;
}

const customChoice = "__custom";

export function materialDraft(material: OrderMaterialPayload): MaterialDraft {
  return { material, quantity: String(material.quantity_milli / 1000), custom: !isListedUnit(material.unit) };
}

/** The payload of a draft: the typed quantity × 1000, rounded (an empty one is 0). */
function materialPayload(draft: MaterialDraft): OrderMaterialPayload {
  const units = typedNumber(draft.quantity) ?? 0;
  return { ...draft.material, quantity_milli: Number.isFinite(units) ? Math.round(units * 1000) : 0 };
}

/** The material to send; a refused quantity is answered beside its field. */
export function checkedMaterial(draft: MaterialDraft): OrderMaterialPayload {
  const material = materialPayload(draft);
  readField("quantity", () => checked(orderMaterialSchema.shape.quantity_milli, material.quantity_milli));
  return checked(orderMaterialSchema, material);
}

export function MaterialDialog({
  draft,
  busy,
  hasOperator,
  error,
  refusal,
  onDraft,
  onSubmit,
  onClose,
}: {
  draft: MaterialDraft;
  busy: boolean;
  hasOperator: boolean;
  error: string;
  refusal: Refusal;
  onDraft: (next: MaterialDraft) => void;
  onSubmit: () => void;
  onClose: () => void;
}) {
  const { material } = draft;
  const patch = (fields: Partial<OrderMaterialPayload>) => onDraft({ ...draft, material: { ...material, ...fields } });
  return (
    <OrderDialog
      title="Peça ou material operacional"
      description="Sem estoque, compra ou movimentação financeira automática."
      busy={busy}
      hasOperator={hasOperator}
      error={error}
      submitLabel="Salvar material"
      onSubmit={onSubmit}
      onClose={onClose}
    >
      <Field label="Descrição do material" required wide>
        {(id) => (
          <input id={id} required maxLength={500} disabled={busy} value={material.description} onChange={(event) => patch({ description: event.target.value })} />
        )}
      </Field>
      <Field label="Quantidade" required refusal={refusal} field="quantity">
        {(id) => (
          <FormattedInput
            kind="decimal"
            id={id}
            required
            disabled={busy}
            value={draft.quantity}
            {...refusal.control("quantity")}
            onChange={(typed) => onDraft({ ...draft, quantity: typed })}
          />
        )}
      </Field>
      <Field label="Unidade" required>
        {(id) => (
          <select
            id={id}
            disabled={busy}
            value={draft.custom ? customChoice : material.unit}
            onChange={(event) =>
              event.target.value === customChoice
                ? onDraft({ ...draft, custom: true, material: { ...material, unit: "" } })
                : onDraft({ ...draft, custom: false, material: { ...material, unit: event.target.value } })
            }
          >
            {materialUnitOptions.map((option) => (
              <option key={option.value} value={option.value}>
                {option.label}
              </option>
            ))}
            <option value={customChoice}>Personalizada</option>
          </select>
        )}
      </Field>
      {draft.custom ? (
        <Field label="Nome da unidade personalizada" required>
          {(id) => <input id={id} required maxLength={30} disabled={busy} value={material.unit} onChange={(event) => patch({ unit: event.target.value })} />}
        </Field>
      ) : null}
      <Field label="Situação do material">
        {(id) => (
          <select id={id} disabled={busy} value={material.status} onChange={(event) => patch({ status: event.target.value as OrderMaterialPayload["status"] })}>
            <LabelOptions labels={materialStatusLabels} />
          </select>
        )}
      </Field>
      <Field label="Observações do material" wide>
        {(id) => <textarea id={id} rows={3} maxLength={2000} disabled={busy} value={material.notes} onChange={(event) => patch({ notes: event.target.value })} />}
      </Field>
    </OrderDialog>
  );
}
