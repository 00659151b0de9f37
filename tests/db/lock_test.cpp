// The database gate: pending-restore refusal, the poisoned mark, and serialised use.
#include "db/lock.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "db_test_support.hpp"
#include "maintenance/restore_marker.hpp"

namespace velno::db {
namespace {

using test::RawDb;
using test::StandInScripts;
using test::TempFolder;

class LockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = open_database(folder_.path() / "vezivud.sqlite3", StandInScripts().files());
    ASSERT_TRUE(opened.has_value()) << opened.error();
    database_.emplace(std::move(*opened));
    database_->set_restore_pending_check(maintenance::is_restore_pending);
  }
  std::filesystem::path marker() const { return folder_.path() / maintenance::kRestorePendingMarker; }
  // What lock_database answers: "guard" or the refusal sentence.
  std::string answer() {
    auto guard = lock_database(*database_);
    return guard ? "guard" : guard.error();
  }

  TempFolder folder_;
  std::optional<Database> database_;
};

TEST_F(LockTest, RestoreMarkerOfAnyKindBlocksUntilRemoved) {
  EXPECT_EQ(answer(), "guard");
  std::ofstream(marker()) << "{}";
  EXPECT_TRUE(maintenance::is_restore_pending(folder_.path()));
  EXPECT_EQ(answer(), kRestorePending);
  std::filesystem::remove(marker());
  EXPECT_EQ(answer(), "guard");
  std::filesystem::create_directory(marker());
  EXPECT_EQ(answer(), kRestorePending);
  std::filesystem::remove(marker());
  // A link counts by what it leads to: a dangling one is no marker, so it never blocks for good.
  std::filesystem::create_symlink(folder_.path() / "nowhere", marker());
  EXPECT_FALSE(maintenance::is_restore_pending(folder_.path()));
  EXPECT_EQ(answer(), "guard");
  std::ofstream(folder_.path() / "nowhere") << "{}";
  EXPECT_EQ(answer(), kRestorePending);
  std::filesystem::remove(marker());
  EXPECT_EQ(answer(), "guard");
  // The maintenance gate does not look at the marker.
  std::ofstream(marker()) << "{}";
  EXPECT_TRUE(acquire_database(*database_).has_value());
}

TEST_F(LockTest, ExceptionEscapingABodyPoisonsForGoodAndWinsOverTheMarker) {
  // An error value returned by a body does not poison.
  const auto body_with_error = [&]() -> std::expected<int, std::string> {
    auto guard = lock_database(*database_);
    return std::unexpected("recusado");
  };
  EXPECT_FALSE(body_with_error().has_value());
  EXPECT_EQ(answer(), "guard");

  EXPECT_THROW(
      {
        auto guard = lock_database(*database_);
        ASSERT_TRUE(guard.has_value());
        throw std::runtime_error("falha inesperada");
      },
      std::runtime_error);
  EXPECT_EQ(answer(), kDatabaseUnavailable);
  EXPECT_FALSE(acquire_database(*database_).has_value());
  std::ofstream(marker()) << "{}";
  EXPECT_EQ(answer(), kDatabaseUnavailable);
  std::filesystem::remove(marker());
  EXPECT_EQ(answer(), kDatabaseUnavailable);
}

// A guard taken while another exception is already unwinding (in a destructor) and released
// normally does not poison.
struct LocksInDestructor {
  Database* database;
  ~LocksInDestructor() { auto guard = lock_database(*database); }
};

TEST_F(LockTest, GuardTakenDuringUnwindingAndReleasedNormallyDoesNotPoison) {
  try {
    LocksInDestructor locker{&*database_};
    throw std::runtime_error("fora do banco");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(answer(), "guard");
}

TEST_F(LockTest, TwoThreadsNeverInterleave) {
  {
    auto guard = lock_database(*database_);
    ASSERT_EQ(sqlite3_exec(guard->connection(),
                           "CREATE TABLE counter(n INTEGER NOT NULL) STRICT; INSERT INTO counter VALUES(0);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
  }
  std::atomic<int> holders{0};
  std::atomic<bool> overlapped{false};
  const auto work = [&] {
    for (int i = 0; i < 200; ++i) {
      auto guard = lock_database(*database_);
      ASSERT_TRUE(guard.has_value());
      if (holders.fetch_add(1) != 0) overlapped = true;
      // Read, yield, then write: an interleaving would lose increments.
      const int n = std::stoi(RawDb::query_rows(guard->connection(), "SELECT n FROM counter"));
      std::this_thread::yield();
      const std::string update = "UPDATE counter SET n=" + std::to_string(n + 1);
      ASSERT_EQ(sqlite3_exec(guard->connection(), update.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
      holders.fetch_sub(1);
    }
  };
  std::thread first(work), second(work);
  first.join();
  second.join();
  EXPECT_FALSE(overlapped);
  auto guard = lock_database(*database_);
  EXPECT_EQ(RawDb::query_rows(guard->connection(), "SELECT n FROM counter"), "400");
}

}  // namespace
}  // namespace velno::db
