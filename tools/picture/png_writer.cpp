// Encoding the picture with libpng, into memory, so that the output file is written
// the same way as every other output of the tool.
#include "tools/picture/png_writer.h"

#if defined(WAVHOST_HAVE_PNG)
#include <csetjmp>

#include <png.h>
#endif

namespace wavhost {

#if defined(WAVHOST_HAVE_PNG)
namespace {

// Encodes an RGB image as PNG into a byte vector. encodePng gives libpng a PngSink, through which
// appendBytes collects the output and keepError saves the message before jumping back into
// writeRows. Success and failure both pass through the call that frees the libpng structures, and
// bytes gathered before an error are dropped. Without libpng, encodePng only returns a failure,
// which pngAvailable lets callers foresee.
struct PngSink {
  std::vector<std::uint8_t>* bytes;
  std::string message;
};

void appendBytes(png_structp png, png_bytep data, png_size_t count) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  sink->bytes->insert(sink->bytes->end(), data, data + count);
}

// Memory needs no flushing, but with a null pointer libpng would use its own flush function, which
// expects a FILE.
void noFlush(png_structp) {}

// libpng requires that its error handler does not return, hence the jump.
void keepError(png_structp png, png_const_charp message) {
  auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
  sink->message = message;
  png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// Only plain values live in this frame, so the jump back from libpng's error
// handler skips no destructor.
bool writeRows(png_structp png, png_infop info, const RgbImage& image, png_bytep* rows) {
  // Gives 0 at first and 1 when keepError jumps here, so it must come before the libpng calls that
  // can fail.
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

bool pngAvailable() { return true; }

Expected<std::vector<std::uint8_t>> encodePng(const RgbImage& image) {
  std::vector<std::uint8_t> bytes;
  PngSink sink{&bytes, {}};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, keepError, ignoreWarning);
  if (png == nullptr) return failure("plot", "libpng could not start");
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
  // The rows point into image.pixels without a copy: at width 100, row 2 starts at byte 600.
  for (int y = 0; y < image.height; ++y)
    rows[static_cast<std::size_t>(y)] =
        const_cast<png_bytep>(image.pixels.data() + static_cast<std::size_t>(y) * image.width * 3);
  bool written = false;
  if (info != nullptr) {
    png_set_write_fn(png, &sink, appendBytes, noFlush);
    written = writeRows(png, info, image, rows.data());
  }
  png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  if (!written) return failure("plot", "libpng failed: " + (sink.message.empty() ? std::string("no memory") : sink.message));
  return bytes;
}

#else

bool pngAvailable() { return false; }

Expected<std::vector<std::uint8_t>> encodePng(const RgbImage&) {
  return failure("plot", "this build of wavhost writes no PNG");
}

#endif

}  // namespace wavhost
