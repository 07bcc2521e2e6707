#pragma once
// Inside the json library only: a parsed reply and the rules of reading it,
// shared by the typed readers and JsonDocument. Texts are UTF-8; the rules are
// those stated in json/replies.h.
#include <memory>
#include <string>
#include <string_view>

namespace json::internal {

class ParsedReply;
struct ParsedReplyDelete {
  void operator()(const ParsedReply* reply) const;
};
using ParsedReplyPtr = std::unique_ptr<const ParsedReply, ParsedReplyDelete>;

// The reply parsed; nullptr when it fails to parse. Never throws.
ParsedReplyPtr parse_reply(std::string_view utf8);

// A path names a value below the reply: member names joined by dots, element
// indexes (decimal, no leading zero) in brackets, "data.list[3].rid"; a path
// starting with a bracket indexes the reply itself ("[0].name"), and the empty
// path is the reply itself. An index on an object reads its member of that
// name. A path that does not read so names nothing.

// The value at `path` as text; "" when there is none, and for the empty path.
std::string text_at(const ParsedReply& reply, std::string_view path);
// The number of elements of the array, or members of the object, at `path`;
// 0 for any other value and when there is none.
int count_at(const ParsedReply& reply, std::string_view path);

}  // namespace json::internal
