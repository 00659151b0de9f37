// The production records as the shared record reader reads them: `BoardInput` (the input of
// `load_production_board`) and `ProductionChange` (the payload of the board's three changes).
// Decoding checks shape only; the board query and the changes validate the values.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "json/record_reader.hpp"

namespace velno::production {

// Every field may be left out: texts default to empty, `include_terminal` to false,
// `limit_per_column` to 0 (read as 50). Unsigned integers are named "usize" in messages.
struct BoardInput {
  std::string view;
  std::string columns;
  std::string query;
  std::string order_employee;
  std::string task_employee;
  std::string specialty;
  std::string stage;
  std::string priority;
  std::string blocked;
  std::string due;
  std::map<std::string, std::uint64_t> column_offsets;
  std::string status;
  std::string from;
  std::string until;
  std::string today;
  bool include_terminal = false;
  std::uint64_t limit_per_column = 0;

  static const json::RecordSpec<BoardInput>& spec();
};

// Only `task_id` is required; an array may stop after any element (one to five).
struct ProductionChange {
  std::string task_id;
  std::optional<std::string> stage_code;
  std::optional<std::string> reason;
  std::string notes;
  std::optional<std::string> material_id;

  static const json::RecordSpec<ProductionChange>& spec();
};

}  // namespace velno::production
