// libvips loaders called by format, decode into memory, orientation and triangle resampling.
#include "inspections/photo_codec.hpp"

#include <vips/vips.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "inspections/jpeg_writer.hpp"
#include "platform/large_buffer.hpp"

namespace velno::inspections {

namespace {

struct Unref {
  void operator()(VipsImage* image) const { g_object_unref(image); }
};
using Image = std::unique_ptr<VipsImage, Unref>;

// Wraps the output of one libvips call, adopt(vips_call(..., &out, ...), out); empty when the
// call failed. `out` is taken by reference: it is read only after the call has run.
Image adopt(int status, VipsImage*& out) {
  if (status != 0) {
    if (out != nullptr) g_object_unref(out);
    vips_error_clear();  // the sentence comes from the caller; libvips' text is not shown
    return nullptr;
  }
  return Image(out);
}

Image share(VipsImage* image) {
  g_object_ref(image);
  return Image(image);
}

void ignore_warning(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

Image load_header(PhotoFormat format, std::span<const std::uint8_t> bytes) {
  // libvips reads from the caller's buffer without copying or writing it.
  void* data = const_cast<std::uint8_t*>(bytes.data());
  VipsImage* out = nullptr;
  int status = -1;
  switch (format) {
    case PhotoFormat::jpeg:
      status = vips_jpegload_buffer(data, bytes.size(), &out, "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                    VIPS_FAIL_ON_ERROR, nullptr);
      break;
    case PhotoFormat::png:
      status = vips_pngload_buffer(data, bytes.size(), &out, "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                   VIPS_FAIL_ON_ERROR, nullptr);
      break;
    case PhotoFormat::webp:
      status = vips_webpload_buffer(data, bytes.size(), &out, "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                    VIPS_FAIL_ON_ERROR, nullptr);
      break;
  }
  return adopt(status, out);
}

Image extract_bands(VipsImage* in, int first, int count) {
  VipsImage* out = nullptr;
  return adopt(vips_extract_band(in, &out, first, "n", count, nullptr), out);
}

// round(255 · (255 − c) · (255 − k) / 255²) for each of C, M and Y: the plain conversion, since
// no colour profile is applied to any photo.
Image cmyk_to_rgb(VipsImage* cmyk) {
  VipsImage* out = nullptr;
  const Image inverted = adopt(vips_invert(cmyk, &out, nullptr), out);
  if (!inverted) return nullptr;
  const Image cmy = extract_bands(inverted.get(), 0, 3), black = extract_bands(inverted.get(), 3, 1);
  if (!cmy || !black) return nullptr;
  const Image product = adopt(vips_multiply(cmy.get(), black.get(), &out, nullptr), out);
  if (!product) return nullptr;
  const Image scaled = adopt(vips_linear1(product.get(), &out, 1.0 / 255, 0.5, nullptr), out);
  if (!scaled) return nullptr;
  return adopt(vips_cast(scaled.get(), &out, VIPS_FORMAT_UCHAR, nullptr), out);
}

// The colour samples of a decoded image: grey or RGB, without alpha.
Image colour_samples(VipsImage* in) {
  if (in->Type == VIPS_INTERPRETATION_CMYK && in->Bands == 4 && in->BandFmt == VIPS_FORMAT_UCHAR) {
    return cmyk_to_rgb(in);
  }
  if (in->BandFmt != VIPS_FORMAT_UCHAR && in->BandFmt != VIPS_FORMAT_USHORT) return nullptr;
  switch (in->Bands) {
    case 1: return share(in);
    case 2: return extract_bands(in, 0, 1);
    case 3: return share(in);
    case 4: return extract_bands(in, 0, 3);
    default: return nullptr;
  }
}

Image oriented(VipsImage* in, Orientation orientation) {
  VipsImage* out = nullptr;
  const auto rotate = [&](VipsImage* image, VipsAngle angle) {
    return adopt(vips_rot(image, &out, angle, nullptr), out);
  };
  const auto flip = [&](VipsImage* image, VipsDirection direction) {
    return adopt(vips_flip(image, &out, direction, nullptr), out);
  };
  switch (orientation) {
    case Orientation::upright: return share(in);
    case Orientation::mirrored: return flip(in, VIPS_DIRECTION_HORIZONTAL);
    case Orientation::upside_down: return rotate(in, VIPS_ANGLE_D180);
    case Orientation::flipped: return flip(in, VIPS_DIRECTION_VERTICAL);
    case Orientation::rotated_right: return rotate(in, VIPS_ANGLE_D90);
    case Orientation::rotated_left: return rotate(in, VIPS_ANGLE_D270);
    case Orientation::transposed:
    case Orientation::transversed: {
      const Image turned = rotate(in, VIPS_ANGLE_D90);
      if (!turned) return Image();
      return flip(turned.get(), orientation == Orientation::transposed ? VIPS_DIRECTION_HORIZONTAL
                                                                        : VIPS_DIRECTION_VERTICAL);
    }
  }
  return nullptr;
}

// Triangle-filter resampling to exactly `target`; libvips sizes its output as the input size
// divided by the factor, rounded, which gives back `target`.
Image resampled(VipsImage* in, PixelSize target) {
  const PixelSize size{static_cast<std::uint32_t>(in->Xsize), static_cast<std::uint32_t>(in->Ysize)};
  if (size == target) return share(in);
  VipsImage* out = nullptr;
  Image result = adopt(vips_reduce(in, &out, static_cast<double>(size.width) / target.width,
                                   static_cast<double>(size.height) / target.height, "kernel", VIPS_KERNEL_LINEAR,
                                   nullptr),
                       out);
  if (result && (result->Xsize != static_cast<int>(target.width) || result->Ysize != static_cast<int>(target.height))) {
    return nullptr;
  }
  return result;
}

// 8-bit RGB: 16-bit samples scaled by 255/65535 and rounded, grey copied into three channels.
Image rgb8(VipsImage* in) {
  VipsImage* out = nullptr;
  Image image = share(in);
  if (image->BandFmt == VIPS_FORMAT_USHORT) {
    const Image scaled = adopt(vips_linear1(image.get(), &out, 1.0 / 257, 0.5, nullptr), out);
    if (!scaled) return nullptr;
    image = adopt(vips_cast(scaled.get(), &out, VIPS_FORMAT_UCHAR, nullptr), out);  // truncates: rounds half up
    if (!image) return nullptr;
  }
  if (image->Bands == 1) {
    std::array<VipsImage*, 3> grey{image.get(), image.get(), image.get()};
    image = adopt(vips_bandjoin(grey.data(), &out, 3, nullptr), out);
  }
  return image;
}

// An 8-bit RGB image of `image` that fits a `limit` square: unchanged in size when both sides
// fit, else resampled with the triangle filter to target_size().
Image fit_within(VipsImage* image, std::uint32_t limit) {
  const PixelSize size{static_cast<std::uint32_t>(image->Xsize), static_cast<std::uint32_t>(image->Ysize)};
  const bool fits = size.width <= limit && size.height <= limit;
  const Image fitted = resampled(image, fits ? size : target_size(size, {limit, limit}));
  return fitted ? rgb8(fitted.get()) : nullptr;
}

// An image computed into a buffer of our own (by libvips' worker threads).
struct MemoryPixels {
  platform::LargeBuffer buffer;
  PixelSize size;
};

std::optional<MemoryPixels> pixels_of(VipsImage* image) {
  auto buffer = platform::LargeBuffer::allocate(VIPS_IMAGE_SIZEOF_IMAGE(image));
  if (!buffer) return std::nullopt;
  const Image target(vips_image_new_from_memory(buffer->data(), buffer->size(), image->Xsize, image->Ysize,
                                                image->Bands, image->BandFmt));
  if (!target || vips_image_write(image, target.get()) != 0) {
    vips_error_clear();
    return std::nullopt;
  }
  const PixelSize size{static_cast<std::uint32_t>(image->Xsize), static_cast<std::uint32_t>(image->Ysize)};
  return MemoryPixels{std::move(*buffer), size};
}

// 8-bit RGB pixels turned by `orientation`. Turned from memory: a turn evaluated over the
// resampling would compute it in tall strips.
std::optional<MemoryPixels> turned_pixels(const MemoryPixels& rgb, Orientation orientation) {
  const Image stored(vips_image_new_from_memory(rgb.buffer.data(), rgb.buffer.size(), static_cast<int>(rgb.size.width),
                                                static_cast<int>(rgb.size.height), 3, VIPS_FORMAT_UCHAR));
  if (!stored) return std::nullopt;
  const Image turned = oriented(stored.get(), orientation);
  return turned ? pixels_of(turned.get()) : std::nullopt;
}

}  // namespace

bool start_photo_codec() {
  static const bool started = [] {
    if (VIPS_INIT("velno-vezivud") != 0) return false;
    vips_cache_set_max(0);
    // Only the PNG, JPEG and WebP loaders are ever called by name; this keeps every loader
    // marked unsafe for untrusted files out of reach as well.
    vips_block_untrusted_set(TRUE);
    // Damaged files are answered with our own sentences; libvips' warnings about them would
    // only fill the standard error stream.
    g_log_set_handler("VIPS", G_LOG_LEVEL_WARNING, ignore_warning, nullptr);
    return true;
  }();
  return started;
}

struct PhotoCodec::Images {
  Image header;
  std::optional<platform::LargeBuffer> memory;  // the decoded samples, which `decoded` reads
  Image decoded;
};

PhotoCodec::PhotoCodec(std::unique_ptr<Images> images) : images_(std::move(images)) {}
PhotoCodec::PhotoCodec(PhotoCodec&&) noexcept = default;
PhotoCodec& PhotoCodec::operator=(PhotoCodec&&) noexcept = default;
PhotoCodec::~PhotoCodec() = default;

std::optional<PhotoCodec> PhotoCodec::open(PhotoFormat format, std::span<const std::uint8_t> bytes) {
  Image header = load_header(format, bytes);
  if (!header) return std::nullopt;
  return PhotoCodec(std::make_unique<Images>(Images{std::move(header), {}, nullptr}));
}

PixelSize PhotoCodec::header_size() const {
  return {static_cast<std::uint32_t>(images_->header->Xsize), static_cast<std::uint32_t>(images_->header->Ysize)};
}

std::uint64_t PhotoCodec::decoded_bytes() const {
  const VipsImage* header = images_->header.get();
  return std::uint64_t{static_cast<std::uint32_t>(header->Xsize)} * static_cast<std::uint32_t>(header->Ysize) *
         static_cast<std::uint32_t>(header->Bands) * vips_format_sizeof(header->BandFmt);
}

bool PhotoCodec::decode() {
  const Image samples = colour_samples(images_->header.get());
  if (!samples) return false;
  // Pulled strip by strip on this thread, top to bottom as the decoders read anyway. libvips'
  // own copy into memory runs on worker threads, which sometimes let a truncated or corrupt
  // file through when the failure falls in a late strip.
  VipsRegion* region = vips_region_new(samples.get());
  if (region == nullptr) return false;
  const std::size_t line = VIPS_IMAGE_SIZEOF_LINE(samples.get());
  const int width = samples->Xsize, height = samples->Ysize;
  auto memory = platform::LargeBuffer::allocate(line * static_cast<std::size_t>(height));
  if (!memory) {
    g_object_unref(region);
    return false;
  }
  constexpr int kStripRows = 16;
  bool decoded = true;
  for (int top = 0; decoded && top < height; top += kStripRows) {
    const VipsRect strip{0, top, width, std::min(kStripRows, height - top)};
    decoded = vips_region_prepare(region, &strip) == 0;
    for (int y = top; decoded && y < top + strip.height; ++y) {
      std::memcpy(memory->data() + static_cast<std::size_t>(y) * line, VIPS_REGION_ADDR(region, 0, y), line);
    }
  }
  g_object_unref(region);
  if (!decoded) {
    vips_error_clear();
    return false;
  }
  VipsImage* wrapped = vips_image_new_from_memory(memory->data(), memory->size(), width, height, samples->Bands,
                                                  samples->BandFmt);
  if (wrapped == nullptr) {
    vips_error_clear();
    return false;
  }
  images_->memory = std::move(memory);  // the mapping stays where `wrapped` points
  images_->decoded.reset(wrapped);
  return true;
}

PixelView PhotoCodec::pixels() const {
  VipsImage* image = images_->decoded.get();
  return {static_cast<const std::uint8_t*>(vips_image_get_data(image)),
          {static_cast<std::uint32_t>(image->Xsize), static_cast<std::uint32_t>(image->Ysize)},
          static_cast<std::uint32_t>(image->Bands), image->BandFmt == VIPS_FORMAT_USHORT,
          static_cast<std::size_t>(VIPS_IMAGE_SIZEOF_LINE(image))};
}

std::optional<EncodedJpeg> PhotoCodec::encode_photo(Orientation orientation, std::uint32_t longer_side,
                                                    int quality) const {
  // Fitting a square commutes with turning: the target size is the same either way, and the
  // triangle filter is symmetric and centred on each output pixel. So the fitted image is
  // turned, not the decoded one (a quarter turn of 12 megapixels costs more than the resampling).
  // Mirrors and half turns give the same bytes; after a quarter turn a sample may differ by one
  // level, where the filter's two passes round in the other order.
  const Image fitted = fit_within(images_->decoded.get(), longer_side);
  if (!fitted) return std::nullopt;
  auto rgb = pixels_of(fitted.get());
  if (rgb && orientation != Orientation::upright) rgb = turned_pixels(*rgb, orientation);
  if (!rgb) return std::nullopt;
  auto file = write_jpeg(rgb->buffer.data(), rgb->size, std::size_t{rgb->size.width} * 3, quality);
  if (!file) return std::nullopt;
  return EncodedJpeg{std::move(*file), rgb->size};
}

}  // namespace velno::inspections
