#include "json/replies.h"

#include <locale.h>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "text/utf8.h"

namespace json {
namespace {

using Value = nlohmann::json;

// The limits of the script engine that read replies before, kept so that the
// same replies fail. Deeper nesting also bounds what a hostile reply can ask.
constexpr int kMostDepth = 1000;
constexpr long kMostExponent = 10'000'000;  // as written, "1e10000001"

// A copy of a text, made only once a first part of it is replaced.
class Edited {
 public:
  explicit Edited(std::string_view original) : original_(original) {}

  // Replaces `length` bytes at `at` (after every earlier replacement) by `with`.
  void replace(std::size_t at, std::size_t length, std::string_view with) {
    text_.append(original_.substr(kept_, at - kept_));
    text_.append(with);
    kept_ = at + length;
    edited_ = true;
  }

  // The text with its replacements; the original when there were none.
  std::string_view result() {
    if (!edited_) return original_;
    text_.append(original_.substr(kept_));
    kept_ = original_.size();
    return text_;
  }

 private:
  std::string_view original_;
  std::string text_;
  std::size_t kept_ = 0;
  bool edited_ = false;
};

std::optional<unsigned> hex4(std::string_view text, std::size_t at) {
  if (at + 4 > text.size()) return std::nullopt;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data() + at, text.data() + at + 4, value, 16);
  if (error != std::errc() || end != text.data() + at + 4) return std::nullopt;
  return value;
}

// At the escape "\u" at `at`: its length, after replacing it by "?" when it is
// half of a surrogate pair without the other half.
std::size_t unicode_escape(std::string_view text, std::size_t at, Edited& edited) {
  const std::optional<unsigned> unit = hex4(text, at + 2);
  // Not four hex digits: the parser refuses it.
  if (!unit) return 2;
  if (*unit >= 0xD800 && *unit <= 0xDBFF) {
    if (text.substr(at + 6, 2) == "\\u") {
      const std::optional<unsigned> low = hex4(text, at + 8);
      if (low && *low >= 0xDC00 && *low <= 0xDFFF) return 12;
    }
    edited.replace(at, 6, "?");
  } else if (*unit >= 0xDC00 && *unit <= 0xDFFF) {
    edited.replace(at, 6, "?");
  }
  return 6;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool in_number(char c) {
  return is_digit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool is_json_number(std::string_view token) {
  std::size_t at = 0;
  const auto digits = [&] {
    const std::size_t start = at;
    while (at < token.size() && is_digit(token[at])) ++at;
    return at > start;
  };
  if (at < token.size() && token[at] == '-') ++at;
  if (at < token.size() && token[at] == '0') {
    ++at;
  } else if (!digits()) {
    return false;
  }
  if (at < token.size() && token[at] == '.') {
    ++at;
    if (!digits()) return false;
  }
  if (at < token.size() && (token[at] == 'e' || token[at] == 'E')) {
    ++at;
    if (at < token.size() && (token[at] == '+' || token[at] == '-')) ++at;
    if (!digits()) return false;
  }
  return at == token.size();
}

// True for a number too large for a double. Only an exponent or more than 308
// digits make one.
bool overflows(std::string_view token) {
  if (token.size() <= 308 && token.find_first_of("eE") == std::string_view::npos) return false;
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  if (!c_locale || !is_json_number(token)) return false;
  return std::isinf(strtod_l(std::string(token).c_str(), nullptr, c_locale));
}

bool exponent_too_large(std::string_view token) {
  std::size_t at = token.find_first_of("eE");
  if (at == std::string_view::npos) return false;
  ++at;
  if (at < token.size() && (token[at] == '+' || token[at] == '-')) ++at;
  long exponent = 0;
  for (; at < token.size() && is_digit(token[at]); ++at) {
    exponent = exponent * 10 + (token[at] - '0');
    if (exponent > kMostExponent) return true;
  }
  return false;
}

// What a number token must become so that the library reads it as the engine
// did, or nullopt when it can stay.
std::optional<std::string_view> number_in_place_of(std::string_view token) {
  // The library reads "-0" as the integer 0; the engine kept the sign.
  if (token == "-0") return "-0.0";
  // The library refuses a number past the largest double; the engine took it
  // as infinity, which reads as this text.
  if (overflows(token)) return token.front() == '-' ? R"("-inf")" : R"("inf")";
  return std::nullopt;
}

// Makes the reply read as it did through that engine, where the JSON
// library alone would read it otherwise: bytes that are not UTF-8 become "?"
// each (the conversion to GBK made them so); a lone escaped surrogate becomes
// "?" (the library refuses it, the engine took it and wrote "?"); numbers as
// number_in_place_of says. false when arrays and objects nest deeper than
// kMostDepth, for an exponent past kMostExponent, and for a NUL byte (the
// library would take it for the end).
bool prepare(std::string_view text, Edited& edited) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    if (static_cast<unsigned char>(c) >= 0x80) {
      char32_t code_point = 0;
      std::size_t length = text::decode_utf8(text, at, code_point);
      if (length == 0) {
        edited.replace(at, 1, "?");
        length = 1;
      }
      at += length;
      continue;
    }
    if (in_string) {
      if (c == '"') {
        in_string = false;
      } else if (c == '\\' && at + 1 < text.size()) {
        if (text[at + 1] == 'u') {
          at += unicode_escape(text, at, edited);
          continue;
        }
        // An escaped non-ASCII byte is left to the loop (and refused by the parser).
        if (static_cast<unsigned char>(text[at + 1]) < 0x80) ++at;
      }
      ++at;
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        if (++depth > kMostDepth) return false;
        break;
      case ']':
      case '}':
        --depth;
        break;
      case '\0':
        return false;
      default:
        if (c == '-' || is_digit(c)) {
          std::size_t end = at + 1;
          while (end < text.size() && in_number(text[end])) ++end;
          const std::string_view token = text.substr(at, end - at);
          if (exponent_too_large(token)) return false;
          if (const auto other = number_in_place_of(token)) edited.replace(at, end - at, *other);
          at = end;
          continue;
        }
        break;
    }
    ++at;
  }
  return true;
}

std::optional<Value> parse(std::string_view reply) {
  try {
    Edited edited(reply);
    if (!prepare(reply, edited)) return std::nullopt;
    const std::string_view text = edited.result();
    // The library would skip a byte order mark; the engine never took one.
    if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
    Value value = Value::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded() || value.is_null()) return std::nullopt;
    return value;
  } catch (...) {
    // Out of memory, or anything else the library might throw.
    return std::nullopt;
  }
}

bool read_index(std::string_view digits, std::size_t& index) {
  if (digits.empty() || digits.size() > 9 || (digits.size() > 1 && digits.front() == '0'))
    return false;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  return error == std::errc() && end == digits.data() + digits.size();
}

const Value* member(const Value& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

// The value at `path` below `root` (see json/replies.h); nullptr when none.
const Value* find(const Value& root, std::string_view path) {
  const Value* value = &root;
  for (std::size_t at = 0; at < path.size() && value;) {
    if (path[at] == '[') {
      const std::size_t close = path.find(']', at);
      if (close == std::string_view::npos) return nullptr;
      const std::string_view digits = path.substr(at + 1, close - at - 1);
      std::size_t index = 0;
      if (!read_index(digits, index)) return nullptr;
      if (value->is_array()) {
        value = index < value->size() ? &(*value)[index] : nullptr;
      } else {
        value = member(*value, digits);
      }
      at = close + 1;
      continue;
    }
    if (at > 0) {
      if (path[at] != '.') return nullptr;
      ++at;
    }
    std::size_t end = path.find_first_of(".[", at);
    if (end == std::string_view::npos) end = path.size();
    if (end == at) return nullptr;
    value = member(*value, path.substr(at, end - at));
    at = end;
  }
  return value;
}

std::string number_text(double number) {
  // What "%.13g" writes, whatever the locale.
  char buffer[32];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::general, 13);
  return std::string(buffer, result.ptr);
}

std::string text_of(const Value* value) {
  if (!value) return {};
  switch (value->type()) {
    case Value::value_t::string:
      return value->get_ref<const std::string&>();
    case Value::value_t::boolean:
      return value->get_ref<const bool&>() ? "true" : "false";
    case Value::value_t::number_integer:
      return number_text(static_cast<double>(value->get_ref<const std::int64_t&>()));
    case Value::value_t::number_unsigned:
      return number_text(static_cast<double>(value->get_ref<const std::uint64_t&>()));
    case Value::value_t::number_float:
      return number_text(value->get_ref<const double&>());
    default:
      return {};
  }
}

const Value* array_at(const Value& root, std::string_view path) {
  const Value* value = find(root, path);
  return value && value->is_array() ? value : nullptr;
}

}  // namespace

std::optional<std::vector<TrackRow>> read_track_rows(std::string_view reply,
                                                     std::string_view array_path) {
  try {
    const std::optional<Value> root = parse(reply);
    if (!root) return std::nullopt;
    std::vector<TrackRow> rows;
    if (const Value* list = array_at(*root, array_path)) {
      rows.reserve(std::min(list->size(), kMostRows));
      for (const Value& item : *list) {
        if (rows.size() == kMostRows) break;
        rows.push_back({text_of(member(item, "rid")), text_of(member(item, "name")),
                        text_of(member(item, "artist")), text_of(member(item, "songTimeMinutes")),
                        text_of(member(item, "pic")), text_of(member(item, "album"))});
      }
    }
    return rows;
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<std::string> read_play_link(std::string_view reply) {
  try {
    const std::optional<Value> root = parse(reply);
    if (!root) return std::nullopt;
    return text_of(member(*root, "data"));
  } catch (...) {
    return std::nullopt;
  }
}

std::vector<LyricLine> read_lyric_lines(std::string_view reply) {
  try {
    const std::optional<Value> root = parse(reply);
    if (!root) return {};
    std::vector<LyricLine> lines;
    if (const Value* list = array_at(*root, "data.lrclist")) {
      lines.reserve(std::min(list->size(), kMostLyricLines));
      for (const Value& item : *list) {
        if (lines.size() == kMostLyricLines) break;
        lines.push_back({text_of(member(item, "time")), text_of(member(item, "lineLyric"))});
      }
    }
    return lines;
  } catch (...) {
    return {};
  }
}

}  // namespace json
