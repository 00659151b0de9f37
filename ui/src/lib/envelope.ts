// The shape of the change commands of inventory, finance and agenda (`InventoryCommand`,
// `FinanceCommand`, `AgendaCommand`); the payload is typed per action by each screen.

export interface ChangeEnvelope {
  request_id: string;
  employee_id: string;
  action: string;
  entity_id: string | null;
  expected_version: number | null;
  payload: unknown;
}
