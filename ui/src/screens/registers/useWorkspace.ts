// The workspace the shell holds while the page runs: loaded at start, reloaded after confirmed
// changes and after "Tentar novamente", dropped when a load fails.
import { startTransition, useCallback, useEffect, useRef, useState } from "react";
import { errorText } from "../../lib/errors";
import { workspaceApi } from "./api";
import type { WorkshopValues } from "./recordRules";
import { keptWorkspace, patchedWorkspace, type RecordPatch, type Workspace } from "./workspace";

export function useWorkspace() {
  const [workspace, setWorkspace] = useState<Workspace | null>(null);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState("");
  // Only the last load asked for lands: one asked before a later change may have read the
  // registers before that change, and would bring back the values it replaced.
  const lastLoad = useRef(0);

  /**
   * Loads the workspace; answers whether it succeeded. A failure drops the workspace, with
   * `failedError` as the error when given. A load overtaken by a later one changes nothing and
   * answers true: the later one reports. A read `behind` the work on screen lands as a transition.
   */
  const read = useCallback(async (failedError?: string, behind = false): Promise<boolean> => {
    const turn = ++lastLoad.current;
    setLoading(true);
    setError("");
    try {
      const loaded = await workspaceApi.load<Workspace>();
      // Records that did not change keep their objects, so nothing derived from them is worked
      // out again. Behind a change, drawn in slices that give way to keys and clicks: on a large
      // workshop the registers land while the user is already typing the next record.
      const land = () => setWorkspace((held) => keptWorkspace(held, loaded));
      if (turn === lastLoad.current) {
        if (behind) startTransition(land);
        else land();
      }
      return true;
    } catch (failure) {
      if (turn !== lastLoad.current) return true;
      setError(failedError ?? errorText(failure));
      setWorkspace(null);
      return false;
    } finally {
      if (turn === lastLoad.current) setLoading(false);
    }
  }, []);

  const load = useCallback(() => read(), [read]);

  useEffect(() => {
    void load();
  }, [load]);

  /**
   * After a confirmed change the lists must show the core's state. A failed reload leaves no
   * workspace and `failedError` as the error, since the change itself was saved.
   */
  const reloadAfterChange = useCallback((failedError: string) => read(failedError, true), [read]);

  /**
   * Lays a confirmed change over the workspace held, at once: until the reload lands, a record
   * opened again shows what was saved, never the values the change replaced.
   */
  const patchRecord = useCallback((patch: RecordPatch) => {
    setWorkspace((current) => (current ? patchedWorkspace(current, patch) : current));
  }, []);

  /** Saves the workshop's identity and shows it without a reload. */
  const saveWorkshop = useCallback(async (workshop: WorkshopValues) => {
    await workspaceApi.workshop(workshop);
    setWorkspace((current) => (current ? { ...current, workshop } : current));
  }, []);

  // A reload after a change keeps the workspace held until the new one arrives: the registers stay
  // usable meanwhile (a new record can be opened at once), as they are whenever one is held.
  return { workspace, loading, error, ready: workspace !== null, load, reloadAfterChange, patchRecord, saveWorkshop };
}

export type WorkspaceState = ReturnType<typeof useWorkspace>;
