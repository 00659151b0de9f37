// Photo folders as trees: the scan into a MediaTree (links, names, depth and size refused by
// rule), the copy of a folder proved by rescanning it, and the check that every photo row of a
// database finds its photo and thumbnail in a tree.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "maintenance/manifest_records.hpp"
#include "maintenance/safe_files.hpp"

namespace velno::maintenance {

inline constexpr std::string_view kMediaFolderName = "inspection-media";
inline constexpr std::size_t kMaxMediaDepth = 64;
inline constexpr std::size_t kMaxMediaObjects = 200'000;
inline constexpr auto kMediaTooDeep = "Estrutura de mídia excessivamente profunda.";
inline constexpr auto kMediaTooLarge = "Conjunto de mídia excede o limite de 200.000 objetos por backup.";
inline constexpr auto kPhotoChanged = "Uma fotografia mudou durante a cópia.";
inline constexpr auto kCopyDiffers = "A cópia das fotografias não corresponde à origem.";
inline constexpr auto kPhotoMissing =
    "Há fotografia ou miniatura referenciada ausente no conjunto. O backup completo não foi aprovado.";

// Reads the folder `root` into a tree: absent (present false, empty lists) when it does not
// exist; else every folder and file below it, sorted, each file with size and SHA-256 (hashed
// in parallel; the first failure in walk order is answered). Reads only.
std::expected<MediaTree, std::string> scan_media_tree(const std::filesystem::path& root);

// The tree of `root` as far as its listing tells (names, kinds and sizes; every sha256 left
// empty), without opening a file. None wherever the full scan could answer a sentence of its
// own (a link, an unsafe name, an object that is not a regular file, any failure): only the
// full scan judges those.
std::optional<MediaTree> scan_media_shape(const std::filesystem::path& root);
// True when `shape` (from scan_media_shape) cannot equal `expected`: presence, folders, file
// names or sizes differ.
bool differs_in_shape(const MediaTree& shape, const MediaTree& expected);

// Copies `source` into the new folder `destination` (its parent must exist, it must not) as
// `expected` lists it: each source file is proved equal to its entry before it is copied,
// each copy is flushed and folders are flushed bottom-up (a scratch copy skips the flushes),
// and the copy is rescanned and compared with `expected`. An absent tree creates nothing.
// Nothing is removed on failure.
std::expected<void, std::string> verify_media_copy(const std::filesystem::path& source,
                                                   const std::filesystem::path& destination,
                                                   const MediaTree& expected,
                                                   Durability durability = Durability::flushed);

// Every row of inspection_photos (removed ones included) must have a UUID id and its
// "<id>.jpg" and "<id>.thumb.jpg" directly in the tree; answers the number of rows.
std::expected<std::uint64_t, std::string> verify_referenced_photos(sqlite3* connection, const MediaTree& tree);

}  // namespace velno::maintenance
