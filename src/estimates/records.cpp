// The estimate input records as the shared record reader reads them.
#include "estimates/records.hpp"

namespace velno::estimates {

// The spec is a function-local static, so it is built once on the first call and every later
// decode shares the same instance by reference.
const json::RecordSpec<EstimateItem>& EstimateItem::spec() {
  // Entries follow the struct's declaration order; the three fields marked or_default are the only
  // ones here that decoding lets be left out, and any key not declared in this list is refused.
  static const json::RecordSpec<EstimateItem> spec{"EstimateItem", json::UnknownKeys::refuse, {
      json::field("source_damage_id", &EstimateItem::source_damage_id).or_default(),
      json::field("id", &EstimateItem::id).or_default(),
      json::field("category", &EstimateItem::category),
      json::field("category_label", &EstimateItem::category_label).or_default(),
      json::field("description", &EstimateItem::description),
      json::field("unit", &EstimateItem::unit),
      json::field("quantity_milli", &EstimateItem::quantity_milli),
      json::field("price_cents", &EstimateItem::price_cents),
      json::field("cost_cents", &EstimateItem::cost_cents),
      json::field("notes", &EstimateItem::notes),
  }};
  return spec;
}

// Same pattern as EstimateItem::spec. None of its fields is marked or_default, including the
// optional ones.
const json::RecordSpec<EstimateInput>& EstimateInput::spec() {
  static const json::RecordSpec<EstimateInput> spec{"EstimateInput", json::UnknownKeys::refuse, {
      json::field("id", &EstimateInput::id),
      json::field("expected_version", &EstimateInput::expected_version),
      json::field("customer_id", &EstimateInput::customer_id),
      json::field("vehicle_id", &EstimateInput::vehicle_id),
      json::field("employee_id", &EstimateInput::employee_id),
      json::field("inspection_id", &EstimateInput::inspection_id),
      json::field("issue_date", &EstimateInput::issue_date),
      json::field("valid_until", &EstimateInput::valid_until),
      json::field("notes", &EstimateInput::notes),
      json::field("conditions", &EstimateInput::conditions),
      json::field("discount_kind", &EstimateInput::discount_kind),
      json::field("discount_value", &EstimateInput::discount_value),
      json::field("items", &EstimateInput::items),
  }};
  return spec;
}

// Decoding accepts any string for `action` and `channel` here; which values are meaningful is not
// judged at this stage.
const json::RecordSpec<EstimateAction>& EstimateAction::spec() {
  static const json::RecordSpec<EstimateAction> spec{"EstimateAction", json::UnknownKeys::refuse, {
      json::field("id", &EstimateAction::id),
      json::field("expected_version", &EstimateAction::expected_version),
      json::field("action", &EstimateAction::action),
      json::field("employee_id", &EstimateAction::employee_id),
      json::field("occurred_at", &EstimateAction::occurred_at),
      json::field("representative", &EstimateAction::representative),
      json::field("channel", &EstimateAction::channel),
      json::field("notes", &EstimateAction::notes),
      json::field("reference", &EstimateAction::reference),
  }};
  return spec;
}

// The spec holds only what revise_estimate needs: the source revision's id and the version the
// page read. Any other key is refused.
const json::RecordSpec<EstimateRevisionInput>& EstimateRevisionInput::spec() {
  static const json::RecordSpec<EstimateRevisionInput> spec{"EstimateRevisionInput", json::UnknownKeys::refuse, {
      json::field("id", &EstimateRevisionInput::id),
      json::field("expected_version", &EstimateRevisionInput::expected_version),
  }};
  return spec;
}

}  // namespace velno::estimates
