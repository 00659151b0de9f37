// Command wrapper of the personalization. Saving needs no desktop check: it is reachable only
// after the workspace loaded, which happens only inside the desktop shell.
import { callCommand, commandModule } from "../../lib/commandModule";

const call = commandModule("Personalização disponível no aplicativo Windows.");

export const personalizationApi = {
  load: <T = unknown>() => call<T>("load_personalization"),
  save: <T = unknown>(expectedVersion: number, action: string, step: number, draft: unknown) =>
    callCommand<T>("save_personalization", { expected_version: expectedVersion, action, step, draft }),
};
