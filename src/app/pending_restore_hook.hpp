// Where start-up applies a restore that the user prepared during an earlier run (the restore
// itself belongs to the maintenance area), before the database is opened and the window shown.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace velno::app {

// How the advice after the refusal of a restore of which nothing was applied yet ends.
inline constexpr std::string_view kRefusedRestoreAdviceEnd = "ou cancele a restauração preparada.";

// Applies a prepared (or resumes an interrupted) restore in `data_folder`, saying on standard
// error what it does; the sentence of a refusal stops start-up, and the data folder stays as
// the refusing step found it. A refused restore of which nothing was applied yet can still be
// cancelled: its sentence is then followed by what to do, naming the restore's sources and
// ending with kRefusedRestoreAdviceEnd.
std::expected<void, std::string> apply_pending_restore(const std::filesystem::path& data_folder,
                                                       std::string_view identifier);

}  // namespace velno::app
