// plot_check PICTURE FRAMES RATE LANE...: checks a waveform picture of wavhost plot
// against the tone it was drawn from, column by column. Each LANE is
// FREQUENCY:AMPLITUDE:SILENCE, one per channel from the top: the channel holds
// AMPLITUDE x sin(2 pi FREQUENCY n / RATE) for frames n below SILENCE, and 0 from
// there to FRAMES. The picture's lanes are found by their frame colour, the envelope
// by its colour (PNG, decoded with stb_image) or its path (SVG); in every column the
// highest and lowest level drawn must lie within a pixel of the tone's (in a PNG,
// reaching halfway to a neighbouring column that they would not touch, and every
// column's run must meet its neighbour's, as the SVG's line does). Frame n
// falls into the columns from n x columns / FRAMES up to the next frame's first.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

// The decoder, apart from the tool's encoder: stb_image reads PNG alone here.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb_image.h>

namespace {

constexpr std::uint32_t kFrameColour = 0x8C8C8C;
constexpr std::uint32_t kEnvelopeColour = 0x1F5FBF;
constexpr double kPi = 3.14159265358979323846;

struct Tone {
  double frequency = 0;
  double amplitude = 0;
  std::uint64_t silenceFrom = 0;
};

// One lane as the picture shows it: its inner area and, per column, the rows of the
// highest and lowest level drawn (rows count from the top of the picture).
struct DrawnLane {
  double innerX = 0;
  double innerY = 0;
  int innerWidth = 0;
  int innerHeight = 0;
  std::vector<double> top;
  std::vector<double> bottom;
  bool png = false;  // drawn in pixels, where runs must meet
};

int failWith(const std::string& message) {
  std::fprintf(stderr, "plot_check: %s\n", message.c_str());
  return 1;
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool readPng(const std::string& path, std::vector<DrawnLane>* lanes, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int width = 0;
  int height = 0;
  int components = 0;
  unsigned char* decoded = file.size() > INT_MAX ? nullptr
      : stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, &components, 3);
  if (decoded == nullptr) {
    *error = std::string("stb_image cannot decode the picture: ") + stbi_failure_reason();
    return false;
  }
  const std::vector<std::uint8_t> pixels(decoded, decoded + static_cast<std::size_t>(width) * height * 3);
  stbi_image_free(decoded);
  auto colourAt = [&](int x, int y) {
    const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
    return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
  };
  // The frames' left and right edges, then each frame's top and bottom on the left edge.
  int left = width;
  int right = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (colourAt(x, y) == kFrameColour) {
        if (x < left) left = x;
        if (x > right) right = x;
      }
  if (right <= left) {
    *error = "no lane frame in the picture";
    return false;
  }
  for (int y = 0; y < height; ++y) {
    if (colourAt(left, y) != kFrameColour || (y > 0 && colourAt(left, y - 1) == kFrameColour)) continue;
    int end = y;
    while (end + 1 < height && colourAt(left, end + 1) == kFrameColour) ++end;
    DrawnLane lane;
    lane.innerX = left + 1;
    lane.innerY = y + 1;
    lane.innerWidth = right - left - 1;
    lane.innerHeight = end - y - 1;
    lane.png = true;
    for (int column = 0; column < lane.innerWidth; ++column) {
      int top = -1;
      int bottom = -1;
      for (int row = y + 1; row < end; ++row)
        if (colourAt(left + 1 + column, row) == kEnvelopeColour) {
          if (top < 0) top = row;
          bottom = row;
        }
      if (top < 0) break;  // the envelope ends here
      lane.top.push_back(top);
      lane.bottom.push_back(bottom);
    }
    lanes->push_back(lane);
  }
  return true;
}

std::string attribute(const std::string& element, const std::string& name) {
  const std::size_t at = element.find(" " + name + "=\"");
  if (at == std::string::npos) return {};
  const std::size_t from = at + name.size() + 3;
  return element.substr(from, element.find('"', from) - from);
}

bool readSvg(const std::string& path, std::vector<DrawnLane>* lanes, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string svg = buffer.str();
  if (svg.find("<svg") == std::string::npos) {
    *error = "not an SVG document";
    return false;
  }
  for (std::size_t at = svg.find("<rect class=\"lane\""); at != std::string::npos;
       at = svg.find("<rect class=\"lane\"", at + 1)) {
    const std::string rect = svg.substr(at, svg.find('>', at) - at);
    DrawnLane lane;
    // The frame's stroke runs through the centres of the pixels around the inner area.
    lane.innerX = std::atof(attribute(rect, "x").c_str()) + 0.5;
    lane.innerY = std::atof(attribute(rect, "y").c_str()) + 0.5;
    lane.innerWidth = std::atoi(attribute(rect, "width").c_str()) - 1;
    lane.innerHeight = std::atoi(attribute(rect, "height").c_str()) - 1;
    lanes->push_back(lane);
  }
  std::size_t index = 0;
  for (std::size_t at = svg.find("<path class=\"envelope\""); at != std::string::npos;
       at = svg.find("<path class=\"envelope\"", at + 1), ++index) {
    if (index >= lanes->size()) {
      *error = "more envelopes than lanes";
      return false;
    }
    const std::string d = attribute(svg.substr(at, svg.find('>', at) - at), "d");
    std::vector<std::pair<double, double>> points;
    for (std::size_t i = 0; i < d.size();) {
      if (d[i] == 'M' || d[i] == 'L') {
        char* end = nullptr;
        const double x = std::strtod(d.c_str() + i + 1, &end);
        const double y = std::strtod(end + 1, &end);  // after the comma
        points.push_back({x, y});
        i = static_cast<std::size_t>(end - d.c_str());
      } else {
        ++i;
      }
    }
    // The highest levels left to right, then the lowest right to left, at pixel centres.
    DrawnLane& lane = (*lanes)[index];
    const std::size_t columns = points.size() / 2;
    for (std::size_t c = 0; c < columns; ++c) {
      const double x = points[c].first;
      const double xBack = points[points.size() - 1 - c].first;
      if (std::fabs(x - (lane.innerX + c + 0.5)) > 1e-6 || std::fabs(xBack - x) > 1e-6) {
        *error = "the envelope's points do not stand at the column centres (column " + std::to_string(c) + ")";
        return false;
      }
      lane.top.push_back(points[c].second - 0.5);
      lane.bottom.push_back(points[points.size() - 1 - c].second - 0.5);
    }
  }
  return true;
}

Tone parseTone(const std::string& text) {
  Tone tone;
  unsigned long long silenceFrom = 0;
  std::sscanf(text.c_str(), "%lf:%lf:%llu", &tone.frequency, &tone.amplitude, &silenceFrom);
  tone.silenceFrom = silenceFrom;
  return tone;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return failWith("usage: plot_check PICTURE FRAMES RATE FREQUENCY:AMPLITUDE:SILENCE...");
  const std::string path = argv[1];
  const std::uint64_t frames = std::strtoull(argv[2], nullptr, 10);
  const double rate = std::atof(argv[3]);
  std::vector<Tone> tones;
  for (int i = 4; i < argc; ++i) tones.push_back(parseTone(argv[i]));

  std::vector<DrawnLane> lanes;
  std::string error;
  bool read = false;
  if (endsWith(path, ".svg")) {
    read = readSvg(path, &lanes, &error);
  } else {
    read = readPng(path, &lanes, &error);
  }
  if (!read) return failWith(error);
  if (lanes.size() != tones.size())
    return failWith("the picture has " + std::to_string(lanes.size()) + " lanes, the tone " + std::to_string(tones.size()) +
                    " channels");

  for (std::size_t l = 0; l < lanes.size(); ++l) {
    const DrawnLane& lane = lanes[l];
    const Tone& tone = tones[l];
    const auto columns = static_cast<std::uint64_t>(lane.innerWidth);
    // The tone's envelope: frame n falls into the columns from n x columns / frames
    // up to the next frame's first (at least one).
    std::vector<double> high(columns, -2);
    std::vector<double> low(columns, 2);
    for (std::uint64_t n = 0; n < frames; ++n) {
      const double level = n < tone.silenceFrom ? tone.amplitude * std::sin(2 * kPi * tone.frequency * n / rate) : 0.0;
      const std::uint64_t first = n * columns / frames;
      std::uint64_t end = (n + 1) * columns / frames;
      if (end <= first) end = first + 1;
      for (std::uint64_t column = first; column < end && column < columns; ++column) {
        if (level > high[column]) high[column] = level;
        if (level < low[column]) low[column] = level;
      }
    }
    const std::uint64_t expectedColumns = columns;
    if (lane.top.size() < expectedColumns)
      return failWith("lane " + std::to_string(l + 1) + ": the envelope ends after " + std::to_string(lane.top.size()) +
                      " of " + std::to_string(expectedColumns) + " columns");
    auto rowOf = [&](double level) { return lane.innerY + (1 - level) / 2 * (lane.innerHeight - 1); };
    std::vector<double> top(expectedColumns);
    std::vector<double> bottom(expectedColumns);
    for (std::uint64_t c = 0; c < expectedColumns; ++c) {
      top[c] = rowOf(high[c]);
      bottom[c] = rowOf(low[c]);
    }
    // In pixels a column's run reaches halfway to a neighbour that it does not touch,
    // as the SVG's line from centre to centre does; and then it must touch it.
    if (lane.png) {
      std::vector<double> reachTop = top;
      std::vector<double> reachBottom = bottom;
      for (std::uint64_t c = 0; c < expectedColumns; ++c)
        for (const std::uint64_t n : {c - 1, c + 1}) {
          if (n >= expectedColumns) continue;
          if (top[n] > bottom[c] + 1) reachBottom[c] = std::max(reachBottom[c], (bottom[c] + top[n]) / 2);
          if (bottom[n] < top[c] - 1) reachTop[c] = std::min(reachTop[c], (top[c] + bottom[n]) / 2);
        }
      top = reachTop;
      bottom = reachBottom;
      for (std::uint64_t c = 0; c + 1 < expectedColumns; ++c)
        if (lane.top[c + 1] > lane.bottom[c] + 1 || lane.bottom[c + 1] < lane.top[c] - 1) {
          char text[160];
          std::snprintf(text, sizeof(text), "lane %zu: columns %llu (rows %.0f to %.0f) and %llu (rows %.0f to %.0f) do not meet",
                        l + 1, static_cast<unsigned long long>(c), lane.top[c], lane.bottom[c],
                        static_cast<unsigned long long>(c + 1), lane.top[c + 1], lane.bottom[c + 1]);
          return failWith(text);
        }
    }
    std::uint64_t silent = 0;
    double peak = 0;
    for (std::uint64_t c = 0; c < expectedColumns; ++c) {
      if (std::fabs(lane.top[c] - top[c]) > 1.0 || std::fabs(lane.bottom[c] - bottom[c]) > 1.0) {
        char text[200];
        std::snprintf(text, sizeof(text),
                      "lane %zu column %llu: drawn from row %.1f to %.1f, the tone's levels %.3f to %.3f lie at rows %.1f "
                      "to %.1f",
                      l + 1, static_cast<unsigned long long>(c), lane.top[c], lane.bottom[c], high[c], low[c], top[c],
                      bottom[c]);
        return failWith(text);
      }
      if (lane.bottom[c] - lane.top[c] <= 1.0) ++silent;
      const double drawnPeak = 1 - 2 * (lane.top[c] - lane.innerY) / (lane.innerHeight - 1);
      if (drawnPeak > peak) peak = drawnPeak;
    }
    std::printf("lane %zu: %llu columns as the tone, peak %.3f, %llu flat columns\n", l + 1,
                static_cast<unsigned long long>(expectedColumns), peak, static_cast<unsigned long long>(silent));
  }
  return 0;
}
