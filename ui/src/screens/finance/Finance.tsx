// The finance screen: accounts, receivable and payable titles, cash entries, transfers and the
// finance history, each operation in its own dialog and sent as one `change_finance` command.
// A command whose answer was lost is kept and sent again with the same request id.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { AppDialog, Button, type CellLine, digitVariants, ErrorBox, LabelOptions, Loader, Notice, SuccessBox, TableScroll, VirtualTable, type VirtualColumn, useRefusal, FormattedInput, Words } from "../../kit";
import { formatCivilDate, formatTimestamp } from "../../lib/dates";
import { formatMoney, longestScaled, toBigInt } from "../../lib/decimal";
import type { ChangeEnvelope } from "../../lib/envelope";
import { errorText } from "../../lib/errors";
import { usePausedText } from "../../lib/usePausedText";
import { useEditedSinceOpen } from "../../lib/unsavedEdits";
import { entryKindLabels, financeEventLabels, labelOf, titleStatusLabels } from "../../lib/labels";
import type { ScreenProps } from "../../shell/screenContract";
import type { FinanceTab } from "../../shell/startTargets";
import { useReportedState } from "../agenda/useReportedState";
import { inventoryApi } from "../inventory/api";
import { defaultInventoryRead } from "../inventory/inventoryModel";
import { registryApi } from "../registers/api";
import { financeApi, type FinanceRead } from "./api";
import { FinanceDialog, type Party } from "./FinanceDialog";
import {
  buildFinanceCommand,
  filterAccounts,
  filterTitles,
  filterTransfers,
  formFor,
  pageSize,
  situation,
  tabLabels,
  type Dialog,
  type FinanceAnswer,
  type FinanceEntry,
  type FinanceEvent,
  type FinanceForm,
  type FinanceTitle,
  type FinanceTransfer,
  type Tab,
} from "./financeModel";
import { paymentMethodLabels } from "./orderFinance";
import "./finance.css";
import { countOf } from "../../lib/text";

export interface FinanceProps extends ScreenProps {
  initialTitleId: string | null;
  initialTab: FinanceTab;
}

interface Employee {
  id: string;
  name: string;
  archived_at: string | null;
}

const tabs = Object.keys(tabLabels) as Tab[];

/** The read of a screen just opened: no period, every account, the first page. */
const firstRead = (query: string): FinanceRead => ({ from: "", until: "", account_id: null, query, offset: 0, limit: pageSize });
const pendingOnPage = "Resposta não confirmada. Reenvie a mesma operação para consultar seu resultado sem duplicar.";

export function Finance({ query, onDirty, onBusy, open, workspace, initialTab, initialTitleId }: FinanceProps) {
  // What the page kept of the first read is shown until the core answers it again.
  const [data, setData] = useState<FinanceAnswer | null>(
    () => financeApi.kept<FinanceAnswer>(firstRead(query)) ?? null,
  );
  const [employees, setEmployees] = useState<Employee[]>([]);
  const [suppliers, setSuppliers] = useState<Party[]>([]);
  const [operator, setOperator] = useState("");
  const [tab, setTab] = useState<Tab>(initialTab);
  const [dialog, setDialog] = useState<Dialog | null>(null);
  const [form, setForm] = useState<FinanceForm | null>(null);
  const [from, setFrom] = useState("");
  const [until, setUntil] = useState("");
  const [accountFilter, setAccountFilter] = useState("");
  const [situationFilter, setSituationFilter] = useState("");
  const [showArchived, setShowArchived] = useState(false);
  const [entriesOffset, setEntriesOffset] = useState(0);
  const [titlesPage, setTitlesPage] = useState(0);
  const [historyTarget, setHistoryTarget] = useState<string | null>(null);
  const [historyOffset, setHistoryOffset] = useState(0);
  const [historyRows, setHistoryRows] = useState<FinanceEvent[]>([]);
  const [evidence, setEvidence] = useState<FinanceEvent | null>(null);
  const [busy, setBusy] = useState(false);
  const [pending, setPending] = useState(false);
  const [error, setError] = useState("");
  const [notice, setNotice] = useState("");
  const [initialTitle, setInitialTitle] = useState(initialTitleId);
  const [reloads, setReloads] = useState(0);
  const loadCount = useRef(0);
  const historyCount = useRef(0);
  const sending = useRef(false);
  const pendingCommand = useRef<ChangeEnvelope | null>(null);
  useReportedState(dialog !== null || pending, busy, onDirty, onBusy);
  const typed = useEditedSinceOpen(dialog ? form : null);
  const refusal = useRefusal();

  useEffect(() => setTab(initialTab), [initialTab]);
  useEffect(() => setInitialTitle(initialTitleId), [initialTitleId]);

  useEffect(() => {
    registryApi.employees<Employee[] | null>().then(
      (list) => setEmployees((list ?? []).filter((employee) => !employee.archived_at)),
      (failure) => setError(errorText(failure)),
    );
    // Only the suppliers are used: the inventory screen's first read, kept by the page, gives them.
    inventoryApi.loadKept<{ suppliers: { id: string; name: string; archived_at: string | null }[] } | null>(defaultInventoryRead).then(
      (answer) =>
        setSuppliers(
          (answer?.suppliers ?? []).filter((supplier) => !supplier.archived_at).map((supplier) => ({ id: supplier.id, name: supplier.name, kind: "supplier" })),
        ),
      (failure) => setError(errorText(failure)),
    );
  }, []);

  // The latest load wins; an answer to an earlier one is dropped. Typing reads once the keys pause.
  const searched = usePausedText(query);
  const [reading, setReading] = useState(false);
  useEffect(() => {
    const count = ++loadCount.current;
    const read: FinanceRead = { from, until, account_id: accountFilter || null, query: searched, offset: entriesOffset, limit: pageSize };
    setReading(true);
    financeApi.load<FinanceAnswer>(read).then(
      (answer) => {
        if (count !== loadCount.current) return;
        setData(answer);
        setReading(false);
      },
      (failure) => {
        if (count !== loadCount.current) return;
        setError(errorText(failure));
        setReading(false);
      },
    );
  }, [from, until, accountFilter, searched, entriesOffset, reloads]);

  // A new filter starts the lists again at their first page.
  useEffect(() => {
    setEntriesOffset(0);
    setTitlesPage(0);
  }, [from, until, accountFilter, query, situationFilter]);

  useEffect(() => {
    if (tab !== "history") return;
    const count = ++historyCount.current;
    financeApi.history<FinanceEvent[]>(historyTarget, historyOffset).then(
      (rows) => {
        if (count === historyCount.current) setHistoryRows(rows);
      },
      (failure) => {
        if (count === historyCount.current) setError(errorText(failure));
      },
    );
  }, [tab, historyTarget, historyOffset, reloads]);

  const reload = useCallback(() => setReloads((n) => n + 1), []);
  const locked = busy || pending;
  // Once per workspace and supplier list: the customers run to tens of thousands.
  const parties = useMemo<Party[]>(
    () => [
      ...(workspace?.customers ?? [])
        .filter((customer) => !customer.archived_at)
        .map((customer) => ({ id: customer.id, name: customer.name, kind: "customer" as const })),
      ...suppliers,
    ],
    [workspace, suppliers],
  );

  const openDialog = (next: Dialog) => {
    if (locked || !data) return;
    setError("");
    refusal.clear();
    setDialog(next);
    setForm(formFor(next, data.today));
  };
  const showHistory = (target: string | null) => {
    setHistoryTarget(target);
    setHistoryOffset(0);
    setTab("history");
  };

  const submit = async (resend: boolean) => {
    if (sending.current) return;
    sending.current = true;
    setBusy(true);
    setError("");
    refusal.clear();
    try {
      let command = resend ? pendingCommand.current : null;
      if (resend && !command) throw new Error("Nenhum comando pendente.");
      command ??= buildFinanceCommand(data, dialog, form!, operator);
      pendingCommand.current = command;
      try {
        await financeApi.change(command);
      } catch (failure) {
        // A sentence is the core's final word; anything else leaves the outcome open.
        if (typeof failure === "string") pendingCommand.current = null;
        setPending(pendingCommand.current !== null);
        throw failure;
      }
      pendingCommand.current = null;
      setPending(false);
      setDialog(null);
      setNotice("Operação registrada no SQLite local.");
      reload();
    } catch (failure) {
      if (!refusal.take(failure)) setError(errorText(failure));
    } finally {
      sending.current = false;
      setBusy(false);
    }
  };

  const today = data?.today ?? "";
  // The shown tab's list, filtered once per answer and filter: the titles of ten years run to
  // hundreds of thousands.
  const titles = useMemo(
    () =>
      data && (tab === "receivable" || tab === "payable")
        ? filterTitles(data.titles, { direction: tab, initialTitleId: initialTitle, from, until, situation: situationFilter, query, today })
        : [],
    [data, tab, initialTitle, from, until, situationFilter, query, today],
  );
  const transfers = useMemo(
    () => (data && tab === "transfers" ? filterTransfers(data.transfers, accountFilter, query) : []),
    [data, tab, accountFilter, query],
  );
  const activeAccounts = data?.accounts.filter((account) => !account.archived_at) ?? [];
  const noOperator = employees.length === 0;

  const rowAction = (label: string, action: () => void, disabled = false) => (
    <Button type="button" size="sm" variant="outline" disabled={disabled} onClick={action}>
      {label}
    </Button>
  );
  const historyButton = (target: string) => (
    <Button type="button" size="sm" variant="ghost" onClick={() => showHistory(target)}>
      Histórico
    </Button>
  );

  const titleTab = (direction: "receivable" | "payable") => {
    if (!data) return null;
    const pages = Math.max(1, Math.ceil(titles.length / pageSize));
    const page = Math.min(titlesPage, pages - 1);
    const shown = titles.slice(page * pageSize, (page + 1) * pageSize);
    return (
      <section className="card finance-list" aria-label={tabLabels[direction]}>
        <div className="finance-toolbar">
          <p>
            {"Saldo previsto no período (todas as contas): "}
            <strong>{formatMoney(direction === "receivable" ? data.summary.expected_in_cents : data.summary.expected_out_cents)}</strong>
          </p>
          <Button type="button" disabled={locked || noOperator} onClick={() => openDialog({ kind: "title", direction })}>
            {`Novo título ${direction === "receivable" ? "a receber" : "a pagar"}`}
          </Button>
        </div>
        {shown.length === 0 ? (
          <p className="muted">Nenhum título para os filtros atuais.</p>
        ) : (
          <TableScroll className="finance-table" label={tabLabels[direction]}>
            <thead>
              <tr>
                <th>Título / contraparte</th>
                <th>Vencimento</th>
                <th>Valor</th>
                <th>Liquidado</th>
                <th>Saldo</th>
                <th>Situação</th>
                <th>Ações</th>
              </tr>
            </thead>
            <tbody>
              {shown.map((title) => (
                <TitleRow
                  key={title.id}
                  title={title}
                  today={today}
                  locked={locked}
                  open={open}
                  onDialog={(kind) => openDialog({ kind, title })}
                  history={historyButton(title.id)}
                />
              ))}
            </tbody>
          </TableScroll>
        )}
        <Pager
          label={`${countOf(titles.length, "título", "títulos")} · página ${page + 1}`}
          first={page === 0}
          last={page >= pages - 1}
          onMove={(step) => setTitlesPage(page + step)}
        />
      </section>
    );
  };

  const accountsTab = () => {
    if (!data) return null;
    const accounts = filterAccounts(data.accounts, showArchived, query);
    return (
      <section className="card finance-list" aria-label="Contas">
        <div className="finance-toolbar">
          <label className="finance-check">
            <input type="checkbox" checked={showArchived} onChange={(event) => setShowArchived(event.target.checked)} />
            Mostrar arquivadas
          </label>
          <Button type="button" disabled={locked || noOperator} onClick={() => openDialog({ kind: "account" })}>
            Nova conta
          </Button>
        </div>
        {data.accounts.length === 0 ? (
          <p className="muted">Cadastre a primeira conta para registrar liquidações.</p>
        ) : (
          <TableScroll className="finance-table" label="Contas">
            <thead>
              <tr>
                <th>Conta</th>
                <th>Política</th>
                <th>Saldo</th>
                <th>Ações</th>
              </tr>
            </thead>
            <tbody>
              {accounts.map((account) => (
                <tr key={account.id}>
                  <td>
                    <Words>{account.name}</Words>
                    <small>{`${account.kind === "cash" ? "Caixa" : "Banco (controle manual)"}${account.archived_at ? " · Arquivada" : ""}`}</small>
                  </td>
                  <td>{account.allow_negative ? "Saldo negativo permitido" : "Bloquear saldo negativo"}</td>
                  <td className="money">{formatMoney(account.balance_cents)}</td>
                  <td>
                    <div className="finance-row-actions">
                      {account.archived_at ? null : (
                        <>
                          {rowAction("Editar", () => openDialog({ kind: "account", account }), locked)}
                          {rowAction("Ajustar saldo", () => openDialog({ kind: "adjust", account }), locked)}
                        </>
                      )}
                      {account.archived_at
                        ? rowAction("Restaurar", () => openDialog({ kind: "archive", account }), locked)
                        : rowAction("Arquivar", () => openDialog({ kind: "archive", account }), locked || toBigInt(account.balance_cents) !== 0n)}
                      {historyButton(account.id)}
                    </div>
                  </td>
                </tr>
              ))}
            </tbody>
          </TableScroll>
        )}
      </section>
    );
  };

  const cashTab = () => {
    if (!data) return null;
    return (
      <section className="card finance-list" aria-label="Caixa">
        <p className="muted">
          Aberturas, ajustes e transferências não compõem receita ou despesa. Valores realizados consideram as datas informadas pelo operador.
        </p>
        {data.entries.length === 0 ? (
          <p className="muted">Nenhum lançamento no período.</p>
        ) : (
          <TableScroll className="finance-table" label="Caixa">
            <thead>
              <tr>
                <th>Data</th>
                <th>Conta</th>
                <th>Tipo / título</th>
                <th>Valor</th>
                <th>Observação</th>
                <th>Ações</th>
              </tr>
            </thead>
            <tbody>
              {data.entries.map((entry) => (
                <EntryRow
                  key={entry.id}
                  entry={entry}
                  locked={locked}
                  onReverse={() => openDialog({ kind: "reverse", entry })}
                  history={historyButton(entry.title_id ?? entry.account_id)}
                />
              ))}
            </tbody>
          </TableScroll>
        )}
        <Pager
          label={`${countOf(data.entries_total, "lançamento", "lançamentos")} · página ${entriesOffset / pageSize + 1}`}
          first={entriesOffset === 0}
          last={entriesOffset + pageSize >= data.entries_total}
          onMove={(step) => setEntriesOffset(Math.max(0, entriesOffset + step * pageSize))}
        />
      </section>
    );
  };

  const transfersTab = () => {
    if (!data) return null;
    return (
      <section className="card finance-list" aria-label="Transferências">
        <div className="finance-toolbar">
          <p className="muted">Movimentação interna entre contas; o par de lançamentos é atômico.</p>
          <Button type="button" disabled={locked || noOperator || activeAccounts.length < 2} onClick={() => openDialog({ kind: "transfer" })}>
            Nova transferência
          </Button>
        </div>
        {transfers.length === 0 ? null : (
          <VirtualTable
            label="Transferências"
            className="finance-table"
            rows={transfers}
            rowKey={transferKey}
            rowHeight={56}
            columns={transferColumns(locked, (transfer) => openDialog({ kind: "transfer_reverse", transfer }), historyButton)}
          />
        )}
      </section>
    );
  };

  const historyTab = () => (
    <section className="card finance-list" aria-label="Histórico">
      <div className="finance-toolbar">
        <h3>{historyTarget ? "Histórico do registro selecionado" : "Histórico financeiro completo"}</h3>
        <Button type="button" variant="outline" onClick={() => showHistory(null)}>
          Todos os registros
        </Button>
      </div>
      {historyRows.length === 0 ? (
        <p className="muted">Nenhuma movimentação nesta página.</p>
      ) : (
        <ul className="finance-history">
          {historyRows.map((event) => (
            <li key={event.id}>
              <span>{[labelOf(financeEventLabels, event.action), event.employee_name, formatTimestamp(event.created_at)].join(" · ")}</span>
              <Button type="button" size="sm" variant="ghost" onClick={() => setEvidence(event)}>
                Detalhes auditáveis
              </Button>
            </li>
          ))}
        </ul>
      )}
      <Pager
        label={`Página ${historyOffset / pageSize + 1}`}
        first={historyOffset === 0}
        last={historyRows.length < pageSize}
        onMove={(step) => setHistoryOffset(Math.max(0, historyOffset + step * pageSize))}
      />
    </section>
  );

  const content: Record<Tab, () => React.ReactNode> = {
    receivable: () => titleTab("receivable"),
    payable: () => titleTab("payable"),
    accounts: accountsTab,
    cash: cashTab,
    transfers: transfersTab,
    history: historyTab,
  };

  return (
    <div className="finance-module">
      <p className="muted">
        Registros manuais em BRL. Selecione o responsável; essa seleção não constitui autenticação. Não há conexão bancária ou emissão fiscal.
      </p>
      {initialTitle ? (
        <Notice actions={<Button type="button" variant="outline" size="sm" onClick={() => setInitialTitle(null)}>Exibir todos os títulos</Button>}>
          Consulta do título vinculado à OS.
        </Notice>
      ) : null}
      {error ? <ErrorBox>{error}</ErrorBox> : null}
      {notice ? <SuccessBox onDismiss={() => setNotice("")}>{notice}</SuccessBox> : null}
      {pending && !dialog ? (
        <ErrorBox
          actions={
            <Button type="button" variant="outline" disabled={busy} onClick={() => void submit(true)}>
              Conferir operação pendente
            </Button>
          }
        >
          {pendingOnPage}
        </ErrorBox>
      ) : null}
      <div className="finance-toolbar">
        <div className="finance-tabs" role="tablist" aria-label="Áreas do financeiro">
          {tabs.map((code) => (
            <Button
              key={code}
              type="button"
              role="tab"
              size="sm"
              variant="outline"
              aria-selected={tab === code}
              disabled={locked}
              onClick={() => {
                setTab(code);
                setSituationFilter("");
              }}
            >
              {tabLabels[code]}
            </Button>
          ))}
        </div>
        <label>
          Responsável pelo registro
          <select value={operator} disabled={locked} onChange={(event) => setOperator(event.target.value)}>
            <option value="">Selecione funcionário</option>
            {employees.map((employee) => (
              <option key={employee.id} value={employee.id}>
                {employee.name}
              </option>
            ))}
          </select>
        </label>
      </div>
      {data ? (
        <>
          <dl className="finance-figures">
            {(
              [
                ["Saldo das contas ativas", data.summary.balance_cents],
                ["Recebido no período", data.summary.income_cents],
                ["Pago no período", data.summary.expense_cents],
                ["Resultado realizado", data.summary.net_cents],
              ] as const
            ).map(([label, value]) => (
              <div key={label}>
                <dt>{label}</dt>
                <dd>{formatMoney(value)}</dd>
              </div>
            ))}
          </dl>
          <div className="finance-toolbar finance-filters">
            {tab === "receivable" || tab === "payable" || tab === "cash" ? (
              <>
                <label>
                  {tab === "cash" ? "Realizado de" : "Vencimento de"}
                  <FormattedInput kind="date" standalone value={from} onChange={(typed) => setFrom(typed)} />
                </label>
                <label>
                  Até
                  <FormattedInput kind="date" standalone value={until} onChange={(typed) => setUntil(typed)} />
                </label>
              </>
            ) : null}
            {tab === "receivable" || tab === "payable" ? (
              <label>
                Situação
                <select value={situationFilter} onChange={(event) => setSituationFilter(event.target.value)}>
                  <option value="">Todas</option>
                  <LabelOptions labels={titleStatusLabels} />
                </select>
              </label>
            ) : null}
            {tab === "cash" || tab === "transfers" ? (
              <label>
                Conta
                <select value={accountFilter} onChange={(event) => setAccountFilter(event.target.value)}>
                  <option value="">Todas as contas</option>
                  {data.accounts.map((account) => (
                    <option key={account.id} value={account.id}>
                      {account.name}
                    </option>
                  ))}
                </select>
              </label>
            ) : null}
            <Button type="button" variant="outline" disabled={busy} onClick={reload}>
              Atualizar dados
            </Button>
          </div>
          {reading ? <Notice icon={<Loader />}>Carregando financeiro local…</Notice> : null}
          {content[tab]()}
        </>
      ) : (
        <Notice icon={<Loader />}>Carregando financeiro local…</Notice>
      )}
      {dialog && form && data ? (
        <FinanceDialog
          dialog={dialog}
          form={form}
          onForm={setForm}
          answer={data}
          parties={parties}
          busy={busy}
          pending={pending}
          employees={employees}
          operator={operator}
          onOperator={setOperator}
          refusal={refusal}
          dirty={typed}
          error={error}
          onConfirm={() => void submit(false)}
          onResend={() => void submit(true)}
          onClose={() => setDialog(null)}
        />
      ) : null}
      {evidence ? (
        <AppDialog
          open
          onOpenChange={(next) => {
            if (!next) setEvidence(null);
          }}
          eyebrow="FINANCEIRO"
          closeLabel="Fechar evidência"
          title="Evidência financeira"
          description="Comando, valores anteriores e posteriores preservados no SQLite."
        >
          <pre className="finance-evidence">{evidenceText(evidence.detail)}</pre>
        </AppDialog>
      ) : null}
    </div>
  );
}

function Pager({ label, first, last, onMove }: { label: string; first: boolean; last: boolean; onMove: (step: 1 | -1) => void }) {
  return (
    <div className="finance-pager">
      <Button type="button" size="sm" variant="outline" disabled={first} onClick={() => onMove(-1)}>
        Anteriores
      </Button>
      <span>{label}</span>
      <Button type="button" size="sm" variant="outline" disabled={last} onClick={() => onMove(1)}>
        Próximos
      </Button>
    </div>
  );
}

/** The event's detail printed as JSON with two-space indentation (as stored when unreadable). */
export function evidenceText(detail: string): string {
  try {
    return JSON.stringify(JSON.parse(detail), null, 2);
  } catch {
    return detail;
  }
}

function TitleRow({
  title,
  today,
  locked,
  open,
  onDialog,
  history,
}: {
  title: FinanceTitle;
  today: string;
  locked: boolean;
  open: ScreenProps["open"];
  onDialog: (kind: "payment" | "edit" | "cancel" | "note") => void;
  history: React.ReactNode;
}) {
  const amount = toBigInt(title.amount_cents);
  const paid = toBigInt(title.paid_cents);
  let origin: { label: string; go: () => void } | null = null;
  if (title.source_snapshot) {
    let snapshot: { revision_id?: string; purchase_id?: string } = {};
    try {
      snapshot = JSON.parse(title.source_snapshot) as typeof snapshot;
    } catch {
      snapshot = {};
    }
    origin =
      title.source_kind === "estimate"
        ? { label: "Ver orçamento", go: () => snapshot.revision_id && open({ kind: "estimate", id: snapshot.revision_id }) }
        : { label: "Ver compras", go: () => snapshot.purchase_id && open({ kind: "purchase", id: snapshot.purchase_id }) };
  }
  return (
    <tr>
      <td>
        <Words>{`#${title.number} · ${title.description}`}</Words>
        <small>
          <Words>{`${title.party_name} · ${title.category}`}</Words>
        </small>
        {title.order_id ? (
          <Button type="button" size="sm" variant="ghost" onClick={() => open({ kind: "service_order", id: title.order_id! })}>
            Ver OS vinculada
          </Button>
        ) : null}
        {origin ? (
          <Button type="button" size="sm" variant="ghost" onClick={origin.go}>
            {origin.label}
          </Button>
        ) : null}
      </td>
      <td>{formatCivilDate(title.due_date)}</td>
      <td className="money">{formatMoney(amount)}</td>
      <td className="money">{formatMoney(paid)}</td>
      <td className="money">{formatMoney(amount - paid)}</td>
      <td>{labelOf(titleStatusLabels, situation(title, today))}</td>
      <td>
        <div className="finance-row-actions">
          {title.cancelled_at ? null : (
            <>
              <Button type="button" size="sm" variant="outline" disabled={locked || paid === amount} onClick={() => onDialog("payment")}>
                Liquidar
              </Button>
              <Button type="button" size="sm" variant="outline" disabled={locked} onClick={() => onDialog("edit")}>
                Corrigir
              </Button>
              <Button type="button" size="sm" variant="outline" disabled={locked || paid !== 0n} onClick={() => onDialog("cancel")}>
                Cancelar
              </Button>
            </>
          )}
          <Button type="button" size="sm" variant="outline" disabled={locked} onClick={() => onDialog("note")}>
            Observação
          </Button>
          {history}
        </div>
      </td>
    </tr>
  );
}

function EntryRow({ entry, locked, onReverse, history }: { entry: FinanceEntry; locked: boolean; onReverse: () => void; history: React.ReactNode }) {
  const reference = entry.payment_reference ? entry.payment_reference : "Sem referência";
  const method = entry.payment_method ? labelOf(paymentMethodLabels, entry.payment_method) : "Forma não informada (legado)";
  return (
    <tr>
      <td>{formatCivilDate(entry.entry_date)}</td>
      <td>
        <Words>{entry.account_name}</Words>
      </td>
      <td>
        {labelOf(entryKindLabels, entry.kind)}
        {entry.title_description ? (
          <small>
            <Words>{entry.title_description}</Words>
          </small>
        ) : null}
        {entry.party_name ? (
          <small>
            <Words>{entry.party_name}</Words>
          </small>
        ) : null}
      </td>
      <td className="money">{formatMoney(entry.signed_cents)}</td>
      <td>
        <Words>{entry.notes}</Words>
        <small>{entry.occurred_at ? formatTimestamp(entry.occurred_at) : "Hora efetiva não informada (legado)"}</small>
        <small>
          <Words>{`${method} · ${reference}`}</Words>
        </small>
        <small>
          <Words>{entry.employee_name}</Words>
        </small>
      </td>
      <td>
        <div className="finance-row-actions">
          {entry.kind === "payment" ? (
            <Button
              type="button"
              size="sm"
              variant="outline"
              disabled={locked || toBigInt(entry.reversed_cents) === toBigInt(entry.amount_cents ?? 0)}
              onClick={onReverse}
            >
              Estornar
            </Button>
          ) : null}
          {history}
        </div>
      </td>
    </tr>
  );
}

const transferKey = (transfer: FinanceTransfer) => transfer.id;
// The lines of the transfers' text columns, the same from render to render (the list sizes its columns from them).
const transferFromLines: ReadonlyArray<CellLine<FinanceTransfer>> = [{ text: (transfer) => transfer.from_name }];
const transferToLines: ReadonlyArray<CellLine<FinanceTransfer>> = [{ text: (transfer) => transfer.to_name }];
const transferAmountLines: ReadonlyArray<CellLine<FinanceTransfer>> = [
  {
    text: (transfer) => formatMoney(transfer.amount_cents),
    widest: (transfers) => digitVariants(formatMoney(longestScaled(transfers, (transfer) => transfer.amount_cents))),
  },
];

/** The transfers' columns: every transfer of the workshop's life is listed, so the table renders
 * only the rows in view. */
function transferColumns(
  locked: boolean,
  onReverse: (transfer: FinanceTransfer) => void,
  history: (target: string) => React.ReactNode,
): Array<VirtualColumn<FinanceTransfer>> {
  return [
    { header: "Origem", lines: transferFromLines },
    { header: "Destino", lines: transferToLines },
    { header: "Valor", className: "money", lines: transferAmountLines },
    {
      header: "Situação",
      width: "minmax(110px, 0.8fr)",
      cell: (transfer) => (
        <span className="cell-text">{transfer.reverses_id ? "Estorno registrado" : transfer.reversed ? "Estornada" : "Registrada"}</span>
      ),
    },
    {
      header: "Ações",
      width: "minmax(190px, 1fr)",
      cell: (transfer) => (
        <div className="finance-row-actions">
          <Button
            type="button"
            size="sm"
            variant="outline"
            disabled={locked || transfer.reverses_id !== null || transfer.reversed === 1}
            onClick={() => onReverse(transfer)}
          >
            Estornar par
          </Button>
          {history(transfer.id)}
        </div>
      ),
    },
  ];
}
