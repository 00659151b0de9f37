// Record declarations of the manifest's records (see manifest_records.hpp).
#include "maintenance/manifest_records.hpp"

namespace velno::maintenance {

namespace {

// `tables`: an object read in any key order; a name given twice keeps its last value.
json::ReadResult read_tables(json::JsonView value, std::map<std::string, TableState>& out) {
  // Anything but a JSON object is refused as a type error that names a map.
  if (value.kind() != json::JsonKind::object) return std::unexpected(json::invalid_type(value, "a map"));
  // Filled in a local map and moved into `out` only at the end, so a member that fails to read
  // leaves `out` unchanged.
  std::map<std::string, TableState> tables;
  for (std::size_t m = 0; m < value.member_count(); ++m) {
    TableState state;
    // One table that fails to read ends the whole read with its failure.
    TRY(json::read_value(value.value(m), state));
    // insert_or_assign lets a repeated name replace the earlier value: {"a": X, "a": Y} keeps Y.
    tables.insert_or_assign(std::string(value.key(m)), std::move(state));
  }
  out = std::move(tables);
  return {};
}

}  // namespace

// The static local is built on the first call and shared by every later one; UnknownKeys::refuse
// makes a key not listed here a failure.
const json::RecordSpec<FileEntry>& FileEntry::spec() {
  static const json::RecordSpec<FileEntry> spec{"FileEntry", json::UnknownKeys::refuse, {
      json::field("path", &FileEntry::path),
      json::field("bytes", &FileEntry::bytes),
      json::field("sha256", &FileEntry::sha256),
  }};
  return spec;
}

const json::RecordSpec<MediaTree>& MediaTree::spec() {
  static const json::RecordSpec<MediaTree> spec{"MediaTree", json::UnknownKeys::refuse, {
      json::field("present", &MediaTree::present),
      json::field("directories", &MediaTree::directories),
      json::field("files", &MediaTree::files),
  }};
  return spec;
}

const json::RecordSpec<TableState>& TableState::spec() {
  static const json::RecordSpec<TableState> spec{"TableState", json::UnknownKeys::refuse, {
      json::field("columns", &TableState::columns),
      json::field("rows", &TableState::rows),
      json::field("sha256", &TableState::sha256),
  }};
  return spec;
}

const json::RecordSpec<SqlState>& SqlState::spec() {
  static const json::RecordSpec<SqlState> spec{"SqlState", json::UnknownKeys::refuse, {
      json::field("schema_version", &SqlState::schema_version),
      json::field("schema_sha256", &SqlState::schema_sha256),
      json::field("tables", &SqlState::tables, json::ValueReader<std::map<std::string, TableState>>(read_tables)),
  }};
  return spec;
}

const json::RecordSpec<Manifest>& Manifest::spec() {
  // Every member of Manifest is listed, so no key of the struct is left out of the record reader's
  // declaration.
  static const json::RecordSpec<Manifest> spec{"Manifest", json::UnknownKeys::refuse, {
      json::field("format", &Manifest::format),
      json::field("format_version", &Manifest::format_version),
      json::field("backup_id", &Manifest::backup_id),
      json::field("created_at", &Manifest::created_at),
      json::field("app_version", &Manifest::app_version),
      json::field("sqlite_version", &Manifest::sqlite_version),
      json::field("source_identifier", &Manifest::source_identifier),
      json::field("installation_id", &Manifest::installation_id),
      json::field("database", &Manifest::database),
      json::field("state", &Manifest::state),
      json::field("media", &Manifest::media),
      json::field("integrity", &Manifest::integrity),
      json::field("foreign_key_violations", &Manifest::foreign_key_violations),
      json::field("referenced_photos", &Manifest::referenced_photos),
      json::field("isolated_restore_verified", &Manifest::isolated_restore_verified),
  }};
  return spec;
}

}  // namespace velno::maintenance
