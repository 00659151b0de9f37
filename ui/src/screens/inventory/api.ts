// Command wrapper of the inventory screen.
import { commandModule } from "../../lib/commandModule";
import { keptAnswer } from "../../lib/keptAnswers";
import type { ChangeEnvelope } from "../../lib/envelope";

const call = commandModule("Abra o aplicativo desktop para acessar estoque e compras.");

export const inventoryApi = {
  /** Always asks the core; the answer is kept for the next reader. */
  load: <T = unknown>(read: unknown) => call<T>("load_inventory", read, true),
  /** The kept answer to this read while it is current, else the core's. */
  loadKept: <T = unknown>(read: unknown) => call<T>("load_inventory", read),
  /** The answer the page keeps to this read, when it is current. */
  kept: <T = unknown>(read: unknown) => keptAnswer<T>("load_inventory", read),
  history: <T = unknown>(read: unknown) => call<T>("load_inventory_history", read),
  change: <T = unknown>(envelope: ChangeEnvelope) => call<T>("change_inventory", envelope),
};
