// Large buffers: zeroed, writable end to end, on a huge-page boundary, and handed over on move.
#include "platform/large_buffer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace velno::platform {
namespace {

// Sizes range from one byte to about 36 MB, including one that is three bytes past a 2 MiB
// multiple.
TEST(LargeBuffer, ZeroedWritableAndAligned) {
  for (const std::size_t bytes :
       {std::size_t{1}, std::size_t{4096}, std::size_t{(2u << 20) + 3}, std::size_t{36'000'000}}) {
    auto buffer = LargeBuffer::allocate(bytes);
    ASSERT_TRUE(buffer.has_value()) << bytes;
    ASSERT_EQ(buffer->size(), bytes);
    // The start lies on a 2 MiB (2u << 20) boundary even for a single byte.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer->data()) % (2u << 20), 0u);
    EXPECT_TRUE(std::all_of(buffer->data(), buffer->data() + bytes, [](std::uint8_t b) { return b == 0; }));
    // Writing every byte, then reading the last one back, shows the whole requested length is
    // mapped and writable.
    std::memset(buffer->data(), 0xA5, bytes);
    EXPECT_EQ(buffer->data()[bytes - 1], 0xA5);
  }
}

TEST(LargeBuffer, MoveHandsTheSameMemoryOver) {
  auto first = LargeBuffer::allocate(1000);
  ASSERT_TRUE(first.has_value());
  first->data()[999] = 7;
  std::uint8_t* const data = first->data();
  LargeBuffer moved = std::move(*first);
  EXPECT_EQ(moved.data(), data);
  EXPECT_EQ(moved.data()[999], 7);
  // The moved-from buffer holds no memory afterwards.
  EXPECT_EQ(first->data(), nullptr);
  auto other = LargeBuffer::allocate(10);
  ASSERT_TRUE(other.has_value());
  *other = std::move(moved);  // the other's mapping is returned, this one taken over
  EXPECT_EQ(other->data(), data);
  EXPECT_EQ(other->size(), 1000u);
}

TEST(LargeBuffer, RefusesWhatCannotBeMapped) {
  // Sizes that cannot be mapped give an empty result and do not throw.
  EXPECT_FALSE(LargeBuffer::allocate(SIZE_MAX).has_value());
  EXPECT_FALSE(LargeBuffer::allocate(SIZE_MAX / 2).has_value());
}

}  // namespace
}  // namespace velno::platform
