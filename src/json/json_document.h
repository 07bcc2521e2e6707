#pragma once
// The old way of reading a reply, kept for the call sites not yet moved to the
// typed readers of json/replies.h: `parse` a reply, then read values by path.
//
// Texts in and out are GBK (code page 936, served by GB18030): the reply is
// turned into UTF-8 for parsing, and every text read is turned back. Values
// read as text, and replies fail to parse, by the rules of json/replies.h.
//
// A path is member names joined by dots and element indexes in brackets, as
// "data.list[3].rid"; one starting with a bracket indexes the document itself
// ("[0].name"). An index on an object reads its member of that name.
//
// Never blocks, never throws. A document holds the last reply parsed.
#include <string>
#include <string_view>

#include "json/parsed_reply.h"

namespace json {

class JsonDocument {
 public:
  // A document holding nothing: every read gives "" or 0.
  JsonDocument();
  ~JsonDocument();
  JsonDocument(JsonDocument&& other) noexcept;
  JsonDocument& operator=(JsonDocument&& other) noexcept;
  JsonDocument(const JsonDocument&) = delete;
  JsonDocument& operator=(const JsonDocument&) = delete;

  // Replaces the document by `text`, a reply in GBK. false when it fails to
  // parse (then the document holds nothing).
  bool parse(std::string_view text);
  // The value at `path` as text; "" when there is none, and for the empty path.
  std::string get_text(std::string_view path) const;
  // The number of elements of the array (or members of the object) at `path`,
  // the document itself when `path` is empty; 0 for any other value and when
  // there is none (a text's characters are not counted: a reply that holds an
  // error message fills no rows).
  int get_count(std::string_view path = "") const;

 private:
  internal::ParsedReplyPtr reply_;
};

}  // namespace json
