// The command table: the 61 commands, one line each, grouped by area. A line names the arm
// (how the call reaches the command: bridge/command_registry.hpp), the input record and the
// area function, which is called straight: `<area>::<command>(input, db)`.
//
// To build a command of a new area:
//   1. Write the command in src/<area>/ as one function of its input and its state,
//        std::expected<T, std::string> save_inspection(const InspectionInput& input, sqlite3* db);
//      (the held db::DatabaseGuard& instead of sqlite3* when it needs the database file's path),
//      with its SQL beside it and its sentences next to their rules.
//   2. Declare its input record in src/<area>/records.{hpp,cpp} with the shared record reader
//      (json/record_reader.hpp): one `static const json::RecordSpec<Input>& spec()` per record.
//   3. Replace the command's `pending` line below by its arm, for example
//        registry.locked<inspections::InspectionInput>("save_inspection", inspections::save_inspection);
//      (`locked_without_input`, `locked_optional_input`, `checked_then_locked`, `async`,
//      `async_without_input`, `maintenance` and `exit_guard` are the other arms).
// A change command (`change_service_order`, `change_inventory`, `change_finance`,
// `change_agenda`) runs through db::run_change_command (db/change_command.hpp) with its area's
// table of actions.
#include "app/command_table.hpp"

#include "agenda/agenda_history.hpp"
#include "agenda/agenda_read.hpp"
#include "agenda/change_agenda.hpp"
#include "documents/pdf_bytes.hpp"
#include "estimates/act.hpp"
#include "estimates/detail.hpp"
#include "estimates/list.hpp"
#include "estimates/revise.hpp"
#include "estimates/save.hpp"
#include "exports/pdf_exports.hpp"
#include "finance/change_finance.hpp"
#include "finance/finance_read.hpp"
#include "inspections/detail.hpp"
#include "inspections/list.hpp"
#include "inspections/photo_commands.hpp"
#include "inspections/save.hpp"
#include "inspections/transition.hpp"
#include "inventory/change_inventory.hpp"
#include "inventory/reads.hpp"
#include "maintenance/commands.hpp"
#include "personalization/commands.hpp"
#include "production/board_query.hpp"
#include "record_history/record_history.hpp"
#include "registers/catalogue.hpp"
#include "reports/csv_export.hpp"
#include "reports/dashboard.hpp"
#include "reports/report_reads.hpp"
#include "registers/customers.hpp"
#include "registers/employees.hpp"
#include "registers/specialties.hpp"
#include "registers/vehicles.hpp"
#include "registers/workshop.hpp"
#include "registers/workspace.hpp"
#include "service_orders/change_order.hpp"
#include "service_orders/create_order.hpp"
#include "service_orders/order_reads.hpp"

namespace velno::app {

void register_commands(bridge::CommandRegistry& registry) {
  using bridge::EditGuardInput, bridge::RecordId, bridge::check_field, bridge::check_database_available;
  using documents::validate_pdf_bytes;
  using estimates::EstimateAction, estimates::EstimateInput, estimates::EstimateRevisionInput;
  using exports::EstimatePdf, exports::PdfExport, exports::ReportPdfExport;
  using inspections::AddPhoto, inspections::InspectionInput, inspections::ReadPhoto, inspections::RemovePhoto,
      inspections::Transition;
  using personalization::PersonalizationInput;
  using record_history::HistoryRead;
  using registers::ArchiveInput, registers::CatalogInput, registers::CustomerInput, registers::EmployeeInput,
      registers::SpecialtiesInput, registers::VehicleInput, registers::Workshop;

  // Application core
  registry.exit_guard<EditGuardInput>("set_edit_guard", bridge::set_edit_guard);

  // Database and shared conventions
  registry.locked<HistoryRead>("load_record_history", record_history::load_record_history);

  // Registers and personalization
  registry.locked_without_input("load_workspace", registers::load_workspace);
  registry.locked<CustomerInput>("save_customer", registers::save_customer);
  registry.locked<VehicleInput>("save_vehicle", registers::save_vehicle);
  registry.locked<Workshop>("save_workshop", registers::save_workshop);
  registry.locked<ArchiveInput>("set_customer_archived", registers::set_customer_archived);
  registry.locked<ArchiveInput>("set_vehicle_archived", registers::set_vehicle_archived);
  registry.locked_without_input("list_employees", registers::list_employees);
  registry.locked<EmployeeInput>("save_employee", registers::save_employee);
  registry.locked<ArchiveInput>("set_employee_archived", registers::set_employee_archived);
  registry.locked_without_input("load_vehicle_catalog", registers::load_vehicle_catalog);
  registry.locked<CatalogInput>("save_catalog_entry", registers::save_catalog_entry);
  registry.locked_without_input("load_specialties", registers::load_specialties);
  registry.locked<SpecialtiesInput>("save_specialties", registers::save_specialties);
  registry.locked_without_input("load_personalization", personalization::load_personalization);
  registry.locked<PersonalizationInput>("save_personalization", personalization::save_personalization);

  // Inspections and photos
  registry.locked_without_input("list_inspections", inspections::list_inspections);
  registry.checked_then_locked<RecordId>("list_employee_inspections", bridge::check_record_id<RecordId>,
                                         inspections::list_employee_inspections);
  registry.locked<RecordId>("get_inspection", inspections::get_inspection);
  registry.locked<InspectionInput>("save_inspection", inspections::save_inspection);
  registry.locked<Transition>("transition_inspection", inspections::transition_inspection);
  registry.locked<RemovePhoto>("remove_inspection_photo", inspections::remove_inspection_photo);
  registry.async<AddPhoto>("add_inspection_photo", inspections::add_inspection_photo);
  registry.async<ReadPhoto>("read_inspection_photo", inspections::read_inspection_photo);

  // Estimates
  registry.locked_without_input("list_estimates", estimates::list_estimates);
  registry.locked<RecordId>("get_estimate", estimates::get_estimate);
  registry.locked<EstimateInput>("save_estimate", estimates::save_estimate);
  registry.locked<EstimateRevisionInput>("revise_estimate", estimates::revise_estimate);
  registry.locked<EstimateAction>("act_estimate", estimates::act_estimate);

  // Service orders and production board
  registry.locked_without_input("list_service_orders", service_orders::list_service_orders);
  registry.locked_without_input("list_approved_order_sources", service_orders::list_approved_order_sources);
  registry.locked<bridge::RecordId>("get_service_order", service_orders::get_service_order);
  registry.locked<service_orders::CreateOrderInput>("create_service_order", service_orders::create_service_order);
  registry.locked<service_orders::OrderChangeInput>("change_service_order", service_orders::change_service_order);
  registry.locked<production::BoardInput>("load_production_board", production::load_production_board);

  // Inventory
  registry.locked_optional_input<inventory::InventoryRead>("load_inventory", inventory::load_inventory);
  registry.locked<inventory::InventoryHistory>("load_inventory_history", inventory::load_inventory_history);
  registry.locked<inventory::InventoryCommand>("change_inventory", inventory::change_inventory);

  // Finance
  registry.locked<finance::FinanceRead>("load_finance", finance::load_finance);
  registry.locked<finance::FinanceHistory>("load_finance_history", finance::load_finance_history);
  registry.locked<finance::FinanceCommand>("change_finance", finance::change_finance);

  // Agenda
  registry.locked<agenda::AgendaRead>("load_agenda", agenda::load_agenda);
  registry.locked<agenda::AgendaCommand>("change_agenda", agenda::change_agenda);
  registry.locked<agenda::AgendaHistory>("load_agenda_history", agenda::load_agenda_history);
  registry.locked<agenda::AgendaHistory>("load_agenda_resource_history", agenda::load_agenda_resource_history);

  // Reports, dashboard and document export
  registry.locked<reports::DashboardRead>("load_operations_dashboard", reports::load_operations_dashboard);
  registry.locked<reports::ReportRead>("load_report", reports::load_report);
  registry.locked<reports::ReportRead>("load_report_pdf_snapshot", reports::load_report_pdf_snapshot);
  registry.async<reports::ReportRead>("export_report_csv", reports::export_report_csv);
  registry.async<ReportPdfExport>("export_report_pdf", exports::export_report_pdf, {check_field(&ReportPdfExport::bytes, validate_pdf_bytes), check_database_available<ReportPdfExport>()});
  registry.async<EstimatePdf>("export_estimate_pdf", exports::export_estimate_pdf, {check_field(&EstimatePdf::bytes, validate_pdf_bytes)});
  registry.async<PdfExport>("export_inspection_pdf", exports::export_inspection_pdf, {check_field(&PdfExport::bytes, validate_pdf_bytes)});
  registry.async<PdfExport>("export_service_order_pdf", exports::export_service_order_pdf, {check_field(&PdfExport::bytes, validate_pdf_bytes)});

  // Backup, restore and recovery
  registry.maintenance("maintenance_status", maintenance::maintenance_status);
  registry.maintenance("close_for_recovery", maintenance::close_for_recovery);
  registry.maintenance("cancel_restore_preparation", maintenance::cancel_restore_preparation);
  registry.async_without_input("check_local_data", maintenance::check_local_data_job);
  registry.async_without_input("create_complete_backup", maintenance::create_complete_backup_job);
  registry.async_without_input("select_restore_backup", maintenance::select_restore_backup_job);
  registry.async<maintenance::ConfirmRestore>("prepare_restore_backup", maintenance::prepare_restore_backup_job);
}

}  // namespace velno::app
