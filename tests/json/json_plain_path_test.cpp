// Reads of plain paths (member names and indexes), which walk the decoded
// value instead of compiling a script: each must give what the script gives.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "json/json_document.h"
#include "text/gbk.h"

namespace {

using json::JsonDocument;

std::string gbk(const std::string& utf8) {
  return text::utf8_to_gbk(utf8);
}

// Plain paths (names and indexes) are read without a script; every read must
// still give what the script expression gives, quirks included.
TEST(JsonDocument, PlainPathsReadAsTheScriptDoes) {
  JsonDocument doc;
  ASSERT_TRUE(doc.parse(gbk(R"({"list":[{"rid":40098317,"name":"夜曲 Ünï","n":null},
      [1,[2,[3]]],"text",[]],"big":1765530000456,"neg":-0.5,"small":1e-7,"huge":1e21,
      "numtext":"424","t":true,"f":false,"e":"","if":"keyword","$d":"dollar","_u":"under",
      "a1":"digit","toJSONString":"own","o":{"k":{"deep":"v"}},"中":"wide name",
      "esc":"a\u0000b"})")));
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
      {"list.length", "4"},  // inherited members are members
      {"list[2][0]", "t"},   // a text's characters
      {"list[2].length", "4"},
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
      {"toJSONString", "own"},  // an own member hides the helper
      {"o.toJSONString", ""},   // the helper itself is a function
      {"o.constructor", ""},
      {"o.__proto__", ""},
      {"o.k.deep", "v"},
      {"o.k.deep.length", "1"},
      {"esc", std::string("a\0b", 3)},
      // Not plain: left to the script, which reads them all the same.
      {gbk("中"), "wide name"},
      {"list[00].rid", "40098317"},
      {"list[ 0 ].rid", "40098317"},
      {"list[0]['rid']", "40098317"},
      {"list[-1]", ""},
      {"list[4294967295]", ""},
      {"list[0].", ""},
      {"list[0]..rid", ""},
      {"list[0", ""},
      {"1a", ""},
      {"[0]", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(doc.get_text(c.path), c.text);
    // The same expression compiled as script.
    platform::ScriptValue scripted = doc.script_object()->eval(
        (!c.path.empty() && c.path.front() == '[' ? "da" : "da.") + c.path);
    if (const auto* number = std::get_if<double>(&scripted)) {
      EXPECT_EQ(doc.get_number(c.path), *number);
    } else {
      EXPECT_EQ(doc.get_text(c.path), platform::script_value_text(scripted));
      EXPECT_EQ(doc.get_number(c.path), platform::script_value_number(scripted));
    }
  }
  // get_number always reads below the document's name: "[0]" is no path.
  JsonDocument array;
  ASSERT_TRUE(array.parse("[5,[6]]"));
  EXPECT_EQ(array.get_text("[0]"), "5");
  EXPECT_EQ(array.get_text("[1][0]"), "6");
  EXPECT_EQ(array.get_number("[0]"), 0);
  EXPECT_EQ(array.get_number("length"), 2);
}

}  // namespace
