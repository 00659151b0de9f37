// The dialog of one finance operation: its fields by kind, the confirm and back buttons, the
// failure and the notice of a command whose answer was lost.
import { useMemo, type ReactNode } from "react";
import {
  AppDialog,
  Button,
  DialogCancel,
  ErrorBox,
  Field,
  LocalTimeField,
  SearchSelect,
  type Refusal,
  type SelectOption,
  FormattedInput,
} from "../../kit";
import { missingLocalTime } from "../../lib/dates";
import { formatMoney, toBigInt } from "../../lib/decimal";
import {
  amountRule,
  categorySuggestions,
  chooseSource,
  dialogTitles,
  type Dialog,
  type FinanceAnswer,
  type FinanceForm,
} from "./financeModel";
import { paymentMethodLabels } from "./orderFinance";

export interface Party {
  id: string;
  name: string;
  kind: "customer" | "supplier";
}

export interface FinanceDialogProps {
  dialog: Dialog;
  form: FinanceForm;
  onForm: (form: FinanceForm) => void;
  answer: FinanceAnswer;
  parties: readonly Party[];
  busy: boolean;
  pending: boolean;
  /** The active employees, and the one chosen to record the operation (the screen's choice). */
  employees: ReadonlyArray<{ id: string; name: string }>;
  operator: string;
  onOperator: (id: string) => void;
  /** A field refused before sending, shown beside it. */
  refusal: Refusal;
  /** Typed values that closing would throw away. */
  dirty: boolean;
  error: string;
  onConfirm: () => void;
  onResend: () => void;
  onClose: () => void;
}

/** Why "Conta da liquidação" offers nothing to choose. */
export const noAccountNote = "Cadastre a primeira conta para registrar liquidações.";

export const pendingInDialog = "Resposta não confirmada. Consulte o resultado com a mesma chave.";

function Text({
  label,
  value,
  onChange,
  disabled,
  required = false,
  wide = false,
  area = false,
  max = 200,
  readOnly = false,
  list,
  field,
  refusal,
}: {
  label: string;
  value: string;
  onChange: (value: string) => void;
  disabled: boolean;
  required?: boolean;
  wide?: boolean;
  area?: boolean;
  max?: number;
  readOnly?: boolean;
  list?: string;
  field: keyof FinanceForm;
  refusal: Refusal;
}) {
  return (
    <Field label={label} required={required} wide={wide} refusal={refusal} field={field}>
      {(id) =>
        area ? (
          <textarea
            id={id}
            value={value}
            maxLength={max}
            disabled={disabled}
            {...refusal.control(field)}
            onChange={(event) => onChange(event.target.value)}
          />
        ) : (
          <input
            id={id}
            value={value}
            maxLength={max}
            disabled={disabled}
            readOnly={readOnly}
            list={list}
            {...refusal.control(field)}
            onChange={(event) => onChange(event.target.value)}
          />
        )
      }
    </Field>
  );
}

function DateInput({
  label,
  value,
  onChange,
  disabled,
  field,
  refusal,
}: {
  label: string;
  value: string;
  onChange: (value: string) => void;
  disabled: boolean;
  field: keyof FinanceForm;
  refusal: Refusal;
}) {
  return (
    <Field label={label} required refusal={refusal} field={field}>
      {(id) => (
        <FormattedInput kind="date" id={id} value={value} disabled={disabled} {...refusal.control(field)} onChange={(typed) => onChange(typed)} />
      )}
    </Field>
  );
}

function Select({
  label,
  value,
  onChange,
  disabled,
  options,
  placeholder,
  required = false,
  wide = false,
  note,
  field,
  refusal,
}: {
  label: string;
  value: string;
  onChange: (value: string) => void;
  disabled: boolean;
  options: readonly [string, string][];
  placeholder?: string;
  required?: boolean;
  wide?: boolean;
  /** A line under the field saying why its list is empty. */
  note?: string;
  field: keyof FinanceForm | "operator";
  refusal: Refusal;
}) {
  return (
    <Field label={label} required={required} wide={wide} refusal={refusal} field={field}>
      {(id) => (
        <>
          <select id={id} value={value} disabled={disabled} {...refusal.control(field)} onChange={(event) => onChange(event.target.value)}>
            {placeholder !== undefined ? <option value="">{placeholder}</option> : null}
            {options.map(([code, text]) => (
              <option key={code} value={code}>
                {text}
              </option>
            ))}
          </select>
          {note ? <p className="muted">{note}</p> : null}
        </>
      )}
    </Field>
  );
}

/** A choice among rows that grow with the workshop's years, in the searchable picker. */
function Picker({
  label,
  value,
  onChange,
  disabled,
  options,
  placeholder,
  displayValue,
  required = false,
  wide = false,
  field,
  refusal,
}: {
  label: string;
  value: string;
  onChange: (value: string) => void;
  disabled: boolean;
  options: readonly SelectOption[];
  placeholder?: string;
  displayValue?: string;
  required?: boolean;
  wide?: boolean;
  field: keyof FinanceForm;
  refusal: Refusal;
}) {
  return (
    <Field label={label} required={required} wide={wide} refusal={refusal} field={field}>
      {(id) => (
        <SearchSelect
          id={id}
          label={label}
          value={value}
          options={options}
          placeholder={placeholder}
          displayValue={displayValue}
          disabled={disabled}
          marks={refusal.control(field)}
          onChange={onChange}
        />
      )}
    </Field>
  );
}

export function FinanceDialog({
  dialog,
  form,
  onForm,
  answer,
  parties,
  busy,
  pending,
  employees,
  operator,
  onOperator,
  refusal,
  dirty,
  error,
  onConfirm,
  onResend,
  onClose,
}: FinanceDialogProps) {
  const locked = busy || pending;
  const set = (patch: Partial<FinanceForm>) => onForm({ ...form, ...patch });
  const text = (key: keyof FinanceForm) => (value: string) => set({ [key]: value } as Partial<FinanceForm>);
  const activeAccounts = answer.accounts.filter((account) => !account.archived_at);
  const accountOptions = activeAccounts.map((account) => [account.id, account.name] as [string, string]);
  const notes = <Text label="Motivo / observação" value={form.notes} onChange={text("notes")} field="notes" refusal={refusal} disabled={locked} required wide area max={2000} />;
  const amount = (readOnly = false) => (
    <Text label="Valor (R$)" value={form.amount} onChange={text("amount")} field="amount" refusal={refusal} disabled={locked} required readOnly={readOnly} />
  );
  const rule = amountRule(dialog, form, answer.sources);
  // The customers and the sources waiting for a title run to tens of thousands: their options are
  // built once per list, not at each keystroke in the dialog.
  const partyOptions = useMemo(() => {
    const byKind: Record<Party["kind"], SelectOption[]> = { customer: [], supplier: [] };
    for (const party of parties) byKind[party.kind].push({ value: party.id, label: party.name });
    return byKind;
  }, [parties]);
  const direction = dialog.kind === "title" ? dialog.direction : undefined;
  const sourceOptions = useMemo(
    () => [
      { value: "", label: "Título manual" },
      ...answer.sources
        .filter((source) => source.direction === direction)
        .map((source) => ({ value: source.key, label: `${source.description} · ${source.party_name} · ${formatMoney(source.reference_cents)}` })),
    ],
    [answer.sources, direction],
  );
  const titleFields = (
    <>
      <Text label="Descrição" value={form.description} onChange={text("description")} field="description" refusal={refusal} disabled={locked} required wide />
      <Text label="Categoria financeira" value={form.category} onChange={text("category")} field="category" refusal={refusal} disabled={locked} required max={80} list="finance-categories" />
      <datalist id="finance-categories">
        {categorySuggestions(answer.titles).map((category) => (
          <option key={category} value={category} />
        ))}
      </datalist>
      <Text label="Valor do título (R$)" value={form.amount} onChange={text("amount")} field="amount" refusal={refusal} disabled={locked} required readOnly={rule.readOnly} />
      <DateInput label="Vencimento confirmado" value={form.due_date} onChange={text("due_date")} field="due_date" refusal={refusal} disabled={locked} />
      {rule.warning ? <p className="field-wide finance-warning">{rule.warning}</p> : null}
      <Text label="Observações" value={form.notes} onChange={text("notes")} field="notes" refusal={refusal} disabled={locked} wide area max={2000} />
    </>
  );
  const paymentFields = (
    <>
      <LocalTimeField
        label="Data/hora efetiva"
        value={form.occurred_local}
        choice={form.occurred_choice}
        disabled={locked}
        onChange={(occurred_local, occurred_choice) => set({ occurred_local, occurred_choice })}
        skippedSentence={missingLocalTime}
        refusal={refusal}
        field="occurred_local"
      />
      <Select
        label="Forma de pagamento"
        value={form.payment_method}
        onChange={text("payment_method")} field="payment_method" refusal={refusal}
        disabled={locked}
        required
        placeholder="Selecione a forma"
        options={Object.entries(paymentMethodLabels)}
      />
      <Text label="Referência do pagamento (opcional)" value={form.payment_reference} onChange={text("payment_reference")} field="payment_reference" refusal={refusal} disabled={locked} />
      {notes}
    </>
  );

  let fields: ReactNode;
  switch (dialog.kind) {
    case "account":
      fields = (
        <>
          <Text label="Nome da conta" value={form.name} onChange={text("name")} field="name" refusal={refusal} disabled={locked} required wide />
          <Select
            label="Tipo"
            value={form.kind}
            onChange={text("kind")} field="kind" refusal={refusal}
            disabled={locked}
            options={[
              ["cash", "Caixa"],
              ["bank", "Banco (controle manual)"],
            ]}
          />
          <label className="finance-check">
            <input type="checkbox" checked={form.allow_negative} disabled={locked} onChange={(event) => set({ allow_negative: event.target.checked })} />
            Permitir saldo negativo
          </label>
          {dialog.account ? null : (
            <>
              <Text label="Saldo inicial (R$), opcional" value={form.amount} onChange={text("amount")} field="amount" refusal={refusal} disabled={locked} />
              <DateInput label="Data do saldo inicial" value={form.entry_date} onChange={text("entry_date")} field="entry_date" refusal={refusal} disabled={locked} />
              <Text label="Motivo do saldo inicial" value={form.notes} onChange={text("notes")} field="notes" refusal={refusal} disabled={locked} wide area max={2000} />
            </>
          )}
        </>
      );
      break;
    case "archive": {
      const verb = dialog.account?.archived_at ? "Restaurar" : "Arquivar";
      fields = <p className="field-wide">{`${verb} a conta ${dialog.account?.name ?? ""}? O histórico será preservado.`}</p>;
      break;
    }
    case "adjust":
      fields = (
        <>
          <Text label="Ajuste em R$ (use sinal negativo para saída)" value={form.amount} onChange={text("amount")} field="amount" refusal={refusal} disabled={locked} required />
          <DateInput label="Data efetiva" value={form.entry_date} onChange={text("entry_date")} field="entry_date" refusal={refusal} disabled={locked} />
          {notes}
        </>
      );
      break;
    case "title": {
      const source = answer.sources.find((item) => item.key === form.source && item.direction === dialog.direction);
      fields = (
        <>
          <Picker
            label="Origem"
            // An origin no longer waiting (a newer answer of the core) makes a manual title, as sent.
            value={source ? form.source : ""}
            onChange={(key) => onForm(chooseSource(form, answer.sources.find((item) => item.key === key && item.direction === dialog.direction)))}
            field="source"
            refusal={refusal}
            disabled={locked}
            wide
            options={sourceOptions}
          />
          {source ? (
            <p className="field-wide">
              {`Contraparte: ${source.party_name}. Revisões aprovadas mantêm o valor comercial congelado; adicionais exigem autorização em orçamento próprio.`}
            </p>
          ) : (
            <>
              <Select
                label="Tipo de contraparte"
                value={form.party_kind}
                onChange={(party_kind) => set({ party_kind, party_id: "" })}
                field="party_kind"
                refusal={refusal}
                disabled={locked}
                options={[
                  ["other", "Outro"],
                  ["customer", "Cliente"],
                  ["supplier", "Fornecedor"],
                ]}
              />
              {form.party_kind === "other" ? (
                <Text label="Nome da contraparte" value={form.party_name} onChange={text("party_name")} field="party_name" refusal={refusal} disabled={locked} required />
              ) : (
                <Picker
                  label="Cadastro vinculado"
                  value={form.party_id}
                  onChange={text("party_id")}
                  field="party_id"
                  refusal={refusal}
                  disabled={locked}
                  required
                  placeholder="Selecione"
                  // The register of an origin no longer waiting may be archived: its name, as sent.
                  displayValue={form.party_id ? form.party_name : undefined}
                  options={partyOptions[form.party_kind as Party["kind"]] ?? []}
                />
              )}
            </>
          )}
          {titleFields}
        </>
      );
      break;
    }
    case "edit":
      fields = (
        <>
          {titleFields}
          <Text label="Motivo da correção" value={form.reason} onChange={text("reason")} field="reason" refusal={refusal} disabled={locked} required wide area max={2000} />
        </>
      );
      break;
    case "cancel":
    case "note":
      fields = notes;
      break;
    case "payment": {
      const title = dialog.title!;
      const open = toBigInt(title.amount_cents) - toBigInt(title.paid_cents);
      fields = (
        <>
          <p className="field-wide">{`${title.description} · saldo ${formatMoney(open)}`}</p>
          <Select
            label="Conta da liquidação"
            value={form.account_id}
            onChange={text("account_id")} field="account_id" refusal={refusal}
            disabled={locked}
            required
            placeholder="Selecione"
            options={activeAccounts.map((account) => [account.id, `${account.name} · ${formatMoney(account.balance_cents)}`] as [string, string])}
            note={activeAccounts.length === 0 ? noAccountNote : undefined}
          />
          {amount()}
          {paymentFields}
        </>
      );
      break;
    }
    case "reverse":
      fields = (
        <>
          {amount()}
          {paymentFields}
        </>
      );
      break;
    case "transfer":
      fields = (
        <>
          <Select label="Conta de origem" value={form.account_id} onChange={text("account_id")} field="account_id" refusal={refusal} disabled={locked} required placeholder="Selecione" options={accountOptions} />
          <Select label="Conta de destino" value={form.to_account_id} onChange={text("to_account_id")} field="to_account_id" refusal={refusal} disabled={locked} required placeholder="Selecione" options={accountOptions} />
          {amount()}
          <DateInput label="Data efetiva" value={form.entry_date} onChange={text("entry_date")} field="entry_date" refusal={refusal} disabled={locked} />
          {notes}
        </>
      );
      break;
    case "transfer_reverse":
      fields = (
        <>
          <DateInput label="Data efetiva" value={form.entry_date} onChange={text("entry_date")} field="entry_date" refusal={refusal} disabled={locked} />
          {notes}
        </>
      );
      break;
  }

  return (
    <AppDialog
      open
      onOpenChange={(next) => {
        if (!next && !locked) onClose();
      }}
      busy={locked}
      dirty={dirty}
      eyebrow="FINANCEIRO"
      closeLabel="Fechar operação"
      title={dialogTitles[dialog.kind]}
      description="Confirme os valores e o responsável. As operações ficam registradas no histórico local."
    >
      <form
        className="form-grid finance-form"
        noValidate
        onSubmit={(event) => {
          event.preventDefault();
          onConfirm();
        }}
      >
        <Select
          label="Responsável pelo registro"
          value={operator}
          onChange={onOperator}
          disabled={locked}
          required
          wide
          placeholder="Selecione funcionário"
          options={employees.map((employee) => [employee.id, employee.name] as [string, string])}
          field="operator"
          refusal={refusal}
        />
        {fields}
        {error ? <ErrorBox className="field-wide">{error}</ErrorBox> : null}
        {pending ? (
          <ErrorBox
            className="field-wide"
            actions={
              <Button type="button" variant="outline" disabled={busy} onClick={onResend}>
                Conferir operação pendente
              </Button>
            }
          >
            {pendingInDialog}
          </ErrorBox>
        ) : null}
        <div className="form-footer field-wide">
          <DialogCancel disabled={locked}>Voltar</DialogCancel>
          <Button type="submit" disabled={locked}>
            {busy ? "Registrando…" : "Confirmar registro"}
          </Button>
        </div>
      </form>
    </AppDialog>
  );
}
