// A hash for record ids in hash maps over long tables. Record ids are random hex text, so their
// first and last eight bytes spread them as well as hashing every byte does, at a fraction of
// the cost; shorter texts are hashed whole. Any text may be a key: equal texts hash alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>

namespace velno {

struct IdHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view id) const {
    if (id.size() < 16) return std::hash<std::string_view>{}(id);
    std::uint64_t head = 0, tail = 0;
    std::memcpy(&head, id.data(), 8);
    std::memcpy(&tail, id.data() + id.size() - 8, 8);
    return static_cast<std::size_t>((head * 0x9E3779B97F4A7C15ULL) ^ ((tail + id.size()) * 0xC2B2AE3D27D4EB4FULL));
  }
};

}  // namespace velno
