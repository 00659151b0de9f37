// Command wrapper of the agenda screen: appointments and agenda resources share `change_agenda`.
import { commandModule } from "../../lib/commandModule";
import type { ChangeEnvelope } from "../../lib/envelope";

const call = commandModule("Abra o aplicativo desktop para acessar a agenda local.");

export const agendaApi = {
  load: <T = unknown>(read: unknown) => call<T>("load_agenda", read),
  change: <T = unknown>(envelope: ChangeEnvelope) => call<T>("change_agenda", envelope),
  history: <T = unknown>(id: string, offset = 0) => call<T>("load_agenda_history", { id, offset }),
  resourceChange: <T = unknown>(envelope: ChangeEnvelope) => call<T>("change_agenda", envelope),
  resourceHistory: <T = unknown>(id: string, offset = 0) => call<T>("load_agenda_resource_history", { id, offset }),
};
