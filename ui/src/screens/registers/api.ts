// Command wrappers of the registers: the workspace the shell shows and saves, the employees and
// the vehicle catalogue, and the cross-record history of a customer or a vehicle.
import { commandModule } from "../../lib/commandModule";
import { keptAnswer } from "../../lib/keptAnswers";

const workspaceCall = commandModule(
  "O banco SQLite está disponível no aplicativo desktop. Para trabalhar com os dados locais, " +
    "abra o aplicativo desktop (na pasta do projeto: make run).",
);

export const workspaceApi = {
  load: <T = unknown>() => workspaceCall<T>("load_workspace"),
  /** Answers the saved customer's id. */
  customer: (record: unknown) => workspaceCall<string>("save_customer", record),
  /** Answers the saved vehicle's id. */
  vehicle: (record: unknown) => workspaceCall<string>("save_vehicle", record),
  workshop: (record: unknown) => workspaceCall<null>("save_workshop", record),
  archiveCustomer: (id: string, archived: boolean) => workspaceCall<null>("set_customer_archived", { id, archived }),
  archiveVehicle: (id: string, archived: boolean) => workspaceCall<null>("set_vehicle_archived", { id, archived }),
};

const registryCall = commandModule("Abra o aplicativo desktop para acessar os dados locais.");

export const registryApi = {
  /** `fresh` asks the core even while the page keeps a current list. */
  employees: <T = unknown>(fresh = false) => registryCall<T>("list_employees", undefined, fresh),
  /** The employees the page keeps, when the list is current. */
  keptEmployees: <T = unknown>() => keptAnswer<T>("list_employees"),
  /** Answers the saved employee's id. */
  saveEmployee: (record: unknown) => registryCall<string>("save_employee", record),
  archiveEmployee: (id: string, archived: boolean) => registryCall<null>("set_employee_archived", { id, archived }),
  employeeInspections: <T = unknown>(id: string) => registryCall<T>("list_employee_inspections", { id }),
  catalog: <T = unknown>() => registryCall<T>("load_vehicle_catalog"),
  /** Answers the whole catalogue after the addition. */
  addCatalog: <T = unknown>(kind: string, name: string, brand: string | null) =>
    registryCall<T>("save_catalog_entry", { kind, name, brand }),
};

const historyCall = commandModule("Abra o aplicativo desktop para consultar o histórico local.");

export interface HistoryRead {
  subject: string;
  id: string;
  kind: string;
  offset: number;
  limit: number;
}

export const historyApi = {
  load: <T = unknown>(read: HistoryRead) =>
    historyCall<T>("load_record_history", {
      subject: read.subject,
      id: read.id,
      kind: read.kind,
      offset: read.offset,
      limit: read.limit,
    }),
};
