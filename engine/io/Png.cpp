/*
 * Converts between PNG bytes in memory and 8-bit RGBA pictures through libpng. Decoding screens
 * the signature and header size, then libpng pulls its input through a read callback; encoding has
 * it push output through a write callback. One context per call carries input, output, row
 * pointers and error text between callbacks and wrappers. A libpng error jumps back to the
 * wrapper's setjmp, which frees libpng's structs and returns false.
 */
#include "engine/io/Png.h"

#include <algorithm>

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace plumora {
namespace {

// libpng reports errors by longjmp. Everything that must survive the jump lives
// in this context (owned by the caller's frame), never in locals of the function
// that calls setjmp, so no C++ destructor is skipped.
struct PngContext {
  // Decoding input, borrowed from the caller; pos never passes size. Encoding leaves these unset
  // and uses output.
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t pos = 0;
  std::vector<std::uint8_t>* output = nullptr;
  char error[200] = {};
  std::vector<png_bytep> rows;
};

// Copies the text before jumping, cut to 199 characters, since it may sit in a frame the jump
// abandons. libpng requires that an error handler does not return.
void OnError(png_structp png, png_const_charp message) {
  auto* ctx = static_cast<PngContext*>(png_get_error_ptr(png));
  std::snprintf(ctx->error, sizeof ctx->error, "%s", message ? message : "unknown error");
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Compares with what is left instead of adding to pos, so a huge count cannot wrap: at size 100
// and pos 96, a request for 8 fails.
void ReadBytes(png_structp png, png_bytep out, png_size_t count) {
  auto* ctx = static_cast<PngContext*>(png_get_io_ptr(png));
  if (count > ctx->size - ctx->pos) png_error(png, "truncated data");
  std::memcpy(out, ctx->data + ctx->pos, count);
  ctx->pos += count;
}

void WriteBytes(png_structp png, png_bytep in, png_size_t count) {
  auto* ctx = static_cast<PngContext*>(png_get_io_ptr(png));
  ctx->output->insert(ctx->output->end(), in, in + count);
}

// Nothing is buffered here, but libpng would replace a null flush by one that takes the context
// for a FILE.
void Flush(png_structp) {}

// \returns an empty text on success, else the failure.
bool DecodeInto(PngContext& ctx, Image& out, const PngLimits& limits) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &ctx, OnError, OnWarning);
  if (!png) {
    std::snprintf(ctx.error, sizeof ctx.error, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    std::snprintf(ctx.error, sizeof ctx.error, "out of memory");
    return false;
  }
  // Later libpng errors land here. png and info are set before setjmp and not changed until they
  // are destroyed, so their values still hold after the jump.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &ctx, ReadBytes);
  png_set_user_limits(png, limits.maxWidth, limits.maxHeight);
  // Ancillary chunks (text, ICC profiles) are bounded too; a picture needs none.
  png_set_chunk_malloc_max(png, 1u << 20);
  png_set_chunk_cache_max(png, 128);
  png_read_info(png, info);

  png_uint_32 width = 0, height = 0;
  int depth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
  if (width == 0 || height == 0 || width > limits.maxWidth || height > limits.maxHeight) {
    std::snprintf(ctx.error, sizeof ctx.error, "picture size %ux%u is outside the allowed %ux%u",
                  static_cast<unsigned>(width), static_cast<unsigned>(height), limits.maxWidth,
                  limits.maxHeight);
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // Widened before multiplying: 40000 x 40000 x 4 is 6.4 billion, too much for 32 bits.
  const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
  if (bytes > limits.maxDecodedBytes) {
    std::snprintf(ctx.error, sizeof ctx.error, "picture of %ux%u needs %zu bytes, more than the allowed %zu",
                  static_cast<unsigned>(width), static_cast<unsigned>(height), bytes, limits.maxDecodedBytes);
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }

  // Expands palettes to RGB, low-depth gray to 8 bits and a tRNS chunk to alpha.
  png_set_expand(png);
  png_set_strip_16(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  // Opaque alpha is added only where neither the file nor the tRNS expansion supplies one;
  // otherwise rows would not be four bytes per pixel.
  if (!(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // Rows are laid out width * 4 bytes apart below, so a longer row from libpng would overrun its
  // neighbour.
  if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 4) {
    std::snprintf(ctx.error, sizeof ctx.error, "unsupported pixel layout");
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }

  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.pixels.assign(bytes, 0);
  ctx.rows.resize(height);
  // These point into out.pixels, which must not be resized until the read ends.
  for (png_uint_32 y = 0; y < height; ++y) ctx.rows[y] = out.pixels.data() + static_cast<std::size_t>(y) * width * 4;
  png_read_image(png, ctx.rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

bool EncodeInto(PngContext& ctx, const Image& image, int level) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &ctx, OnError, OnWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &ctx, WriteBytes, Flush);
  // Out-of-range levels are pulled in: 12 becomes 9, and -1 becomes 0, not zlib's default.
  png_set_compression_level(png, std::clamp(level, 0, 9));
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  ctx.rows.resize(static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y)
    ctx.rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(image.At(0, y));
  png_write_image(png, ctx.rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

Result<Image> DecodePng(std::span<const std::uint8_t> data, const PngLimits& limits) {
  if (data.size() < 8 || png_sig_cmp(data.data(), 0, 8) != 0) return Result<Image>::Fail("not a PNG file");
  // The header alone decides a hostile size, with a clear reason, before libpng runs.
  std::uint32_t w = 0, h = 0;
  // An unreadable header is not refused here; libpng then reports the reason.
  if (ReadPngSize(data, w, h) && (w > limits.maxWidth || h > limits.maxHeight))
    return Result<Image>::Fail("picture size " + std::to_string(w) + "x" + std::to_string(h) +
                               " is outside the allowed " + std::to_string(limits.maxWidth) + "x" +
                               std::to_string(limits.maxHeight));
  PngContext ctx;
  ctx.data = data.data();
  ctx.size = data.size();
  Image image;
  if (!DecodeInto(ctx, image, limits)) return Result<Image>::Fail(std::string("bad PNG: ") + ctx.error);
  return Result<Image>::Ok(std::move(image));
}

bool ReadPngSize(std::span<const std::uint8_t> data, std::uint32_t& width, std::uint32_t& height) {
  // Signature, IHDR length and type, then width and height (big-endian).
  if (data.size() < 24 || png_sig_cmp(data.data(), 0, 8) != 0 || std::memcmp(data.data() + 12, "IHDR", 4) != 0)
    return false;
  // Bytes 00 00 02 80 give 2 * 256 + 128 = 640.
  auto be = [&](std::size_t at) {
    return (std::uint32_t{data[at]} << 24) | (std::uint32_t{data[at + 1]} << 16) | (std::uint32_t{data[at + 2]} << 8) |
           std::uint32_t{data[at + 3]};
  };
  width = be(16);
  height = be(20);
  return true;
}

std::vector<std::uint8_t> EncodePng(const Image& image, int level) {
  std::vector<std::uint8_t> out;
  // The size must match exactly because rows are reached through the unchecked At(): 2x2 needs 16
  // bytes. A mismatch returns an empty vector, as failure does.
  if (image.Empty() || image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4) return out;
  PngContext ctx;
  ctx.output = &out;
  // A failure midway may leave a partial file in out.
  if (!EncodeInto(ctx, image, level)) out.clear();
  return out;
}

}  // namespace plumora
