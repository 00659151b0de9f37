// Every command of the bridge and its arm, grouped by area. A command whose area is not built
// yet is registered with `pending`; building it replaces that line with its arm, for example
//   registry.locked<CustomerInput>("save_customer", registers::save_customer);
#include "bridge/command_list.hpp"

#include "bridge/exit_guard.hpp"
#include "documents/pdf_exports.hpp"
#include "personalization/command_arms.hpp"
#include "record_history/record_history.hpp"
#include "registers/command_arms.hpp"

namespace velno::bridge {

// Registers 61 commands, as many as kCommandCount, grouped by area rather than in the byte order
// of kCommandNames.
void register_commands(CommandRegistry& registry) {
  // Application core
  registry.exit_guard<EditGuardInput>("set_edit_guard", set_edit_guard);

  // Database and shared conventions
  registry.locked<record_history::HistoryRead>(
      "load_record_history", [](db::DatabaseGuard& guard, record_history::HistoryRead&& input) {
        return record_history::load_record_history(guard.connection(), input);
      });

  // Registers and personalization
  registry.locked_without_input("load_workspace", registers::arms::load_workspace);
  // Each locked registration names the record its `input` is read as; set_customer_archived,
  // set_vehicle_archived and set_employee_archived share ArchiveInput.
  registry.locked<registers::CustomerInput>("save_customer", registers::arms::save_customer);
  registry.locked<registers::VehicleInput>("save_vehicle", registers::arms::save_vehicle);
  registry.locked<registers::Workshop>("save_workshop", registers::arms::save_workshop);
  registry.locked<registers::ArchiveInput>("set_customer_archived", registers::arms::set_customer_archived);
  registry.locked<registers::ArchiveInput>("set_vehicle_archived", registers::arms::set_vehicle_archived);
  registry.locked_without_input("list_employees", registers::arms::list_employees);
  registry.locked<registers::EmployeeInput>("save_employee", registers::arms::save_employee);
  registry.locked<registers::ArchiveInput>("set_employee_archived", registers::arms::set_employee_archived);
  registry.locked_without_input("load_vehicle_catalog", registers::arms::load_vehicle_catalog);
  registry.locked<registers::CatalogInput>("save_catalog_entry", registers::arms::save_catalog_entry);
  registry.locked_without_input("load_specialties", registers::arms::load_specialties);
  registry.locked<registers::SpecialtiesInput>("save_specialties", registers::arms::save_specialties);
  registry.locked_without_input("load_personalization", personalization::arms::load_personalization);
  registry.locked<personalization::PersonalizationInput>("save_personalization",
                                                         personalization::arms::save_personalization);

  // Inspections and photos
  registry.pending("list_inspections");
  registry.pending("list_employee_inspections");
  registry.pending("get_inspection");
  registry.pending("save_inspection");
  registry.pending("transition_inspection");
  registry.pending("remove_inspection_photo");
  // add_inspection_photo and read_inspection_photo already have failure texts in
  // async_failure_text while they are still pending.
  registry.pending("add_inspection_photo");
  registry.pending("read_inspection_photo");

  // Estimates
  registry.pending("list_estimates");
  registry.pending("get_estimate");
  registry.pending("save_estimate");
  registry.pending("revise_estimate");
  registry.pending("act_estimate");

  // Service orders and production board
  registry.pending("list_service_orders");
  registry.pending("list_approved_order_sources");
  registry.pending("get_service_order");
  registry.pending("create_service_order");
  registry.pending("change_service_order");
  registry.pending("load_production_board");

  // Inventory
  registry.pending("load_inventory");
  registry.pending("load_inventory_history");
  registry.pending("change_inventory");

  // Finance
  registry.pending("load_finance");
  registry.pending("load_finance_history");
  registry.pending("change_finance");

  // Agenda
  registry.pending("load_agenda");
  registry.pending("change_agenda");
  registry.pending("load_agenda_history");
  registry.pending("load_agenda_resource_history");

  // Reports, dashboard and document export
  registry.pending("load_operations_dashboard");
  registry.pending("load_report");
  registry.pending("load_report_pdf_snapshot");
  registry.pending("export_report_csv");
  // Each async registration names its job and a list of checks; the report PDF alone also gets
  // check_database_available, besides the check on its bytes member.
  registry.async<documents::ReportPdfExport>("export_report_pdf", documents::export_report_pdf_job, {check_pdf_bytes(&documents::ReportPdfExport::bytes), check_database_available<documents::ReportPdfExport>()});
  // check_pdf_bytes is given a pointer to the bytes member of the job's result type; the
  // inspection and service order exports share PdfExport.
  registry.async<documents::EstimatePdf>("export_estimate_pdf", documents::export_estimate_pdf_job, {check_pdf_bytes(&documents::EstimatePdf::bytes)});
  registry.async<documents::PdfExport>("export_inspection_pdf", documents::export_inspection_pdf_job, {check_pdf_bytes(&documents::PdfExport::bytes)});
  registry.async<documents::PdfExport>("export_service_order_pdf", documents::export_service_order_pdf_job, {check_pdf_bytes(&documents::PdfExport::bytes)});

  // Backup, restore and recovery
  registry.pending("maintenance_status");
  registry.pending("close_for_recovery");
  registry.pending("cancel_restore_preparation");
  registry.pending("check_local_data");
  registry.pending("create_complete_backup");
  registry.pending("select_restore_backup");
  registry.pending("prepare_restore_backup");
}

}  // namespace velno::bridge
