// The application's own permission manifest (one allow and one deny permission per command),
// the capability "main" that grants the allow permissions to the window `main`, and the access
// table resolved from them that admits or refuses every command call before dispatch.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velno::bridge {

struct Permission {
  std::string identifier;                  // "allow-" or "deny-" + the command's slug
  std::vector<std::string> commands_allowed;
  std::vector<std::string> commands_denied;
};

// 122 permissions ordered by identifier (every "allow-" before every "deny-"); no default set,
// no other sets, no scopes. Built once, read-only afterwards.
class PermissionManifest {
 public:
  explicit PermissionManifest(std::vector<Permission> permissions);
  const std::vector<Permission>& permissions() const { return permissions_; }
  const Permission* find(std::string_view identifier) const;

 private:
  std::vector<Permission> permissions_;
};

const PermissionManifest& application_manifest();

enum class CallOrigin { local, remote };

struct Capability {
  std::string identifier;                 // "main"
  std::vector<std::string> windows;       // window labels, matched exactly
  CallOrigin origin = CallOrigin::local;  // the application's own page only
  std::vector<std::string> permissions;   // granted permission identifiers
};

const Capability& main_capability();

// One grant of a command: from which origin and which windows it admits calls.
struct Grant {
  CallOrigin origin = CallOrigin::local;
  std::vector<std::string> window_labels;
};

class AccessTable {
 public:
  // Whether a call of `command` from a page of `origin` in the window `window_label` counts
  // under some grant and is not denied.
  bool admits(std::string_view command, std::string_view window_label, CallOrigin origin) const;
  const std::map<std::string, std::vector<Grant>, std::less<>>& allowed_commands() const { return allowed_; }

 private:
  friend AccessTable resolve_access(const PermissionManifest& manifest, const Capability& capability);
  std::map<std::string, std::vector<Grant>, std::less<>> allowed_;
  std::map<std::string, std::vector<Grant>, std::less<>> denied_;
};

AccessTable resolve_access(const PermissionManifest& manifest, const Capability& capability);

// The table resolved from the application's manifest and the capability "main".
const AccessTable& application_access();

// "Command <name> not allowed by ACL": a call that no grant admits.
std::string not_allowed_text(std::string_view command);
// "Command <name> not found": an admitted name without a row in the command table.
std::string not_found_text(std::string_view command);

}  // namespace velno::bridge
