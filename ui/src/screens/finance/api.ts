// Command wrapper of the finance screen and of the service order's finance panel: the three
// finance commands, refused at once outside the desktop shell.
import { commandModule } from "../../lib/commandModule";
import { keptAnswer } from "../../lib/keptAnswers";
import type { ChangeEnvelope } from "../../lib/envelope";

export const outsideDesktop = "Abra o aplicativo desktop para acessar o Financeiro.";

const call = commandModule(outsideDesktop);

export interface FinanceRead {
  from: string;
  until: string;
  account_id: string | null;
  query: string;
  offset: number;
  limit: number;
}

export const financeApi = {
  /** Always asks the core; the answer is kept for the screen's next opening. */
  load: <T = unknown>(read: FinanceRead) => call<T>("load_finance", read, true),
  /** The answer the page keeps to this read, when it is current. */
  kept: <T = unknown>(read: FinanceRead) => keptAnswer<T>("load_finance", read),
  change: <T = unknown>(envelope: ChangeEnvelope) => call<T>("change_finance", envelope),
  /** One page of 50 events, of one record or (null) of the whole finance log. */
  history: <T = unknown>(entityId: string | null, offset = 0) =>
    call<T>("load_finance_history", { entity_id: entityId, offset }),
};
