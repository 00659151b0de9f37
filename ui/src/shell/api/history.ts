// Command wrapper of the cross-record history of a customer or a vehicle.
import { commandModule } from "../../lib/commandModule";

const call = commandModule("Abra o aplicativo Windows para consultar o histórico local.");

export interface HistoryRead {
  subject: string;
  id: string;
  kind: string;
  offset: number;
  limit: number;
}

export const historyApi = {
  load: <T = unknown>(read: HistoryRead) =>
    call<T>("load_record_history", {
      subject: read.subject,
      id: read.id,
      kind: read.kind,
      offset: read.offset,
      limit: read.limit,
    }),
};
