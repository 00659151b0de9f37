// Command wrappers of backup, restore and the local data check (no desktop check: the panel is
// usable only after the workspace loaded). Dialog-based commands answer null when cancelled.
import { callCommand } from "../../lib/commandModule";

export interface RestoreConfirmation {
  selection_token: string;
  confirmation: string;
  allow_other_installation: boolean;
}

export const maintenanceApi = {
  status: <T = unknown>() => callCommand<T>("maintenance_status"),
  check: <T = unknown>() => callCommand<T>("check_local_data"),
  backup: <T = unknown>() => callCommand<T | null>("create_complete_backup"),
  select: <T = unknown>() => callCommand<T | null>("select_restore_backup"),
  prepare: <T = unknown>(confirmation: RestoreConfirmation) =>
    callCommand<T>("prepare_restore_backup", {
      selection_token: confirmation.selection_token,
      confirmation: confirmation.confirmation,
      allow_other_installation: confirmation.allow_other_installation,
    }),
  cancel: () => callCommand<null>("cancel_restore_preparation"),
  close: () => callCommand<null>("close_for_recovery"),
};
