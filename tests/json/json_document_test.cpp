#include "json/json_document.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "text/gbk.h"

namespace {

using json::JsonDocument;

std::string gbk(const std::string& utf8) {
  return text::utf8_to_gbk(utf8);
}

// A reply as the readers get it: the service's UTF-8 turned into program text.
std::string fixture(const std::string& name) {
  std::string utf8 = testing_support::read_file(std::string(TUNEWELL_JSON_FIXTURES) + "/" + name);
  EXPECT_FALSE(utf8.empty()) << name;
  return gbk(utf8);
}

std::string nested(int depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(JsonDocument, ParseAcceptsJsonValuesOnly) {
  struct Case {
    std::string label;
    std::string text;
    bool parsed;
    int count;
  };
  const std::string song = fixture("catalogue-search.json");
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    JsonDocument doc;
    EXPECT_EQ(doc.parse(c.text), c.parsed);
    EXPECT_EQ(doc.get_count(), c.count);
    EXPECT_EQ(doc.get_text("data.list[0].rid"), "");
  }
}

TEST(JsonDocument, ParseOfThirtyElementsCountsThirty) {
  std::string thirty = "[";
  for (int i = 0; i < 30; ++i) thirty += (i ? "," : "") + std::to_string(i);
  thirty += "]";
  JsonDocument doc;
  ASSERT_TRUE(doc.parse("{\"data\":{\"list\":" + thirty + "}}"));
  EXPECT_EQ(doc.get_count("data.list"), 30);
  EXPECT_EQ(doc.get_text("data.list[29]"), "29");
}

TEST(JsonDocument, AMegabyteStringReadsBackWhole) {
  std::string big(1 << 20, 'x');
  big[12345] = 'y';
  JsonDocument doc;
  ASSERT_TRUE(doc.parse("{\"a\":\"" + big + "\"}"));
  EXPECT_EQ(doc.get_text("a"), big);
}

TEST(JsonDocument, ASecondParseForgetsTheFirst) {
  JsonDocument doc;
  doc.script_object()->eval("var early = 1");
  doc.set_number("before", 1);
  ASSERT_TRUE(doc.parse(R"({"a":1,"list":[1,2]})"));
  EXPECT_EQ(doc.script_object()->eval("typeof early"),
            platform::ScriptValue(std::string("undefined")));
  EXPECT_EQ(doc.get_text("before"), "");
  doc.script_object()->eval("var leftover = 1");
  ASSERT_TRUE(doc.parse(R"({"b":2})"));
  EXPECT_EQ(doc.get_text("a"), "");
  EXPECT_EQ(doc.get_count("list"), 0);
  EXPECT_FALSE(doc.exists("a"));
  EXPECT_EQ(doc.get_text("b"), "2");
  EXPECT_EQ(doc.script_object()->eval("typeof leftover"),
            platform::ScriptValue(std::string("undefined")));
  // A failed parse forgets too.
  EXPECT_FALSE(doc.parse("{"));
  EXPECT_EQ(doc.get_text("b"), "");
}

TEST(JsonDocument, TextOfValues) {
  JsonDocument doc;
  ASSERT_TRUE(doc.parse(gbk(R"({"id":40098317,"big":1765530000456,"half":0.5,
      "third":0.33333333333333333,"neg":-12,"huge":1e21,"s":"中文","q":"Rain's Song",
      "esc":"a\"b\\c\nd","t":true,"f":false,"n":null,"o":{"k":"v"},
      "a":[10,"x",{"y":1}],"e":"","numtext":"424"})")));
  struct Case {
    const char* path;
    bool as_json;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"id", false, "40098317"},
      {"big", false, "1765530000456"},
      {"half", false, "0.5"},
      {"third", false, "0.3333333333333"},
      {"neg", false, "-12"},
      {"huge", false, "1e+21"},
      {"s", false, gbk("中文")},
      {"q", false, "Rain's Song"},
      {"esc", false, "a\"b\\c\nd"},
      {"t", false, "true"},
      {"f", false, "false"},
      {"numtext", false, "424"},
      {"e", false, ""},
      {"n", false, ""},
      {"o", false, ""},
      {"a", false, ""},
      {"o.k", false, "v"},
      {"a[0]", false, "10"},
      {"a[1]", false, "x"},
      {"a[2].y", false, "1"},
      {"missing", false, ""},
      {"missing.deeper", false, ""},
      {"a[9]", false, ""},
      {"a[9].y", false, ""},
      {"", false, ""},
      {"o", true, R"({"k":"v"})"},
      {"a", true, R"([10,"x",{"y":1}])"},
      {"s", true, gbk(R"("中文")")},
      {"esc", true, R"("a\"b\\c\nd")"},
      {"n", true, "null"},
      {"missing", true, ""},
      {"missing.deeper", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.as_json ? " as JSON" : ""));
    EXPECT_EQ(doc.get_text(c.path, c.as_json), c.text);
  }
}

TEST(JsonDocument, PathsStartingWithABracketIndexTheDocument) {
  JsonDocument doc;
  ASSERT_TRUE(doc.parse(R"([{"rid":1,"name":"one"},{"rid":"2"},[7,[8]]])"));
  EXPECT_EQ(doc.get_text("[0].rid"), "1");
  EXPECT_EQ(doc.get_text("[0].name"), "one");
  EXPECT_EQ(doc.get_text("[1].rid"), "2");
  EXPECT_EQ(doc.get_text("[2][1][0]"), "8");
  EXPECT_EQ(doc.get_text("[1]", true), R"({"rid":"2"})");
  EXPECT_EQ(doc.get_count(), 3);
  EXPECT_EQ(doc.get_count("[2]"), 2);
  EXPECT_EQ(doc.get_type("[2]"), json::kTypeArray);
  EXPECT_EQ(doc.get_type("[0].rid"), json::kTypeNumber);
}

TEST(JsonDocument, TypeCodes) {
  JsonDocument doc;
  ASSERT_TRUE(doc.parse(R"({"arr":[1],"obj":{},"nul":null,"num":1.5,"str":"s","bool":true,
      "nested":{"arr":[]}})"));
  struct Case {
    const char* path;
    int type;
  };
  const std::vector<Case> cases = {
      {"arr", json::kTypeArray},
      {"obj", json::kTypeObject},
      {"nul", json::kTypeNull},
      {"missing", json::kTypeNull},
      {"num", json::kTypeNumber},
      {"str", json::kTypeString},
      {"bool", json::kTypeBoolean},
      {"nested.arr", json::kTypeArray},
      {"arr[0]", json::kTypeNumber},
      {"", json::kTypeObject},
      {"missing.deeper", json::kTypeOther},
      {"toJSONString", json::kTypeOther},  // the inherited helper is a function
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(doc.get_type(c.path), c.type);
  }
}

TEST(JsonDocument, CountsDiscountThePrototypeHelpers) {
  JsonDocument doc;
  ASSERT_TRUE(doc.parse(R"({"two":{"a":1,"b":2},"none":{},"empty":[],"three":[1,[2],{}],
      "text":"abc","num":5,"nul":null})"));
  struct Case {
    const char* path;
    int count;
  };
  const std::vector<Case> cases = {
      {"", 7},    {"two", 2}, {"none", 0},    {"empty", 0},          {"three", 3},    {"text", 0},
      {"num", 0}, {"nul", 0}, {"missing", 0}, {"missing.deeper", 0}, {"three[1]", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(doc.get_count(c.path), c.count);
  }
  // Both helpers are there and enumerable: that is what the counter discounts.
  EXPECT_EQ(doc.script_object()->eval("var n=0; for (var k in {}) n++; n"),
            platform::ScriptValue(2.0));
  EXPECT_EQ(doc.script_object()->eval("da.two.toJSONString()"),
            platform::ScriptValue(std::string(R"({"a":1,"b":2})")));
  EXPECT_EQ(doc.script_object()->eval("'[4,5]'.parseJSON()[1]"), platform::ScriptValue(5.0));
}

TEST(JsonDocument, MemberNamesLeaveOutTheHelpers) {
  JsonDocument doc;
  ASSERT_TRUE(doc.parse(gbk(R"({"pair":{"first":1,"second":"x"},"none":{},"list":[7,8],
      "odd":{"a,b":1,"xtoJSONString":2,"parseJSON":3,"中":4}})")));
  struct Case {
    const char* path;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"pair", {"first", "second"}},
      {"none", {}},
      {"list", {"0", "1"}},
      // Keys holding a comma or a helper's name are kept whole; an own member
      // named like a helper stays.
      {"odd", {"a,b", "xtoJSONString", "parseJSON", gbk("中")}},
      {"", {"pair", "none", "list", "odd"}},
      {"missing", {}},
      {"missing.deeper", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::vector<std::string> names = {"left", "over"};
    EXPECT_EQ(doc.member_names(names, c.path), static_cast<int>(c.names.size()));
    EXPECT_EQ(names, c.names);
  }
}

TEST(JsonDocument, ResetMakesAnEmptyObjectOrArray) {
  struct Case {
    int code;
    std::string json;
    int type;
  };
  const std::vector<Case> cases = {
      {0, "{}", json::kTypeObject},
      {4, "{}", json::kTypeObject},
      {5, "[]", json::kTypeArray},
      {3, R"({"a":[1]})", json::kTypeObject},
      {6, R"({"a":[1]})", json::kTypeObject},
      {-1, R"({"a":[1]})", json::kTypeObject},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    JsonDocument doc;
    ASSERT_TRUE(doc.parse(R"({"a":[1]})"));
    doc.reset(c.code);
    EXPECT_EQ(doc.to_json(), c.json);
    EXPECT_EQ(doc.get_type(), c.type);
  }
}

// The readers' loops: count the list, then read each field of each item.
struct Reader {
  const char* fixture;
  const char* list;
  std::vector<const char*> fields;
  std::vector<std::vector<std::string>> rows;
};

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
  EXPECT_EQ(doc.get_text(std::string(r.list) + "[" + std::to_string(count) + "].rid"), "");
  EXPECT_EQ(doc.get_text(std::string(r.list) + "[0].no_such_member"), "");
}

const std::vector<Reader>& readers() {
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
    std::string reply = std::regex_replace(fixture(r.fixture), number_member, "\"$1\":\"$2\"");
    read_as_the_program_does(r, reply);
  }
}

TEST(JsonDocument, SmallReplies) {
  JsonDocument doc;
  ASSERT_TRUE(doc.parse(fixture("catalogue-link.json")));
  EXPECT_EQ(doc.get_text("data"),
            "https://er-sycdn.kuwo.cn/bf541667ceda4767ec41d9877394dbad/69300a68/resource/n1/320/"
            "90/1/1788494289.mp3");
  ASSERT_TRUE(doc.parse(fixture("catalogue-link-missing.json")));
  EXPECT_EQ(doc.get_text("data"), "");
  EXPECT_EQ(doc.get_text("code"), "404");
  ASSERT_TRUE(doc.parse(fixture("catalogue-search.json")));
  EXPECT_EQ(doc.get_text("data.total"), "424");
  EXPECT_EQ(doc.get_text("curTime"), "1765530000456");
  EXPECT_EQ(doc.get_number("data.total"), 424);
}

TEST(JsonDocument, CharactersOutsideTheBasicPlaneSurvive) {
  const std::string emoji = "\x94\x39\xFC\x36";  // U+1F600 in GB18030
  JsonDocument doc;
  ASSERT_TRUE(doc.parse(gbk("{\"raw\":\"夜") + emoji + "\",\"escaped\":\"\\ud83d\\ude00\"}"));
  EXPECT_EQ(doc.get_text("raw"), gbk("夜") + emoji);
  EXPECT_EQ(doc.get_text("escaped"), emoji);
  EXPECT_EQ(doc.get_text("raw", true), "\"" + gbk("夜") + emoji + "\"");
}

TEST(JsonDocument, ChangingMembers) {
  JsonDocument doc;
  std::string text = "plain";
  doc.set_member("a", text, false);
  std::string empty;
  doc.set_member("o", empty, true);
  EXPECT_EQ(empty, "{}");  // the caller's value is filled in too
  std::string object = R"({"k":[1,2]})";
  doc.set_member("p", object, true);
  // The expression's value is itself evaluated as script.
  doc.set_member_expr("e", "'[1,' + '2]'");
  doc.set_number("n", 1.5);
  doc.set_number("id", 40098317);
  EXPECT_EQ(doc.to_json(),
            R"({"a":"plain","o":{},"p":{"k":[1,2]},"e":[1,2],"n":1.5,"id":40098317})");
  EXPECT_EQ(doc.get_number("n"), 1.5);
  EXPECT_EQ(doc.get_number("a"), 0);
  EXPECT_EQ(doc.get_number("missing.deeper"), 0);
  EXPECT_EQ(doc.get_member_json("p"), R"({"k":[1,2]})");
  EXPECT_EQ(doc.get_member_json("missing"), "");
  EXPECT_TRUE(doc.exists("p.k"));
  EXPECT_FALSE(doc.exists("missing"));
  EXPECT_FALSE(doc.exists("missing.deeper"));

  // Single-quoted values are inserted as they stand: a quote breaks the script
  // and the member keeps its value.
  std::string quote = "it's";
  doc.set_member("a", quote, false);
  EXPECT_EQ(doc.get_text("a"), "plain");

  doc.delete_member("p");
  EXPECT_FALSE(doc.exists("p"));
  doc.clear();
  EXPECT_EQ(doc.to_json(), "{}");
}

TEST(JsonDocument, ArraysAndItems) {
  JsonDocument doc;
  doc.push("one");
  doc.push("2", "", true);
  doc.push(R"({"k":"v"})", "", true);
  EXPECT_EQ(doc.to_json(), R"(["one",2,{"k":"v"}])");
  EXPECT_EQ(doc.get_item_text(0), "one");
  EXPECT_EQ(doc.get_item_text(1), "2");
  EXPECT_EQ(doc.get_item_text(2), "");
  EXPECT_EQ(doc.get_item_text(2, "", true), R"({"k":"v"})");
  EXPECT_EQ(doc.get_item_text(9), "");
  doc.set_item(0, "uno", false);
  doc.set_item(3, "[4]", true);
  EXPECT_EQ(doc.to_json(), R"(["uno",2,{"k":"v"},[4]])");
  doc.delete_item(1);
  EXPECT_EQ(doc.to_json(), R"(["uno",{"k":"v"},[4]])");

  // Pushing onto a member that is not an array makes it one first.
  ASSERT_TRUE(doc.parse(R"({"list":"not an array","inner":{"l":[1]}})"));
  doc.push("a", "list");
  doc.push("2", "inner.l", true);
  doc.push("b", "fresh");
  EXPECT_EQ(doc.to_json(), R"({"list":["a"],"inner":{"l":[1,2]},"fresh":["b"]})");
  EXPECT_EQ(doc.get_item_text(1, "inner.l"), "2");
  EXPECT_EQ(doc.get_item_text(0, "list", true), "\"a\"");
}

TEST(JsonDocument, DeleteItemAt) {
  const std::string start = R"({"list":[0,1,2,3],"grid":[[0,1],[2,3]],"obj":{"k":1}})";
  struct Case {
    const char* path;
    std::string after;
  };
  const std::vector<Case> cases = {
      {"list[1]", R"({"list":[0,2,3],"grid":[[0,1],[2,3]],"obj":{"k":1}})"},
      {"list[0]", R"({"list":[1,2,3],"grid":[[0,1],[2,3]],"obj":{"k":1}})"},
      {"list[9]", start},
      {"grid[1][0]", R"({"list":[0,1,2,3],"grid":[[0,1],[3]],"obj":{"k":1}})"},
      {"grid[0]", R"({"list":[0,1,2,3],"grid":[[2,3]],"obj":{"k":1}})"},
      // Not an element path: nothing is lost.
      {"list[x]", start},
      {"list[-1]", start},
      {"list[]", start},
      {"list[1].k", start},
      {"list", start},
      {"obj[0]", start},
      {"missing[0]", start},
      {"", start},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    JsonDocument doc;
    ASSERT_TRUE(doc.parse(start));
    doc.delete_item_at(c.path);
    EXPECT_EQ(doc.to_json(), c.after);
  }
  JsonDocument root;
  ASSERT_TRUE(root.parse("[5,6,7]"));
  root.delete_item_at("[1]");
  EXPECT_EQ(root.to_json(), "[5,7]");
}

TEST(JsonDocument, SetRootSaysWhetherTheValueWasStored) {
  JsonDocument doc;
  EXPECT_TRUE(doc.set_root("text", false));
  EXPECT_EQ(doc.to_json(), "\"text\"");
  EXPECT_TRUE(doc.set_root("[1,2]", true));
  EXPECT_EQ(doc.get_count(), 2);
  EXPECT_TRUE(doc.set_root("0", true));
  EXPECT_EQ(doc.to_json(), "0");
  EXPECT_FALSE(doc.set_root("it's", false));
  EXPECT_EQ(doc.to_json(), "0");
}

TEST(JsonDocument, ObjectsTakenOutLiveOnEnginesOfTheirOwn) {
  JsonDocument doc;
  ASSERT_TRUE(doc.parse(fixture("catalogue-search.json")));
  JsonDocument data = doc.get_object("data");
  ASSERT_TRUE(data.has_engine());
  EXPECT_NE(data.script_object(), doc.script_object());
  EXPECT_EQ(data.get_count("list"), 3);
  EXPECT_EQ(data.get_text("list[2].name"), "Rain's Song");
  data.clear();
  EXPECT_EQ(doc.get_count("data.list"), 3);

  JsonDocument item = doc.get_item_object(1, "data.list");
  EXPECT_EQ(item.get_text("rid"), "44381432");
  JsonDocument first = doc.get_object("data.list[0]");
  EXPECT_EQ(first.get_text("artist"), gbk("苏晚"));

  JsonDocument missing = doc.get_object("no.such.path");
  EXPECT_EQ(missing.get_count(), 0);
  EXPECT_EQ(missing.get_text("rid"), "");
  EXPECT_EQ(missing.to_json(), "null");
  JsonDocument beyond = doc.get_item_object(99, "data.list");
  EXPECT_EQ(beyond.to_json(), "null");
}

TEST(JsonDocument, ClonesShareTheEngine) {
  auto doc = std::make_unique<JsonDocument>();
  ASSERT_TRUE(doc->parse(R"({"a":1})"));
  JsonDocument copy = doc->clone();
  EXPECT_EQ(copy.name(), "da");
  EXPECT_EQ(copy.script_object(), doc->script_object());
  copy.set_number("b", 2);
  EXPECT_EQ(doc->get_text("b"), "2");
  doc.reset();  // the original goes first; the clone's engine lives on
  EXPECT_EQ(copy.get_text("a"), "1");
  EXPECT_EQ(copy.get_text("b"), "2");

  // Parsing into a clone gives it a fresh engine of its own.
  JsonDocument other = copy.clone();
  ASSERT_TRUE(other.parse(R"({"c":3})"));
  EXPECT_NE(other.script_object(), copy.script_object());
  EXPECT_EQ(copy.get_text("c"), "");
  EXPECT_EQ(copy.get_text("a"), "1");
}

TEST(JsonDocument, DestroyEmptiesTheDocument) {
  JsonDocument doc;
  ASSERT_TRUE(doc.parse(R"({"a":[1,2]})"));
  std::weak_ptr<platform::ScriptControl> engine = doc.script_object();
  doc.destroy();
  EXPECT_TRUE(engine.expired());
  doc.destroy();
  EXPECT_FALSE(doc.has_engine());
  EXPECT_EQ(doc.name(), "");
  EXPECT_FALSE(doc.parse(R"({"a":1})"));
  EXPECT_EQ(doc.get_text("a"), "");
  EXPECT_EQ(doc.get_count("a"), 0);
  EXPECT_EQ(doc.to_json(), "");
  doc.init();
  EXPECT_EQ(doc.name(), "da");
  EXPECT_EQ(doc.to_json(), "{}");

  JsonDocument moved = std::move(doc);
  ASSERT_TRUE(moved.parse(R"({"a":1})"));
  EXPECT_EQ(moved.get_text("a"), "1");
  JsonDocument target;
  target = std::move(moved);
  EXPECT_EQ(target.get_text("a"), "1");
}

TEST(JsonDocument, WithoutAnEngineEverythingIsEmpty) {
  const std::vector<std::pair<const char*, JsonDocument::EngineFactory>> factories = {
      {"no component", [] { return std::shared_ptr<platform::ScriptControl>(); }},
      {"engine cannot start", [] { return platform::ScriptControl::create(1024); }},
  };
  for (const auto& [label, factory] : factories) {
    SCOPED_TRACE(label);
    JsonDocument doc(factory);
    EXPECT_FALSE(doc.has_engine());
    EXPECT_EQ(doc.script_object(), nullptr);
    EXPECT_FALSE(doc.parse("{}"));
    EXPECT_EQ(doc.get_text("a"), "");
    EXPECT_EQ(doc.get_text("a", true), "");
    EXPECT_EQ(doc.get_count(), 0);
    EXPECT_EQ(doc.get_type("a"), json::kTypeNull);
    EXPECT_EQ(doc.get_number("a"), 0);
    EXPECT_FALSE(doc.exists("a"));
    EXPECT_FALSE(doc.set_root("x", false));
    std::vector<std::string> names = {"x"};
    EXPECT_EQ(doc.member_names(names), 0);
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(doc.get_object("a").has_engine());
    EXPECT_FALSE(doc.get_item_object(0).has_engine());
    EXPECT_FALSE(doc.clone().has_engine());
    doc.push("x");
    doc.delete_item_at("a[0]");
    EXPECT_EQ(doc.to_json(), "");
  }
}

}  // namespace
