// Command wrapper of the employees and the vehicle catalogue.
import { commandModule } from "../../lib/commandModule";

const call = commandModule("Abra o aplicativo Windows para acessar os dados locais.");

export const registryApi = {
  employees: <T = unknown>() => call<T>("list_employees"),
  /** Answers the saved employee's id. */
  saveEmployee: (record: unknown) => call<string>("save_employee", record),
  archiveEmployee: (id: string, archived: boolean) => call<null>("set_employee_archived", { id, archived }),
  employeeInspections: <T = unknown>(id: string) => call<T>("list_employee_inspections", { id }),
  catalog: <T = unknown>() => call<T>("load_vehicle_catalog"),
  /** Answers the whole catalogue after the addition. */
  addCatalog: <T = unknown>(kind: string, name: string, brand: string | null) =>
    call<T>("save_catalog_entry", { kind, name, brand }),
};
