// `set_edit_guard` and its input record.
#include "bridge/exit_guard.hpp"

namespace velno::bridge {

const json::RecordSpec<EditGuardInput>& EditGuardInput::spec() {
  // Built once, on first use; the two named fields are read and any other key is refused.
  static const json::RecordSpec<EditGuardInput> spec{"EditGuardInput", json::UnknownKeys::refuse,
                                                     {json::field("dirty", &EditGuardInput::dirty),
                                                      json::field("busy", &EditGuardInput::busy)}};
  return spec;
}

std::expected<void, std::string> set_edit_guard(EditGuardInput input, ExitGuard& guard) {
  // The Access holds the mutex until the function returns, so both flags change together under it.
  auto access = guard.lock();
  if (!access) return std::unexpected(std::string(kExitGuardUnavailable));
  access->flags().dirty = input.dirty;
  access->flags().busy = input.busy;
  return {};
}

}  // namespace velno::bridge
