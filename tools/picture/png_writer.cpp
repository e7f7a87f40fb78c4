// Encoding the picture into memory, so that the output file is written the same way
// as every other output of the tool. A plot has a handful of colours: it is written
// with a palette, its indices packed into as few bits as the colours need, each row
// unfiltered or filtered, deflated by zlib at its best level with the strategy that
// comes out smallest. A picture of more than 256 colours goes through
// stb_image_write as RGB, with zlib as its compressor too. The encoder's code is
// compiled here alone.
#include "tools/picture/png_writer.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include <zlib.h>

namespace {

// stb_image_write's hook for its compressor: the same bytes in zlib's format, at the
// best level, in memory that stb frees with free().
unsigned char* zlibCompress(unsigned char* data, int length, int* outLength, int /*quality*/) {
  uLongf size = compressBound(static_cast<uLong>(length));
  auto* out = static_cast<unsigned char*>(std::malloc(size));
  if (out == nullptr) return nullptr;
  if (compress2(out, &size, data, static_cast<uLong>(length), Z_BEST_COMPRESSION) != Z_OK) {
    std::free(out);
    return nullptr;
  }
  *outLength = static_cast<int>(size);
  return out;
}

}  // namespace

#define STBIW_ZLIB_COMPRESS zlibCompress
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO  // bytes to memory only: no file of its own
#include <stb_image_write.h>

namespace wavhost {
namespace {

void appendBytes(void* context, void* data, int count) {
  auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* from = static_cast<const std::uint8_t*>(data);
  bytes->insert(bytes->end(), from, from + count);
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A chunk: its length, type, data and the CRC of type and data.
void putChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
  put32(out, static_cast<std::uint32_t>(crc));
}

// Deflated by zlib at its best level and the given strategy; empty on failure.
std::vector<std::uint8_t> deflated(const std::vector<std::uint8_t>& raw, int strategy) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15, 9, strategy) != Z_OK) return {};
  std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(raw.size())));
  stream.next_in = const_cast<Bytef*>(raw.data());  // zlib's interface is not const; it only reads
  stream.avail_in = static_cast<uInt>(raw.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return result == Z_STREAM_END ? out : std::vector<std::uint8_t>{};
}

// The rows of packed indices, each after its filter byte: 0 (none) or 2 (up, the
// difference from the row above, which makes a lane's unchanged rows zeros).
std::vector<std::uint8_t> filteredRows(const std::vector<std::uint8_t>& packed, std::size_t rowBytes,
                                       std::size_t rows, int filter) {
  std::vector<std::uint8_t> out;
  out.reserve(rows * (rowBytes + 1));
  for (std::size_t y = 0; y < rows; ++y) {
    const std::uint8_t* row = packed.data() + y * rowBytes;
    out.push_back(static_cast<std::uint8_t>(filter));
    for (std::size_t x = 0; x < rowBytes; ++x)
      out.push_back(filter == 2 && y > 0 ? static_cast<std::uint8_t>(row[x] - row[x - rowBytes]) : row[x]);
  }
  return out;
}

// The image with a palette, or nothing when it has more than 256 colours.
std::optional<std::vector<std::uint8_t>> encodeWithPalette(const RgbImage& image) {
  std::unordered_map<std::uint32_t, std::uint8_t> indexOf;
  std::vector<std::uint8_t> palette;
  const std::size_t pixels = static_cast<std::size_t>(image.width) * image.height;
  std::vector<std::uint8_t> indices(pixels);
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* p = image.pixels.data() + 3 * i;
    const std::uint32_t colour = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    auto found = indexOf.find(colour);
    if (found == indexOf.end()) {
      if (indexOf.size() == 256) return std::nullopt;
      found = indexOf.emplace(colour, static_cast<std::uint8_t>(indexOf.size())).first;
      palette.insert(palette.end(), p, p + 3);
    }
    indices[i] = found->second;
  }
  const std::size_t colours = indexOf.size();
  const int depth = colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 16 ? 4 : 8;
  const std::size_t width = static_cast<std::size_t>(image.width);
  const std::size_t rowBytes = (width * depth + 7) / 8;
  std::vector<std::uint8_t> packed(rowBytes * image.height, 0);
  for (std::size_t y = 0; y < static_cast<std::size_t>(image.height); ++y)
    for (std::size_t x = 0; x < width; ++x) {
      const std::size_t bit = x * depth;
      packed[y * rowBytes + bit / 8] |= static_cast<std::uint8_t>(indices[y * width + x] << (8 - depth - bit % 8));
    }
  std::vector<std::uint8_t> best;
  for (const int filter : {0, 2})
    for (const int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_RLE}) {
      std::vector<std::uint8_t> data = deflated(filteredRows(packed, rowBytes, image.height, filter), strategy);
      if (!data.empty() && (best.empty() || data.size() < best.size())) best = std::move(data);
    }
  if (best.empty()) return std::nullopt;
  std::vector<std::uint8_t> header;
  put32(header, static_cast<std::uint32_t>(image.width));
  put32(header, static_cast<std::uint32_t>(image.height));
  header.insert(header.end(), {static_cast<std::uint8_t>(depth), 3, 0, 0, 0});  // palette; deflate, filters, no interlace
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  putChunk(out, "IHDR", header);
  putChunk(out, "PLTE", palette);
  putChunk(out, "IDAT", best);
  putChunk(out, "IEND", {});
  return out;
}

}  // namespace

Expected<std::vector<std::uint8_t>> encodePng(const RgbImage& image) {
  if (image.width <= 0 || image.height <= 0 || image.width > INT_MAX / 3 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 3)
    return failure("plot", "the picture has no pixels to write");
  if (std::optional<std::vector<std::uint8_t>> small = encodeWithPalette(image)) return std::move(*small);
  std::vector<std::uint8_t> bytes;
  if (stbi_write_png_to_func(appendBytes, &bytes, image.width, image.height, 3, image.pixels.data(),
                             image.width * 3) == 0)
    return failure("plot", "the PNG encoder ran out of memory");
  return bytes;
}

}  // namespace wavhost
