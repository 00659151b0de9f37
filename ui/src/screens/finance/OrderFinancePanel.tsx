// The finance panel at the end of a service order's overview: its billing summary, the payments
// made on its titles, and the one action of charging the order (creating its receivable title or
// linking an existing one). An envelope whose answer was lost is held and sent again unchanged.
import { useRef, useState } from "react";
import { AppDialog, Button, ErrorBox, Field, LabelOptions, LocalTimeField, useRefusal, FormattedInput, Words } from "../../kit";
import { formatCivilDate, formatTimestamp, missingLocalTime } from "../../lib/dates";
import { formatCurrency } from "../../lib/decimal";
import type { ChangeEnvelope } from "../../lib/envelope";
import { errorText } from "../../lib/errors";
import { labelOf } from "../../lib/labels";
import { useReportedState } from "../agenda/useReportedState";
import { serviceOrdersApi } from "../service_orders/api";
import {
  buildChargeEnvelope,
  chargeAllowed,
  currentTitle,
  emptyChargeForm,
  needsAuthorization,
  type ChargedOrder,
  type ChargeForm,
} from "./orderCharge";
import { authorizationChannelLabels, financeApi, orderFinanceStateLabels, paymentMethodLabels } from "./orderFinance";
import "./finance.css";

export interface OrderFinancePanelProps<Order extends ChargedOrder = ChargedOrder> {
  order: Order;
  employees: readonly { id: string; name: string; archived_at?: string | null }[];
  onSaved: (order: Order) => void;
  onBusy: (busy: boolean) => void;
  onDirty: (dirty: boolean) => void;
  onOpenFinance?: (titleId: string) => void;
}

const money = (value: number | string | null, none: string) => (value === null ? none : formatCurrency(value));

export function OrderFinancePanel<Order extends ChargedOrder>({
  order,
  employees,
  onSaved,
  onBusy,
  onDirty,
  onOpenFinance,
}: OrderFinancePanelProps<Order>) {
  const [open, setOpen] = useState(false);
  const [busy, setBusy] = useState(false);
  const [pending, setPending] = useState(false);
  const [error, setError] = useState("");
  const [form, setForm] = useState<ChargeForm>(emptyChargeForm);
  const held = useRef<ChangeEnvelope | null>(null);
  const refusal = useRefusal();
  const inFlight = useRef(false);
  useReportedState(open || pending, busy, onDirty, onBusy);

  const finance = order.finance;
  if (!finance) {
    return (
      <section className="card order-finance" aria-label="Financeiro da OS">
        <h3>Financeiro da OS</h3>
        <p className="muted">Atualize a ficha para consultar o resumo financeiro.</p>
      </section>
    );
  }

  const title = currentTitle(finance);
  const fromEstimate = Boolean(order.source_revision_id);
  const authorizing = needsAuthorization(order, finance);
  const locked = busy || pending;
  const patch = (change: Partial<ChargeForm>) => setForm((current) => ({ ...current, ...change }));

  const submit = async () => {
    if (inFlight.current) return;
    inFlight.current = true;
    setBusy(true);
    setError("");
    refusal.clear();
    try {
      if (!held.current) held.current = buildChargeEnvelope(order, finance, form);
      try {
        await financeApi.change(held.current);
      } catch (failure) {
        if (typeof failure === "string") held.current = null;
        setPending(held.current !== null);
        throw failure;
      }
      held.current = null;
      setPending(false);
      onSaved(await serviceOrdersApi.get<Order>(order.id));
      setOpen(false);
    } catch (failure) {
      if (!refusal.take(failure)) setError(errorText(failure));
    } finally {
      inFlight.current = false;
      setBusy(false);
    }
  };

  const facts: [string, string][] = [
    [fromEstimate ? "Valor aprovado" : "Valor comercial autorizado", money(finance.reference_cents, "Não definido")],
    ["Total a receber", money(finance.amount_cents, "Sem cobrança compatível")],
    ["Total recebido líquido", money(finance.paid_cents, "Sem cobrança compatível")],
    ["Saldo a receber", money(finance.balance_cents, "Sem cobrança compatível")],
  ];

  return (
    <section className="card order-finance" aria-label="Financeiro da OS">
      <div className="order-finance-toolbar">
        <h3>Financeiro da OS</h3>
        <strong>{labelOf(orderFinanceStateLabels, finance.status)}</strong>
      </div>
      <dl className="order-finance-facts">
        {facts.map(([label, value]) => (
          <div key={label}>
            <dt>{label}</dt>
            <dd>{value}</dd>
          </div>
        ))}
      </dl>
      <p className="muted">
        Aprovar, executar ou entregar não registra recebimento. Peças e tarefas adicionais não autorizam nova cobrança.
      </p>
      {finance.commercial_pending ? (
        <ErrorBox>
          A cobrança existente possui revisão ou valor incompatível. Consulte o título e resolva a autorização comercial; não
          será gerada cobrança duplicada.
        </ErrorBox>
      ) : null}
      {finance.cancelled_order_has_charge ? (
        <ErrorBox>
          OS cancelada com cobrança preservada. Resolva o financeiro explicitamente; pagamentos não são apagados nem estornados
          automaticamente.
        </ErrorBox>
      ) : null}
      <div className="order-finance-actions">
        {chargeAllowed(order, finance) ? (
          <Button
            type="button"
            onClick={() => {
              setError("");
              setOpen(true);
            }}
          >
            {title ? "Vincular cobrança existente" : "Gerar cobrança da OS"}
          </Button>
        ) : null}
        {finance.titles.map((item) => (
          <Button
            key={item.id}
            type="button"
            variant="outline"
            disabled={!onOpenFinance}
            onClick={() => onOpenFinance?.(item.id)}
          >
            {`Consultar financeiro #${item.number}${item.cancelled_at ? " (cancelado)" : ""}`}
          </Button>
        ))}
      </div>
      <details className="order-finance-payments">
        <summary>{`Histórico de recebimentos e estornos (${finance.payments.length})`}</summary>
        {finance.payments.length === 0 ? (
          <p className="muted">Nenhum recebimento ou estorno registrado.</p>
        ) : (
          <div className="table-scroll">
            <table>
              <thead>
                <tr>
                  <th>Data efetiva / registro</th>
                  <th>Operação</th>
                  <th className="money">Valor</th>
                  <th>Forma / referência</th>
                  <th>Responsável / observação</th>
                </tr>
              </thead>
              <tbody>
                {finance.payments.map((payment) => (
                  <tr key={payment.id}>
                    <td>
                      {payment.occurred_at
                        ? formatTimestamp(payment.occurred_at)
                        : `${formatCivilDate(payment.entry_date)} (hora não informada)`}
                      <small>{`Registrado: ${formatTimestamp(payment.created_at)}`}</small>
                    </td>
                    <td>
                      {payment.kind === "payment" ? "Recebimento" : "Estorno"}
                      {payment.reverses_id ? (
                        <small>
                          <Words>{`Original: ${payment.reverses_id}`}</Words>
                        </small>
                      ) : null}
                    </td>
                    <td className="money">{formatCurrency(payment.amount_cents)}</td>
                    <td>
                      {payment.method ? labelOf(paymentMethodLabels, payment.method) : "Não informada (legado)"}
                      {payment.reference ? (
                        <small>
                          <Words>{payment.reference}</Words>
                        </small>
                      ) : null}
                    </td>
                    <td>
                      <Words>{payment.employee_name}</Words>
                      {payment.notes ? (
                        <small>
                          <Words>{payment.notes}</Words>
                        </small>
                      ) : null}
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        )}
      </details>
      <AppDialog
        open={open}
        onOpenChange={(next) => {
          if (!next && !locked) setOpen(false);
        }}
        busy={locked}
        eyebrow="FINANCEIRO DA OS"
        closeLabel="Fechar cobrança"
        title={title ? "Vincular cobrança existente" : "Cobrança da OS"}
        description="Geração explícita de conta a receber. Esta ação não registra pagamento."
      >
        <form
          className="form-grid finance-form"
          noValidate
          onSubmit={(event) => {
            event.preventDefault();
            void submit();
          }}
        >
          <Field label="Responsável pela cobrança" required wide>
            {(id) => (
              <select id={id} value={form.actor} required disabled={locked} onChange={(event) => patch({ actor: event.target.value })}>
                <option value="">Selecione funcionário ativo</option>
                {employees
                  .filter((employee) => !employee.archived_at)
                  .map((employee) => (
                    <option key={employee.id} value={employee.id}>
                      {employee.name}
                    </option>
                  ))}
              </select>
            )}
          </Field>
          <p className="muted field-wide">A seleção não constitui autenticação.</p>
          {title ? (
            <p className="field-wide">{`Será utilizado o título #${title.number}, preservando valor, vencimento e pagamentos.`}</p>
          ) : (
            <>
              <Field label="Vencimento da cobrança" required refusal={refusal} field="due_date">
                {(id) => (
                  <FormattedInput
                    kind="date"
                    id={id}
                    value={form.due_date}
                    disabled={locked}
                    {...refusal.control("due_date")}
                    onChange={(typed) => patch({ due_date: typed })}
                  />
                )}
              </Field>
              {fromEstimate ? (
                <p className="field-wide">
                  {`Valor congelado da revisão aprovada: ${money(finance.reference_cents, "Origem pendente de revisão")}. Alterações operacionais não mudam esse valor.`}
                </p>
              ) : null}
            </>
          )}
          {authorizing ? (
            <>
              <Field label="Valor comercial autorizado (R$)" required refusal={refusal} field="amount">
                {(id) => (
                  <input
                    id={id}
                    inputMode="decimal"
                    value={form.amount}
                    disabled={locked}
                    {...refusal.control("amount")}
                    onChange={(event) => patch({ amount: event.target.value })}
                  />
                )}
              </Field>
              <Field label="Cliente ou representante que autorizou" required>
                {(id) => (
                  <input id={id} value={form.representative} maxLength={200} disabled={locked} onChange={(event) => patch({ representative: event.target.value })} />
                )}
              </Field>
              <Field label="Meio da autorização" required>
                {(id) => (
                  <select id={id} value={form.channel} disabled={locked} onChange={(event) => patch({ channel: event.target.value })}>
                    <LabelOptions labels={authorizationChannelLabels} />
                  </select>
                )}
              </Field>
              <LocalTimeField
                label="Data/hora da autorização"
                value={form.occurred_local}
                choice={form.occurred_choice}
                disabled={locked}
                onChange={(occurred_local, occurred_choice) => patch({ occurred_local, occurred_choice })}
                skippedSentence={missingLocalTime}
                refusal={refusal}
                field="occurred_local"
              />
              <Field label="Referência da autorização (opcional)">
                {(id) => (
                  <input id={id} value={form.reference} maxLength={200} disabled={locked} onChange={(event) => patch({ reference: event.target.value })} />
                )}
              </Field>
              <Field label="Descrição da autorização comercial" required wide>
                {(id) => (
                  <textarea id={id} value={form.authorization_notes} maxLength={2000} disabled={locked} onChange={(event) => patch({ authorization_notes: event.target.value })} />
                )}
              </Field>
            </>
          ) : null}
          <Field label="Motivo da geração ou vínculo" required wide>
            {(id) => (
              <textarea id={id} value={form.notes} maxLength={2000} disabled={locked} onChange={(event) => patch({ notes: event.target.value })} />
            )}
          </Field>
          <label className="finance-check field-wide">
            <input type="checkbox" checked={form.confirmed} required disabled={locked} onChange={(event) => patch({ confirmed: event.target.checked })} />
            Confirmo a autorização comercial e a geração ou vínculo desta cobrança.
          </label>
          <div className="form-footer field-wide">
            <Button type="button" variant="outline" disabled={locked} onClick={() => setOpen(false)}>
              Cancelar
            </Button>
            <Button type="submit" disabled={busy}>
              {busy ? "Registrando…" : "Confirmar cobrança"}
            </Button>
          </div>
        </form>
        {error ? <ErrorBox>{error}</ErrorBox> : null}
        {pending ? (
          <ErrorBox
            actions={
              <Button type="button" variant="outline" disabled={busy} onClick={() => void submit()}>
                Conferir cobrança pendente
              </Button>
            }
          >
            Resposta não confirmada. A mesma chave será reutilizada para evitar duplicação.
          </ErrorBox>
        ) : null}
      </AppDialog>
    </section>
  );
}
