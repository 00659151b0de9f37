// Command wrapper of the production board.
import { commandModule } from "../../lib/commandModule";
import { boardFilterSchema } from "./boardFilter";

const call = commandModule("Abra o aplicativo desktop para consultar a produção.");

export const productionApi = {
  /** Refuses a filter that fails the board schema with the schema's message, sending nothing. */
  load: <T = unknown>(filter: unknown) => {
    const checked = boardFilterSchema.safeParse(filter);
    if (!checked.success) return Promise.reject(new Error(checked.error.issues[0]?.message ?? "Filtro inválido."));
    return call<T>("load_production_board", checked.data);
  },
};
