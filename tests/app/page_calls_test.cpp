// The page's calls run off the window's thread, one at a time, in the page's order; the close
// guard's flags and the workspace read ahead are answered at once, even behind a long read.
// "The window's thread" is the test's own thread: a body that ran on it, or a call that held it
// up, would never let the test reach the event that releases the long body.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/command_table.hpp"
#include "app/managed_states.hpp"
#include "app/page_calls.hpp"
#include "app/workspace_ahead.hpp"
#include "bridge/dispatcher.hpp"
#include "db/database.hpp"
#include "db/db_test_support.hpp"

namespace velno::test {
namespace {

using namespace std::chrono_literals;

// A gate a body waits at until the test opens it; a body still waiting after the bound fails
// the test instead of hanging it.
class Gate {
 public:
  void open() { opened_.set_value(); }
  bool wait() { return future_.wait_for(30s) == std::future_status::ready; }

 private:
  std::promise<void> opened_;
  std::shared_future<void> future_ = opened_.get_future().share();
};

class PageCallsTest : public ::testing::Test {
 protected:
  PageCallsTest() {
    auto opened = db::open_database(folder_.path() / "vezivud.sqlite3");
    EXPECT_TRUE(opened) << opened.error();
    app::manage_states(*states_, std::move(*opened));
  }

  // Where and in which order the bodies of the overridden commands ran.
  struct Run {
    std::string name;
    std::thread::id thread;
  };

  // The real command table, with list_employees and list_estimates recording their runs, and
  // list_service_orders also waiting at `long_read_`.
  void lay_recording_arms(bridge::CommandRegistry& registry) {
    app::register_commands(registry);
    for (const char* name : {"list_employees", "list_estimates", "list_service_orders"}) {
      registry.set(name, [this, name](bridge::Invoke&& call, const bridge::ArmContext&) {
        record(name);
        if (std::string_view(name) == "list_service_orders") {
          long_started_.open();
          if (!long_read_.wait()) record("gate never opened");
        }
        call.responder.answer(bridge::Answer::resolve("[]"));
      });
    }
  }

  void record(std::string name) {
    std::lock_guard lock(mutex_);
    runs_.push_back({std::move(name), std::this_thread::get_id()});
  }
  std::vector<Run> runs() {
    std::lock_guard lock(mutex_);
    return runs_;
  }

  app::StartReads start_reads() {
    return {[this] { return app::answer_workspace_ahead(database()); },
            [this](const app::WorkspaceAhead& ahead) { return app::still_current(database(), ahead); }, {}};
  }

  std::unique_ptr<app::PageCalls> page_calls(app::StartReads reads) {
    return std::make_unique<app::PageCalls>(
        [this](bool, std::string_view name, std::string arguments, bridge::Reply reply) {
          dispatcher_.dispatch({}, name, bridge::CallArguments{std::move(arguments)}, std::move(reply));
        },
        std::move(reads), app::exit_guard_access(states_));
  }

  // Sends a call; its answer ("ok:…"/"err:…") arrives in the future.
  std::future<std::string> send(app::PageCalls& calls, std::string name, std::string arguments = "") {
    auto answer = std::make_shared<std::promise<std::string>>();
    auto future = answer->get_future();
    calls.call(true, std::move(name), std::move(arguments), [answer](bridge::Answer given) {
      answer->set_value((given.resolved ? "ok:" : "err:") + given.text);
    });
    return future;
  }

  static bool answered(std::future<std::string>& future) { return future.wait_for(0s) == std::future_status::ready; }

  db::Database& database() { return *states_->find<db::Database>(); }

  TempFolder folder_;
  std::shared_ptr<bridge::StateRegistry> states_ = std::make_shared<bridge::StateRegistry>();
  bridge::Dispatcher dispatcher_{states_, [this](bridge::CommandRegistry& registry) { lay_recording_arms(registry); }, 1};
  Gate long_started_, long_read_;
  std::mutex mutex_;
  std::vector<Run> runs_;
};

constexpr auto kGuard = R"({"input":{"dirty":true,"busy":false}})";
constexpr auto kDirtyAndBusy = R"({"input":{"dirty":true,"busy":true}})";
constexpr auto kNothingToGuard = R"({"input":{"dirty":false,"busy":false}})";
constexpr auto kCustomer = R"({"input":{"name":"Maria Souza","document":"","phone":"","email":"","address":"","notes":""}})";

TEST_F(PageCallsTest, BodiesRunOffTheWindowsThreadInThePagesOrderAndALongOneHoldsNothingUp) {
  auto calls = page_calls(start_reads());
  calls->start();
  auto first = send(*calls, "list_employees");
  auto long_read = send(*calls, "list_service_orders");
  auto after = send(*calls, "list_estimates");
  auto written = send(*calls, "save_customer", kCustomer);

  // The long read runs: this thread is free, and the close guard's report is stored at once.
  auto guard = send(*calls, "set_edit_guard", kGuard);
  ASSERT_TRUE(answered(guard));
  EXPECT_EQ(guard.get(), "ok:null");
  auto flags = states_->find<bridge::ExitGuard>()->lock();
  ASSERT_TRUE(flags);
  EXPECT_TRUE(flags->flags().dirty);
  flags.reset();
  EXPECT_FALSE(answered(after)) << "a later call overtook the long read";

  long_read_.open();
  EXPECT_EQ(first.get(), "ok:[]");
  EXPECT_EQ(long_read.get(), "ok:[]");
  EXPECT_EQ(after.get(), "ok:[]");
  EXPECT_TRUE(written.get().starts_with("ok:"));
  const auto ran = runs();
  ASSERT_EQ(ran.size(), 3u);
  EXPECT_EQ(ran[0].name, "list_employees");
  EXPECT_EQ(ran[1].name, "list_service_orders");
  EXPECT_EQ(ran[2].name, "list_estimates");
  for (const auto& run : ran) {
    EXPECT_NE(run.thread, std::this_thread::get_id()) << run.name << " ran on the window's thread";
    EXPECT_EQ(run.thread, ran[0].thread) << run.name << " ran beside another call";
  }
}

TEST_F(PageCallsTest, TheWorkspaceReadAheadIsAnsweredAtOnceBehindALongRead) {
  auto calls = page_calls(start_reads());
  calls->start();
  ASSERT_TRUE(send(*calls, "save_customer", kCustomer).get().starts_with("ok:"));
  const auto fresh = send(*calls, "load_workspace", "{}").get();  // read after the write: it runs
  calls = page_calls(start_reads());
  calls->start();
  auto long_read = send(*calls, "list_service_orders");
  ASSERT_TRUE(long_started_.wait());  // so the read ahead, queued before it, is done
  auto workspace = send(*calls, "load_workspace", "{}");
  ASSERT_TRUE(answered(workspace));
  EXPECT_EQ(workspace.get(), fresh);
  EXPECT_FALSE(answered(long_read));
  long_read_.open();
  EXPECT_EQ(long_read.get(), "ok:[]");
}

TEST_F(PageCallsTest, TheWorkspaceStillBeingReadAheadGoesBeforeTheReadsWaiting) {
  Gate read_ahead;
  auto calls = page_calls({[&] {
                             if (!read_ahead.wait()) record("gate never opened");
                             return app::answer_workspace_ahead(database());
                           },
                           [this](const app::WorkspaceAhead& ahead) { return app::still_current(database(), ahead); },
                           {}});
  calls->start();
  auto long_read = send(*calls, "list_service_orders");
  auto workspace = send(*calls, "load_workspace", "{}");
  read_ahead.open();
  ASSERT_EQ(workspace.wait_for(30s), std::future_status::ready) << "it waited for the long read";
  EXPECT_TRUE(workspace.get().starts_with("ok:{"));
  long_read_.open();
  EXPECT_EQ(long_read.get(), "ok:[]");
}

TEST_F(PageCallsTest, TheDashboardIsWarmedOnlyOnceNoCallWaits) {
  Gate read_ahead, warmed;
  auto calls = page_calls({[&] {
                             record("read ahead");
                             if (!read_ahead.wait()) record("gate never opened");
                             return app::answer_workspace_ahead(database());
                           },
                           [this](const app::WorkspaceAhead& ahead) { return app::still_current(database(), ahead); },
                           {[&] {
                             record("warm");
                             warmed.open();
                           }}});
  calls->start();
  auto first = send(*calls, "list_employees");
  auto second = send(*calls, "list_estimates");
  read_ahead.open();
  ASSERT_TRUE(warmed.wait());
  std::vector<std::string> order;
  for (const auto& run : runs()) order.push_back(run.name);
  EXPECT_EQ(order, (std::vector<std::string>{"read ahead", "list_employees", "list_estimates", "warm"}));
}

TEST_F(PageCallsTest, ACallSentDuringTheWarmUpRunsBeforeItsNextStep) {
  Gate first_step_started, first_step_released, warmed;
  auto calls = page_calls({[this] { return app::answer_workspace_ahead(database()); },
                           [this](const app::WorkspaceAhead& ahead) { return app::still_current(database(), ahead); },
                           {[&] {
                              record("step 1");
                              first_step_started.open();
                              if (!first_step_released.wait()) record("gate never opened");
                            },
                            [&] { record("step 2"); },
                            [&] {
                              record("step 3");
                              warmed.open();
                            }}});
  calls->start();
  ASSERT_TRUE(first_step_started.wait());
  auto employees = send(*calls, "list_employees");
  auto estimates = send(*calls, "list_estimates");
  first_step_released.open();
  ASSERT_TRUE(warmed.wait());
  EXPECT_EQ(employees.get(), "ok:[]");
  EXPECT_EQ(estimates.get(), "ok:[]");
  std::vector<std::string> order;
  for (const auto& run : runs()) order.push_back(run.name);
  EXPECT_EQ(order, (std::vector<std::string>{"step 1", "list_employees", "list_estimates", "step 2", "step 3"}));
}

TEST_F(PageCallsTest, AWriteSentBeforeTheFirstWorkspaceCallIsSeenByIt) {
  auto calls = page_calls(start_reads());
  calls->start();
  auto written = send(*calls, "save_customer", kCustomer);
  const auto workspace = send(*calls, "load_workspace", "{}").get();
  EXPECT_TRUE(written.get().starts_with("ok:"));
  EXPECT_NE(workspace.find("Maria Souza"), std::string::npos) << workspace.substr(0, 300);
}

// A start-up question (a prepared restore that cannot be applied) keeps the states unregistered
// while the page loads and asks; once start-up ends, its calls run in its order and are answered
// as at any start, the close guard's report included.
TEST_F(PageCallsTest, CallsSentBeforeStartUpEndsWaitForItAndThenRunInOrder) {
  auto states = std::make_shared<bridge::StateRegistry>();
  bridge::Dispatcher dispatcher{states, [this](bridge::CommandRegistry& registry) { lay_recording_arms(registry); }, 1};
  app::PageCalls calls(
      [&dispatcher](bool, std::string_view name, std::string arguments, bridge::Reply reply) {
        dispatcher.dispatch({}, name, bridge::CallArguments{std::move(arguments)}, std::move(reply));
      },
      {[] { return std::optional<app::WorkspaceAhead>(); }, [](const app::WorkspaceAhead&) { return false; }, {}},
      app::exit_guard_access(states));
  auto employees = send(calls, "list_employees");
  auto guard = send(calls, "set_edit_guard", kGuard);
  auto workspace = send(calls, "load_workspace", "{}");
  auto estimates = send(calls, "list_estimates");
  EXPECT_FALSE(answered(employees) || answered(guard) || answered(workspace) || answered(estimates));

  auto opened = db::open_database(folder_.path() / "held.sqlite3");
  ASSERT_TRUE(opened) << opened.error();
  app::manage_states(*states, std::move(*opened));
  calls.start();
  EXPECT_EQ(guard.get(), "ok:null");
  EXPECT_TRUE(states->find<bridge::ExitGuard>()->lock()->flags().dirty);
  EXPECT_EQ(employees.get(), "ok:[]");
  EXPECT_TRUE(workspace.get().starts_with("ok:{"));
  EXPECT_EQ(estimates.get(), "ok:[]");
  const auto ran = runs();
  ASSERT_EQ(ran.size(), 2u);
  EXPECT_EQ(ran[0].name, "list_employees");
  EXPECT_EQ(ran[1].name, "list_estimates");
}

// The page's process ended with a long read running and a save queued behind it. The core runs
// both to their end, and the next page's calls after them: its workspace holds the save. Until
// the save is answered, closing would cut it short: the close guard asks to wait, though the lost
// page's reports are gone and the next page reports nothing running.
TEST_F(PageCallsTest, ALostPagesCallsRunToTheirEndAndHoldTheCloseUntilAnswered) {
  auto calls = page_calls(start_reads());
  calls->start();
  ASSERT_EQ(send(*calls, "set_edit_guard", kDirtyAndBusy).get(), "ok:null");
  auto long_read = send(*calls, "list_service_orders");
  auto written = send(*calls, "save_customer", kCustomer);
  ASSERT_TRUE(long_started_.wait());
  calls->page_lost();

  const auto guard = app::exit_guard_access(states_);
  auto decision = app::handle_close_request(guard);
  EXPECT_FALSE(decision.allow_close);
  EXPECT_EQ(decision.dialog, app::CloseDialog::wait);
  EXPECT_FALSE(app::confirm_close_answer(guard, true, decision.captured_busy));
  // The next page starts as every page does.
  EXPECT_EQ(send(*calls, "set_edit_guard", kNothingToGuard).get(), "ok:null");
  auto workspace = send(*calls, "load_workspace", "{}");
  decision = app::handle_close_request(guard);
  EXPECT_EQ(decision.dialog, app::CloseDialog::wait) << "the next page's report let the save be cut short";
  EXPECT_FALSE(app::confirm_close_answer(guard, true, decision.captured_busy));
  EXPECT_FALSE(answered(written));

  long_read_.open();
  EXPECT_EQ(long_read.get(), "ok:[]");
  EXPECT_TRUE(written.get().starts_with("ok:"));
  EXPECT_TRUE(app::handle_close_request(guard).allow_close);
  const auto read = workspace.get();
  EXPECT_NE(read.find("Maria Souza"), std::string::npos) << read.substr(0, 300);
}

// A lost page's unsaved edits are gone with it: between the loss and the next page's first
// report, closing asks nothing.
TEST_F(PageCallsTest, ALostPagesEditsNoLongerHoldTheClose) {
  auto calls = page_calls(start_reads());
  calls->start();
  ASSERT_EQ(send(*calls, "set_edit_guard", kGuard).get(), "ok:null");
  calls->page_lost();
  EXPECT_TRUE(app::handle_close_request(app::exit_guard_access(states_)).allow_close);
}

// The workspace read ahead at start belongs to the first page. A page lost before asking for it
// leaves nothing kept: the next page's load_workspace is read when asked, and sees every write
// made meanwhile (here one behind the calls' back, which a kept answer would miss).
TEST_F(PageCallsTest, AfterALostPageTheWorkspaceIsReadWhenAsked) {
  auto calls = page_calls(start_reads());
  calls->start();
  auto long_read = send(*calls, "list_service_orders");
  ASSERT_TRUE(long_started_.wait());  // so the read ahead, queued before it, is done
  calls->page_lost();
  std::promise<bridge::Answer> saved;
  dispatcher_.dispatch({}, "save_customer", bridge::CallArguments{kCustomer},
                       [&saved](bridge::Answer answer) { saved.set_value(std::move(answer)); });
  ASSERT_TRUE(saved.get_future().get().resolved);
  long_read_.open();
  const auto workspace = send(*calls, "load_workspace", "{}").get();
  EXPECT_NE(workspace.find("Maria Souza"), std::string::npos) << workspace.substr(0, 300);
  EXPECT_EQ(long_read.get(), "ok:[]");
}

}  // namespace
}  // namespace velno::test
