// The files of a prepared restore (see restore_files.hpp).
#include "maintenance/restore_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/ids.hpp"
#include "maintenance/manifest_file.hpp"
#include "maintenance/record_writer.hpp"
#include "maintenance/restore_marker.hpp"
#include "maintenance/safe_files.hpp"
#include "maintenance/sqlite_handles.hpp"

namespace velno::maintenance {

namespace fs = std::filesystem;

namespace {

// Answered on the read side for plans and completion records alike, whenever the bytes exceed
// kRestoreFileLimit.
constexpr auto kPlanTooLarge = "Plano de recuperação excessivo.";

// The bytes of a restore file after the link, size and read rules.
std::expected<std::string, std::string> read_restore_file(const fs::path& path) {
  // Links are refused first, because the stat that follows would follow them.
  TRY(reject_links(path));
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::unexpected(storage_error(errno, path));
  // The size from stat refuses an oversized file before it is opened; the loop below checks again,
  // since the file can grow after this test.
  if (static_cast<std::uint64_t>(status.st_size) > kRestoreFileLimit) return std::unexpected(kPlanTooLarge);
  // O_NONBLOCK: a FIFO planted under the name reads as empty instead of hanging.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  // O_NOFOLLOW refuses a link that replaced the file after reject_links ran.
  if (fd < 0) return std::unexpected(storage_error(errno, path));
  std::string bytes;
  char block[65536];
  while (true) {
    const ssize_t got = ::read(fd, block, sizeof block);
    // A read interrupted by a signal is retried rather than treated as a failure.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // EAGAIN, which only a non-blocking descriptor gives, is reported as EIO so the caller never
      // sees it as a reason to retry.
      const int failure = errno == EAGAIN ? EIO : errno;
      ::close(fd);
      return std::unexpected(storage_error(failure, path));
    }
    if (got == 0) break;
    bytes.append(block, static_cast<std::size_t>(got));
    // With the limit at L, a file that has grown to L+1 bytes after the stat is refused as soon as
    // the block that crosses L has been appended.
    if (bytes.size() > kRestoreFileLimit) {
      ::close(fd);
      return std::unexpected(kPlanTooLarge);
    }
  }
  ::close(fd);
  return bytes;
}

std::expected<void, std::string> write_restore_file(const fs::path& path, const std::string& text) {
  // The same limit as the read side, so every file written here can be read back by
  // read_restore_file.
  if (text.size() > kRestoreFileLimit) return std::unexpected(kManifestTooLarge);
  return write_new_file_whole(path, text);
}

// Whether an entry exists, links followed: the system's text alone when the test itself fails.
std::expected<bool, std::string> entry_exists(const fs::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR) return false;
  return std::unexpected(system_error_text(errno));
}

}  // namespace

// Unknown keys are refused; these are exactly the keys restore_plan_text writes, so every plan
// this code writes reads back.
const json::RecordSpec<RestorePlan>& RestorePlan::spec() {
  static const json::RecordSpec<RestorePlan> spec{"RestorePlan", json::UnknownKeys::refuse, {
      json::field("format_version", &RestorePlan::format_version),
      json::field("token", &RestorePlan::token),
      json::field("identifier", &RestorePlan::identifier),
      json::field("installation_id", &RestorePlan::installation_id),
      json::field("previous_token", &RestorePlan::previous_token),
      json::field("created_at", &RestorePlan::created_at),
      json::field("safety_backup", &RestorePlan::safety_backup),
      json::field("safety_manifest_sha256", &RestorePlan::safety_manifest_sha256),
      json::field("before", &RestorePlan::before),
      json::field("before_media", &RestorePlan::before_media),
      json::field("after", &RestorePlan::after),
      json::field("after_media", &RestorePlan::after_media),
      json::field("staged_database", &RestorePlan::staged_database),
  }};
  return spec;
}

// Unknown keys are refused; these are the four keys completion_text writes.
const json::RecordSpec<Completion>& Completion::spec() {
  static const json::RecordSpec<Completion> spec{"Completion", json::UnknownKeys::refuse, {
      json::field("token", &Completion::token),
      json::field("installation_id", &Completion::installation_id),
      json::field("identifier", &Completion::identifier),
      json::field("completed_at", &Completion::completed_at),
  }};
  return spec;
}

// Beyond parse_record_id, only the 36-character lowercase form is accepted: 8, 4, 4, 4 and 12 hex
// digits with hyphens at positions 8, 13, 18 and 23 (8+1+4+1+4+1+4+1+12 = 36).
std::expected<void, std::string> check_recovery_identifier(std::string_view text) {
  if (!parse_record_id(text)) return std::unexpected("Identificador de recuperação inválido.");
  const auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  bool canonical = text.size() == 36;
  for (std::size_t i = 0; canonical && i < text.size(); ++i) {
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    canonical = hyphen ? text[i] == '-' : hex(text[i]);
  }
  if (!canonical) return std::unexpected("Identificador de recuperação não canônico.");
  return {};
}

// The checked token holds only lowercase hex digits and hyphens, so the appended name cannot
// contain a separator or "..", and the path cannot leave data_folder.
std::expected<fs::path, std::string> staging_folder_path(const fs::path& data_folder, std::string_view token) {
  TRY(check_recovery_identifier(token));
  return data_folder / (std::string(kStagingPrefix) + std::string(token));
}

// Checked the same way, so the record's name always stays directly in data_folder.
std::expected<fs::path, std::string> completion_record_path(const fs::path& data_folder, std::string_view token) {
  TRY(check_recovery_identifier(token));
  return data_folder / (".restore-complete-" + std::string(token) + ".json");
}

// The backup path is converted before writing starts: a non-UTF-8 path refuses the whole plan, and
// the quoted text is then inserted raw.
std::expected<std::string, std::string> restore_plan_text(const RestorePlan& plan) {
  const std::string folder = TRY(json_path_text(plan.safety_backup));
  ManifestWriter writer(true);
  writer.object(false, [&] {
    writer.key("format_version"), writer.number(plan.format_version);
    writer.key("token"), writer.text(plan.token);
    writer.key("identifier"), writer.text(plan.identifier);
    writer.key("installation_id"), writer.text(plan.installation_id);
    // A missing previous token is written as JSON null, not as an empty string.
    writer.key("previous_token");
    if (plan.previous_token) {
      writer.text(*plan.previous_token);
    } else {
      writer.raw("null");
    }
    writer.key("created_at"), writer.text(plan.created_at);
    writer.key("safety_backup"), writer.raw(folder);
    writer.key("safety_manifest_sha256"), writer.text(plan.safety_manifest_sha256);
    writer.key("before"), writer.write(plan.before);
    writer.key("before_media"), writer.write(plan.before_media);
    writer.key("after"), writer.write(plan.after);
    writer.key("after_media"), writer.write(plan.after_media);
    writer.key("staged_database"), writer.write(plan.staged_database);
  });
  return writer.take();
}

std::string completion_text(const Completion& record) {
  ManifestWriter writer(true);
  writer.object(false, [&] {
    writer.key("token"), writer.text(record.token);
    writer.key("installation_id"), writer.text(record.installation_id);
    writer.key("identifier"), writer.text(record.identifier);
    writer.key("completed_at"), writer.text(record.completed_at);
  });
  return writer.take();
}

std::expected<void, std::string> write_restore_plan_file(const fs::path& path, const RestorePlan& plan) {
  return write_restore_file(path, TRY(restore_plan_text(plan)));
}

std::expected<void, std::string> write_restore_completion_file(const fs::path& path, const Completion& record) {
  return write_restore_file(path, completion_text(record));
}

// Any parse failure, unknown or missing key included, answers only kPlanInvalid, without detail.
std::expected<RestorePlan, std::string> read_restore_plan_file(const fs::path& path) {
  const std::string bytes = TRY(read_restore_file(path));
  auto plan = json::read_stored_text<RestorePlan>(bytes);
  if (!plan) return std::unexpected(kPlanInvalid);
  return std::move(*plan);
}

// false only when no record exists; a record that exists but names another token, identifier or
// installation is an error, not false.
std::expected<bool, std::string> check_restore_completion(const fs::path& data_folder, std::string_view token,
                                                          std::string_view identifier,
                                                          std::string_view installation_id) {
  const fs::path path = TRY(completion_record_path(data_folder, token));
  if (!TRY(entry_exists(path))) return false;
  const std::string bytes = TRY(read_restore_file(path));
  const auto record = json::read_stored_text<Completion>(bytes);
  if (!record) return std::unexpected(kPlanInvalid);
  if (record->token != token || record->identifier != identifier || record->installation_id != installation_id) {
    return std::unexpected("Marcador de recuperação inconsistente.");
  }
  return true;
}

// lstat does not follow a link, so a link under the marker's name is still archived rather than
// read through. An absent marker succeeds, so archiving twice is harmless.
std::expected<void, std::string> archive_pending_marker(const fs::path& data_folder, std::string_view label) {
  const fs::path marker = data_folder / kRestorePendingMarker;
  struct stat status {};
  if (::lstat(marker.c_str(), &status) != 0) {
    if (errno == ENOENT) return {};
    return std::unexpected(system_error_text(errno));
  }
  // A fresh id in each name, such as ".restore-cancelled-<id>.json", and a rename that never
  // replaces, so an earlier archive is never overwritten.
  const fs::path archived = data_folder / (".restore-" + std::string(label) + "-" + new_record_id() + ".json");
  return rename_without_replace(marker, archived);
}

// Row 1 of app_maintenance is required; installation_id must be TEXT, and restore_token may be
// TEXT or NULL (which becomes nullopt).
std::expected<MaintenanceIdentity, std::string> read_maintenance_identity(sqlite3* connection) {
  StatementHandle row;
  if (sqlite3_prepare_v2(connection, "SELECT installation_id,restore_token FROM app_maintenance WHERE id=1", -1,
                         &row.statement, nullptr) != SQLITE_OK) {
    return std::unexpected(sqlite_copy_error(connection));
  }
  const int rc = sqlite3_step(row.statement);
  if (rc == SQLITE_DONE) return std::unexpected(sqlite_copy_error("app_maintenance sem a linha 1"));
  if (rc != SQLITE_ROW) return std::unexpected(sqlite_copy_error(connection));
  // The text is copied with its byte count, so an embedded NUL does not cut the value short.
  const auto text = [&](int column) {
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(row.statement, column)),
                       static_cast<std::size_t>(sqlite3_column_bytes(row.statement, column)));
  };
  // The type is checked before any conversion, so a number stored here is refused instead of being
  // read as its text.
  if (sqlite3_column_type(row.statement, 0) != SQLITE_TEXT) {
    return std::unexpected(sqlite_copy_error("installation_id não é texto"));
  }
  MaintenanceIdentity identity{text(0), std::nullopt};
  const int token_type = sqlite3_column_type(row.statement, 1);
  if (token_type == SQLITE_TEXT) {
    identity.restore_token = text(1);
  } else if (token_type != SQLITE_NULL) {
    return std::unexpected(sqlite_copy_error("restore_token não é texto"));
  }
  return identity;
}

}  // namespace velno::maintenance
