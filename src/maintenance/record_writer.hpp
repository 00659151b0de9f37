// The writer of this area's JSON files and answers: records either indented by two spaces (the
// files) or compact (the answers), keys in declaration order, nested records written alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "json/json_text.hpp"
#include "maintenance/manifest_records.hpp"

namespace velno::maintenance {

// A folder's path as a JSON string; a path that is not UTF-8 cannot be written: the writer's
// text "path contains invalid UTF-8 characters".
inline std::expected<std::string, std::string> json_path_text(std::string_view path) {
  std::string text;
  if (!json::append_json_string(text, path)) return std::unexpected(std::string("path contains invalid UTF-8 characters"));
  return text;
}

// Writes records either indented (the file) or compact (the summary); keys in declaration
// order. Texts of records are always UTF-8 (they come from the reader or from our own values),
// except a folder path, which the summary checks itself.
class ManifestWriter {
 public:
  explicit ManifestWriter(bool indented) : indented_(indented) {}
  std::string take() { return std::move(out_); }

  void text(std::string_view value) { json::append_json_string_replacing(out_, value); }
  void number(std::uint64_t value) { out_ += std::to_string(value); }
  void signed_number(std::int64_t value) { json::append_json_integer(out_, value); }
  void boolean(bool value) { out_ += value ? "true" : "false"; }
  void raw(std::string_view json) { out_ += json; }

  template <class Members>
  void object(bool empty, Members members) {
    if (empty) {
      out_ += "{}";
      return;
    }
    out_ += '{';
    ++depth_;
    first_ = true;
    members();
    --depth_;
    newline();
    out_ += '}';
  }
  template <class Elements>
  void array(bool empty, Elements elements) {
    if (empty) {
      out_ += "[]";
      return;
    }
    out_ += '[';
    ++depth_;
    first_ = true;
    elements();
    --depth_;
    newline();
    out_ += ']';
  }
  // Before a member: separator, line, indentation, key.
  void key(std::string_view name) {
    element();
    text(name);
    out_ += indented_ ? ": " : ":";
  }
  void element() {
    if (!first_) out_ += ',';
    first_ = false;
    newline();
  }

  void write(const FileEntry& entry) {
    object(false, [&] {
      key("path"), text(entry.path);
      key("bytes"), number(entry.bytes);
      key("sha256"), text(entry.sha256);
    });
  }
  void write(const MediaTree& tree) {
    object(false, [&] {
      key("present"), boolean(tree.present);
      key("directories"), array(tree.directories.empty(), [&] {
        for (const auto& folder : tree.directories) element(), text(folder);
      });
      key("files"), array(tree.files.empty(), [&] {
        for (const auto& file : tree.files) element(), write(file);
      });
    });
  }
  void write(const TableState& table) {
    object(false, [&] {
      key("columns"), array(table.columns.empty(), [&] {
        for (const auto& column : table.columns) element(), text(column);
      });
      key("rows"), number(table.rows);
      key("sha256"), text(table.sha256);
    });
  }
  void write(const SqlState& state) {
    object(false, [&] {
      key("schema_version"), signed_number(state.schema_version);
      key("schema_sha256"), text(state.schema_sha256);
      key("tables"), object(state.tables.empty(), [&] {
        for (const auto& [name, table] : state.tables) key(name), write(table);
      });
    });
  }
  void write(const Manifest& m) {
    object(false, [&] {
      key("format"), text(m.format);
      key("format_version"), number(m.format_version);
      key("backup_id"), text(m.backup_id);
      key("created_at"), text(m.created_at);
      key("app_version"), text(m.app_version);
      key("sqlite_version"), text(m.sqlite_version);
      key("source_identifier"), text(m.source_identifier);
      key("installation_id"), text(m.installation_id);
      key("database"), write(m.database);
      key("state"), write(m.state);
      key("media"), write(m.media);
      key("integrity"), text(m.integrity);
      key("foreign_key_violations"), number(m.foreign_key_violations);
      key("referenced_photos"), number(m.referenced_photos);
      key("isolated_restore_verified"), boolean(m.isolated_restore_verified);
    });
  }

 private:
  void newline() {
    if (!indented_) return;
    out_ += '\n';
    out_.append(2 * depth_, ' ');
  }
  bool indented_;
  std::string out_;
  std::size_t depth_ = 0;
  bool first_ = true;
};

}  // namespace velno::maintenance
