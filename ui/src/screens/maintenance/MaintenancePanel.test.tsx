// The maintenance card over a mocked core: one action at a time with the shell told when it
// runs, refusals shown unchanged in the card and the dialog, a late status answer dropped.
import { act, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { Manifest, Selection } from "./maintenance";
import { MaintenancePanel } from "./MaintenancePanel";

const api = vi.hoisted(() => ({
  status: vi.fn(),
  check: vi.fn(),
  backup: vi.fn(),
  select: vi.fn(),
  prepare: vi.fn(),
  cancel: vi.fn(),
  close: vi.fn(),
}));
vi.mock("./api", () => ({ maintenanceApi: api }));

const status = { app_version: "1.0.2", sqlite_version: "3.46.1", schema_version: 17, pending: false };
const manifest: Manifest = {
  created_at: "2026-03-10T11:00:00+00:00",
  app_version: "1.0.2",
  installation_id: "0d6c7e52-1c4c-4f7e-9b1e-3c0e6f0a9d11",
  referenced_photos: 2,
  media: { files: [{}, {}, {}] },
  state: { schema_version: 17, tables: { customers: { rows: 1 }, vehicles: { rows: 2 } } },
};
const selection = (other: boolean): Selection => ({
  directory: "/backups/VELNO-Backup-1",
  selection_token: "tok",
  other_installation: other,
  manifest,
});

/** A promise with its resolve and reject at hand. */
function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (failure: unknown) => void;
  const promise = new Promise<T>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

function renderPanel(canUse = true) {
  const onBusy = vi.fn();
  const onPending = vi.fn();
  const view = render(<MaintenancePanel canUse={canUse} onBusy={onBusy} onPending={onPending} />);
  return { onBusy, onPending, ...view };
}

const button = (name: string) => screen.getByRole("button", { name });

beforeEach(() => {
  for (const call of Object.values(api)) call.mockReset();
  api.status.mockResolvedValue(status);
});

describe("MaintenancePanel", () => {
  it("calls nothing and keeps the actions disabled before the workspace loaded", () => {
    renderPanel(false);
    expect(api.status).not.toHaveBeenCalled();
    for (const name of ["Criar backup completo", "Verificar dados locais", "Selecionar backup para restaurar"]) {
      expect(button(name)).toBeDisabled();
    }
  });

  it("reads the status when the workspace was refused for a prepared restore, and cancels it", async () => {
    api.status.mockResolvedValue({ ...status, pending: true });
    api.cancel.mockResolvedValue(null);
    const onPending = vi.fn();
    render(<MaintenancePanel canUse={false} restoreRefused onBusy={vi.fn()} onPending={onPending} />);
    const warning = (await screen.findByText("Restauração preparada")).closest("[role=status]")!;
    expect(onPending).toHaveBeenCalledWith(true);
    expect(within(warning as HTMLElement).getByRole("button", { name: "Fechar para restaurar" })).toBeEnabled();
    await userEvent.setup().click(within(warning as HTMLElement).getByRole("button", { name: "Cancelar preparação" }));
    expect(await screen.findByText("Preparação cancelada. Os dados ativos foram mantidos.")).toBeInTheDocument();
    expect(onPending).toHaveBeenLastCalledWith(false);
  });

  it("runs one action at a time, tells the shell, and shows a refusal unchanged", async () => {
    const user = userEvent.setup();
    const { onBusy, onPending } = renderPanel();
    await screen.findByText("VELNO Vezivud 1.0.2 · SQLite 3.46.1 · esquema 17");
    expect(onPending).toHaveBeenLastCalledWith(false);

    const backup = deferred<unknown>();
    api.backup.mockReturnValueOnce(backup.promise);
    await user.click(button("Criar backup completo"));
    expect(screen.getByText("Verificando arquivos. Aguarde sem fechar o aplicativo.")).toBeVisible();
    expect(onBusy.mock.calls).toEqual([[true]]);
    expect(button("Verificar dados locais")).toBeDisabled();
    // A second start, even forced past the disabled buttons, is ignored.
    act(() => button("Criar backup completo").click());
    expect(api.backup).toHaveBeenCalledTimes(1);

    await act(async () => backup.reject("Pasta local inválida."));
    expect(screen.getByRole("alert")).toHaveTextContent(/^Pasta local inválida\.$/);
    expect(onBusy.mock.calls).toEqual([[true], [false]]);
    expect(button("Criar backup completo")).toBeEnabled();

    // The next action clears the error; a cancelled folder dialog keeps the earlier summary.
    api.check.mockResolvedValueOnce({
      checked_at: "2026-03-10T11:00:00+00:00",
      integrity: "ok",
      foreign_key_violations: 0,
      referenced_photos: 2,
      media_files: 3,
    });
    await user.click(button("Verificar dados locais"));
    expect(screen.queryByRole("alert")).toBeNull();
    expect(
      await screen.findByText("Integridade: ok · violações de chaves estrangeiras: 0 · fotos referenciadas: 2 · arquivos de mídia: 3"),
    ).toBeVisible();
    api.backup.mockResolvedValueOnce({ directory: "/backups/VELNO-Backup-1", manifest_sha256: "ab".repeat(32), manifest });
    await user.click(button("Criar backup completo"));
    expect(await screen.findByText("Backup completo e restauração isolada validados.")).toBeVisible();
    api.backup.mockResolvedValueOnce(null);
    await user.click(button("Criar backup completo"));
    expect(await screen.findByText("Seleção cancelada. Nenhum backup criado.")).toBeVisible();
    expect(screen.getByText("Clientes: 1 · Veículos: 2")).toBeVisible();
    expect(screen.getByText("/backups/VELNO-Backup-1")).toBeVisible();
    expect(onBusy.mock.calls.flat()).toEqual([true, false, true, false, true, false, true, false]);
  });

  it("drops a status answer that arrives after the panel left", async () => {
    const late = deferred<unknown>();
    api.status.mockReturnValueOnce(late.promise);
    const { onPending, unmount } = renderPanel();
    unmount();
    await act(async () => late.resolve({ ...status, pending: true }));
    expect(onPending).not.toHaveBeenCalled();
  });

  it("prepares behind the dialog: refusals inside it, busy keeps it open, success reports pending", async () => {
    const user = userEvent.setup();
    const { onPending } = renderPanel();
    await screen.findByText(/esquema 17/);
    api.select.mockResolvedValueOnce(selection(true));
    await user.click(button("Selecionar backup para restaurar"));
    const dialog = await screen.findByRole("dialog", { name: "Restaurar backup completo" });
    const prepare = within(dialog).getByRole("button", { name: "Preparar restauração" });
    await user.type(within(dialog).getByLabelText("Digite RESTAURAR para confirmar"), "RESTAURAR");
    expect(prepare).toBeDisabled(); // another installation's set: the box must be ticked
    await user.click(within(dialog).getByRole("checkbox"));
    expect(prepare).toBeEnabled();

    api.prepare.mockRejectedValueOnce("A seleção expirou. Valide o backup novamente.");
    await user.click(prepare);
    expect(await within(dialog).findByRole("alert")).toHaveTextContent(/^A seleção expirou\. Valide o backup novamente\.$/);
    expect(api.prepare).toHaveBeenCalledWith({ selection_token: "tok", confirmation: "RESTAURAR", allow_other_installation: true });

    // While the preparation runs, Escape and the close buttons do nothing.
    const running = deferred<unknown>();
    api.prepare.mockReturnValueOnce(running.promise);
    await user.click(prepare);
    await user.keyboard("{Escape}");
    expect(screen.getByRole("dialog")).toBeVisible();
    expect(within(dialog).getByRole("button", { name: "Voltar sem restaurar" })).toBeDisabled();
    expect(within(dialog).getByRole("button", { name: "Fechar recuperação" })).toBeDisabled();
    await act(async () =>
      running.resolve({ token: "t", safety_backup: "/seguranca/VELNO-Backup-2", source_date: "", source_schema: 17, target_schema: 17 }),
    );
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(onPending).toHaveBeenLastCalledWith(true);
    expect(screen.getByText("Restauração preparada")).toBeVisible();
    expect(screen.getByText("/seguranca/VELNO-Backup-2")).toBeVisible();
    expect(button("Fechar para restaurar")).toHaveFocus();

    api.cancel.mockResolvedValueOnce(null);
    await user.click(button("Cancelar preparação"));
    expect(await screen.findByText("Preparação cancelada. Os dados ativos foram mantidos.")).toBeVisible();
    expect(onPending).toHaveBeenLastCalledWith(false);
    expect(button("Criar backup completo")).toBeEnabled();
  });

  it("selecting again forgets the typed word and the box; a cancelled safety dialog keeps the dialog", async () => {
    const user = userEvent.setup();
    renderPanel();
    await screen.findByText(/esquema 17/);
    api.select.mockResolvedValue(selection(false));
    await user.click(button("Selecionar backup para restaurar"));
    let dialog = await screen.findByRole("dialog");
    expect(within(dialog).queryByRole("checkbox")).toBeNull();
    await user.type(within(dialog).getByLabelText("Digite RESTAURAR para confirmar"), "RESTAURAR");
    api.prepare.mockResolvedValueOnce(null);
    await user.click(within(dialog).getByRole("button", { name: "Preparar restauração" }));
    expect(await screen.findByText("Seleção cancelada. Nenhuma restauração preparada.")).toBeInTheDocument();
    expect(within(dialog).getByLabelText("Digite RESTAURAR para confirmar")).toHaveValue("RESTAURAR");
    expect(api.prepare).toHaveBeenCalledWith({ selection_token: "tok", confirmation: "RESTAURAR", allow_other_installation: false });

    await user.click(within(dialog).getByRole("button", { name: "Voltar sem restaurar" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    await user.click(button("Selecionar backup para restaurar"));
    dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByLabelText("Digite RESTAURAR para confirmar")).toHaveValue("");
  });
});
