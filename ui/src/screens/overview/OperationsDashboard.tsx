// The operations dashboard at the top of the overview: the current state of the workshop, the
// estimate cohort, the period's values and settlements and the orders by status, each figure a
// way into the report (or the production board) that produced it. It writes nothing.
import { RefreshCw } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { Button, ErrorBox, Notice, FormattedInput } from "../../kit";
import { formatMoney } from "../../lib/decimal";
import { formatCivilDate } from "../../lib/dates";
import { errorText } from "../../lib/errors";
import { defaultReportRead, labelCatalog, labelOf } from "../../lib/labels";
import { countOf } from "../../lib/text";
import { reportsApi } from "../reports/api";
import { localDateTime } from "../reports/reportsModel";
import {
  cohortFigures,
  periodFigures,
  portfolioFigures,
  positionFigures,
  reportPresetOf,
  settlementDays,
  withStart,
  type Bar,
  type DashboardAnswer,
  type DashboardFigure,
  type Period,
  type ReportPreset,
} from "./dashboardModel";

export interface OperationsDashboardProps {
  onReport: (preset: ReportPreset) => void;
  onProduction?: (filter: Record<string, string>) => void;
}

function initialPeriod(): Period {
  const { from, until } = defaultReportRead();
  return { from, until };
}

export function OperationsDashboard({ onReport, onProduction }: OperationsDashboardProps) {
  const [period, setPeriod] = useState(initialPeriod);
  // The figures of the last visit stay on screen until the core answers again.
  const [answer, setAnswer] = useState<DashboardAnswer | null>(
    () => reportsApi.keptDashboard<DashboardAnswer>(period.from, period.until) ?? null,
  );
  const [error, setError] = useState("");
  const [refresh, setRefresh] = useState(0);
  const sequence = useRef(0);
  const opening = useRef(true);

  useEffect(() => {
    const call = ++sequence.current;
    // A new period or a refresh waits for its own figures; the opening shows the kept ones.
    if (!opening.current) setAnswer(null);
    opening.current = false;
    setError("");
    reportsApi.dashboard<DashboardAnswer>(period.from, period.until).then(
      (loaded) => {
        if (call === sequence.current) setAnswer(loaded);
      },
      (failure: unknown) => {
        if (call === sequence.current) setError(errorText(failure));
      },
    );
  }, [period, refresh]);
  useEffect(() => () => void ++sequence.current, []);

  const openReport = (preset: ReportPreset) => onReport(reportPresetOf(period, preset));
  const grid = (label: string, figures: DashboardFigure[]) => (
    <div className="dashboard-grid" role="group" aria-label={label}>
      {figures.map((figure) => (
        <button key={figure.label} type="button" className="report-metric dashboard-figure" onClick={() => openReport(figure.preset)}>
          <span>{figure.label}</span>
          <strong>{figure.value}</strong>
          {figure.note ? <span>{figure.note}</span> : null}
        </button>
      ))}
    </div>
  );

  return (
    <section className="card dashboard" aria-label="Indicadores reais da oficina">
      <div className="dashboard-toolbar">
        <div>
          <h2>Sua operação, com dados locais</h2>
          <p className="report-note">
            Carteira atual e movimentos do período têm bases diferentes. Abra um indicador para conferir os registros.
          </p>
        </div>
        <Button type="button" variant="outline" size="sm" onClick={() => setRefresh((count) => count + 1)}>
          <RefreshCw size={14} aria-hidden="true" />
          Atualizar indicadores
        </Button>
      </div>
      <div className="dashboard-period">
        <label className="inventory-field">
          <span>Movimentos de</span>
          <FormattedInput
            kind="date"
            standalone
            required
            value={period.from}
            onChange={(typed) => typed && setPeriod(withStart(period, typed))}
          />
        </label>
        <label className="inventory-field">
          <span>Até</span>
          <FormattedInput
            kind="date"
            standalone
            required
            value={period.until}
            onChange={(typed) => typed && setPeriod({ ...period, until: typed })}
          />
        </label>
      </div>
      {error ? (
        <ErrorBox>Indicadores indisponíveis: {error}</ErrorBox>
      ) : !answer ? (
        <Notice>Consultando indicadores no SQLite…</Notice>
      ) : (
        <div className="dashboard-body">
          <h3>Estado atual da operação</h3>
          <p className="report-note">Em {formatCivilDate(answer.today)} · estes indicadores não são limitados pelo período acima.</p>
          {grid("Estado atual da operação", portfolioFigures(answer))}
          {grid("Posições financeiras", positionFigures(answer))}
          {onProduction ? (
            <div className="dashboard-board">
              <Button type="button" variant="outline" size="sm" onClick={() => onProduction({ view: "tasks", due: "overdue" })}>
                Abrir tarefas atrasadas no Kanban
              </Button>
              <Button type="button" variant="outline" size="sm" onClick={() => onProduction({ view: "tasks", blocked: "any" })}>
                Abrir bloqueios no Kanban
              </Button>
            </div>
          ) : null}
          {answer.conversion ? (
            <>
              <h3>Conversão da coorte de primeira emissão</h3>
              {grid("Conversão da coorte de primeira emissão", cohortFigures(answer))}
            </>
          ) : null}
          <h3>Valores e movimentos do período</h3>
          {grid("Valores e movimentos do período", periodFigures(answer))}
          {answer.money.approved_unknown > 0 || answer.money.undated_approved > 0 ? (
            <Notice>
              Últimas aprovações: {countOf(answer.money.approved_unknown, "registro filtrado", "registros filtrados")} sem valor conhecido;{" "}
              {answer.money.undated_approved} sem data de aprovação registrada e fora do período.
            </Notice>
          ) : null}
          <div className="dashboard-columns">
            <Settlements answer={answer} onDay={(day) => openReport({ kind: "cash", current: false, from: day, until: day })} />
            <section className="dashboard-block" aria-label="OS por situação atual (todo o histórico)">
              <h3>OS por situação atual (todo o histórico)</h3>
              {answer.order_statuses.length === 0 ? (
                <p className="report-note">Nenhuma OS cadastrada.</p>
              ) : (
                <div className="dashboard-statuses">
                  {answer.order_statuses.map(({ status, count }) => (
                    <button
                      key={status}
                      type="button"
                      className="dashboard-status"
                      onClick={() => openReport({ kind: "orders", current: true, status })}
                    >
                      <span>{labelOf(labelCatalog.order_status, status)}</span>
                      <strong>{count}</strong>
                    </button>
                  ))}
                </div>
              )}
            </section>
          </div>
          <p className="report-note">
            Consultado em {localDateTime(answer.generated_at)}. Controle financeiro manual em BRL, sem conexão bancária ou emissão
            fiscal.
          </p>
        </div>
      )}
    </section>
  );
}

function Track({ bar, tone }: { bar: Bar; tone: "in" | "out" }) {
  return (
    <span className="dashboard-track" aria-hidden="true">
      <span className={`dashboard-bar dashboard-bar-${tone} dashboard-bar-${bar.side}`} style={{ width: `${bar.width}%` }} />
    </span>
  );
}

function Settlements({ answer, onDay }: { answer: DashboardAnswer; onDay: (day: string) => void }) {
  const days = settlementDays(answer.daily);
  return (
    <section className="dashboard-block" aria-label="Liquidações por data efetiva">
      <h3>Liquidações por data efetiva</h3>
      {days.length === 0 ? (
        <p className="report-note">Nenhuma liquidação no período.</p>
      ) : (
        <div className="dashboard-days">
          {days.map((day) => (
            <div key={day.day} className="dashboard-day">
              <Button type="button" variant="ghost" size="sm" onClick={() => onDay(day.day)}>
                {formatCivilDate(day.day)}
              </Button>
              <div className="dashboard-bars">
                <span>Recebido: {formatMoney(day.income_cents)}</span>
                <Track bar={day.income} tone="in" />
                <span>Pago: {formatMoney(day.expense_cents)}</span>
                <Track bar={day.expense} tone="out" />
              </div>
            </div>
          ))}
        </div>
      )}
      <p className="report-note">
        Somente datas com registros. Estornos reduzem os totais; valores negativos aparecem à esquerda da linha central.
      </p>
    </section>
  );
}
