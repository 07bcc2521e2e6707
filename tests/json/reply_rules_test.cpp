// The rules every reader of json/replies.h follows, whatever the reply: which
// texts parse, how a value reads as text, which paths name a list, and what
// broken texts become.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "json/replies.h"

namespace {

std::string nested(int depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

std::string nested_objects(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "{\"a\":";
  return text + "1" + std::string(depth, '}');
}

// The rids of the rows at `path`; nullopt when the reply fails to parse.
std::optional<std::vector<std::string>> rids(const std::string& reply, const std::string& path) {
  const auto rows = json::read_track_rows(reply, path);
  if (!rows) return std::nullopt;
  std::vector<std::string> out;
  for (const json::TrackRow& row : *rows) out.push_back(row.rid);
  return out;
}

// `value` (as written in a reply) read by every reader: as the play link, as
// each field of a track row and as both fields of a lyric line.
std::vector<std::string> read_everywhere(const std::string& value) {
  std::vector<std::string> texts;
  const std::optional<std::string> link = json::read_play_link(R"({"data":)" + value + "}");
  texts.push_back(link.value_or("(no parse)"));
  const std::string v = value;
  const auto rows = json::read_track_rows(R"({"data":{"list":[{"rid":)" + v + R"(,"name":)" + v +
                                              R"(,"artist":)" + v + R"(,"songTimeMinutes":)" + v +
                                              R"(,"pic":)" + v + "}]}}",
                                          "data.list");
  if (rows && rows->size() == 1) {
    const json::TrackRow& row = rows->front();
    for (const std::string* field : {&row.rid, &row.song, &row.singer, &row.duration, &row.picture})
      texts.push_back(*field);
  }
  const auto lines = json::read_lyric_lines(R"({"data":{"lrclist":[{"time":)" + v +
                                            R"(,"lineLyric":)" + v + "}]}}");
  if (lines.size() == 1) {
    texts.push_back(lines.front().time);
    texts.push_back(lines.front().text);
  }
  return texts;
}

// A reply parses when it is exactly one JSON value other than null, within the
// engine's limits; the readers agree on it. `rows` counts the rows of the reply
// itself read as the list (its elements when it is an array).
TEST(ReplyRules, OnlyJsonValuesParse) {
  struct Case {
    std::string label;
    std::string text;
    bool parsed;
    std::size_t rows;
  };
  const std::vector<Case> cases = {
      {"empty object", "{}", true, 0},
      {"array", " [1, 2, 3]\n", true, 3},
      {"string", "\"text\"", true, 0},
      {"zero", "0", true, 0},
      {"false", "false", true, 0},
      {"object of two", R"({"a":1,"b":2})", true, 0},  // an object is no list
      {"null", "null", false, 0},
      {"nothing", "", false, 0},
      {"blank", "  \n", false, 0},
      // Texts that a script engine would accept but that are not JSON.
      {"bare keys", "{code:200}", false, 0},
      {"single quotes", "{'code':200}", false, 0},
      {"expression", "1+2", false, 0},
      {"call", "Math.max(1,2)", false, 0},
      {"trailing comma", "[1,2,]", false, 0},
      {"two values", "{} {}", false, 0},
      {"comment", "{} // x", false, 0},
      {"loops for ever", "(function(){while(true){}})()", false, 0},
      {"loop statement", "while(true){}", false, 0},
      {"deep nesting", nested(100000), false, 0},
      {"deep nesting, open", std::string(1 << 20, '['), false, 0},
      {"1 MB string, open", "{\"a\":\"" + std::string(1 << 20, 'x'), false, 0},
      {"1 MB string, raw line break", "\"" + std::string(1 << 20, 'x') + "\n\"", false, 0},
      {"nesting within bounds", nested(500), true, 1},
      {"nesting at the bound", nested(1000), true, 1},
      {"nesting one past the bound", nested(1001), false, 0},
      {"objects at the bound", nested_objects(1000), true, 0},
      {"objects one past the bound", nested_objects(1001), false, 0},
      {"brackets in texts do not nest", "[\"" + std::string(2000, '[') + "\"]", true, 1},
      // Not JSON either.
      {"raw tab in a text", "[\"a\tb\"]", false, 0},
      {"escape JSON lacks", R"(["\x41"])", false, 0},
      {"short unicode escape", R"(["\u41"])", false, 0},
      {"leading zero", "[01]", false, 0},
      {"bare point", "[1.]", false, 0},
      {"plus sign", "[+1]", false, 0},
      {"Infinity", "[Infinity]", false, 0},
      {"NaN", "[NaN]", false, 0},
      {"number past the largest double", "[1e400]", true, 1},
      {"leading zero, huge exponent", "[01e400]", false, 0},
      {"bare point, huge exponent", "[1.e400]", false, 0},
      {"huge exponent without digits", "[1e+]", false, 0},
      {"exponent at the bound", "[1e-10000000,0.1e+10000000]", true, 2},
      {"exponent past the bound", "[1e-10000001]", false, 0},
      {"exponent past the bound, no value", "[0e10000001]", false, 0},
      {"long exponent at the bound", "[1e000000000000010000000]", true, 1},
      {"vertical tab", "\v[1]", false, 0},
      {"byte order mark", "\xEF\xBB\xBF[1]", false, 0},
      {"NUL after the value", std::string("[1]\0", 4), false, 0},
      {"NUL inside a text", std::string("[\"a\0b\"]", 7), false, 0},
      {"full-width space", "\xE3\x80\x80[1]", false, 0},
      {"stray byte outside a text", "[1]\xFF", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto rows = json::read_track_rows(c.text, "");
    ASSERT_EQ(rows.has_value(), c.parsed);
    EXPECT_EQ(json::read_play_link(c.text).has_value(), c.parsed);
    if (rows) {
      EXPECT_EQ(rows->size(), c.rows);
    }
  }
}

TEST(ReplyRules, LongListsAndTextsReadWhole) {
  std::string thirty = "[";
  for (int i = 0; i < 30; ++i)
    thirty += std::string(i ? "," : "") + R"({"rid":)" + std::to_string(i) + "}";
  thirty += "]";
  const auto rows = rids(R"({"data":{"list":)" + thirty + "}}", "data.list");
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 30u);
  EXPECT_EQ(rows->front(), "0");
  EXPECT_EQ(rows->back(), "29");

  std::string big(1 << 20, 'x');
  big[12345] = 'y';
  EXPECT_EQ(json::read_play_link(R"({"data":")" + big + "\"}"), big);
}

// Every value reads as text by one rule, in every reader: numbers as doubles
// written with 13 significant digits whatever their form in the reply.
TEST(ReplyRules, ValuesReadAsText) {
  struct Case {
    std::string value;
    std::string text;
  };
  const std::vector<Case> cases = {
      // Texts, by their characters.
      {R"("Rain's Song")", "Rain's Song"},
      {R"("中文")", "中文"},
      {R"("424")", "424"},
      {R"("")", ""},
      {R"("a\"b\\c\/d\ne")", "a\"b\\c/d\ne"},
      {R"("\u00e9\u4e2d\u266a")", "é中♪"},
      {R"("a\u0000b")", std::string("a\0b", 3)},
      {R"("Golden&nbsp;Hour")", "Golden&nbsp;Hour"},
      // Everything else that is not a number.
      {"true", "true"},
      {"false", "false"},
      {"null", ""},
      {R"({"k":"v"})", ""},
      {"{}", ""},
      {R"([10,"x",{"y":1}])", ""},
      {"[]", ""},
      // Numbers.
      {"0", "0"},
      {"40098317", "40098317"},
      {"1765530000456", "1765530000456"},
      {"0.5", "0.5"},
      {"-0.5", "-0.5"},
      {"-12", "-12"},
      {"0.1", "0.1"},
      {"24.4", "24.4"},
      {"0.33333333333333333", "0.3333333333333"},
      {"1e-7", "1e-07"},
      {"-1.5e-7", "-1.5e-07"},
      {"1E2", "100"},
      {"1e+2", "100"},
      {"1e13", "1e+13"},
      {"1e15", "1e+15"},
      {"1e21", "1e+21"},
      {"12345678901234", "1.234567890123e+13"},
      {"9007199254740993", "9.007199254741e+15"},
      {"12345678901234567890", "1.234567890123e+19"},
      {"-9223372036854775808", "-9.223372036855e+18"},
      {"123456789012345678901234567890", "1.234567890123e+29"},
      // The sign of zero is kept.
      {"-0", "-0"},
      {"-0.0", "-0"},
      {"-0e3", "-0"},
      {"-1e-400", "-0"},
      {"1e-400", "0"},
      {"1e-10000000", "0"},
      // Past the largest double.
      {"1e400", "inf"},
      {"-1e400", "-inf"},
      {"1E+309", "inf"},
      {"0.1e+10000000", "inf"},
      {"1e000000000000010000000", "inf"},
      {"1" + std::string(400, '0'), "inf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(read_everywhere(c.value), std::vector<std::string>(8, c.text));
  }
}

// Bytes that are not UTF-8 and escaped surrogates without their other half read
// as one "?" each, as they did when replies were turned into GBK first.
TEST(ReplyRules, BrokenTextsReadAsQuestionMarks) {
  struct Case {
    std::string label;
    std::string value;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"lone high surrogate", R"("x\ud800y")", "x?y"},
      {"lone low surrogate", R"("x\udc00y")", "x?y"},
      {"high surrogate at the end", R"("x\ud83d")", "x?"},
      {"pair in the wrong order", R"("\ude00\ud83d")", "??"},
      {"high surrogate before a letter", R"("\ud83d\u0041")", "?A"},
      {"two high surrogates", R"("\ud83d\ud83d\ude00")", "?\U0001F600"},
      {"escaped backslash before u", R"("\\ud800")", "\\ud800"},
      {"escaped pair", R"("\ud83d\ude00")", "\U0001F600"},
      {"raw character outside the basic plane", "\"夜\xF0\x9F\x98\x80\"", "夜\U0001F600"},
      {"continuation byte", "\"x\x80y\"", "x?y"},
      {"0xFF", "\"x\xFFy\"", "x?y"},
      {"continuation byte at the end", "\"x\x81\"", "x?"},
      {"cut sequence", "\"\xE5\xA4\"", "??"},
      {"overlong slash", "\"\xC0\xAF\"", "??"},
      {"encoded surrogate", "\"\xED\xA0\x80\"", "???"},
      {"past the last plane", "\"\xF4\x90\x80\x80\"", "????"},
      {"GBK text", "\"\xB0\xA2\xB5\xF3\"", "????"},
      {"DEL", "\"x\x7Fy\"", "x\x7Fy"},
      {"mixed escapes", R"("夜\ud83d\ude00 \u00e9\u4e2d \ud800 \u0000")",
       std::string("夜\U0001F600 é中 ? ") + '\0'},
      {"mixed bytes", "\"x\xFF\xE5\xA4y\xED\xA0\x80\xF0\x9F\x98\x80\"", "x???y???\U0001F600"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(read_everywhere(c.value), std::vector<std::string>(8, c.text));
  }
}

// Paths as the call sites build them: member names after dots, indexes in
// brackets. Each step reads only the reply's own values; a path that does not
// read so, or that names no list, gives no rows.
TEST(ReplyRules, ListsAtPaths) {
  const std::string reply = R"({
      "list":[{"rid":1,"items":[{"rid":"a"},{"rid":"b"}]},[[{"rid":"deep"}]],"text",[],
              {"0":[{"rid":"element's member 0"}]}],
      "empty":[],"two":{"a":[{"rid":"x"}],"b":2},"num":5,"nul":null,"big":1765530000456,
      "o":{"k":{"deep":[{"rid":"v"}]}},"中":[{"rid":"wide name"}],
      "a.b":[{"rid":"dotted name"}],"a":{"b":[{"rid":"nested"}]},"":[{"rid":"empty name"}],
      "if":[{"rid":"keyword"}],"$d":[{"rid":"dollar"}],"_u":[{"rid":"under"}],
      "a1":[{"rid":"digit"}],"toJSONString":[{"rid":"own"}],
      "obj":{"0":[{"rid":"member 0"}],"x":[{"rid":"member x"}]},
      "dup":[{"rid":"first"}],"dup":[{"rid":"last"}]})";
  using Rids = std::vector<std::string>;
  struct Case {
    std::string path;
    Rids rids;
  };
  const std::vector<Case> cases = {
      {"list", {"1", "", "", "", ""}},  // elements that are no objects give empty rows
      {"list[0].items", {"a", "b"}},
      {"list[1]", {""}},
      {"list[1][0]", {"deep"}},
      {"list[3]", {}},
      {"list[4][0]", {"element's member 0"}},
      {"o.k.deep", {"v"}},
      {"two.a", {"x"}},
      {"中", {"wide name"}},
      {"if", {"keyword"}},
      {"$d", {"dollar"}},
      {"_u", {"under"}},
      {"a1", {"digit"}},
      {"toJSONString", {"own"}},
      // An index on an object reads the member of that name.
      {"obj[0]", {"member 0"}},
      {"obj.x", {"member x"}},
      {"obj[1]", {}},
      {"obj[00]", {}},
      {"dup", {"last"}},  // the last of equal names wins
      // A dot always starts a step: a name holding one cannot be reached.
      {"a.b", {"nested"}},
      // The empty path is the reply itself, never a member named "".
      {"", {}},
      // No list there.
      {"empty", {}},
      {"two", {}},
      {"num", {}},
      {"nul", {}},
      {"list[2]", {}},
      {"missing", {}},
      {"missing.deeper", {}},
      {"nul.deeper", {}},
      {"big.x", {}},
      {"list[9]", {}},
      {"list[9].items", {}},
      // Only the reply's own values: no script members, no characters of a text.
      {"list.length", {}},
      {"list[2][0]", {}},
      {"o.toJSONString", {}},
      {"o.constructor", {}},
      {"o.__proto__", {}},
      // Not a path the call sites build: names nothing.
      {"list[00].items", {}},
      {"list[ 0 ].items", {}},
      {"list[0]['items']", {}},
      {"list[0]items", {}},
      {"list[-1]", {}},
      {"list[+1]", {}},
      {"list[0x1]", {}},
      {"list[4294967297]", {}},
      {"list[]", {}},
      {"list.", {}},
      {"list[0].", {}},
      {"list[0]..items", {}},
      {"list[0", {}},
      {".list", {}},
      {"[0]", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(rids(reply, c.path), c.rids);
  }

  // A path starting with a bracket indexes the reply itself.
  const std::string array = R"([[{"rid":1}],{"rid":"2"},[7,[[{"rid":8}]]]])";
  const std::vector<Case> in_array = {
      {"", {"", "2", ""}}, {"[0]", {"1"}}, {"[2][1][0]", {"8"}}, {"[2][1]", {""}},
      {"[1]", {}},         {"[3]", {}},    {"length", {}},       {"0", {}},
  };
  for (const auto& c : in_array) {
    SCOPED_TRACE("array " + c.path);
    EXPECT_EQ(rids(array, c.path), c.rids);
  }
}

}  // namespace
