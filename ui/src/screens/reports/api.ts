// Command wrappers of the reports and the operations dashboard, with the report PDF export
// (laid out in the page, written by the core).
import { byteArray, commandModule } from "../../lib/commandModule";
import type { ReportRead } from "../../lib/labels";
import { isDesktop, unexpectedFailure } from "../../lib/invoke";

const outsideDesktop = "Abra o aplicativo Windows para consultar relatórios locais.";
const call = commandModule(outsideDesktop);

export interface ReportPdfSnapshot {
  total: number;
  generated_at: string;
  [field: string]: unknown;
}

export interface ReportPdfLayout {
  createReportPdf: (snapshot: ReportPdfSnapshot) => Promise<Uint8Array | number[]>;
}

export interface ReportPdfSaved {
  path: string;
  rows: number;
  generated_at: string;
}

// The layout module sits beside the report screen and is fetched the first time a report PDF
// is made; the glob keeps it out of the main module and resolves to nothing until it exists.
const layoutModules = import.meta.glob<ReportPdfLayout>("./report-pdf.ts");

function loadReportPdfLayout(): Promise<ReportPdfLayout> {
  const load = Object.values(layoutModules)[0];
  return load ? load() : Promise.reject(new Error(unexpectedFailure));
}

/** Snapshot, layout, export: null when the save dialog was cancelled. */
export async function exportReportPdf(
  read: ReportRead,
  loadLayout: () => Promise<ReportPdfLayout> = loadReportPdfLayout,
): Promise<ReportPdfSaved | null> {
  if (!isDesktop()) throw new Error(outsideDesktop);
  const layout = await loadLayout();
  const snapshot = await call<ReportPdfSnapshot>("load_report_pdf_snapshot", read);
  const bytes = await layout.createReportPdf(snapshot);
  const path = await call<string | null>("export_report_pdf", { bytes: byteArray(bytes) });
  if (path === null) return null;
  return { path, rows: snapshot.total, generated_at: snapshot.generated_at };
}

export const reportsApi = {
  load: <T = unknown>(read: ReportRead) => call<T>("load_report", read),
  dashboard: <T = unknown>(from: string, until: string) => call<T>("load_operations_dashboard", { from, until }),
  /** Answers null when the save dialog was cancelled, else `path`, `rows` and `generated_at`. */
  export: <T = unknown>(read: ReportRead) => call<T | null>("export_report_csv", read),
  exportPdf: (read: ReportRead) => exportReportPdf(read),
};
