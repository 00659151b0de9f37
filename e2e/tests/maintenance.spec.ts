import { createHash } from "node:crypto";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";

import { expect, test } from "@playwright/test";

type Answer = { status: number; body: any };

// The maintenance commands through the host: the status, the local data check, and a complete
// backup written into the folder that the destination picker answers (start-testhost.sh).
test("a complete backup is written, reported and checked through the bridge", async ({ page }) => {
  await page.goto("/");
  const call = (name: string) =>
    page.evaluate(async (command): Promise<Answer> => {
      const response = await fetch(`/ipc/${command}`, { method: "POST", body: "" });
      return { status: response.status, body: await response.json() };
    }, name);

  const status = await call("maintenance_status");
  expect(status.status).toBe(200);
  expect(Object.keys(status.body)).toEqual([
    "app_version",
    "database_path",
    "identifier",
    "installation_id",
    "pending",
    "schema_version",
    "sqlite_version",
  ]);
  expect(status.body).toMatchObject({ app_version: "1.0.2", pending: false, schema_version: 17 });

  const check = await call("check_local_data");
  expect(check.status).toBe(200);
  expect(check.body).toMatchObject({ integrity: "ok", foreign_key_violations: 0, media_bytes: "0", schema_version: 17 });
  expect(check.body.checked_at).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3,9})?\+00:00$/);

  const backup = await call("create_complete_backup");
  expect(backup.status).toBe(200);
  expect(Object.keys(backup.body)).toEqual(["directory", "manifest_sha256", "manifest"]);
  const folder: string = backup.body.directory;
  expect(folder).toContain(join("e2e", ".testhost-backups", "VELNO-Backup-"));
  const manifest = readFileSync(join(folder, "manifesto.json"));
  expect(createHash("sha256").update(manifest).digest("hex")).toBe(backup.body.manifest_sha256);
  expect(JSON.parse(manifest.toString("utf8"))).toEqual(backup.body.manifest);
  expect(backup.body.manifest).toMatchObject({
    format: "velno-oficina-backup",
    installation_id: status.body.installation_id,
    isolated_restore_verified: true,
  });
  for (const sidecar of ["-wal", "-shm", "-journal"]) expect(existsSync(join(folder, `vezivud.sqlite3${sidecar}`))).toBe(false);
});
