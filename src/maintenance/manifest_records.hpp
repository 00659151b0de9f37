// The records of a backup set's manifest (and of a restore plan): what a file, a photo folder
// and a database state are recorded as, how they are declared for the record reader, and when
// two of them are equal.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "json/record_reader.hpp"

namespace velno::maintenance {

// One file of a set: its path relative to its tree ("/" separated), size and SHA-256.
struct FileEntry {
  std::string path;
  std::uint64_t bytes = 0;
  std::string sha256;
  bool operator==(const FileEntry&) const = default;
  static const json::RecordSpec<FileEntry>& spec();
};

// A scanned photo folder; both lists sorted by byte order, empty when the folder is absent.
struct MediaTree {
  bool present = false;
  std::vector<std::string> directories;
  std::vector<FileEntry> files;
  bool operator==(const MediaTree&) const = default;
  static const json::RecordSpec<MediaTree>& spec();
};

// The fingerprint of one table: the hashed columns in hashing order, the row count, the digest.
struct TableState {
  std::vector<std::string> columns;
  std::uint64_t rows = 0;
  std::string sha256;
  bool operator==(const TableState&) const = default;
  static const json::RecordSpec<TableState>& spec();
};

// The fingerprint of a database file; `tables` ordered by byte order of the name.
struct SqlState {
  std::int32_t schema_version = 0;
  std::string schema_sha256;
  std::map<std::string, TableState> tables;
  bool operator==(const SqlState&) const = default;
  static const json::RecordSpec<SqlState>& spec();
};

inline constexpr auto kManifestFormat = "velno-oficina-backup";
inline constexpr std::uint32_t kManifestFormatVersion = 1;

struct Manifest {
  std::string format;
  std::uint32_t format_version = 0;
  std::string backup_id;
  std::string created_at;
  std::string app_version;
  std::string sqlite_version;
  std::string source_identifier;
  std::string installation_id;
  FileEntry database;
  SqlState state;
  MediaTree media;
  std::string integrity;
  std::uint64_t foreign_key_violations = 0;
  std::uint64_t referenced_photos = 0;
  bool isolated_restore_verified = false;
  bool operator==(const Manifest&) const = default;
  static const json::RecordSpec<Manifest>& spec();
};

// The answer of create_complete_backup.
struct BackupSummary {
  std::string directory;
  std::string manifest_sha256;
  Manifest manifest;
};

}  // namespace velno::maintenance
