// Command wrapper of the workspace: the registers the shell shows and saves.
import { commandModule } from "../../lib/commandModule";

const call = commandModule(
  "O banco SQLite está disponível no aplicativo Windows. Para trabalhar com os dados locais, " +
    "abra o aplicativo desktop (na pasta do projeto: make run).",
);

export const workspaceApi = {
  load: <T = unknown>() => call<T>("load_workspace"),
  /** Answers the saved customer's id. */
  customer: (record: unknown) => call<string>("save_customer", record),
  /** Answers the saved vehicle's id. */
  vehicle: (record: unknown) => call<string>("save_vehicle", record),
  workshop: (record: unknown) => call<null>("save_workshop", record),
  archiveCustomer: (id: string, archived: boolean) => call<null>("set_customer_archived", { id, archived }),
  archiveVehicle: (id: string, archived: boolean) => call<null>("set_vehicle_archived", { id, archived }),
};
