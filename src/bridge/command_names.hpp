// The bridge's vocabulary: the 61 command names, in byte order, and their lookup by exact name.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace velno::bridge {

inline constexpr std::size_t kCommandCount = 61;

// In ascending byte order (the order of the permission manifest).
inline constexpr std::array<std::string_view, kCommandCount> kCommandNames = {
    "act_estimate",
    "add_inspection_photo",
    "cancel_restore_preparation",
    "change_agenda",
    "change_finance",
    "change_inventory",
    "change_service_order",
    "check_local_data",
    "close_for_recovery",
    "create_complete_backup",
    "create_service_order",
    "export_estimate_pdf",
    "export_inspection_pdf",
    "export_report_csv",
    "export_report_pdf",
    "export_service_order_pdf",
    "get_estimate",
    "get_inspection",
    "get_service_order",
    "list_approved_order_sources",
    "list_employee_inspections",
    "list_employees",
    "list_estimates",
    "list_inspections",
    "list_service_orders",
    "load_agenda",
    "load_agenda_history",
    "load_agenda_resource_history",
    "load_finance",
    "load_finance_history",
    "load_inventory",
    "load_inventory_history",
    "load_operations_dashboard",
    "load_personalization",
    "load_production_board",
    "load_record_history",
    "load_report",
    "load_report_pdf_snapshot",
    "load_specialties",
    "load_vehicle_catalog",
    "load_workspace",
    "maintenance_status",
    "prepare_restore_backup",
    "read_inspection_photo",
    "remove_inspection_photo",
    "revise_estimate",
    "save_catalog_entry",
    "save_customer",
    "save_employee",
    "save_estimate",
    "save_inspection",
    "save_personalization",
    "save_specialties",
    "save_vehicle",
    "save_workshop",
    "select_restore_backup",
    "set_customer_archived",
    "set_edit_guard",
    "set_employee_archived",
    "set_vehicle_archived",
    "transition_inspection",
};

// Index of `name` in kCommandNames by exact byte equality of the whole text (no case folding,
// trimming or "-"/"_" normalisation), or none. Allocates nothing: only names of the call's
// length are compared.
std::optional<std::size_t> find_command(std::string_view name);

}  // namespace velno::bridge
