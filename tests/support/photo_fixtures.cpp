// libvips encoders for test images and the hand placement of EXIF blocks.
#include "support/photo_fixtures.hpp"

#include <vips/vips.h>

#include <algorithm>
#include <stdexcept>

#include "inspections/photo_codec.hpp"

namespace velno::test {

namespace {

// A deleter for `std::unique_ptr` that drops one GObject reference. Every libvips object made
// below is owned this way, so it is released even when `check` throws part-way through.
struct Unref {
  void operator()(void* object) const { g_object_unref(object); }
};

// Turns a nonzero libvips status into an exception carrying libvips' accumulated error text. The
// buffer is cleared afterwards so that a later failure does not repeat this message.
void check(int status, const char* what) {
  if (status != 0) {
    const std::string message = std::string(what) + ": " + vips_error_buffer();
    vips_error_clear();
    throw std::runtime_error(message);
  }
}

// Each public function that uses libvips calls this first, so tests need no separate setup step; a
// codec start that reports failure throws.
void start() {
  if (!inspections::start_photo_codec()) throw std::runtime_error("libvips did not start");
}

// Picks the colour meaning that libvips should attach to the samples. One or two bands are grey,
// with the second band as alpha, and three or four are RGB, with alpha as the fourth. The `cmyk`
// flag overrides both. For example, 4 bands, 16-bit, not CMYK gives RGB16.
VipsInterpretation interpretation(std::uint32_t bands, bool sixteen_bit, bool cmyk = false) {
  if (cmyk) return VIPS_INTERPRETATION_CMYK;
  if (bands <= 2) return sixteen_bit ? VIPS_INTERPRETATION_GREY16 : VIPS_INTERPRETATION_B_W;
  return sixteen_bit ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_sRGB;
}

// The suffix chooses the saver by its extension, and its bracketed options are passed to that
// saver. The memory target collects the encoded file.
Bytes write(VipsImage* image, const std::string& suffix) {
  VipsTarget* target = vips_target_new_to_memory();
  const std::unique_ptr<VipsTarget, Unref> owned(target);
  check(vips_image_write_to_target(image, suffix.c_str(), target, nullptr), "save");
  VipsBlob* blob = nullptr;
  // `g_object_get` hands out a reference to the blob. The bytes are copied out before that
  // reference is dropped by `vips_area_unref`.
  g_object_get(target, "blob", &blob, nullptr);
  std::size_t length = 0;
  const auto* data = static_cast<const std::uint8_t*>(vips_blob_get(blob, &length));
  Bytes bytes(data, data + length);
  vips_area_unref(VIPS_AREA(blob));
  return bytes;
}

// Appends the low `width` bytes of `value`, most significant first: `put_be(0x0102, 2)` gives 01
// 02, while `put_le` below gives 02 01.
void put_be(Bytes& out, std::uint32_t value, int width) {
  for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
void put_le(Bytes& out, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A bitwise CRC-32, starting from all ones and inverted at the end, as PNG chunks carry. It is
// computed here over the chunk type and data only.
std::uint32_t crc32(const Bytes& data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const std::uint8_t byte : data) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

}  // namespace

// The sample count is computed in `size_t` before multiplying, so large dimensions do not wrap in
// 32 bits. All samples start at zero.
TestImage::TestImage(std::uint32_t width_, std::uint32_t height_, std::uint32_t bands_, bool sixteen_bit_)
    : width(width_), height(height_), bands(bands_), sixteen_bit(sixteen_bit_),
      samples(std::size_t{width_} * height_ * bands_, 0) {}

// Repeats `pixel` over every pixel: `fill({255, 0, 0})` on 3 bands gives a uniform red. `pixel`
// must hold at least `bands` values.
void TestImage::fill(std::vector<std::uint16_t> pixel) {
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = pixel[i % bands];
}

Bytes encode_image(const TestImage& image, const std::string& suffix) {
  start();
  const std::size_t count = image.samples.size();
  // The samples are packed into one contiguous buffer of the target sample width. 16-bit values
  // are stored in the machine's native byte order, which is the order libvips reads from memory.
  std::vector<std::uint8_t> memory(count * (image.sixteen_bit ? 2 : 1));
  for (std::size_t i = 0; i < count; ++i) {
    if (image.sixteen_bit) {
      reinterpret_cast<std::uint16_t*>(memory.data())[i] = image.samples[i];
    } else {
      memory[i] = static_cast<std::uint8_t>(image.samples[i]);
    }
  }
  // libvips wraps this buffer without copying it, so `memory` must outlive the image. It does,
  // because the write happens before this function returns.
  VipsImage* wrapped = vips_image_new_from_memory(memory.data(), memory.size(), static_cast<int>(image.width),
                                                  static_cast<int>(image.height), static_cast<int>(image.bands),
                                                  image.sixteen_bit ? VIPS_FORMAT_USHORT : VIPS_FORMAT_UCHAR);
  if (wrapped == nullptr) check(-1, "wrap");
  const std::unique_ptr<VipsImage, Unref> source(wrapped);
  VipsImage* tagged = nullptr;
  const VipsInterpretation kind = interpretation(image.bands, image.sixteen_bit, image.cmyk);
  // A copy with only the interpretation changed, so the saver treats the bands as grey, RGB or
  // CMYK as intended.
  check(vips_copy(source.get(), &tagged, "interpretation", kind, nullptr), "tag");
  const std::unique_ptr<VipsImage, Unref> owned(tagged);
  return write(tagged, suffix);
}

Bytes blank_image(std::uint32_t width, std::uint32_t height, std::uint32_t bands, bool sixteen_bit,
                  const std::string& suffix) {
  start();
  VipsImage* black = nullptr;
  // libvips builds the uniform black image without a pixel buffer allocated by the test. The cast
  // to 16-bit widens that black image when it is asked for.
  check(vips_black(&black, static_cast<int>(width), static_cast<int>(height), "bands", static_cast<int>(bands),
                   nullptr),
        "black");
  const std::unique_ptr<VipsImage, Unref> owned_black(black);
  VipsImage* cast = nullptr;
  check(vips_cast(black, &cast, sixteen_bit ? VIPS_FORMAT_USHORT : VIPS_FORMAT_UCHAR, nullptr), "cast");
  const std::unique_ptr<VipsImage, Unref> owned_cast(cast);
  VipsImage* tagged = nullptr;
  check(vips_copy(cast, &tagged, "interpretation", interpretation(bands, sixteen_bit), nullptr), "tag");
  const std::unique_ptr<VipsImage, Unref> owned(tagged);
  return write(tagged, suffix);
}

TestImage decode_image(const Bytes& file) {
  start();
  // An empty option string lets libvips detect the format from the bytes. Unknown or broken data
  // yields null, which `check` turns into an exception.
  VipsImage* loaded = vips_image_new_from_buffer(file.data(), file.size(), "", nullptr);
  if (loaded == nullptr) check(-1, "load");
  const std::unique_ptr<VipsImage, Unref> owned(loaded);
  TestImage image(static_cast<std::uint32_t>(loaded->Xsize), static_cast<std::uint32_t>(loaded->Ysize),
                  static_cast<std::uint32_t>(loaded->Bands));
  VipsImage* cast = nullptr;
  // Cast to 8-bit so that each decoded value fits one byte. The byte count then equals width ×
  // height × bands, matching the size of `samples`.
  check(vips_cast(loaded, &cast, VIPS_FORMAT_UCHAR, nullptr), "cast");
  const std::unique_ptr<VipsImage, Unref> owned_cast(cast);
  std::size_t length = 0;
  void* pixels = vips_image_write_to_memory(cast, &length);
  if (pixels == nullptr) check(-1, "decode");
  for (std::size_t i = 0; i < length; ++i) image.samples[i] = static_cast<const std::uint8_t*>(pixels)[i];
  g_free(pixels);
  return image;
}

// Writes a TIFF header (byte order mark, the value 42, the offset of the first directory) and then
// one directory. Each entry holds tag, type, count and a value padded to four bytes.
Bytes exif_with_orientation(std::uint16_t orientation, bool big_endian) {
  Bytes tiff;
  const auto put = [&](std::uint32_t value, int width) {
    big_endian ? put_be(tiff, value, width) : put_le(tiff, value, width);
  };
  tiff.push_back(big_endian ? 'M' : 'I');
  tiff.push_back(big_endian ? 'M' : 'I');
  put(42, 2);
  put(8, 4);  // first directory right after the header
  put(2, 2);  // two entries: a resolution unit, then the orientation
  put(0x0128, 2), put(3, 2), put(1, 4), put(2, 2), put(0, 2);
  put(0x0112, 2), put(3, 2), put(1, 4), put(orientation, 2), put(0, 2);
  put(0, 4);  // no next directory
  return tiff;
}

Bytes jpeg_with_segment(const Bytes& jpeg, std::uint8_t marker, const Bytes& payload) {
  // Keeps the first two bytes (SOI), inserts the new segment, then the rest of the file. The
  // length field counts itself but not the marker: a 6-byte payload gives length 8. The payload
  // must stay under 65534 bytes to fit the field.
  Bytes out(jpeg.begin(), jpeg.begin() + 2);
  out.push_back(0xFF);
  out.push_back(marker);
  put_be(out, static_cast<std::uint32_t>(payload.size() + 2), 2);
  out.insert(out.end(), payload.begin(), payload.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

Bytes jpeg_with_exif(const Bytes& jpeg, const Bytes& exif) {
  // The APP1 payload is the "Exif" identifier and two zero bytes, followed by the TIFF structure.
  Bytes payload{'E', 'x', 'i', 'f', 0, 0};
  payload.insert(payload.end(), exif.begin(), exif.end());
  return jpeg_with_segment(jpeg, 0xE1, payload);
}

Bytes png_with_exif(const Bytes& png, const Bytes& exif) {
  // The IHDR chunk is 4 length bytes, 4 type bytes, 13 data bytes and 4 CRC bytes. This assumes
  // IHDR is the first chunk, as PNG requires.
  constexpr std::size_t kAfterHeader = 8 + 25;  // signature, then the IHDR chunk
  Bytes out(png.begin(), png.begin() + kAfterHeader);
  put_be(out, static_cast<std::uint32_t>(exif.size()), 4);
  Bytes typed{'e', 'X', 'I', 'f'};
  typed.insert(typed.end(), exif.begin(), exif.end());
  out.insert(out.end(), typed.begin(), typed.end());
  put_be(out, crc32(typed), 4);
  out.insert(out.end(), png.begin() + kAfterHeader, png.end());
  return out;
}

Bytes webp_with_exif(const Bytes& webp, const Bytes& exif, std::uint32_t width, std::uint32_t height) {
  // The chunks after "RIFF", the size and "WEBP", without any EXIF chunk the encoder wrote.
  Bytes extended_header, chunks;
  // Walks the RIFF chunks after the 12-byte file header. Each chunk has a four-letter type, a
  // little-endian size, and a payload padded to an even length. A chunk of size 13 is therefore
  // followed by the next chunk 22 bytes later. A truncated last chunk is clamped to the end of the
  // file.
  for (std::size_t at = 12; at + 8 <= webp.size();) {
    const std::size_t length = webp[at + 4] | webp[at + 5] << 8 | webp[at + 6] << 16 | std::size_t{webp[at + 7]} << 24;
    const std::size_t end = std::min(webp.size(), at + 8 + length + (length & 1));
    const Bytes chunk(webp.begin() + static_cast<std::ptrdiff_t>(at), webp.begin() + static_cast<std::ptrdiff_t>(end));
    const Bytes type(chunk.begin(), chunk.begin() + 4);
    if (type == Bytes{'V', 'P', '8', 'X'}) {
      extended_header = chunk;
    } else if (type != Bytes{'E', 'X', 'I', 'F'}) {
      chunks.insert(chunks.end(), chunk.begin(), chunk.end());
    }
    at += 8 + length + (length & 1);
  }
  // A simple file has no VP8X chunk, so one is built here. Its 10-byte payload holds a flags word
  // and the canvas size minus one: 640 × 480 is stored as 639 and 479. An existing VP8X chunk
  // keeps its own size and flags, and `width` and `height` go unused.
  if (extended_header.empty()) {
    extended_header = {'V', 'P', '8', 'X'};
    put_le(extended_header, 10, 4);
    put_le(extended_header, 0, 4);  // flags and reserved bytes
    put_le(extended_header, width - 1, 3);
    put_le(extended_header, height - 1, 3);
  }
  // Byte 8 of the chunk is the first payload byte, which holds the flags.
  extended_header[8] |= 0x08;  // EXIF present
  Bytes body{'W', 'E', 'B', 'P'};
  body.insert(body.end(), extended_header.begin(), extended_header.end());
  body.insert(body.end(), chunks.begin(), chunks.end());
  body.insert(body.end(), {'E', 'X', 'I', 'F'});
  put_le(body, static_cast<std::uint32_t>(exif.size()), 4);
  body.insert(body.end(), exif.begin(), exif.end());
  // The size field keeps the odd length, and the padding byte is added only to the body. The RIFF
  // size then counts everything after itself, including the "WEBP" tag.
  if (exif.size() % 2 != 0) body.push_back(0);
  Bytes out{'R', 'I', 'F', 'F'};
  put_le(out, static_cast<std::uint32_t>(body.size()), 4);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<JpegSegment> jpeg_segments(const Bytes& jpeg) {
  std::vector<JpegSegment> segments;
  std::size_t at = 2;
  // Starts after SOI. It stops at the first scan, at a byte that is not a marker, or when fewer
  // than four bytes remain. Each length counts its own two bytes, so an APP1 segment of length 8
  // has a 6-byte payload, and the next marker lies 10 bytes further on.
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
    const std::uint8_t marker = jpeg[at + 1];
    if (marker == 0xDA) {
      segments.push_back({marker, {}});
      break;
    }
    const std::size_t length = std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
    segments.push_back({marker, Bytes(jpeg.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                      jpeg.begin() + static_cast<std::ptrdiff_t>(at + 2 + length))});
    at += 2 + length;
  }
  return segments;
}

}  // namespace velno::test
