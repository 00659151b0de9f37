// The input record of the maintenance commands: the typed confirmation of a restore.
#pragma once

#include <string>

#include "json/record_reader.hpp"

namespace velno::maintenance {

// `prepare_restore_backup`'s input: the selection's token, the typed word and whether a set of
// another installation may replace this one's data.
struct ConfirmRestore {
  std::string selection_token;
  std::string confirmation;
  bool allow_other_installation = false;
  // A key given twice is refused, not read as its last occurrence.
  static constexpr bool kRefusesRepeatedKeys = true;
  static const json::RecordSpec<ConfirmRestore>& spec();
};

}  // namespace velno::maintenance
