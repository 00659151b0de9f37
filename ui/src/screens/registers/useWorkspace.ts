// The workspace the shell holds while the page runs: loaded at start, reloaded after confirmed
// changes and after "Tentar novamente", dropped when a load fails.
import { useCallback, useEffect, useState } from "react";
import { errorText } from "../../lib/errors";
import { workspaceApi } from "./api";
import type { WorkshopValues } from "./recordRules";
import type { Workspace } from "./workspace";

export function useWorkspace() {
  const [workspace, setWorkspace] = useState<Workspace | null>(null);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState("");

  /** Loads the workspace; answers whether it succeeded. A failure drops the workspace. */
  const load = useCallback(async (): Promise<boolean> => {
    setLoading(true);
    setError("");
    try {
      setWorkspace(await workspaceApi.load<Workspace>());
      return true;
    } catch (failure) {
      setError(errorText(failure));
      setWorkspace(null);
      return false;
    } finally {
      setLoading(false);
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  /**
   * After a confirmed change the lists must show the core's state. A failed reload leaves no
   * workspace and `failedError` as the error, since the change itself was saved.
   */
  const reloadAfterChange = useCallback(
    async (failedError: string): Promise<boolean> => {
      if (await load()) return true;
      setWorkspace(null);
      setError(failedError);
      return false;
    },
    [load],
  );

  /** Saves the workshop's identity and shows it without a reload. */
  const saveWorkshop = useCallback(async (workshop: WorkshopValues) => {
    await workspaceApi.workshop(workshop);
    setWorkspace((current) => (current ? { ...current, workshop } : current));
  }, []);

  // A reload after a change keeps the workspace held until the new one arrives: the registers stay
  // usable meanwhile (a new record can be opened at once), as they are whenever one is held.
  return { workspace, loading, error, ready: workspace !== null, load, reloadAfterChange, saveWorkshop };
}

export type WorkspaceState = ReturnType<typeof useWorkspace>;
