// libjpeg encoder set up for stored photos; libjpeg reports errors by a jump out of its calls.
#include "inspections/jpeg_writer.hpp"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace velno::inspections {

namespace {

struct Encoder {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  std::jmp_buf failed{};
  unsigned char* buffer = nullptr;  // owned by libjpeg's memory destination until freed here
  unsigned long length = 0;
};

[[noreturn]] void leave_encoder(j_common_ptr info) {
  std::longjmp(reinterpret_cast<Encoder*>(info->client_data)->failed, 1);
}

// Runs the whole compression; every libjpeg call that can fail is inside, and this frame holds
// no object with a destructor, so the error jump skips nothing. False when libjpeg failed.
bool compress(Encoder& encoder, const std::uint8_t* rgb, PixelSize size, std::size_t row_bytes, int quality) {
  jpeg_compress_struct& info = encoder.info;
  info.err = jpeg_std_error(&encoder.errors);
  encoder.errors.error_exit = leave_encoder;
  info.client_data = &encoder;
  if (setjmp(encoder.failed) != 0) return false;

  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &encoder.buffer, &encoder.length);
  info.image_width = size.width;
  info.image_height = size.height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);  // YCbCr, JFIF header, standard Huffman tables, sequential
  jpeg_set_quality(&info, quality, TRUE);
  for (int component = 0; component < info.num_components; ++component) {
    info.comp_info[component].h_samp_factor = 1;
    info.comp_info[component].v_samp_factor = 1;
  }
  info.optimize_coding = FALSE;
  info.dct_method = JDCT_ISLOW;
  jpeg_start_compress(&info, TRUE);

  constexpr JDIMENSION kRowsPerCall = 16;
  JSAMPROW rows[kRowsPerCall];
  while (info.next_scanline < info.image_height) {
    const JDIMENSION count = std::min(kRowsPerCall, info.image_height - info.next_scanline);
    for (JDIMENSION i = 0; i < count; ++i) {
      rows[i] = const_cast<JSAMPROW>(rgb + (info.next_scanline + i) * row_bytes);
    }
    jpeg_write_scanlines(&info, rows, count);
  }
  jpeg_finish_compress(&info);
  return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> write_jpeg(const std::uint8_t* rgb, PixelSize size, std::size_t row_bytes,
                                                    int quality) {
  Encoder encoder;
  const bool written = compress(encoder, rgb, size, row_bytes, quality);
  jpeg_destroy_compress(&encoder.info);
  std::optional<std::vector<std::uint8_t>> file;
  if (written) file.emplace(encoder.buffer, encoder.buffer + encoder.length);
  std::free(encoder.buffer);
  return file;
}

}  // namespace velno::inspections
