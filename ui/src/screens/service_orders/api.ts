// Command wrapper of the service orders screen (also used by the production board).
import { byteArray, commandModule } from "../../lib/commandModule";
import { keptAnswer } from "../../lib/keptAnswers";
import { newRequestId } from "../../lib/requests";

const call = commandModule("Abra o aplicativo desktop para acessar as ordens de serviço.");

export const serviceOrdersApi = {
  approvedSources: <T = unknown>() => call<T>("list_approved_order_sources"),
  /** `fresh` asks the core even while the page keeps a current list. */
  list: <T = unknown>(fresh = false) => call<T>("list_service_orders", undefined, fresh),
  /** The list the page keeps, when it is current. */
  keptList: <T = unknown>() => keptAnswer<T>("list_service_orders"),
  get: <T = unknown>(id: string) => call<T>("get_service_order", { id }),
  create: <T = unknown>(record: unknown) => call<T>("create_service_order", record),
  /**
   * Each call is a new request unless the caller hands in the id of an envelope it kept because
   * an earlier attempt's outcome was left open.
   */
  change: <T = unknown>(
    id: string,
    expectedVersion: number,
    employeeId: string,
    action: string,
    payload: unknown,
    requestId: string = newRequestId(),
    source = "order_form",
  ) =>
    call<T>("change_service_order", {
      id,
      expected_version: expectedVersion,
      employee_id: employeeId,
      action,
      payload,
      request_id: requestId,
      source,
    }),
  export: (bytes: Uint8Array | readonly number[], number: number) =>
    call<string | null>("export_service_order_pdf", { bytes: byteArray(bytes), number }),
};
