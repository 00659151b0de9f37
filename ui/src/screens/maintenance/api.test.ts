import { describe, expect, it } from "vitest";
import { installDesktop } from "../../testing/desktopHost";
import { maintenanceApi } from "./api";

describe("maintenanceApi", () => {
  it("sends the typed confirmation as the one argument `input`, the other calls without one", async () => {
    const host = installDesktop((name) => Promise.resolve(name === "select_restore_backup" ? null : { ok: name }));
    await expect(maintenanceApi.select()).resolves.toBeNull();
    await maintenanceApi.prepare({ selection_token: "t", confirmation: "RESTAURAR", allow_other_installation: true });
    await maintenanceApi.status();
    expect(host.mock.calls).toEqual([
      ["select_restore_backup", {}],
      ["prepare_restore_backup", { input: { selection_token: "t", confirmation: "RESTAURAR", allow_other_installation: true } }],
      ["maintenance_status", {}],
    ]);
  });

  it("passes a refusal sentence of the core through unchanged", async () => {
    installDesktop(() => Promise.reject("Não há restauração preparada."));
    await expect(maintenanceApi.close()).rejects.toBe("Não há restauração preparada.");
  });
});
