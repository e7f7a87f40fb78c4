// Reading one member of a JSON object written on one line.
#include "tests/support/json_member.h"

#include "common/json_string.h"

namespace wavtest {
namespace {

// Reading the values of a JSON text one after the other.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  bool take(char c) {
    skipSpace();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  // A string, unescaped; nothing unless it is well formed.
  std::optional<std::string> string() {
    skipSpace();
    common::JsonStringRead read = common::readJsonString(text_, at_);
    if (!read.wellFormed) return std::nullopt;
    at_ = read.end;
    return std::move(read.text);
  }

  // Any value, as its JSON text.
  std::optional<std::string> value() {
    skipSpace();
    const std::size_t start = at_;
    if (at_ < text_.size() && text_[at_] == '"') {
      if (!string()) return std::nullopt;
    } else if (at_ < text_.size() && (text_[at_] == '[' || text_[at_] == '{')) {
      // Nested values are passed over, strings in them whole.
      int depth = 0;
      while (at_ < text_.size()) {
        const char c = text_[at_];
        if (c == '"') {
          if (!string()) return std::nullopt;
          continue;
        }
        ++at_;
        if (c == '[' || c == '{') ++depth;
        if ((c == ']' || c == '}') && --depth == 0) break;
      }
      if (depth != 0) return std::nullopt;
    } else {
      while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '}' && text_[at_] != ']' && text_[at_] != ' ')
        ++at_;
      if (at_ == start) return std::nullopt;
    }
    return std::string(text_.substr(start, at_ - start));
  }

 private:
  void skipSpace() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<std::string> jsonMember(std::string_view object, std::string_view key) {
  JsonReader reader(object);
  if (!reader.take('{')) return std::nullopt;
  if (reader.take('}')) return std::nullopt;
  for (;;) {
    const std::optional<std::string> name = reader.string();
    if (!name || !reader.take(':')) return std::nullopt;
    std::optional<std::string> value = reader.value();
    if (!value) return std::nullopt;
    if (*name == key) {
      if (!value->empty() && value->front() == '"') return JsonReader(*value).string();
      return value;
    }
    if (reader.take('}')) return std::nullopt;
    if (!reader.take(',')) return std::nullopt;
  }
}

}  // namespace wavtest
