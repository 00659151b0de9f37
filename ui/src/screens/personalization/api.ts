// Command wrappers of the personalization and the workshop's specialties. Saving and the
// specialties need no desktop check: they are reachable only after the workspace loaded, which
// happens only inside the desktop shell.
import { callCommand, commandModule } from "../../lib/commandModule";

const call = commandModule("Personalização disponível no aplicativo desktop.");

export const personalizationApi = {
  load: <T = unknown>() => call<T>("load_personalization"),
  save: <T = unknown>(expectedVersion: number, action: string, step: number, draft: unknown) =>
    callCommand<T>("save_personalization", { expected_version: expectedVersion, action, step, draft }),
};

export const loadSpecialties = () => callCommand<string[]>("load_specialties");

export const saveSpecialties = (codes: readonly string[]) => callCommand<null>("save_specialties", { codes });
