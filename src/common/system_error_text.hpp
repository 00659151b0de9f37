// A failed system call told to the user: its error in Portuguese and where it happened.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velno {

// "Falha de armazenamento: ", the prefix of every failed file-system call's sentence.
inline constexpr std::string_view kStorageFailure = "Falha de armazenamento: ";

// The text of an errno value: in Portuguese for the codes a workshop meets (a missing or
// unplugged drive, a full or read-only disk, refused access, another device, a failing disk),
// the system's own message otherwise; then " (os error N)".
std::string system_error_text(int error_number);

// "Falha de armazenamento: " + system_error_text, then ": " and `path` when one is given.
std::string storage_failure(int error_number, const std::filesystem::path& path = {});

}  // namespace velno
