// Record declarations of the maintenance commands (see records.hpp).
#include "maintenance/records.hpp"

namespace velno::maintenance {

// Built once on the first call and shared by every later read; unknown keys are refused, and each
// JSON key maps to the member of the same name.
const json::RecordSpec<ConfirmRestore>& ConfirmRestore::spec() {
  static const json::RecordSpec<ConfirmRestore> spec{"ConfirmRestore", json::UnknownKeys::refuse, {
      json::field("selection_token", &ConfirmRestore::selection_token),
      json::field("confirmation", &ConfirmRestore::confirmation),
      json::field("allow_other_installation", &ConfirmRestore::allow_other_installation),
  }};
  return spec;
}

}  // namespace velno::maintenance
