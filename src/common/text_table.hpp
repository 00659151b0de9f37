// A table from texts (record ids) to values for the sums kept with the connection: hundreds of
// thousands of keys met once per row of a ten-year table. The keys' texts share one buffer and
// the slots hold a key's hash beside its entry, so a lookup reads one slot and, on a hash match,
// one text; a node-based map allocates every key and chases a pointer per probe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velno {

// The hash of texts for the standard unordered maps keyed by record ids, looked up by views.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

template <class Value>
class TextTable {
 public:
  // The value of `key`, added as Value{} when missing.
  Value& operator[](std::string_view key) {
    const auto hash = hash_of(key);
    if ((entries_.size() + 1) * 4 > slots_.size() * 3) grow();
    auto& slot = slots_[probe(key, hash)];
    if (slot.entry == 0) {
      entries_.push_back({texts_.size(), key.size(), Value{}});
      texts_.append(key);
      slot = {hash, entries_.size()};
    }
    return entries_[slot.entry - 1].value;
  }

  // The value of `key`, null when missing.
  const Value* find(std::string_view key) const {
    if (slots_.empty()) return nullptr;
    const auto& slot = slots_[probe(key, hash_of(key))];
    return slot.entry == 0 ? nullptr : &entries_[slot.entry - 1].value;
  }

  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }

  // Calls `visit(key, value)` for every entry, in the order they were added.
  template <class Visit>
  void for_each(Visit&& visit) const {
    for (const auto& entry : entries_) visit(std::string_view(texts_).substr(entry.offset, entry.length), entry.value);
  }

 private:
  struct Entry {
    std::size_t offset;
    std::size_t length;
    Value value;
  };
  struct Slot {
    std::uint64_t hash = 0;
    std::size_t entry = 0;  // 1 + the entry's index; 0 for an empty slot
  };

  static std::uint64_t hash_of(std::string_view key) { return TextHash{}(key); }

  // The slot holding `key`, else the empty slot where it belongs (linear probing, never full).
  std::size_t probe(std::string_view key, std::uint64_t hash) const {
    const auto mask = slots_.size() - 1;
    for (auto at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask) {
      const auto& slot = slots_[at];
      if (slot.entry == 0) return at;
      if (slot.hash == hash) {
        const auto& entry = entries_[slot.entry - 1];
        if (std::string_view(texts_).substr(entry.offset, entry.length) == key) return at;
      }
    }
  }

  void grow() {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slots_.empty() ? 64 : slots_.size() * 2));
    const auto mask = slots_.size() - 1;
    for (const auto& slot : old) {
      if (slot.entry == 0) continue;
      auto at = static_cast<std::size_t>(slot.hash) & mask;
      while (slots_[at].entry != 0) at = (at + 1) & mask;
      slots_[at] = slot;
    }
  }

  std::vector<Slot> slots_;  // a power of two in size, at most three quarters used
  std::vector<Entry> entries_;
  std::string texts_;
};

}  // namespace velno
