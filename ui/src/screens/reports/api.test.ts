import { describe, expect, it, vi } from "vitest";
import { installDesktop } from "../../testing/desktopHost";
import { defaultReportRead } from "../../lib/labels";
import { exportReportPdf } from "./api";

describe("reportsApi", () => {
  it("exports a report PDF: snapshot, layout, bytes; a cancelled dialog resolves to null", async () => {
    const answers: Record<string, unknown> = {
      load_report_pdf_snapshot: { total: 3, generated_at: "2026-03-10T12:00:00.000Z" },
      export_report_pdf: null,
    };
    const host = installDesktop((name) => Promise.resolve(answers[name]));
    const layout = { createReportPdf: vi.fn(() => Promise.resolve(new Uint8Array([37, 80]))) };
    await expect(exportReportPdf(defaultReportRead(), () => Promise.resolve(layout))).resolves.toBeNull();
    expect(host.mock.calls[1]).toEqual(["export_report_pdf", { input: { bytes: [37, 80] } }]);
    answers.export_report_pdf = "/tmp/r.pdf";
    await expect(exportReportPdf(defaultReportRead(), () => Promise.resolve(layout))).resolves.toEqual({
      path: "/tmp/r.pdf",
      rows: 3,
      generated_at: "2026-03-10T12:00:00.000Z",
    });
  });
});
