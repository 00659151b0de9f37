import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { RecordHistoryDialog } from "./RecordHistoryDialog";

const api = vi.hoisted(() => ({ load: vi.fn() }));
vi.mock("./api", () => ({ historyApi: api }));

interface Read {
  kind: string;
  offset: number;
  limit: number;
}

const row = (index: number, kind = "inspection", revision: number | null = null) => ({
  kind,
  id: `${kind}-${index}`,
  record_id: `record-${index}`,
  number: index,
  revision,
  created_at: "2026-03-10T12:00:00.000Z",
  status: kind === "estimate" ? "approved" : "completed",
  description: `Documento ${index}`,
  provenance: "Vínculo pelo veículo",
});

/** A history of `total` inspections, answered page by page. */
function history(total: number, extra: Partial<{ name: string; archived: boolean }> = {}) {
  return (read: Read) => {
    const rows = Array.from({ length: Math.max(0, Math.min(read.limit, total - read.offset)) }, (_, i) => row(total - read.offset - i));
    return Promise.resolve({
      name: "Maria Souza",
      archived: false,
      basis: "Documentos ligados pelo identificador do cliente.",
      total,
      generated_at: "2026-03-10T12:00:00.000Z",
      rows,
      ...extra,
    });
  };
}

const subject = { subject: "customer" as const, id: "6f1c2d3e-4a5b-4c6d-8e7f-0a1b2c3d4e5f" };

beforeEach(() => {
  api.load.mockReset();
});

describe("RecordHistoryDialog", () => {
  it("pages 25 at a time and returns to the first page when the filter changes", async () => {
    const user = userEvent.setup();
    api.load.mockImplementation(history(26));
    render(<RecordHistoryDialog subject={subject} onClose={() => undefined} onOpen={() => undefined} />);
    expect(await screen.findByText("1–25 de 26")).toBeTruthy();
    expect(api.load).toHaveBeenLastCalledWith({ ...subject, kind: "", offset: 0, limit: 25 });
    const next = screen.getByRole("button", { name: "Próxima" });
    expect(screen.getByRole("button", { name: "Anterior" })).toBeDisabled();
    await user.click(next);
    expect(await screen.findByText("26–26 de 26")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Próxima" })).toBeDisabled();
    await user.selectOptions(screen.getByRole("combobox", { name: "Tipo de documento" }), "estimate");
    await screen.findByText("1–25 de 26");
    expect(api.load).toHaveBeenLastCalledWith({ ...subject, kind: "estimate", offset: 0, limit: 25 });
  });

  it("shows an empty history as 0–0 de 0 with both buttons disabled", async () => {
    api.load.mockImplementation(history(0, { archived: true, name: "ABC1D23 · Fiat Uno" }));
    render(<RecordHistoryDialog subject={subject} onClose={() => undefined} onOpen={() => undefined} />);
    expect(await screen.findByText("0–0 de 0")).toBeTruthy();
    expect(screen.getByText("Nenhum documento com vínculo comprovado nos filtros.")).toBeTruthy();
    expect(screen.getByRole("heading", { name: "ABC1D23 · Fiat Uno · cadastro arquivado" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Anterior" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Próxima" })).toBeDisabled();
  });

  it.each([0, 1, 26])("counts a history of %i with (s)", async (total) => {
    api.load.mockImplementation(history(total));
    render(<RecordHistoryDialog subject={subject} onClose={() => undefined} onOpen={() => undefined} />);
    expect(await screen.findByText(new RegExp(`^${total} documento\\(s\\) · Consulta em \\d{2}/\\d{2}/2026`))).toBeTruthy();
  });

  it("names a revision row and hands it to onOpen", async () => {
    const user = userEvent.setup();
    const onOpen = vi.fn();
    const revision = row(12, "estimate", 3);
    api.load.mockResolvedValue({ name: "Maria", archived: false, basis: "", total: 1, generated_at: "", rows: [revision, row(5)] });
    render(<RecordHistoryDialog subject={subject} onClose={() => undefined} onOpen={onOpen} />);
    expect(await screen.findByText("Orçamentos e revisões 000012 / revisão 3")).toBeTruthy();
    expect(screen.getByText("Vistorias 000005")).toBeTruthy();
    expect(screen.getByText("Aprovado")).toBeTruthy();
    await user.click(screen.getByRole("button", { name: "Consultar Orçamentos e revisões 12 revisão 3" }));
    expect(onOpen).toHaveBeenCalledWith(revision);
  });

  it("applies only the answer of the last request", async () => {
    const user = userEvent.setup();
    const pending: Array<(value: unknown) => void> = [];
    api.load.mockImplementation(() => new Promise((resolve) => pending.push(resolve)));
    render(<RecordHistoryDialog subject={subject} onClose={() => undefined} onOpen={() => undefined} />);
    const filter = screen.getByRole("combobox", { name: "Tipo de documento" });
    await user.selectOptions(filter, "order");
    await user.selectOptions(filter, "finance");
    expect(pending).toHaveLength(3);
    const answer = (name: string) => ({ name, archived: false, basis: "", total: 0, generated_at: "", rows: [] });
    pending[2]!(answer("Última"));
    pending[1]!(answer("Anterior"));
    pending[0]!(answer("Primeira"));
    expect(await screen.findByRole("heading", { name: "Última" })).toBeTruthy();
    await waitFor(() => expect(screen.queryByRole("heading", { name: "Anterior" })).toBeNull());
  });

  it("shows a refusal unchanged and keeps the filter and refresh usable", async () => {
    const user = userEvent.setup();
    api.load.mockRejectedValueOnce("Cadastro não encontrado.").mockImplementation(history(1));
    render(<RecordHistoryDialog subject={subject} onClose={() => undefined} onOpen={() => undefined} />);
    const dialog = screen.getByRole("dialog", { name: "Histórico de atendimento" });
    expect(await within(dialog).findByRole("alert")).toHaveTextContent("Cadastro não encontrado.");
    expect(within(dialog).queryByRole("table")).toBeNull();
    await user.click(within(dialog).getByRole("button", { name: "Atualizar consulta" }));
    expect(await within(dialog).findByText("1–1 de 1")).toBeTruthy();
  });
});
