// Command wrapper of the estimates screen.
import { byteArray, commandModule } from "../../lib/commandModule";
import { keptAnswer } from "../../lib/keptAnswers";

const call = commandModule("Abra o aplicativo desktop para acessar os orçamentos.");

export const estimatesApi = {
  /** `fresh` asks the core even while the page keeps a current list. */
  list: <T = unknown>(fresh = false) => call<T>("list_estimates", undefined, fresh),
  /** The list the page keeps, when it is current. */
  keptList: <T = unknown>() => keptAnswer<T>("list_estimates"),
  get: <T = unknown>(id: string) => call<T>("get_estimate", { id }),
  save: <T = unknown>(record: unknown) => call<T>("save_estimate", record),
  revise: <T = unknown>(id: string, expectedVersion: number) =>
    call<T>("revise_estimate", { id, expected_version: expectedVersion }),
  act: <T = unknown>(action: unknown) => call<T>("act_estimate", action),
  /** Answers the saved file's path, or null when the save dialog was cancelled. */
  export: (bytes: Uint8Array | readonly number[], number: number, revision: number) =>
    call<string | null>("export_estimate_pdf", { bytes: byteArray(bytes), number, revision }),
};
