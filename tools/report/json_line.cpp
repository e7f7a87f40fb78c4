// Escaping and assembling the JSON that --json prints.
#include "tools/report/json_line.h"

#include <cstdio>

#include "tools/report/utf8_text.h"

namespace wavhost {
namespace {

// Reading one value of a JSON text from `at`, which ends after it.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  void skipSpace() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
  }
  bool take(char c) {
    skipSpace();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool atEnd() {
    skipSpace();
    return at_ == text_.size();
  }

  // A string at `at` (after its opening quote has been seen), unescaped.
  std::optional<std::string> string() {
    if (!take('"')) return std::nullopt;
    std::string out;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ == text_.size()) return std::nullopt;
      const char escaped = text_[at_++];
      switch (escaped) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          std::optional<unsigned> code = hex4();
          if (!code) return std::nullopt;
          // A surrogate pair makes one code point.
          if (*code >= 0xD800 && *code < 0xDC00 && text_.substr(at_, 2) == "\\u") {
            at_ += 2;
            const std::optional<unsigned> low = hex4();
            if (!low || *low < 0xDC00 || *low >= 0xE000) return std::nullopt;
            *code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
          }
          appendUtf8(out, *code);
          break;
        }
        default: out += escaped;  // " \ /
      }
    }
    return std::nullopt;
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
  std::optional<unsigned> hex4() {
    if (at_ + 4 > text_.size()) return std::nullopt;
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      code <<= 4;
      if (c >= '0' && c <= '9') code |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') code |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') code |= static_cast<unsigned>(c - 'A' + 10);
      else return std::nullopt;
    }
    return code;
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

std::string jsonArray(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i == 0 ? "" : ",") + items[i];
  return out + "]";
}

void JsonObject::key(std::string_view name) {
  if (!members_.empty()) members_ += ",";
  members_ += jsonString(name) + ":";
}

JsonObject& JsonObject::text(std::string_view name, std::string_view value) {
  key(name);
  members_ += jsonString(value);
  return *this;
}

JsonObject& JsonObject::name(std::string_view key, std::string_view value) {
  text(key, value);
  if (!isUtf8(value)) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : value) {
      hex += digits[static_cast<unsigned char>(c) >> 4];
      hex += digits[static_cast<unsigned char>(c) & 15];
    }
    text(std::string(key) + "Hex", hex);
  }
  return *this;
}

JsonObject& JsonObject::number(std::string_view name, std::uint64_t value) {
  key(name);
  members_ += std::to_string(value);
  return *this;
}

JsonObject& JsonObject::raw(std::string_view name, std::string_view json) {
  key(name);
  members_ += json;
  return *this;
}

}  // namespace wavhost
