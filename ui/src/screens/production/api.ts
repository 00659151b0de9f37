// Command wrappers of the production board: the board load, the fresh read of a card's order
// and the production changes of `change_service_order`.
import { commandModule } from "../../lib/commandModule";
import { boardFilterSchema } from "./boardFilter";
import type { ProductionEnvelope } from "./moves";

const boardCall = commandModule("Abra o aplicativo desktop para consultar a produção.");
const orderCall = commandModule("Abra o aplicativo desktop para acessar as ordens de serviço.");

export const productionApi = {
  /** Refuses a filter that fails the board schema with the schema's message, sending nothing. */
  load: <T = unknown>(filter: unknown) => {
    const checked = boardFilterSchema.safeParse(filter);
    if (!checked.success) return Promise.reject(new Error(checked.error.issues[0]?.message ?? "Filtro inválido."));
    return boardCall<T>("load_production_board", checked.data);
  },
  order: <T = unknown>(id: string) => orderCall<T>("get_service_order", { id }),
  /** Sends the envelope as it is: a resend after a lost answer must carry the same bytes. */
  change: (envelope: ProductionEnvelope) => orderCall<unknown>("change_service_order", envelope),
};
