// Construction of the permission manifest, the capability "main" and the access table.
#include "bridge/permissions.hpp"

#include <algorithm>

#include "bridge/command_names.hpp"

namespace velno::bridge {

namespace {

// Turns every underscore into a hyphen, so a command named save_note gets the identifiers
// allow-save-note and deny-save-note.
std::string slug(std::string_view command) {
  std::string out(command);
  std::replace(out.begin(), out.end(), '_', '-');
  return out;
}

// Both the origin and one listed window label must be equal; an empty label list covers no window.
bool matches(const Grant& grant, std::string_view window_label, CallOrigin origin) {
  if (grant.origin != origin) return false;
  return std::find(grant.window_labels.begin(), grant.window_labels.end(), window_label) != grant.window_labels.end();
}

}  // namespace

// Sorting here is what lets find use a binary search; identifiers end up in std::string order.
PermissionManifest::PermissionManifest(std::vector<Permission> permissions) : permissions_(std::move(permissions)) {
  std::sort(permissions_.begin(), permissions_.end(),
            [](const Permission& a, const Permission& b) { return a.identifier < b.identifier; });
}

// lower_bound yields the first permission whose identifier is not less than the one sought, so the
// equality test tells a hit from a neighbour; an absent identifier gives null.
const Permission* PermissionManifest::find(std::string_view identifier) const {
  const auto it = std::lower_bound(permissions_.begin(), permissions_.end(), identifier,
                                   [](const Permission& p, std::string_view id) { return p.identifier < id; });
  return it != permissions_.end() && it->identifier == identifier ? &*it : nullptr;
}

const PermissionManifest& application_manifest() {
  // Built once, at first call, as a function-local static; each command name adds one allow
  // permission and one deny permission.
  static const PermissionManifest manifest = [] {
    std::vector<Permission> permissions;
    for (const auto command : kCommandNames) {
      permissions.push_back(Permission{"allow-" + slug(command), {std::string(command)}, {}});
      permissions.push_back(Permission{"deny-" + slug(command), {}, {std::string(command)}});
    }
    return PermissionManifest(std::move(permissions));
  }();
  return manifest;
}

const Capability& main_capability() {
  // Only allow permissions are listed, so the table resolved from this capability gets no denial
  // entries.
  static const Capability capability = [] {
    Capability c{"main", {"main"}, CallOrigin::local, {}};
    for (const auto command : kCommandNames) c.permissions.push_back("allow-" + slug(command));
    return c;
  }();
  return capability;
}

// Identifiers the manifest lacks are skipped silently; every command of a found permission
// receives a copy of the one grant.
AccessTable resolve_access(const PermissionManifest& manifest, const Capability& capability) {
  AccessTable table;
  const Grant grant{capability.origin, capability.windows};
  for (const auto& identifier : capability.permissions) {
    const Permission* permission = manifest.find(identifier);
    if (!permission) continue;
    for (const auto& command : permission->commands_allowed) table.allowed_[command].push_back(grant);
    for (const auto& command : permission->commands_denied) table.denied_[command].push_back(grant);
  }
  return table;
}

// A denial under any matching grant refuses the call even when an allowing grant matches; a
// command with no entry in allowed_ is refused.
bool AccessTable::admits(std::string_view command, std::string_view window_label, CallOrigin origin) const {
  const auto count = [&](const auto& map) {
    const auto it = map.find(command);
    return it != map.end() && std::any_of(it->second.begin(), it->second.end(),
                                          [&](const Grant& g) { return matches(g, window_label, origin); });
  };
  return !count(denied_) && count(allowed_);
}

const AccessTable& application_access() {
  static const AccessTable table = resolve_access(application_manifest(), main_capability());
  return table;
}

std::string not_allowed_text(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

std::string not_found_text(std::string_view command) { return "Command " + std::string(command) + " not found"; }

}  // namespace velno::bridge
