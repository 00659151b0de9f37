// The estimate input records as decoded from a command's `input`: plain values, fields in
// declaration order, declared once for the shared record reader (undeclared keys refused).
// Decoding judges JSON shapes and types only; the rules live in validation.hpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record_reader.hpp"

namespace velno::estimates {

// One line of a revision. `source_damage_id`, `id` and `category_label` may be left out also
// at the end of the array form; `cost_cents` may be null or (object form) absent.
struct EstimateItem {
  std::optional<std::string> source_damage_id;
  std::optional<std::string> id;
  std::string category;
  std::string category_label;
  std::string description;
  std::string unit;
  std::int64_t quantity_milli = 0;
  std::int64_t price_cents = 0;
  std::optional<std::int64_t> cost_cents;
  std::string notes;

  static const json::RecordSpec<EstimateItem>& spec();
};

// Input of `save_estimate`, and the revision's data as the loader rebuilds it from its rows.
struct EstimateInput {
  std::optional<std::string> id;
  std::optional<std::int64_t> expected_version;
  std::string customer_id;
  std::string vehicle_id;
  std::optional<std::string> employee_id;
  std::optional<std::string> inspection_id;
  std::string issue_date;
  std::string valid_until;
  std::string notes;
  std::string conditions;
  std::string discount_kind;
  std::int64_t discount_value = 0;
  std::vector<EstimateItem> items;

  static const json::RecordSpec<EstimateInput>& spec();
};

// Input of `act_estimate`.
struct EstimateAction {
  std::string id;
  std::int64_t expected_version = 0;
  std::string action;
  std::optional<std::string> employee_id;
  std::string occurred_at;
  std::string representative;
  std::string channel;
  std::string notes;
  std::string reference;

  static const json::RecordSpec<EstimateAction>& spec();
};

// Input of `revise_estimate`.
struct EstimateRevisionInput {
  std::string id;
  std::int64_t expected_version = 0;

  static const json::RecordSpec<EstimateRevisionInput>& spec();
};

}  // namespace velno::estimates
