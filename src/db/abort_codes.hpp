// Every code that a schema trigger aborts with, grouped by the migration script that introduces
// it. The areas' error mappers and the schema checks compare against this one list.
#pragma once

#include <array>
#include <string_view>

namespace velno::db {

inline constexpr std::array<std::string_view, 96> kAbortCodes{
    // 2: archiving of customers and vehicles
    "customer_has_active_vehicles",
    "owner_is_archived",
    "record_is_archived",
    // 3: inspections
    "inspection_locked",
    "inspection_no_delete",
    "history_immutable",
    "photo_no_delete",
    // 4: employees and the inspection's employee
    "employee_no_delete",
    "employee_archived",
    "employee_inactive",
    "inspection_employee_required",
    // 5: estimates
    "estimate_no_delete",
    "estimate_header_immutable",
    "revision_no_delete",
    "revision_identity_immutable",
    "issued_revision_immutable",
    "estimate_transition_invalid",
    "estimate_link_invalid",
    "issued_items_immutable",
    "estimate_history_immutable",
    "estimate_decision_immutable",
    // 6: damage panels
    "damage_no_physical_delete",
    "damage_identity_immutable",
    "damage_removed",
    "unlink_damage_photos_first",
    "damage_unavailable",
    // 7: personalization and the frozen checklist template
    "inspection_template_frozen",
    // 8: service orders
    "service_order_no_delete",
    "service_order_identity_frozen",
    "service_order_link_invalid",
    "service_order_transition_invalid",
    "service_order_closed",
    "service_order_unfinished_tasks",
    "service_order_history_immutable",
    "service_order_item_frozen",
    "service_order_item_no_delete",
    "service_order_item_source_invalid",
    "service_order_task_frozen",
    "service_order_task_transition_invalid",
    // 9: production stages and blocks
    "production_invalid_or_closed",
    "production_no_delete",
    "production_task_blocked",
    "production_clear_blocks_before_cancel",
    // 10: inventory and purchasing
    "inventory_negative_stock",
    "inventory_stock_limit",
    "inventory_material_unit_or_order",
    "inventory_invalid_reversal",
    "inventory_history_immutable",
    "inventory_product_archive_only",
    "inventory_unit_frozen",
    "supplier_archive_only",
    "purchase_no_delete",
    "purchase_items_frozen",
    "purchase_receipt_exceeds_remaining",
    "purchase_transition_invalid",
    "purchase_frozen",
    "purchase_not_fully_received",
    "purchase_status_receipt_mismatch",
    // 11: finance
    "finance_account_balance_or_archived",
    "finance_payment_exceeds_title_or_direction",
    "finance_reversal_exceeds_original",
    "finance_transfer_invalid_pair",
    "finance_transfer_reverse_invalid",
    "finance_title_frozen_or_settled",
    "finance_no_delete",
    "finance_account_policy_or_balance",
    "finance_history_immutable",
    "finance_title_origin_invalid",
    // 12: agenda appointments
    "appointment_invalid_links",
    "appointment_overlap_confirmation_required",
    "appointment_frozen_or_invalid_transition",
    "appointment_no_delete",
    "appointment_history_immutable",
    // 13: maintenance identity and reversal dates
    "maintenance_identity_required",
    "finance_reversal_date",
    // 15: stock reservations
    "reservation_invalid_origin",
    "reservation_invalid_balance_or_state",
    "reservation_insufficient_available",
    "reservation_movement_mismatch",
    "reservation_release_before_closing",
    "reservation_material_unit_frozen",
    "reservation_history_immutable",
    // 16: finance order links and payment details
    "finance_order_link_incompatible_or_duplicate",
    "finance_order_link_immutable",
    "finance_commercial_authorization_required",
    "finance_payment_details_invalid",
    "finance_payment_details_immutable",
    // 17: agenda resources
    "agenda_resource_no_delete",
    "agenda_resource_frozen_or_booked",
    "appointment_resource_inactive_or_frozen",
    "appointment_resource_overlap",
    "appointment_resource_immutable",
    "appointment_resource_frozen",
    "appointment_resource_overlap_or_archived",
    "agenda_resource_history_immutable",
    "agenda_request_conflict",
};

}  // namespace velno::db
