// Anonymous mappings advised for transparent huge pages; the data starts on a huge-page boundary.
#include "platform/large_buffer.hpp"

#include <sys/mman.h>

#include <cstdint>

#include <utility>

namespace velno::platform {

namespace {

// 2 MiB (2 << 20 = 2,097,152 bytes), the huge-page size all rounding here uses.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

void advise_huge_pages(void* data, std::size_t bytes) {
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  // Keeps begin + bytes from wrapping past the top of the address space.
  if (bytes > UINTPTR_MAX - begin) return;
  // The start is rounded up and the end rounded down to 2 MiB multiples; e.g. begin 0x1FF000 with
  // 5 MiB gives first 0x200000 and last 0x600000, two whole huge pages.
  const std::uintptr_t first = (begin + kHugePage - 1) / kHugePage * kHugePage;
  const std::uintptr_t last = (begin + bytes) / kHugePage * kHugePage;
  // A range holding no whole huge page gets no advice.
  if (first >= last) return;
  (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

std::optional<LargeBuffer> LargeBuffer::allocate(std::size_t bytes) {
  // Leaves room for rounding up and the extra page without the size wrapping.
  if (bytes > SIZE_MAX - 2 * kHugePage) return std::nullopt;
  const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  // Example: 3 MiB requested gives rounded 4 MiB and mapped 6 MiB.
  const std::size_t mapped = rounded + kHugePage;  // room to start on a huge-page boundary
  void* mapping = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return std::nullopt;
  const auto address = reinterpret_cast<std::uintptr_t>(mapping);
  // data is the mapping's address rounded up to the next 2 MiB boundary; the extra page in mapped
  // keeps data + rounded inside the mapping.
  auto* data = reinterpret_cast<std::uint8_t*>((address + kHugePage - 1) / kHugePage * kHugePage);
  advise_huge_pages(data, rounded);
  // size_ keeps the requested bytes, not the rounded ones; mapping and mapped are kept so munmap
  // releases the whole region, not just from data.
  return LargeBuffer(mapping, mapped, data, bytes);
}

LargeBuffer::LargeBuffer(void* mapping, std::size_t mapped, std::uint8_t* data, std::size_t size)
    : mapping_(mapping), mapped_(mapped), data_(data), size_(size) {}

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)), mapped_(std::exchange(other.mapped_, 0)),
      data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
  if (this != &other) {
    // The target's own region is released first; the source is left with a null mapping so its
    // destructor unmaps nothing.
    if (mapping_ != nullptr) munmap(mapping_, mapped_);
    mapping_ = std::exchange(other.mapping_, nullptr);
    mapped_ = std::exchange(other.mapped_, 0);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

LargeBuffer::~LargeBuffer() {
  if (mapping_ != nullptr) munmap(mapping_, mapped_);
}

}  // namespace velno::platform
