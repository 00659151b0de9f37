// The permission manifest, the capability "main" and the access table resolved from them.
#include <gtest/gtest.h>

#include <set>

#include "bridge/command_names.hpp"
#include "bridge/permissions.hpp"

namespace velno::bridge {
namespace {

// Checks the permission manifest, the capability and the access table built from kCommandNames.
// The manifest holds 122 permissions in ascending identifier order. The first 61 each allow one
// command, in table order, and the next 61 each deny one, so index i and index i+61 name the same
// command; identifiers are allow- or deny- followed by the name with hyphens. The access table
// admits all 61 names only for the label main and a local origin, and admits nothing outside the
// table. find_command is an exact lookup over the strictly ascending table, returning a name's
// index and nothing for near misses.
TEST(Permissions, OneAllowAndOneDenyPermissionPerCommandInIdentifierOrder) {
  const auto& permissions = application_manifest().permissions();
  ASSERT_EQ(permissions.size(), 122u);
  std::set<std::string> allowed, denied;
  for (std::size_t i = 0; i < permissions.size(); ++i) {
    const auto& p = permissions[i];
    if (i > 0) {
      EXPECT_LT(permissions[i - 1].identifier, p.identifier);
    }
    EXPECT_EQ(p.commands_allowed.size() + p.commands_denied.size(), 1u) << p.identifier;
    if (i < 61) {
      ASSERT_EQ(p.commands_allowed.size(), 1u);
      EXPECT_EQ(p.commands_allowed[0], kCommandNames[i]);
      allowed.insert(p.commands_allowed[0]);
    } else {
      ASSERT_EQ(p.commands_denied.size(), 1u);
      EXPECT_EQ(p.commands_denied[0], kCommandNames[i - 61]);
      denied.insert(p.commands_denied[0]);
    }
  }
  EXPECT_EQ(allowed.size(), 61u);
  EXPECT_EQ(denied.size(), 61u);
  const Permission* example = application_manifest().find("allow-list-approved-order-sources");
  ASSERT_NE(example, nullptr);
  EXPECT_EQ(example->commands_allowed, std::vector<std::string>{"list_approved_order_sources"});
  ASSERT_NE(application_manifest().find("deny-list-approved-order-sources"), nullptr);
}

TEST(Permissions, TheCapabilityAdmitsExactlyTheCommandsFromWindowMainAndTheLocalPage) {
  EXPECT_EQ(main_capability().identifier, "main");
  const auto& access = application_access();
  EXPECT_EQ(access.allowed_commands().size(), 61u);
  for (const auto name : kCommandNames) {
    EXPECT_TRUE(access.admits(name, "main", CallOrigin::local)) << name;
    EXPECT_FALSE(access.admits(name, "main", CallOrigin::remote)) << name;
    EXPECT_FALSE(access.admits(name, "mainx", CallOrigin::local)) << name;
    EXPECT_EQ(access.allowed_commands().at(std::string(name)).size(), 1u);
  }
  EXPECT_FALSE(access.admits("plugin:dialog|save", "main", CallOrigin::local));
  EXPECT_EQ(not_allowed_text("x-y"), "Command x-y not allowed by ACL");
  EXPECT_EQ(not_found_text("x"), "Command x not found");
}

TEST(CommandTable, LookupIsExactAndCoversEveryName) {
  for (std::size_t i = 0; i < kCommandCount; ++i) {
    EXPECT_EQ(find_command(kCommandNames[i]), i);
    if (i > 0) {
      EXPECT_LT(kCommandNames[i - 1], kCommandNames[i]);
    }
  }
  for (const auto near : {"Load_workspace", "load-workspace", "load_workspace ", "load_workspac", "", "save_customerx"}) {
    EXPECT_FALSE(find_command(near)) << near;
  }
}

}  // namespace
}  // namespace velno::bridge
