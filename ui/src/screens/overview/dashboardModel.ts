// The operations dashboard's pure rules: the answer's shape, the figures of each grid with the
// report each one opens, the period inputs and the settlement bars.
import { barPercent, formatBasisPoints, formatMoney, toBigInt, type Scaled } from "../../lib/decimal";
import type { ReportRead } from "../../lib/labels";
import type { ReportConversion } from "../reports/reportsModel";

export interface DashboardAnswer {
  from: string;
  until: string;
  today: string;
  generated_at: string;
  portfolio: {
    orders: number;
    ready_orders: number;
    late_orders?: number;
    late_tasks: number;
    blocked_tasks: number;
    low_products: number;
    pending_purchases: number;
    receivable_late: number;
    payable_late: number;
    agenda_today: number;
  };
  money: {
    balance_cents: Scaled;
    receivable_cents: Scaled;
    payable_cents: Scaled;
    receivable_late_cents: Scaled;
    payable_late_cents: Scaled;
    income_cents: Scaled;
    expense_cents: Scaled;
    net_cents: Scaled;
    approved_cents: Scaled;
    approved_unknown: number;
    undated_approved: number;
    titled_cents: Scaled;
    forecast_cents: Scaled;
  };
  conversion: ReportConversion | null;
  daily: { entry_date: string; income_cents: Scaled; expense_cents: Scaled }[];
  order_statuses: { status: string; count: number }[];
}

export type ReportPreset = Partial<ReportRead>;

export interface DashboardFigure {
  label: string;
  value: string;
  note?: string;
  /** The report the figure opens, laid over the dashboard's period. */
  preset: ReportPreset;
}

export interface Period {
  from: string;
  until: string;
}

/** A later start moves the end with it; the end is never compared (the core refuses it). */
export function withStart(period: Period, from: string): Period {
  return { from, until: from > period.until ? from : period.until };
}

/** What a figure's click hands the reports view: the period, overlaid by the figure's preset. */
export function reportPresetOf(period: Period, preset: ReportPreset): ReportPreset {
  return { from: period.from, until: period.until, ...preset };
}

const current = (kind: string, status = "", direction = ""): ReportPreset => ({
  kind,
  current: true,
  ...(status ? { status } : {}),
  ...(direction ? { direction } : {}),
});
const period = (kind: string, status = "", direction = ""): ReportPreset => ({ ...current(kind, status, direction), current: false });

/** The current state of the operation: ten counts (late orders when the answer has them). */
export function portfolioFigures(answer: DashboardAnswer): DashboardFigure[] {
  const { portfolio: p, money: m } = answer;
  const figures: (DashboardFigure | null)[] = [
    {
      label: "OS abertas",
      value: String(p.orders),
      note: "Inclui rascunhos; exclui concluídas, entregues e canceladas.",
      preset: current("orders", "active"),
    },
    { label: "Prontas para entrega", value: String(p.ready_orders), preset: current("orders", "completed") },
    p.late_orders === undefined
      ? null
      : {
          label: "OS com prazo em atraso",
          value: String(p.late_orders),
          note: "Prazo civil da OS; não é uma reserva de horário na Agenda.",
          preset: current("orders", "overdue"),
        },
    { label: "Tarefas em atraso", value: String(p.late_tasks), preset: current("tasks", "overdue") },
    { label: "Tarefas bloqueadas", value: String(p.blocked_tasks), preset: current("tasks", "blocked") },
    { label: "Produtos abaixo do mínimo", value: String(p.low_products), preset: current("stock", "low_stock") },
    {
      label: "Compras por receber",
      value: String(p.pending_purchases),
      note: "Pedidos confirmados ou recebidos parcialmente.",
      preset: current("purchases", "pending_purchase"),
    },
    {
      label: "Recebíveis vencidos",
      value: String(p.receivable_late),
      note: formatMoney(m.receivable_late_cents),
      preset: current("titles", "overdue", "receivable"),
    },
    {
      label: "Pagamentos vencidos",
      value: String(p.payable_late),
      note: formatMoney(m.payable_late_cents),
      preset: current("titles", "overdue", "payable"),
    },
    {
      label: "Atendimentos ativos hoje",
      value: String(p.agenda_today),
      preset: { ...period("agenda", "active"), from: answer.today, until: answer.today },
    },
  ];
  return figures.filter((figure): figure is DashboardFigure => figure !== null);
}

/** The three money positions. */
export function positionFigures({ money: m }: DashboardAnswer): DashboardFigure[] {
  return [
    {
      label: "Saldo das contas ativas",
      value: formatMoney(m.balance_cents),
      note: "Saldo acumulado atual; inclui abertura, ajustes e transferências.",
      preset: current("cash"),
    },
    { label: "Saldo a receber", value: formatMoney(m.receivable_cents), preset: current("titles", "open_balance", "receivable") },
    { label: "Saldo a pagar", value: formatMoney(m.payable_cents), preset: current("titles", "open_balance", "payable") },
  ];
}

/** The estimate conversion cohort; none without a cohort. */
export function cohortFigures({ conversion: c }: DashboardAnswer): DashboardFigure[] {
  if (!c) return [];
  const preset = period("conversions");
  return [
    {
      label: "Orçamentos emitidos na coorte",
      value: String(c.emitted),
      note: "Um orçamento por primeira emissão registrada; exclui datas sem registro.",
      preset,
    },
    {
      label: "Coorte com aprovação registrada",
      value: formatBasisPoints(c.approval_basis_points),
      note: `${c.approved} de ${c.emitted} emitidos; até esta consulta.`,
      preset,
    },
    {
      label: "Coorte com OS da aprovação",
      value: formatBasisPoints(c.order_basis_points),
      note: `${c.converted} de ${c.emitted} emitidos; inclui OS depois cancelada.`,
      preset,
    },
  ];
}

/** The period's values and settlements. */
export function periodFigures({ money: m }: DashboardAnswer): DashboardFigure[] {
  return [
    {
      label: "Últimas aprovações atuais com data no período",
      value: formatMoney(m.approved_cents),
      note: "Uma revisão aprovada por orçamento; não é faturamento nem recebimento.",
      preset: period("approved"),
    },
    {
      label: "Valor titulado a receber",
      value: formatMoney(m.titled_cents),
      note: "Vencimento no período; exclui cancelados. Inclui títulos manuais e já liquidados.",
      preset: period("titles", "", "receivable"),
    },
    {
      label: "Recebido líquido",
      value: formatMoney(m.income_cents),
      note: "Data efetiva informada; liquidações menos estornos.",
      preset: period("cash", "", "receivable"),
    },
    {
      label: "Pago líquido",
      value: formatMoney(m.expense_cents),
      note: "Data efetiva informada; pagamentos menos estornos.",
      preset: period("cash", "", "payable"),
    },
    {
      label: "Recebido menos pago",
      value: formatMoney(m.net_cents),
      note: "Exclui abertura, ajustes e transferências.",
      preset: period("cash"),
    },
    {
      label: "Recebíveis ainda em aberto no período",
      value: formatMoney(m.forecast_cents),
      note: "Saldo atual por vencimento, sem reconstruir um saldo histórico.",
      preset: period("titles", "open_balance", "receivable"),
    },
  ];
}

/** A bar from the track's centre line: right for a value ≥ 0, left below; `width` in percent of the track. */
export interface Bar {
  side: "right" | "left";
  width: number;
}

export interface SettlementDay {
  day: string;
  income: Bar;
  expense: Bar;
  income_cents: Scaled;
  expense_cents: Scaled;
}

/** Each day's two bars on one scale, the largest absolute value of all, which fills half its track. */
export function settlementDays(daily: DashboardAnswer["daily"]): SettlementDay[] {
  const magnitude = (value: Scaled) => {
    const big = toBigInt(value);
    return big < 0n ? -big : big;
  };
  let scale = 0n;
  for (const day of daily) {
    for (const value of [day.income_cents, day.expense_cents]) if (magnitude(value) > scale) scale = magnitude(value);
  }
  const bar = (value: Scaled): Bar => ({
    side: toBigInt(value) < 0n ? "left" : "right",
    width: barPercent(value, scale) / 2,
  });
  return daily.map((day) => ({
    day: day.entry_date,
    income: bar(day.income_cents),
    expense: bar(day.expense_cents),
    income_cents: day.income_cents,
    expense_cents: day.expense_cents,
  }));
}
