// "Resumo da proposta": the page totals while the user types, the discount fields, the internal
// result (never printed) and the buttons that save, print and act on the revision.
import { Download, Save } from "lucide-react";
import type { ReactNode } from "react";
import { Button, Notice, RefusalMessage, type Refusal } from "../../kit";
import { formatDecimal, formatCurrency } from "../../lib/decimal";
import type { EditorButton } from "./estimateModel";
import type { EstimateTotals } from "./estimateTotals";

export interface SummaryColumnProps {
  itemCount: number;
  totals: EstimateTotals | null;
  totalsFailed: boolean;
  discountKind: string;
  discountText: string;
  refusal: Refusal;
  onDiscount: (kind: string, text: string) => void;
  frozen: boolean;
  stored: boolean;
  dirty: boolean;
  busy: boolean;
  canSave: boolean;
  buttons: EditorButton[];
  includeAcceptance: boolean;
  onIncludeAcceptance: (include: boolean) => void;
  onSave: () => void;
  onPdf: () => void;
  onButton: (button: EditorButton) => void;
}

function Row({ label, children, className }: { label: string; children: ReactNode; className?: string }) {
  return (
    <div className={className ?? "estimates-summary-row"}>
      <span>{label}</span>
      <strong>{children}</strong>
    </div>
  );
}

export function SummaryColumn(props: SummaryColumnProps) {
  const { totals, frozen, busy, dirty, buttons } = props;
  const partial = totals?.partial_cost ? " · parcial" : "";
  const discountLabel = props.discountKind === "percent" ? "Desconto percentual" : "Desconto em reais";
  const has = (button: EditorButton) => buttons.includes(button);
  return (
    <aside className="card estimates-summary" aria-labelledby="estimate-summary-title">
      <div className="section-heading">
        <h2 id="estimate-summary-title">Resumo da proposta</h2>
      </div>
      <div className="estimates-section-body">
        <Row label="Itens">{props.itemCount}</Row>
        {totals ? (
          <>
            <Row label="Mão de obra / serviços técnicos">{formatCurrency(totals.labor)}</Row>
            <Row label="Peças">{formatCurrency(totals.parts)}</Row>
            <Row label="Materiais">{formatCurrency(totals.materials)}</Row>
            <Row label="Demais serviços">{formatCurrency(totals.other)}</Row>
            <Row label="Subtotal">{formatCurrency(totals.subtotal)}</Row>
          </>
        ) : null}
        <div className="estimates-discount">
          <label className="inventory-field">
            <span>Tipo de desconto</span>
            <select
              value={props.discountKind}
              disabled={busy || frozen}
              onChange={(event) => props.onDiscount(event.target.value, "0,00")}
            >
              <option value="fixed">Valor fixo (R$)</option>
              <option value="percent">Percentual (%)</option>
            </select>
          </label>
          <label className="inventory-field">
            <span>{discountLabel}</span>
            <input
              inputMode="decimal"
              value={props.discountText}
              disabled={busy || frozen}
              {...props.refusal.control("discount_text")}
              onChange={(event) => props.onDiscount(props.discountKind, event.target.value)}
            />
            <RefusalMessage refusal={props.refusal} field="discount_text" />
          </label>
        </div>
        {totals ? (
          <>
            <Row label="Desconto aplicado">{formatCurrency(totals.discount)}</Row>
            <Row label="Total ao cliente" className="estimates-summary-row estimates-grand-total">
              {formatCurrency(totals.total)}
            </Row>
            <div className="estimates-internal">
              <strong>Uso interno da oficina</strong>
              <p className="estimates-note">Não aparece no PDF do cliente.</p>
              <Row label={`Custos informados${partial}`}>{formatCurrency(totals.known_cost)}</Row>
              <Row label={`Resultado bruto estimado${partial}`}>{formatCurrency(totals.gross_profit)}</Row>
              <Row label={`Margem sobre venda${partial}`}>
                {totals.margin_bps === null ? "Indisponível" : `${formatDecimal(totals.margin_bps)}%`}
              </Row>
              {totals.partial_cost ? (
                <p className="estimates-note">Existem custos não informados. Resultado e margem são parciais, não lucro integral.</p>
              ) : null}
            </div>
          </>
        ) : (
          <Notice>
            Preencha os valores e vínculos válidos para calcular.{props.totalsFailed ? " Há campos incompletos ou inválidos." : ""}
          </Notice>
        )}
        <p className="estimates-note">Estimativa sem cálculo tributário automático.</p>

        <div className="estimates-summary-actions">
          {frozen ? null : (
            <Button type="button" disabled={busy || !props.canSave} onClick={props.onSave}>
              <Save size={16} aria-hidden="true" />
              Salvar rascunho
            </Button>
          )}
          {has("issued") ? (
            <Button type="button" disabled={busy || dirty} onClick={() => props.onButton("issued")}>
              Emitir revisão
            </Button>
          ) : null}
          {has("approved") ? (
            <Button type="button" disabled={busy} onClick={() => props.onButton("approved")}>
              Registrar aprovação
            </Button>
          ) : null}
          {has("refused") ? (
            <Button type="button" variant="outline" disabled={busy} onClick={() => props.onButton("refused")}>
              Registrar recusa
            </Button>
          ) : null}
          {has("revision") ? (
            <Button type="button" variant="outline" disabled={busy} onClick={() => props.onButton("revision")}>
              Criar nova revisão
            </Button>
          ) : null}
          {has("cancelled") ? (
            <Button type="button" variant="ghost" disabled={busy || dirty} onClick={() => props.onButton("cancelled")}>
              Cancelar orçamento
            </Button>
          ) : null}
          {props.stored ? (
            <>
              <Button type="button" variant="outline" disabled={busy || dirty} onClick={props.onPdf}>
                <Download size={16} aria-hidden="true" />
                Gerar PDF
              </Button>
              <label className="estimates-check">
                <input
                  type="checkbox"
                  checked={props.includeAcceptance}
                  disabled={busy}
                  onChange={(event) => props.onIncludeAcceptance(event.target.checked)}
                />
                Incluir campo de aceite manual
              </label>
            </>
          ) : null}
        </div>
        <p className="estimates-note">
          {dirty ? "Alterações não salvas." : props.stored ? "Dados consultados do SQLite." : "Salve para receber número automático."}
        </p>
      </div>
    </aside>
  );
}
