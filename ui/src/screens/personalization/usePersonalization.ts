// The personalization the shell holds beside the workspace: loaded every time the workspace
// loads, applied once at start (home view, the wizard of a new installation), reopened on
// request, and left for later from the overview's banner.
import { useCallback, useEffect, useRef, useState } from "react";
import { errorText } from "../../lib/errors";
import { isNavigableView, type ViewId } from "../../shell/views";
import type { Workspace } from "../registers/workspace";
import { deferPersonalization, loadPersonalization, opensWizardAtStart, type Personalization } from "./personalization";

/** `onHome` receives the preferred home view of the first answer; it must keep its identity. */
export function usePersonalization(workspace: Workspace | null, onHome: (view: ViewId) => void) {
  const [personalization, setPersonalization] = useState<Personalization | null>(null);
  const [error, setError] = useState("");
  const [wizardOpen, setWizardOpen] = useState(false);
  // Raised after saves that move the personalization's version without reloading the workspace.
  const [stale, setStale] = useState(0);
  const homeApplied = useRef(false);

  useEffect(() => {
    if (!workspace) return;
    let current = true;
    loadPersonalization().then(
      (state) => {
        if (!current) return;
        setPersonalization(state);
        setError("");
        if (!homeApplied.current) {
          homeApplied.current = true;
          if (isNavigableView(state.settings?.home)) onHome(state.settings.home);
          if (opensWizardAtStart(state)) setWizardOpen(true);
        }
      },
      (failure) => {
        if (current) setError(errorText(failure));
      },
    );
    return () => {
      current = false;
    };
  }, [workspace, stale, onHome]);

  /** Reloads the personalization, then shows the wizard; a failure is shown instead. */
  const openWizard = useCallback(async () => {
    try {
      setPersonalization(await loadPersonalization());
      setWizardOpen(true);
    } catch (failure) {
      setError(errorText(failure));
    }
  }, []);

  const closeWizard = useCallback(() => setWizardOpen(false), []);

  // The banner stays until the answer arrives: a second press meanwhile would send the same
  // version again and come back refused.
  const deferring = useRef(false);
  const defer = useCallback(async () => {
    if (!personalization || deferring.current) return;
    deferring.current = true;
    try {
      setPersonalization(await deferPersonalization(personalization));
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      deferring.current = false;
    }
  }, [personalization]);

  /** Something else moved the personalization's version: read it again. */
  const refresh = useCallback(() => setStale((count) => count + 1), []);

  return { personalization, error, wizardOpen, openWizard, closeWizard, defer, refresh, replace: setPersonalization };
}
