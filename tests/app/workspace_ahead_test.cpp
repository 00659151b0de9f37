// load_workspace answered ahead at start: the answer kept is served only while the database is
// unchanged since it was read, whatever commands ran in between (real dispatcher, migrated file).
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "app/command_table.hpp"
#include "app/managed_states.hpp"
#include "app/workspace_ahead.hpp"
#include "bridge/dispatcher.hpp"
#include "db/database.hpp"
#include "db/db_test_support.hpp"
#include "support/dispatch_call.hpp"

namespace velno::test {
namespace {

// Member order matters: folder_ and file_ come before the constructor opens the file, and states_
// before dispatcher_, which shares it. The database is registered in the constructor body, after
// the dispatcher already exists.
class WorkspaceAhead : public ::testing::Test {
 protected:
  WorkspaceAhead() {
    auto opened = db::open_database(file_);
    EXPECT_TRUE(opened) << opened.error();
    app::manage_states(*states_, std::move(*opened));
  }

  db::Database& database() { return *states_->find<db::Database>(); }

  // "ok:<json>" or "err:<text>" of one synchronous call.
  std::string call(std::string_view command, std::string args = "") {
    return dispatch_call(dispatcher_, command, std::move(args));
  }

  // EXPECT rather than ASSERT, so a failure is reported and the empty optional is still returned;
  // callers assert on it before use.
  std::optional<app::WorkspaceAhead> ahead() {
    auto ahead = app::answer_workspace_ahead(database());
    EXPECT_TRUE(ahead);
    return ahead;
  }

  TempFolder folder_;
  std::filesystem::path file_ = folder_.path() / "vezivud.sqlite3";
  std::shared_ptr<bridge::StateRegistry> states_ = std::make_shared<bridge::StateRegistry>();
  // The last argument is the pool's thread count, as the async frame test names it.
  bridge::Dispatcher dispatcher_{states_, app::register_commands, 1};
};

constexpr auto kNewCustomer =
    R"({"input":{"name":"Maria Souza","document":"","phone":"","email":"","address":"","notes":""}})";

// The kept text, prefixed with ok:, must equal what a live load_workspace call answers.
TEST_F(WorkspaceAhead, IsTheCallsOwnAnswerAndSurvivesCommandsThatOnlyRead) {
  ASSERT_TRUE(call("save_customer", kNewCustomer).starts_with("ok:"));
  const auto kept = ahead();
  ASSERT_TRUE(kept);
  EXPECT_EQ("ok:" + kept->text, call("load_workspace"));
  // What the page sends around its start, and other reads: none changes what load_workspace
  // would answer, listed or not.
  const struct {
    const char* command;
    const char* args;
  } reads[] = {
      {"load_operations_dashboard", R"({"input":{"from":"2026-03-01","until":"2026-03-31"}})"},
      {"set_edit_guard", R"({"input":{"dirty":true,"busy":false}})"},
      {"load_personalization", ""},
      {"list_employees", ""},
      {"load_specialties", ""},
      {"load_inventory", ""},
      {"list_service_orders", ""},
      {"list_inspections", ""},
      {"list_estimates", ""},
      {"list_approved_order_sources", ""},
      {"load_vehicle_catalog", ""},
      {"maintenance_status", ""},
      {"load_workspace", ""},
      {"save_customer", R"({"input":{"name":"","document":"","phone":"","email":"","address":"","notes":""}})"},
  };
  // After every listed command, the kept answer must still be current. This includes the
  // save_customer row with an empty name, which must leave the database unchanged.
  for (const auto& read : reads) {
    const auto answer = call(read.command, read.args);
    EXPECT_NE(answer, "no answer") << read.command;
    // Only the first 200 characters of the answer are printed on failure.
    EXPECT_TRUE(app::still_current(database(), *kept)) << read.command << " " << answer.substr(0, 200);
  }
}

TEST_F(WorkspaceAhead, IsStaleAfterAWriteThroughAnyCommand) {
  const struct {
    const char* command;
    const char* args;
  } writes[] = {
      {"save_customer", kNewCustomer},
      {"save_workshop", R"({"input":{"name":"Oficina Central","phone":"","email":"","address":""}})"},
      {"save_employee", R"({"input":{"name":"João Lima","role":"","phone":"","email":"","notes":""}})"},
  };
  for (const auto& write : writes) {
    // A fresh answer is taken before each write, so each write on its own must make it stale.
    const auto kept = ahead();
    ASSERT_TRUE(kept);
    const auto answer = call(write.command, write.args);
    EXPECT_TRUE(answer.starts_with("ok:")) << write.command << " " << answer;
    EXPECT_FALSE(app::still_current(database(), *kept)) << write.command;
  }
  // Shows the writes really landed: a fresh answer contains the saved customer.
  EXPECT_NE(ahead()->text.find("Maria Souza"), std::string::npos);
}

TEST_F(WorkspaceAhead, IsStaleAfterAnotherConnectionCommits) {
  // A second raw connection to the same file. Its read keeps the answer current, and its committed
  // update makes it stale.
  RawDb other(file_);
  const auto kept = ahead();
  ASSERT_TRUE(kept);
  EXPECT_EQ(other.rows("SELECT name FROM workshop"), "Minha oficina");
  EXPECT_TRUE(app::still_current(database(), *kept)) << "another connection's read";
  other.exec("UPDATE workshop SET phone='11 5555-0000'");
  EXPECT_FALSE(app::still_current(database(), *kept));
}

TEST_F(WorkspaceAhead, IsNeitherReadNorServedWhileTheLockIsRefused) {
  // Static, so the captureless check lambda can read it. Flipping it makes the database report a
  // prepared restore.
  static bool pending = false;
  database().set_restore_pending_check([](const std::filesystem::path&) { return pending; });
  const auto kept = ahead();
  ASSERT_TRUE(kept);
  pending = true;
  // While the lock is refused, no answer is produced and the kept one is not served. Once cleared,
  // the kept answer is current again, so the check itself did not mark it stale.
  EXPECT_FALSE(app::answer_workspace_ahead(database()));
  EXPECT_FALSE(app::still_current(database(), *kept)) << "the call would be refused: a restore is prepared";
  pending = false;
  EXPECT_TRUE(app::still_current(database(), *kept));
}

}  // namespace
}  // namespace velno::test
