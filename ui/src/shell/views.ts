// The thirteen views of the page: the whole navigation vocabulary, in sidebar order, with what
// the sidebar, the page heading and the global search box say on each.
import {
  CarFront,
  ClipboardCheck,
  ClipboardList,
  Database,
  FileText,
  Gauge,
  LayoutDashboard,
  Paintbrush,
  SlidersHorizontal,
  Users,
  Wallet,
  type LucideIcon,
} from "lucide-react";

export const viewIds = [
  "overview",
  "customers",
  "vehicles",
  "employees",
  "inspections",
  "estimates",
  "service_orders",
  "production",
  "inventory",
  "finance",
  "agenda",
  "reports",
  "settings",
] as const;

export type ViewId = (typeof viewIds)[number];

export interface ViewInfo {
  label: string;
  icon: LucideIcon;
  title: string;
  subtitle: string;
}

export const viewInfo: Readonly<Record<ViewId, ViewInfo>> = {
  overview: {
    label: "Visão geral",
    icon: LayoutDashboard,
    title: "Visão geral",
    subtitle: "Um bom dia de trabalho começa com tudo organizado.",
  },
  customers: {
    label: "Clientes",
    icon: Users,
    title: "Clientes",
    subtitle: "Conheça quem confia no trabalho da sua oficina.",
  },
  vehicles: {
    label: "Veículos",
    icon: CarFront,
    title: "Veículos",
    subtitle: "Cada veículo com seu histórico começando no lugar certo.",
  },
  employees: {
    label: "Funcionários",
    icon: Users,
    title: "Funcionários",
    subtitle: "Equipe da oficina e participação nos registros de vistoria.",
  },
  inspections: {
    label: "Vistorias",
    icon: ClipboardCheck,
    title: "Vistorias",
    subtitle: "Condições de entrada, avarias e fotografias em um só registro.",
  },
  estimates: {
    label: "Orçamentos",
    icon: FileText,
    title: "Orçamentos",
    subtitle: "Propostas comerciais para diferentes especialidades automotivas.",
  },
  service_orders: {
    label: "Ordens de Serviço",
    icon: ClipboardList,
    title: "Ordens de Serviço",
    subtitle: "Execução, responsáveis e entrega com histórico local.",
  },
  production: {
    label: "Produção",
    icon: Paintbrush,
    title: "Produção",
    subtitle: "OS e tarefas em paralelo, com prazos e responsabilidades.",
  },
  inventory: {
    label: "Estoque e compras",
    icon: Database,
    title: "Estoque e compras",
    subtitle: "Peças, fornecedores e recebimentos com histórico local.",
  },
  finance: {
    label: "Financeiro",
    icon: Wallet,
    title: "Financeiro",
    subtitle: "Títulos, contas e liquidações com rastreabilidade local.",
  },
  agenda: {
    label: "Agenda operacional",
    icon: ClipboardList,
    title: "Agenda operacional",
    subtitle: "Atendimentos, responsáveis e horários com histórico local.",
  },
  reports: {
    label: "Relatórios",
    icon: Gauge,
    title: "Relatórios",
    subtitle: "Consultas por período, indicadores conferíveis e exportação local.",
  },
  settings: {
    label: "Minha oficina",
    icon: SlidersHorizontal,
    title: "Minha oficina",
    subtitle: "Sua identidade, seus contatos e seu jeito de trabalhar.",
  },
};

export function isViewId(value: unknown): value is ViewId {
  return typeof value === "string" && (viewIds as readonly string[]).includes(value);
}

/** The views a stored preference (home view, shortcuts) may name: all but the settings page. */
export function isNavigableView(value: unknown): value is Exclude<ViewId, "settings"> {
  return isViewId(value) && value !== "settings";
}

/** The views the shell composes itself; the other nine are screen modules. */
export const composedViews = ["overview", "customers", "vehicles", "settings"] as const;
export type ComposedView = (typeof composedViews)[number];
export type ScreenView = Exclude<ViewId, ComposedView>;

export function isComposedView(view: ViewId): view is ComposedView {
  return (composedViews as readonly string[]).includes(view);
}

/** The longest text the global search box takes. */
export const searchMaxLength = 200;

/** Accessible label and placeholder of the global search box on a view. */
export function searchBoxText(view: ViewId): { label: string; placeholder: string } {
  const same = (text: string) => ({ label: text, placeholder: text });
  switch (view) {
    case "reports":
      return same("Buscar nos registros do relatório");
    case "agenda":
      return same("Buscar atendimento, cliente, veículo ou responsável");
    case "finance":
      return same("Buscar título, contraparte ou lançamento");
    case "inventory":
      return {
        label: "Buscar produtos, códigos, fornecedores ou pedidos",
        placeholder: "Buscar produto, código, fornecedor ou pedido…",
      };
    case "inspections":
      return { label: "Buscar clientes, placas ou veículos", placeholder: "Buscar cliente, veículo, placa ou vistoria…" };
    case "employees":
      return {
        label: "Buscar funcionários por nome ou função",
        placeholder: "Buscar funcionários por nome ou função…",
      };
    case "estimates":
    case "service_orders":
    case "production":
      return {
        label: "Buscar número, cliente, veículo ou placa",
        placeholder: "Buscar número, cliente, veículo ou placa…",
      };
    default:
      return { label: "Buscar clientes, placas ou veículos", placeholder: "Buscar clientes, placas ou veículos…" };
  }
}
