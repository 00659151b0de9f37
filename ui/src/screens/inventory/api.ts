// Command wrapper of the inventory screen.
import { commandModule } from "../../lib/commandModule";
import type { ChangeEnvelope } from "../../lib/envelope";

const call = commandModule("Abra o aplicativo desktop para acessar estoque e compras.");

export const inventoryApi = {
  load: <T = unknown>(read: unknown) => call<T>("load_inventory", read),
  history: <T = unknown>(read: unknown) => call<T>("load_inventory_history", read),
  change: <T = unknown>(envelope: ChangeEnvelope) => call<T>("change_inventory", envelope),
};
