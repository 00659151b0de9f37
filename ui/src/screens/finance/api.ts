// Command wrapper of the finance screen.
import { commandModule } from "../../lib/commandModule";
import type { ChangeEnvelope } from "../../lib/envelope";

const call = commandModule("Abra o aplicativo desktop para acessar o Financeiro.");

export const financeApi = {
  load: <T = unknown>(read: unknown) => call<T>("load_finance", read),
  change: <T = unknown>(envelope: ChangeEnvelope) => call<T>("change_finance", envelope),
  history: <T = unknown>(entityId: string, offset = 0) => call<T>("load_finance_history", { entity_id: entityId, offset }),
};
