// Memory for large, short-lived pixel buffers (a decoded photo holds up to 128 MiB), mapped on
// its own and offered to the kernel for huge pages, so filling it does not fault 4 KiB at a time;
// and the same offer for other large allocations (answer texts of tens of megabytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace velno::platform {

// Offers the whole huge pages that lie inside [data, data + bytes) of an existing allocation to
// the kernel, so that writing a text of tens of megabytes faults once per 2 MiB, not once per
// 4 KiB. Only advice: nothing changes where huge pages are off or the range holds none.
void advise_huge_pages(void* data, std::size_t bytes);

class LargeBuffer {
 public:
  // `bytes` zero bytes, or none when the system refuses the memory. Returned to the system
  // (not kept by the allocator) when the buffer goes.
  static std::optional<LargeBuffer> allocate(std::size_t bytes);

  LargeBuffer(LargeBuffer&& other) noexcept;
  LargeBuffer& operator=(LargeBuffer&& other) noexcept;
  ~LargeBuffer();

  std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  LargeBuffer(void* mapping, std::size_t mapped, std::uint8_t* data, std::size_t size);

  void* mapping_ = nullptr;
  std::size_t mapped_ = 0;
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace velno::platform
