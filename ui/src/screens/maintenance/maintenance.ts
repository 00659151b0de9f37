// The maintenance panel's model: the answers it reads, the lines it writes from them, when a
// restore may be prepared, and the panel's state with every change an action makes to it.

export interface MaintenanceStatus {
  app_version: string;
  sqlite_version: string;
  schema_version: number;
  pending: boolean;
}

export interface CheckReport {
  checked_at: string;
  integrity: string;
  foreign_key_violations: number;
  referenced_photos: number;
  media_files: number;
}

export interface TableState {
  rows: number;
}

export interface Manifest {
  created_at: string;
  app_version: string;
  installation_id: string;
  referenced_photos: number;
  media: { files: unknown[] };
  state: { schema_version: number; tables: Record<string, TableState> };
}

export interface BackupSummary {
  directory: string;
  manifest_sha256: string;
  manifest: Manifest;
}

export interface Selection {
  directory: string;
  selection_token: string;
  other_installation: boolean;
  manifest: Manifest;
}

export interface RestoreStatus {
  token: string;
  safety_backup: string;
  source_date: string;
  source_schema: number;
  target_schema: number;
}

/** The only word that lets a restore be prepared. */
export const restoreWord = "RESTAURAR";

export const workingText = "Verificando arquivos. Aguarde sem fechar o aplicativo.";
export const backupNotice = "Backup completo e restauração isolada validados.";
export const backupCancelledNotice = "Seleção cancelada. Nenhum backup criado.";
export const checkNotice = "Integridade e chaves estrangeiras aprovadas; fotografias referenciadas presentes.";
export const selectCancelledNotice = "Seleção cancelada. Nenhum dado alterado.";
export const prepareCancelledNotice = "Seleção cancelada. Nenhuma restauração preparada.";
export const cancelNotice = "Preparação cancelada. Os dados ativos foram mantidos.";
/** The core's refusal of the data commands, `load_workspace` among them, while a restore is prepared. */
export const restorePreparedRefusal =
  "Restauração preparada. Cancele a preparação ou feche e reabra o aplicativo antes de trabalhar.";

const countedTables: readonly (readonly [label: string, table: string])[] = [
  ["Clientes", "customers"],
  ["Veículos", "vehicles"],
  ["Funcionários", "employees"],
  ["Vistorias", "inspections"],
  ["Orçamentos", "estimates"],
  ["Revisões", "estimate_revisions"],
  ["Ordens de serviço", "service_orders"],
  ["Títulos", "finance_titles"],
  ["Compromissos", "appointments"],
];

/** The record counts of the nine tables a user knows, in their fixed order; absent ones skipped. */
export function tableCountsLine(tables: Record<string, TableState>): string {
  return countedTables
    .filter(([, table]) => Object.hasOwn(tables, table))
    .map(([label, table]) => `${label}: ${tables[table]!.rows}`)
    .join(" · ");
}

/** An instant in the computer's zone, as the page engine writes it for pt-BR. */
export function formatDateTime(text: string): string {
  return new Date(text).toLocaleString("pt-BR");
}

export function photosLine(manifest: Manifest): string {
  return `Fotos referenciadas: ${manifest.referenced_photos} · arquivos de mídia: ${manifest.media.files.length}`;
}

/** "Preparar restauração" is enabled only for the exact word and, for another installation's set, the ticked box. */
export function canPrepare(confirmation: string, otherInstallation: boolean, confirmedOther: boolean, busy: boolean): boolean {
  return !busy && confirmation === restoreWord && (!otherInstallation || confirmedOther);
}

export interface PanelState {
  status: MaintenanceStatus | null;
  busy: boolean;
  error: string;
  notice: string;
  report: CheckReport | null;
  summary: BackupSummary | null;
  selection: Selection | null;
  prepared: RestoreStatus | null;
  confirmation: string;
  confirmedOther: boolean;
}

export const initialPanel: PanelState = {
  status: null,
  busy: false,
  error: "",
  notice: "",
  report: null,
  summary: null,
  selection: null,
  prepared: null,
  confirmation: "",
  confirmedOther: false,
};

export type PanelAction =
  | { type: "status"; status: MaintenanceStatus }
  | { type: "start" }
  | { type: "refused"; error: string }
  | { type: "end" }
  | { type: "backedUp"; summary: BackupSummary | null }
  | { type: "checked"; report: CheckReport }
  | { type: "selecting" }
  | { type: "selected"; selection: Selection | null }
  | { type: "prepared"; restore: RestoreStatus | null }
  | { type: "cancelled" }
  | { type: "closeDialog" }
  | { type: "confirmation"; text: string }
  | { type: "confirmOther"; value: boolean };

export function panelReducer(state: PanelState, action: PanelAction): PanelState {
  switch (action.type) {
    case "status":
      return { ...state, status: action.status };
    case "start":
      return { ...state, busy: true, error: "", notice: "" };
    case "refused":
      return { ...state, error: action.error };
    case "end":
      return { ...state, busy: false };
    case "backedUp":
      return action.summary
        ? { ...state, summary: action.summary, notice: backupNotice }
        : { ...state, notice: backupCancelledNotice };
    case "checked":
      return { ...state, report: action.report, notice: checkNotice };
    case "selecting":
      return { ...state, confirmation: "", confirmedOther: false };
    case "selected":
      return action.selection ? { ...state, selection: action.selection } : { ...state, notice: selectCancelledNotice };
    case "prepared":
      if (!action.restore) return { ...state, notice: prepareCancelledNotice };
      return {
        ...state,
        prepared: action.restore,
        status: state.status && { ...state.status, pending: true },
        selection: null,
      };
    case "cancelled":
      return { ...state, prepared: null, status: state.status && { ...state.status, pending: false }, notice: cancelNotice };
    case "closeDialog":
      return state.busy ? state : { ...state, selection: null };
    case "confirmation":
      return { ...state, confirmation: action.text };
    case "confirmOther":
      return { ...state, confirmedOther: action.value };
  }
}
