// The core must run on the SQLite compiled into it, never on the system's older library.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <string>

TEST(SqliteBuild, IsRecentEnough) {
  EXPECT_GE(sqlite3_libversion_number(), 3053002) << sqlite3_libversion();
  EXPECT_STREQ(sqlite3_libversion(), SQLITE_VERSION);
  EXPECT_EQ(sqlite3_threadsafe(), 1);
}

TEST(SqliteBuild, SystemLibraryIsNotMapped) {
  std::ifstream maps("/proc/self/maps");
  ASSERT_TRUE(maps);
  std::string line;
  while (std::getline(maps, line)) {
    EXPECT_EQ(line.find("libsqlite3"), std::string::npos) << line;
  }
}

TEST(SqliteBuild, ExtensionLoadingIsCompiledOut) {
  EXPECT_EQ(sqlite3_compileoption_used("OMIT_LOAD_EXTENSION"), 1);
  EXPECT_EQ(sqlite3_compileoption_used("DQS=0"), 1);
}
