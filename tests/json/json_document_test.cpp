/*
 * Checks json::JsonDocument the way the program's readers use it. parse() takes one complete JSON
 * text in program text (GBK, made here by the gbk helper) and returns whether it was JSON.
 * get_count and get_text then answer dotted paths with bracket indexes against that parse alone.
 * Table-driven cases cover what parse must refuse: script-like text, nesting past 1000 levels and
 * exponents past 10000000. They also cover how values become texts, such as numbers to 13
 * significant digits and undecodable characters to '?'. Reader and readers() replay the program's
 * loops over recorded replies, both as sent and with ids and durations turned into texts.
 */
#include "json/json_document.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "text/gbk.h"

namespace {

using json::JsonDocument;

// Expected values are written in UTF-8 in this source, while the document works on program text,
// so every non-ASCII expectation goes through here to put both sides in the same encoding.
std::string gbk(const std::string& utf8) {
  return text::utf8_to_gbk(utf8);
}

// A reply as the readers get it: the service's UTF-8 turned into program text.
std::string fixture(const std::string& name) {
  // An empty read is flagged but still returned, so the failing check names the file instead of
  // the test stopping here.
  std::string utf8 = testing_support::read_file(std::string(TUNEWELL_JSON_FIXTURES) + "/" + name);
  EXPECT_FALSE(utf8.empty()) << name;
  return gbk(utf8);
}

// Gives depth opening brackets, then as many closing ones; nested(3) is [[[]]], and for any depth
// of two or more the outermost array holds exactly one element.
std::string nested(int depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// Each level is an object with the single member "a", so nested_objects(2) is {"a":{"a":1}};
// objects count toward the nesting bound the same way arrays do.
std::string nested_objects(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "{\"a\":";
  return text + "1" + std::string(depth, '}');
}

TEST(JsonDocument, ParseAcceptsJsonValuesOnly) {
  struct Case {
    std::string label;
    std::string text;
    bool parsed;
    int count;
  };
  // A real reply, so the truncated cases below cut a realistic document: one at half its length,
  // and one missing only its final byte.
  const std::string song = fixture("catalogue-search.json");
  // Bounds shown by these cases: 1000 levels of nesting parse and 1001 do not, for arrays and
  // objects alike, while brackets inside a text never count. An exponent up to 10000000 parses
  // whatever its leading zeros, and one more does not. A number too large for a double still
  // parses, but only when its form is valid JSON.
  const std::vector<Case> cases = {
      {"empty object", "{}", true, 0},
      {"array", " [1, 2, 3]\n", true, 3},
      {"string", "\"text\"", true, 0},  // counts only arrays and objects
      {"zero", "0", true, 0},
      {"false", "false", true, 0},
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
      {"truncated reply", song.substr(0, song.size() / 2), false, 0},
      {"truncated at the end", song.substr(0, song.size() - 1), false, 0},
      {"deep nesting", nested(100000), false, 0},
      {"deep nesting, open", std::string(1 << 20, '['), false, 0},
      {"1 MB string, open", "{\"a\":\"" + std::string(1 << 20, 'x'), false, 0},
      {"1 MB string, raw line break", "\"" + std::string(1 << 20, 'x') + "\n\"", false, 0},
      {"nesting within bounds", nested(500), true, 1},
      {"nesting at the bound", nested(1000), true, 1},
      {"nesting one past the bound", nested(1001), false, 0},
      {"objects one past the bound", nested_objects(1001), false, 0},
      {"objects at the bound", nested_objects(1000), true, 1},
      {"brackets in texts do not nest", "[\"" + std::string(2000, '[') + "\"]", true, 1},
      // Not JSON either.
      {"raw tab in a text", "[\"a\tb\"]", false, 0},
      {"escape JSON lacks", R"(["\x41"])", false, 0},
      {"leading zero", "[01]", false, 0},
      {"bare point", "[1.]", false, 0},
      {"plus sign", "[+1]", false, 0},
      {"Infinity", "[Infinity]", false, 0},
      {"number past the largest double", "[1e400]", true, 1},
      {"leading zero, huge exponent", "[01e400]", false, 0},
      {"bare point, huge exponent", "[1.e400]", false, 0},
      {"huge exponent without digits", "[1e+]", false, 0},
      {"exponent at the bound", "[1e-10000000,0.1e+10000000]", true, 2},
      {"exponent past the bound", "[1e-10000001]", false, 0},
      {"exponent past the bound, no value", "[0e10000001]", false, 0},
      {"long exponent at the bound", "[1e000000000000010000000]", true, 1},
      {"vertical tab", "\v[1]", false, 0},
      {"byte order mark", gbk("\xEF\xBB\xBF[1]"), false, 0},
      {"NUL after the value", std::string("[1]\0", 4), false, 0},
      {"full-width space", gbk("\u3000[1]"), false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    JsonDocument doc;
    // A bare null is refused although it is JSON, and every refused text is expected to leave a
    // count of 0, so a failed parse leaves nothing readable.
    EXPECT_EQ(doc.parse(c.text), c.parsed);
    EXPECT_EQ(doc.get_count(), c.count);
    // No case, accepted or not, holds data.list, so that path must read as the empty text rather
    // than fail.
    EXPECT_EQ(doc.get_text("data.list[0].rid"), "");
  }
}

TEST(JsonDocument, ParseOfThirtyElementsCountsThirty) {
  std::string thirty = "[";
  // Builds [0,1,...,29]; the comma goes before every element but the first.
  for (int i = 0; i < 30; ++i) thirty += (i ? "," : "") + std::to_string(i);
  thirty += "]";
  JsonDocument doc;
  ASSERT_TRUE(doc.parse("{\"data\":{\"list\":" + thirty + "}}"));
  EXPECT_EQ(doc.get_count("data.list"), 30);
  // Index 29 is the last element; its number reads back as the text "29".
  EXPECT_EQ(doc.get_text("data.list[29]"), "29");
}

TEST(JsonDocument, AMegabyteStringReadsBackWhole) {
  std::string big(1 << 20, 'x');
  // One changed byte deep inside the 1 MB text shows the whole text comes back in order, not just
  // its length.
  big[12345] = 'y';
  JsonDocument doc;
  ASSERT_TRUE(doc.parse("{\"a\":\"" + big + "\"}"));
  EXPECT_EQ(doc.get_text("a"), big);
}

TEST(JsonDocument, ASecondParseForgetsTheFirst) {
  JsonDocument doc;
  // A document that never parsed answers like one whose parse failed: count 0 and empty texts.
  EXPECT_EQ(doc.get_count(), 0);
  EXPECT_EQ(doc.get_text("a"), "");
  ASSERT_TRUE(doc.parse(R"({"a":1,"list":[1,2]})"));
  ASSERT_TRUE(doc.parse(R"({"b":2})"));
  // Members of the first reply must be gone, not merged into the second.
  EXPECT_EQ(doc.get_text("a"), "");
  EXPECT_EQ(doc.get_count("list"), 0);
  EXPECT_EQ(doc.get_text("b"), "2");
  // A failed parse forgets too.
  EXPECT_FALSE(doc.parse("{"));
  EXPECT_EQ(doc.get_text("b"), "");
  EXPECT_EQ(doc.get_count(), 0);

  // A moved document takes the reply with it.
  ASSERT_TRUE(doc.parse(R"({"c":3})"));
  // Move construction here, and move assignment below, must both carry the parsed reply along.
  JsonDocument moved = std::move(doc);
  EXPECT_EQ(moved.get_text("c"), "3");
  JsonDocument target;
  target = std::move(moved);
  EXPECT_EQ(target.get_text("c"), "3");
}

TEST(JsonDocument, TextOfValues) {
  JsonDocument doc;
  ASSERT_TRUE(doc.parse(gbk(R"({"id":40098317,"big":1765530000456,"half":0.5,
      "third":0.33333333333333333,"neg":-12,"huge":1e21,"s":"中文","q":"Rain's Song",
      "esc":"a\"b\\c\nd","t":true,"f":false,"n":null,"o":{"k":"v"},
      "a":[10,"x",{"y":1}],"e":"","numtext":"424"})")));
  struct Case {
    const char* path;
    std::string text;
  };
  // Strings, numbers and booleans read as text. Null, objects and arrays read as the empty text,
  // just as a missing member or an index past the end does. The member third, 0.33333333333333333,
  // shortens to thirteen threes after the point, and 1e21 is written 1e+21.
  const std::vector<Case> cases = {
      {"id", "40098317"},
      {"big", "1765530000456"},
      {"half", "0.5"},
      {"third", "0.3333333333333"},
      {"neg", "-12"},
      {"huge", "1e+21"},
      {"s", gbk("中文")},
      {"q", "Rain's Song"},
      {"esc", "a\"b\\c\nd"},
      {"t", "true"},
      {"f", "false"},
      {"numtext", "424"},
      {"e", ""},
      {"n", ""},
      {"o", ""},
      {"a", ""},
      {"o.k", "v"},
      {"a[0]", "10"},
      {"a[1]", "x"},
      {"a[2].y", "1"},
      {"missing", ""},
      {"missing.deeper", ""},
      {"a[9]", ""},
      {"a[9].y", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(doc.get_text(c.path), c.text);
  }
}

// Numbers read as doubles written with 13 significant digits, whatever their
// form in the reply.
TEST(JsonDocument, TextOfNumbers) {
  struct Case {
    std::string number;
    const char* text;
  };
  // The expected texts keep 13 significant digits and switch to exponent form once the exponent
  // reaches 13: 1e13 becomes 1e+13 and 12345678901234 becomes 1.234567890123e+13. Values beyond
  // the double range read as inf or -inf, and ones below it as 0 or -0, keeping the sign.
  const std::vector<Case> cases = {
      {"0", "0"},
      {"-0", "-0"},
      {"-0.0", "-0"},
      {"-0e3", "-0"},
      {"1E2", "100"},
      {"1e+2", "100"},
      {"0.1", "0.1"},
      {"1e15", "1e+15"},
      {"1e13", "1e+13"},
      {"12345678901234", "1.234567890123e+13"},
      {"9007199254740993", "9.007199254741e+15"},
      {"12345678901234567890", "1.234567890123e+19"},
      {"-9223372036854775808", "-9.223372036855e+18"},
      {"123456789012345678901234567890", "1.234567890123e+29"},
      {"-1.5e-7", "-1.5e-07"},
      {"1e400", "inf"},
      {"-1e400", "-inf"},
      {"1E+309", "inf"},
      {"1" + std::string(400, '0'), "inf"},
      {"1e-400", "0"},
      {"-1e-400", "-0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    JsonDocument doc;
    // Each number is read both as a member and as an array element; the two paths reach it by
    // different steps and must agree.
    ASSERT_TRUE(doc.parse(R"({"n":)" + c.number + ",\"list\":[" + c.number + "]}"));
    EXPECT_EQ(doc.get_text("n"), c.text);
    EXPECT_EQ(doc.get_text("list[0]"), c.text);
  }
}

TEST(JsonDocument, PathsStartingWithABracketIndexTheDocument) {
  JsonDocument doc;
  ASSERT_TRUE(doc.parse(R"([{"rid":1,"name":"one"},{"rid":"2"},[7,[8]]])"));
  // A root array is reached by starting the path with a bracket index, with no name before it.
  EXPECT_EQ(doc.get_text("[0].rid"), "1");
  EXPECT_EQ(doc.get_text("[0].name"), "one");
  EXPECT_EQ(doc.get_text("[1].rid"), "2");
  EXPECT_EQ(doc.get_text("[2][1][0]"), "8");
  // Element 1 is an object, so it reads as the empty text, while its members stay readable through
  // a further step.
  EXPECT_EQ(doc.get_text("[1]"), "");
  EXPECT_EQ(doc.get_count(), 3);
  EXPECT_EQ(doc.get_count("[2]"), 2);
  EXPECT_EQ(doc.get_count("[2][1]"), 1);
}

TEST(JsonDocument, CountsArraysAndObjectsOnly) {
  JsonDocument doc;
  ASSERT_TRUE(doc.parse(R"({"two":{"a":1,"b":2},"none":{},"empty":[],"three":[1,[2],{}],
      "text":"abc","num":5,"nul":null})"));
  struct Case {
    const char* path;
    int count;
  };
  // The root count of 7 is the number of the root object's members. A text, a number, null and a
  // missing path all count 0.
  const std::vector<Case> cases = {
      {"", 7},    {"two", 2}, {"none", 0},    {"empty", 0},          {"three", 3},    {"text", 0},
      {"num", 0}, {"nul", 0}, {"missing", 0}, {"missing.deeper", 0}, {"three[1]", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(doc.get_count(c.path), c.count);
  }
}

// A list that arrives as an object is counted by its members, and an index
// reads the member of that name, as member access in script always did.
TEST(JsonDocument, AnIndexOnAnObjectReadsTheMemberOfThatName) {
  JsonDocument doc;
  ASSERT_TRUE(doc.parse(R"({"list":{"0":{"rid":7},"x":{"rid":8}},"dup":1,"dup":2})"));
  EXPECT_EQ(doc.get_count("list"), 2);
  EXPECT_EQ(doc.get_text("list[0].rid"), "7");
  // The object under list has the members "0" and "x". list[1] looks for a member named "1", so it
  // reads nothing even though the object has two members.
  EXPECT_EQ(doc.get_text("list[1].rid"), "");
  EXPECT_EQ(doc.get_text("list.x.rid"), "8");
  EXPECT_EQ(doc.get_text("dup"), "2");  // the last of equal names wins
}

// The readers' loops: count the list, then read each field of each item.
struct Reader {
  // File name in the recorded-replies folder.
  const char* fixture;
  // Path of the list, passed to get_count.
  const char* list;
  // Member names read from each item, in the order of the texts in each row.
  std::vector<const char*> fields;
  // Expected texts in UTF-8, one row per list item; an empty vector means the list must count 0.
  std::vector<std::vector<std::string>> rows;
};

// The count is asserted equal to the row count before any read, so a wrong count stops this reply
// instead of reading rows out of step.
void read_as_the_program_does(const Reader& r, const std::string& reply) {
  JsonDocument doc;
  ASSERT_TRUE(doc.parse(reply));
  int count = doc.get_count(r.list);
  ASSERT_EQ(count, static_cast<int>(r.rows.size()));
  for (int k = 0; k < count; ++k) {
    for (std::size_t f = 0; f < r.fields.size(); ++f) {
      std::string path = std::string(r.list) + "[" + std::to_string(k) + "]." + r.fields[f];
      SCOPED_TRACE(path);
      EXPECT_EQ(doc.get_text(path), gbk(r.rows[k][f]));
    }
  }
  // The index equal to the count is one past the end and must read nothing.
  EXPECT_EQ(doc.get_text(std::string(r.list) + "[" + std::to_string(count) + "].rid"), "");
  // A member name the items lack reads as the empty text.
  EXPECT_EQ(doc.get_text(std::string(r.list) + "[0].no_such_member"), "");
}

const std::vector<Reader>& readers() {
  // Built once, on the first call. The first three replies hold items; the last three have lists
  // that must count 0.
  static const std::vector<Reader> all = {
      {"catalogue-search.json",
       "data.list",
       {"rid", "name", "artist", "songTimeMinutes", "pic", "duration"},
       {{"40098317", "阿刁 (Live)", "苏晚", "05:21",
         "https://img4.kuwo.cn/star/albumcover/120/19/46/2144628227.jpg", "321"},
        {"44381432", "阿刁(Dj培仔&nbsp;Remix&nbsp;2018)", "林小北", "07:46",
         "https://img1.kuwo.cn/star/starheads/120/5/40/40754138.jpg", "466"},
        {"228912", "Rain's Song", "Mira", "03:19",
         "https://img1.kwcdn.kuwo.cn/star/albumcover/240/30/97/4276557883.jpg", "199"}}},
      {"kuwo-chart.json",
       "data.musicList",
       {"rid", "name", "artist", "songTimeMinutes", "pic", "duration"},
       {{"152625049", "夜空信号(抖音热播版)", "林小北&苏晚", "02:53",
         "https://img2.kuwo.cn/star/albumcover/500/3/31/152625049.jpg", "173"},
        {"150356349", "别知己(3D环绕版)", "阿木", "04:38",
         "https://img2.kuwo.cn/star/starheads/500/3/31/150356349.jpg", "278"},
        {"228908", "Blue Hour", "Lin &amp; Wei", "03:21",
         "https://img2.kuwo.cn/star/albumcover/500/3/31/228908.jpg", "201"}}},
      {"kuwo-lyric.json",
       "data.lrclist",
       {"lineLyric", "time"},
       {{"夜空信号 - 林小北", "0.0"},
        {"词：林小北", "1.99"},
        {"曲：苏晚", "4.08"},
        {"风吹过旧站台", "24.4"},
        {"I&apos;m still here", "31.25"},
        {"灯还亮着", "170.04001"}}},
      {"kuwo-lyric-none.json", "data.lrclist", {"time"}, {}},
      {"kuwo-lyric-unknown.json", "data.lrclist", {"time"}, {}},
      {"kuwo-chart-csrf-missing.json", "data.musicList", {"rid"}, {}},
  };
  return all;
}

TEST(JsonDocument, ReadersPathsOnRealisticReplies) {
  for (const auto& r : readers()) {
    SCOPED_TRACE(r.fixture);
    read_as_the_program_does(r, fixture(r.fixture));
  }
}

TEST(JsonDocument, ReadersPathsWhenNumbersComeAsTexts) {
  // Some years the services send ids and durations as texts; the readers must
  // get the same text either way.
  const std::regex number_member(R"re("(rid|duration)":(\d+))re");
  for (const auto& r : readers()) {
    SCOPED_TRACE(r.fixture);
    // Only an unsigned integer right after the colon is rewritten, so "rid":40098317 becomes
    // "rid":"40098317". The expected rows stay the same, so a number and its text must read alike.
    std::string reply = std::regex_replace(fixture(r.fixture), number_member, "\"$1\":\"$2\"");
    read_as_the_program_does(r, reply);
  }
}

TEST(JsonDocument, SmallReplies) {
  JsonDocument doc;
  // One document serves every reply below, relying on each parse to replace the one before.
  ASSERT_TRUE(doc.parse(fixture("catalogue-link.json")));
  EXPECT_EQ(doc.get_text("data"),
            "https://er-sycdn.kuwo.cn/bf541667ceda4767ec41d9877394dbad/69300a68/resource/n1/320/"
            "90/1/1788494289.mp3");
  ASSERT_TRUE(doc.parse(fixture("catalogue-link-missing.json")));
  EXPECT_EQ(doc.get_text("data"), "");
  EXPECT_EQ(doc.get_text("code"), "404");
  ASSERT_TRUE(doc.parse(fixture("catalogue-search.json")));
  EXPECT_EQ(doc.get_text("data.total"), "424");
  // curTime has 13 digits, so under the 13-digit rule it stays whole instead of taking exponent
  // form.
  EXPECT_EQ(doc.get_text("curTime"), "1765530000456");
  ASSERT_TRUE(doc.parse(fixture("kuwo-chart-csrf-invalid.json")));
  EXPECT_EQ(doc.get_count("data.musicList"), 0);
  EXPECT_EQ(doc.get_text("message"), "CSRF token Invalid!");
}

TEST(JsonDocument, CharactersOutsideTheBasicPlaneSurvive) {
  const std::string emoji = "\x94\x39\xFC\x36";  // U+1F600 in GB18030
  JsonDocument doc;
  // The same character comes once as raw bytes and once as an escaped surrogate pair, and both
  // must come out as identical bytes.
  ASSERT_TRUE(doc.parse(gbk("{\"raw\":\"夜") + emoji + "\",\"escaped\":\"\\ud83d\\ude00\"}"));
  EXPECT_EQ(doc.get_text("raw"), gbk("夜") + emoji);
  EXPECT_EQ(doc.get_text("escaped"), emoji);
}

// What the engine made of texts the JSON library alone would read otherwise.
TEST(JsonDocument, BrokenTextsReadAsQuestionMarks) {
  struct Case {
    std::string label;
    std::string member;
    std::string text;
  };
  // Each lone surrogate, and each byte that starts no valid character, becomes one '?'. DEL and an
  // escaped NUL are kept as bytes, and a backslash-u after an escaped backslash is plain text.
  const std::vector<Case> cases = {
      {"lone high surrogate", R"("x\ud800y")", "x?y"},
      {"lone low surrogate", R"("x\udc00y")", "x?y"},
      {"high surrogate at the end", R"("x\ud83d")", "x?"},
      {"pair in the wrong order", R"("\ude00\ud83d")", "??"},
      {"high surrogate before a letter", R"("\ud83d\u0041")", "?A"},
      {"escaped backslash before u", R"("\\ud800")", "\\ud800"},
      {"byte that is no GBK", "\"x\x80y\"", "x?y"},
      {"0xFF", "\"x\xFFy\"", "x?y"},
      {"lead byte at the end", "\"x\x81\"", "x?"},
      {"DEL", "\"x\x7Fy\"", "x\x7Fy"},
      {"escaped NUL", R"("a\u0000b")", std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    JsonDocument doc;
    ASSERT_TRUE(doc.parse("{\"a\":" + c.member + "}"));
    EXPECT_EQ(doc.get_text("a"), c.text);
  }
}

}  // namespace
