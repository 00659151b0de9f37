// The customer and vehicle dialogs the shell holds over every view: which record form or record
// history is open, and what saving or archiving a record does to the workspace and the notice.
import { useCallback, useMemo, useState } from "react";
import type { OpenTarget } from "../../shell/screenContract";
import { workspaceApi } from "./api";
import type { RecordDialog } from "./RecordForm";
import type { HistorySubject } from "./RecordHistoryDialog";
import type { RegisterActions } from "./RegisterActions";
import type { CustomerRecord, VehicleRecord } from "./recordRules";
import type { WorkspaceState } from "./useWorkspace";
import { isArchived, type Customer, type RecordPatch, type Vehicle } from "./workspace";

const emptyCustomer: CustomerRecord = { id: null, name: "", document: "", phone: "", email: "", address: "", notes: "" };
const emptyVehicle: VehicleRecord = {
  id: null,
  customer_id: "",
  plate: "",
  brand: "",
  model: "",
  year: null,
  color: "",
  notes: "",
};

function customerDialog(customer: Customer): RecordDialog {
  const { id, name, document, phone, email, address, notes } = customer;
  const initial = { id, name, document: document ?? "", phone: phone ?? "", email: email ?? "", address: address ?? "", notes: notes ?? "" };
  return { kind: "customer", initial, archived: isArchived(customer) };
}

function vehicleDialog(vehicle: Vehicle): RecordDialog {
  const { id, customer_id, plate, brand, model, year, color, notes } = vehicle;
  const initial = { id, customer_id, plate, brand: brand ?? "", model: model ?? "", year, color: color ?? "", notes: notes ?? "" };
  return { kind: "vehicle", initial, archived: isArchived(vehicle) };
}

interface RegistersOptions {
  workspace: WorkspaceState;
  /** Sets the shell's notice line. */
  notify: (text: string) => void;
  /** Switches the registers between archived and active records. */
  onShowArchived: (archived: boolean) => void;
}

export function useRegisters({ workspace, notify, onShowArchived }: RegistersOptions) {
  const [recordDialog, setRecordDialog] = useState<RecordDialog | null>(null);
  const [historySubject, setHistorySubject] = useState<HistorySubject | null>(null);
  const { reloadAfterChange, patchRecord } = workspace;
  const records = workspace.workspace;

  const actions: RegisterActions = useMemo(
    () => ({
      onOpenCustomer: (customer) => setRecordDialog(customerDialog(customer)),
      onOpenVehicle: (vehicle) => setRecordDialog(vehicleDialog(vehicle)),
      onCustomerHistory: (customer) => setHistorySubject({ subject: "customer", id: customer.id }),
      onVehicleHistory: (vehicle) => setHistorySubject({ subject: "vehicle", id: vehicle.id }),
      onNewCustomer: () => {
        onShowArchived(false);
        setRecordDialog({ kind: "customer", initial: emptyCustomer, archived: false });
      },
      onNewVehicle: () => {
        onShowArchived(false);
        setRecordDialog({ kind: "vehicle", initial: emptyVehicle, archived: false });
      },
    }),
    [onShowArchived],
  );

  /**
   * The notice for a confirmed change, replaced by `failedNotice` when the reload fails. The
   * reload runs behind the form, which closes as soon as the change is answered: on a large
   * workshop the registers take seconds to arrive, and the next record can be opened meanwhile.
   * The change is laid over the records held first, so a record opened again meanwhile shows,
   * and saves, what was just saved.
   */
  const reloadWithNotice = useCallback(
    (patch: RecordPatch, done: string, failedNotice: string, failedError: string) => {
      patchRecord(patch);
      notify(done);
      void reloadAfterChange(failedError).then((reloaded) => {
        if (!reloaded) notify(failedNotice);
      });
    },
    [notify, reloadAfterChange, patchRecord],
  );

  const saveRecord = useCallback(
    async (dialog: RecordDialog) => {
      const patch: RecordPatch =
        dialog.kind === "customer"
          ? { kind: "customer", id: await workspaceApi.customer(dialog.initial), saved: dialog.initial }
          : { kind: "vehicle", id: await workspaceApi.vehicle(dialog.initial), saved: dialog.initial };
      reloadWithNotice(
        patch,
        "Cadastro salvo no banco local.",
        "Cadastro salvo. A consulta não pôde ser atualizada; recarregue os dados.",
        "Falha ao atualizar os dados após salvar.",
      );
    },
    [reloadWithNotice],
  );

  const archiveRecord = useCallback(
    async (archived: boolean) => {
      if (!recordDialog || recordDialog.initial.id === null) throw new Error("Selecione um cadastro existente.");
      const { id } = recordDialog.initial;
      if (recordDialog.kind === "customer") await workspaceApi.archiveCustomer(id, archived);
      else await workspaceApi.archiveVehicle(id, archived);
      reloadWithNotice(
        { kind: recordDialog.kind, id, archived },
        archived ? "Cadastro arquivado. Os dados foram preservados." : "Cadastro restaurado na lista de ativos.",
        "Alteração salva. Não foi possível atualizar a consulta. Recarregue os dados.",
        "Alteração salva. Não foi possível atualizar a consulta. Recarregue os dados.",
      );
    },
    [recordDialog, reloadWithNotice],
  );

  /**
   * Readies an opening: a customer or vehicle opens in its form (false when the workspace does
   * not hold it, and nothing else happens); any other record closes the dialogs, since it
   * leaves for another view.
   */
  const prepareOpening = useCallback(
    (target: OpenTarget): boolean => {
      if (target.kind === "customer") {
        const customer = records?.customers.find((candidate) => candidate.id === target.id);
        if (customer) setRecordDialog(customerDialog(customer));
        return customer !== undefined;
      }
      if (target.kind === "vehicle") {
        const vehicle = records?.vehicles.find((candidate) => candidate.id === target.id);
        if (vehicle) setRecordDialog(vehicleDialog(vehicle));
        return vehicle !== undefined;
      }
      setRecordDialog(null);
      setHistorySubject(null);
      return true;
    },
    [records],
  );

  const closeRecord = useCallback(() => setRecordDialog(null), []);
  const closeHistory = useCallback(() => setHistorySubject(null), []);

  return { recordDialog, historySubject, actions, saveRecord, archiveRecord, prepareOpening, closeRecord, closeHistory };
}

export type RegistersState = ReturnType<typeof useRegisters>;
