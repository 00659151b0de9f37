// Portuguese labels of the stored codes. The catalogue is the one the core uses for its
// exports (same JSON file); the smaller tables serve particular screens and may label a code
// differently from the catalogue, so each is used only where its comment says.
import catalogSource from "../../../data/labels.json";
import { todayCivil } from "./dates";

export type LabelTable = Readonly<Record<string, string>>;
export type CatalogName = keyof typeof catalogSource;

/** The eighteen dictionaries, in order, keyed by dictionary name. */
export const labelCatalog: Readonly<Record<CatalogName, LabelTable>> = catalogSource;

export function isCatalogName(name: string): name is CatalogName {
  return Object.hasOwn(labelCatalog, name);
}

/** The label of a code in a table, or the code itself when the table does not list it. */
export function labelOf(table: LabelTable, code: string): string {
  return Object.hasOwn(table, code) ? table[code]! : code;
}

/** Estimate screen and PDF, service-order and production screens, personalization wizard. */
export const serviceCategoryLabels: LabelTable = {
  labor: "Mão de obra geral",
  mechanical: "Mecânica geral",
  engine: "Motor e transmissão",
  brakes: "Freios e suspensão",
  electrical: "Autoelétrica",
  ac: "Ar-condicionado",
  tires: "Pneus e alinhamento",
  maintenance: "Revisões e manutenção",
  custom: "Categoria personalizada",
  bodywork: "Funilaria",
  paint: "Pintura",
  parts: "Peças",
  materials: "Materiais e insumos",
  outsourced: "Serviços terceirizados",
  other: "Outros",
};

/** Estimate screen and PDF, service-order screen and PDF. */
export const estimateUnitLabels: LabelTable = {
  unit: "Unidade",
  hour: "Hora",
  liter: "Litro",
  kg: "Quilograma",
  m2: "Metro quadrado",
  service: "Serviço",
  other: "Outra (justifique na observação)",
};

/** Estimate screen and PDF. */
export const revisionStatusLabels: LabelTable = labelCatalog.estimate_status;

/** Estimate screen. */
export const decisionChannelLabels: LabelTable = {
  presential: "Presencial",
  phone: "Telefone",
  whatsapp: "WhatsApp",
  email: "E-mail",
  other: "Outro",
};

/** Finance screen (history). */
export const financeEventLabels: LabelTable = {
  order_charge: "Cobrança da OS gerada/vinculada",
  account_save: "Conta salva",
  account_archive: "Arquivamento de conta",
  account_adjust: "Ajuste de saldo",
  title_create: "Título registrado",
  title_edit: "Título corrigido",
  title_cancel: "Título cancelado",
  title_note: "Observação",
  payment: "Liquidação manual",
  payment_reverse: "Estorno de liquidação",
  transfer: "Transferência interna",
  transfer_reverse: "Estorno de transferência",
};

/** Finance screen. */
export const titleStatusLabels: LabelTable = labelCatalog.financial_status;

/** Finance screen: a reversed payment reads only "Estorno" there. */
export const entryKindLabels: LabelTable = { ...labelCatalog.entry_kind, payment_reversal: "Estorno" };

/** Agenda screen. */
export const appointmentStatusLabels: LabelTable = labelCatalog.appointment_status;

/** Agenda screen. */
export const priorityLabels: LabelTable = labelCatalog.priority;

/**
 * Shell highlights, agenda, production and service-order screens, service-order PDF,
 * specialties panel, personalization wizard. Exports and report cells use the catalogue.
 */
export const specialtyLabels: LabelTable = {
  mechanical: "Mecânica geral",
  engine: "Motor e transmissão",
  brakes: "Freios e suspensão",
  electrical: "Autoelétrica",
  ac: "Ar-condicionado",
  bodywork: "Funilaria",
  paint: "Pintura",
  tires: "Pneus e alinhamento",
  maintenance: "Revisões e manutenção",
  multiservice: "Centro automotivo / multisserviços",
};

/**
 * The specialty of a piece of work: a workshop specialty or, for work that came from an estimate
 * item, its service category (a task of "labor" reads "Mão de obra geral").
 */
export const workSpecialtyLabels: LabelTable = { ...serviceCategoryLabels, ...specialtyLabels };

/** Shell shortcut buttons and the personalization wizard: the twelve navigable views. */
export const viewLabels: LabelTable = {
  overview: "Visão geral",
  customers: "Clientes",
  vehicles: "Veículos",
  employees: "Funcionários",
  inspections: "Vistorias",
  estimates: "Orçamentos",
  service_orders: "Ordens de Serviço",
  production: "Produção",
  inventory: "Estoque e compras",
  finance: "Financeiro",
  agenda: "Agenda operacional",
  reports: "Relatórios",
};

/** Report screen. */
export const reportKindLabels: LabelTable = {
  orders: "Ordens de Serviço",
  tasks: "Tarefas e Produção",
  agenda: "Agenda Operacional",
  stock: "Saldos de Estoque",
  movements: "Movimentos de Estoque",
  purchases: "Compras",
  titles: "Títulos Financeiros",
  cash: "Caixa Realizado",
  approved: "Últimas Revisões Aprovadas",
  conversions: "Conversão de Orçamentos",
};

/** Report screen and report PDF, through `statusLabel`. */
export const reportStatusLabels: LabelTable = {
  active: "Ativos / não encerrados",
  overdue: "Em atraso",
  blocked: "Com bloqueio",
  low_stock: "Abaixo do mínimo",
  open_balance: "Com saldo em aberto",
  pending_purchase: "Compras por receber",
};

/** Agenda screen: the statuses an appointment may move to from each status. */
export const appointmentTransitions: Readonly<Record<string, readonly string[]>> = {
  scheduled: ["arrived", "cancelled", "no_show"],
  arrived: ["in_progress", "cancelled"],
  in_progress: ["completed", "cancelled"],
  completed: [],
  cancelled: [],
  no_show: [],
};

/** A report status's label wins; else the named catalogue dictionary's; else the status itself. */
export function statusLabel(status: string, dictionary: string): string {
  if (Object.hasOwn(reportStatusLabels, status)) return reportStatusLabels[status]!;
  if (isCatalogName(dictionary)) return labelOf(labelCatalog[dictionary], status);
  return status;
}

export interface TitleFields {
  cancelled_at?: string | null;
  amount_cents: number | string | bigint;
  paid_cents: number | string | bigint;
  due_date: string;
}

/** A finance title's `financial_status`, tested in an order where paid beats overdue. */
export function titleStatus(title: TitleFields, today: string): "cancelled" | "paid" | "overdue" | "partial" | "open" {
  if (title.cancelled_at) return "cancelled";
  const paid = BigInt(title.paid_cents);
  if (paid === BigInt(title.amount_cents)) return "paid";
  if (title.due_date < today) return "overdue";
  if (paid > 0n) return "partial";
  return "open";
}

export interface ReportRead {
  kind: string;
  from: string;
  until: string;
  employee_id: string | null;
  specialty: string;
  status: string;
  query: string;
  category: string;
  account_id: string | null;
  direction: string;
  current: boolean;
  offset: number;
  limit: number;
}

/** The report read the report screen starts from: this local month up to today, 50 rows. */
export function defaultReportRead(preset: Partial<ReportRead> = {}): ReportRead {
  const today = todayCivil();
  return {
    kind: "orders",
    from: `${today.slice(0, 8)}01`,
    until: today,
    employee_id: null,
    specialty: "",
    status: "",
    query: "",
    category: "",
    account_id: null,
    direction: "",
    current: false,
    offset: 0,
    limit: 50,
    ...preset,
  };
}
