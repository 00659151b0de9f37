// Command wrappers of the reports and the operations dashboard, with the report PDF export
// (laid out in the page, written by the core).
import { byteArray, commandModule } from "../../lib/commandModule";
import type { ReportRead } from "../../lib/labels";
import { isDesktop } from "../../lib/invoke";
import { keptAnswer } from "../../lib/keptAnswers";
import type { ExportResult, ReportSnapshot } from "./reportsModel";

const outsideDesktop = "Abra o aplicativo desktop para consultar relatórios locais.";
const call = commandModule(outsideDesktop);

export interface ReportPdfLayout {
  createReportPdf: (snapshot: ReportSnapshot) => Promise<Uint8Array | number[]>;
}

// The layout module (and the PDF writer behind it) is fetched the first time a report PDF is made.
const loadReportPdfLayout = (): Promise<ReportPdfLayout> => import("./reportPdf");

/** Snapshot, layout, export: null when the save dialog was cancelled. */
export async function exportReportPdf(
  read: ReportRead,
  loadLayout: () => Promise<ReportPdfLayout> = loadReportPdfLayout,
): Promise<ExportResult | null> {
  if (!isDesktop()) throw new Error(outsideDesktop);
  const layout = await loadLayout();
  const snapshot = await call<ReportSnapshot>("load_report_pdf_snapshot", read);
  const bytes = await layout.createReportPdf(snapshot);
  const path = await call<string | null>("export_report_pdf", { bytes: byteArray(bytes) });
  if (path === null) return null;
  return { path, rows: snapshot.total, generated_at: snapshot.generated_at };
}

export const reportsApi = {
  load: <T = unknown>(read: ReportRead) => call<T>("load_report", read),
  /** Always asks the core; the answer is kept for the overview's next opening. */
  dashboard: <T = unknown>(from: string, until: string) => call<T>("load_operations_dashboard", { from, until }, true),
  /** The figures the page keeps for this period, when they are current. */
  keptDashboard: <T = unknown>(from: string, until: string) => keptAnswer<T>("load_operations_dashboard", { from, until }),
  /** Answers null when the save dialog was cancelled, else `path`, `rows` and `generated_at`. */
  export: <T = unknown>(read: ReportRead) => call<T | null>("export_report_csv", read),
  exportPdf: (read: ReportRead) => exportReportPdf(read),
};
