// Asking the user where to save a document, from a blocking-pool job.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/native_dialogs.hpp"

namespace velno::documents {

inline constexpr std::string_view kInvalidDestination = "Destino inválido.";

// Opens the save dialog of `dialogs` and waits for the user; the caller holds no lock. A
// cancelled dialog (or no dialogs at all) answers nothing and nothing is created. A
// destination that is not a local file path in text form (an absolute path in UTF-8) answers
// "Destino inválido.".
std::expected<std::optional<std::filesystem::path>, std::string> ask_save_destination(
    platform::NativeDialogs* dialogs, const platform::SaveFileDialog& dialog);

}  // namespace velno::documents
