#include "json/json_document.h"

#include "text/ascii.h"
#include "text/gbk.h"

namespace json {
namespace {

// ASCII reads the same in both encodings; most replies and paths are, and a
// conversion costs more than such a text to copy.
std::string utf8_from_gbk(std::string_view gbk) {
  return text::is_ascii(gbk) ? std::string(gbk) : text::gbk_to_utf8(gbk);
}

std::string gbk_from_utf8(std::string utf8) {
  return text::is_ascii(utf8) ? utf8 : text::utf8_to_gbk(utf8);
}

}  // namespace

JsonDocument::JsonDocument() = default;
JsonDocument::~JsonDocument() = default;
JsonDocument::JsonDocument(JsonDocument&& other) noexcept = default;
JsonDocument& JsonDocument::operator=(JsonDocument&& other) noexcept = default;

bool JsonDocument::parse(std::string_view text) {
  reply_.reset();
  if (text::is_ascii(text)) {
    reply_ = internal::parse_reply(text);
  } else {
    reply_ = internal::parse_reply(text::gbk_to_utf8(text));
  }
  return reply_ != nullptr;
}

std::string JsonDocument::get_text(std::string_view path) const {
  if (!reply_) return {};
  return gbk_from_utf8(internal::text_at(*reply_, utf8_from_gbk(path)));
}

int JsonDocument::get_count(std::string_view path) const {
  if (!reply_) return 0;
  return internal::count_at(*reply_, utf8_from_gbk(path));
}

}  // namespace json
