// The manifest file `manifesto.json`: its exact indented text, its size limit, how it is
// written (a new file, flushed, never replaced) and read (strictly), and the backup summary.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "maintenance/manifest_records.hpp"

namespace velno::maintenance {

inline constexpr std::string_view kManifestFileName = "manifesto.json";
inline constexpr std::uint64_t kManifestLimit = 33'554'432;
inline constexpr auto kManifestTooLarge = "Manifesto excede o limite suportado.";

// The manifest as the file holds it: two-space indentation, keys in declaration order, tables
// by name, no line feed after the last "}".
std::string manifest_text(const Manifest& manifest);

// Creates `path` as a new file (an existing one is never opened), writes the text, flushes it
// and its folder. Over the limit: "Manifesto excede o limite suportado." and nothing is
// created; any other failure the storage sentence, leaving a partly written file in place.
// `limit` is lowered only by tests.
std::expected<void, std::string> write_manifest_file(const std::filesystem::path& path, const Manifest& manifest,
                                                     std::uint64_t limit = kManifestLimit);

// Reads a manifest's bytes strictly (undeclared, repeated or missing keys, nulls, wrong types,
// fractions, a byte-order mark and trailing text refused); the failure's text is for diagnosis.
std::expected<Manifest, std::string> parse_manifest(std::string_view bytes);

// The backup summary as compact JSON: {directory, manifest_sha256, manifest} with the
// manifest's keys in declaration order. Fails with the writer's text when the folder's path is
// not UTF-8.
std::expected<std::string, std::string> summary_json(const BackupSummary& summary);

}  // namespace velno::maintenance
