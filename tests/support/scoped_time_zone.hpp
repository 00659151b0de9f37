// Runs part of a test in one time zone: sets TZ, has the C library read it, restores it after.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

namespace velno::test {

class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const std::string& zone) {
    // Without the zone's file the C library falls back to UTC without a word.
    const char* folder = std::getenv("TZDIR");
    if (!std::filesystem::exists(std::filesystem::path{folder ? folder : "/usr/share/zoneinfo"} / zone))
      ADD_FAILURE() << "no zone data for " << zone << ": install tzdata (scripts/setup)";
    if (const char* previous = std::getenv("TZ")) previous_ = previous;
    setenv("TZ", zone.c_str(), 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (previous_) {
      setenv("TZ", previous_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> previous_;
};

}  // namespace velno::test
