// A dispatcher over a real database for the bridge tests, and calls that wait for their one
// answer and count how many came.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/command_table.hpp"
#include "app/managed_states.hpp"
#include "bridge/dispatcher.hpp"
#include "db/database.hpp"
#include "db/db_test_support.hpp"

namespace velno::test {

// The answers one call received.
class AnswerBox {
 public:
  void put(bridge::Answer answer) {
    std::lock_guard lock(mutex_);
    ++count_;
    if (!first_) first_ = std::move(answer);
    arrived_.notify_all();
  }
  // Waits for the first answer; "ok:<json>" or "err:<text>". The bound only turns a hang into
  // a failure: a 40 MiB document decodes for well over 10 s under the sanitizers on a busy
  // machine, so it stays below the test's own time-out instead.
  std::string wait() {
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_for(lock, std::chrono::seconds(60), [&] { return first_.has_value(); })) return "no answer";
    return (first_->resolved ? "ok:" : "err:") + first_->text;
  }
  int count() {
    std::lock_guard lock(mutex_);
    return count_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::optional<bridge::Answer> first_;
  int count_ = 0;
};

class BridgeHarness {
 public:
  // A dispatcher whose arms are the real command table with `overrides` laid over it; the
  // managed states are registered, as start-up does, only when `with_states`.
  explicit BridgeHarness(const std::function<void(bridge::CommandRegistry&)>& overrides = {}, bool with_states = true)
      : states_(std::make_shared<bridge::StateRegistry>()),
        dispatcher_(std::make_unique<bridge::Dispatcher>(states_, [&](bridge::CommandRegistry& registry) {
          app::register_commands(registry);
          if (overrides) overrides(registry);
        })) {
    if (with_states) {
      auto opened = db::open_database(folder_.path() / "vezivud.sqlite3", StandInScripts().files());
      EXPECT_TRUE(opened.has_value()) << opened.error();
      app::manage_states(*states_, std::move(*opened));
    }
  }

  // Dispatches from the window `main` of the local page and waits for the answer.
  std::string call(std::string_view command, std::string args = "", bridge::CallContext context = {}) {
    auto box = std::make_shared<AnswerBox>();
    dispatcher_->dispatch(context, command, bridge::CallArguments{std::move(args)},
                          [box](bridge::Answer answer) { box->put(std::move(answer)); });
    boxes_.push_back(box);
    return box->wait();
  }

  // Ends the dispatcher (waiting for its tasks) and checks that every call got one answer.
  void expect_each_call_answered_once() {
    dispatcher_.reset();
    for (const auto& box : boxes_) EXPECT_EQ(box->count(), 1);
  }

  void prepare_restore() { std::filesystem::create_directory(folder_.path() / ".velno-restore-pending.json"); }

  bridge::StateRegistry& states() { return *states_; }
  bridge::ExitGuard& exit_guard() { return *states_->find<bridge::ExitGuard>(); }
  bridge::Dispatcher& dispatcher() { return *dispatcher_; }

 private:
  TempFolder folder_;
  std::shared_ptr<bridge::StateRegistry> states_;
  std::unique_ptr<bridge::Dispatcher> dispatcher_;
  std::vector<std::shared_ptr<AnswerBox>> boxes_;
};

}  // namespace velno::test
