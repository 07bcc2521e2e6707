// Paths as the call sites build them: member names after dots, indexes in
// brackets. Each step reads only the reply's own values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/json_document.h"
#include "text/gbk.h"

namespace {

using json::JsonDocument;

std::string gbk(const std::string& utf8) {
  return text::utf8_to_gbk(utf8);
}

TEST(JsonDocument, PlainPaths) {
  JsonDocument doc;
  ASSERT_TRUE(doc.parse(gbk(R"({"list":[{"rid":40098317,"name":"夜曲 Ünï","n":null},
      [1,[2,[3]]],"text",[]],"big":1765530000456,"neg":-0.5,"small":1e-7,"huge":1e21,
      "numtext":"424","t":true,"f":false,"e":"","if":"keyword","$d":"dollar","_u":"under",
      "a1":"digit","toJSONString":"own","o":{"k":{"deep":"v"}},"中":"wide name",
      "esc":"a\u0000b","a.b":"dotted name","a":{"b":"nested"},"":"empty name"})")));
  struct Case {
    std::string path;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"list[0].rid", "40098317"},
      {"list[0].name", gbk("夜曲 Ünï")},
      {"list[0].n", ""},
      {"list[0].missing", ""},
      {"list[0].missing.deeper", ""},
      {"list[0].n.deeper", ""},
      {"list[1][1][1][0]", "3"},
      {"list[1][1]", ""},
      {"list[1][9]", ""},
      {"list[9].rid", ""},
      {"list[3][0]", ""},
      {"list[2].x.y", ""},
      {"big", "1765530000456"},
      {"big.x", ""},
      {"neg", "-0.5"},
      {"small", "1e-07"},
      {"huge", "1e+21"},
      {"numtext", "424"},
      {"t", "true"},
      {"f", "false"},
      {"e", ""},
      {"if", "keyword"},
      {"$d", "dollar"},
      {"_u", "under"},
      {"a1", "digit"},
      {"toJSONString", "own"},
      {"o.k.deep", "v"},
      {"esc", std::string("a\0b", 3)},
      {gbk("中"), "wide name"},
      // A dot always starts a step: a name holding one cannot be reached.
      {"a.b", "nested"},
      // Only the reply's own values: no script members, no characters of a text.
      {"list.length", ""},
      {"list[2][0]", ""},
      {"o.toJSONString", ""},
      {"o.constructor", ""},
      {"o.__proto__", ""},
      // Not a path the call sites build: names nothing.
      {"list[00].rid", ""},
      {"list[ 0 ].rid", ""},
      {"list[0]['rid']", ""},
      {"list[-1]", ""},
      {"list[4294967295]", ""},
      {"list[]", ""},
      {"list[0].", ""},
      {"list[0]..rid", ""},
      {"list[0", ""},
      {".list", ""},
      {"1a", ""},
      {"[0]", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(doc.get_text(c.path), c.text);
  }
  JsonDocument array;
  ASSERT_TRUE(array.parse("[5,[6]]"));
  EXPECT_EQ(array.get_text("[0]"), "5");
  EXPECT_EQ(array.get_text("[1][0]"), "6");
  EXPECT_EQ(array.get_text("length"), "");
}

}  // namespace
