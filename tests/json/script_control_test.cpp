/*
 * Tests a script host: ScriptControl::create makes an engine that runs nothing until set_language
 * picks JavaScript. After that, add_code runs whole programs, eval turns one script's result into
 * a ScriptValue, load_json stores strict JSON in a named global, and read_plain_path walks simple
 * paths under a global. A ScriptValue is a text, a double, a boolean or std::monostate. Texts
 * cross between C++ and script as code page 936 bytes, so scripts and expected values with Chinese
 * characters are built through gbk(). Most tests make their own engine; the script_value_*
 * converters at the end need none.
 */
#include "platform/script_control.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "text/gbk.h"

namespace {

using platform::ScriptControl;
using platform::ScriptValue;

// Converts a UTF-8 literal in this source to the code page 936 bytes the engine takes and gives
// back, so expected texts compare byte for byte with eval results.
std::string gbk(const std::string& utf8) {
  return text::utf8_to_gbk(utf8);
}

// Records a failure instead of returning early, so the pointer handed back may be null or an
// engine without a language; callers must ASSERT_TRUE it before use.
std::unique_ptr<ScriptControl> javascript() {
  auto engine = ScriptControl::create();
  EXPECT_TRUE(engine);
  if (engine) {
    EXPECT_TRUE(engine->set_language("JavaScript"));
  }
  return engine;
}

// Names are matched without regard to case, and JScript is accepted, but a trailing space or any
// other language is refused; a refused language leaves add_code false and eval empty.
TEST(ScriptControl, ServesJavaScriptOnly) {
  struct Case {
    const char* language;
    bool served;
  };
  const std::vector<Case> cases = {
      {"JavaScript", true}, {"javascript", true}, {"JScript", true},
      {"VBScript", false},  {"", false},          {"JavaScript ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    auto engine = ScriptControl::create();
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->set_language(c.language), c.served);
    // language() echoes the name as it was asked for, even one that set_language refused.
    EXPECT_EQ(engine->language(), c.language);
    EXPECT_EQ(engine->add_code("var x = 1"), c.served);
    ScriptValue two = engine->eval("1+1");
    if (c.served) {
      // Script numbers come back as doubles, so 1+1 compares equal to ScriptValue(2.0).
      EXPECT_EQ(two, ScriptValue(2.0));
    } else {
      EXPECT_TRUE(std::holds_alternative<std::monostate>(two));
    }
  }
}

// With no language chosen, every entry point fails; none falls back to a default language.
TEST(ScriptControl, NothingRunsBeforeALanguageIsChosen) {
  auto engine = ScriptControl::create();
  ASSERT_TRUE(engine);
  EXPECT_FALSE(engine->add_code("var x = 1"));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(engine->eval("1")));
  EXPECT_FALSE(engine->load_json("x", "1"));
}

// Only primitive results map onto ScriptValue. Objects, arrays, functions, symbols, undefined,
// null, syntax errors and thrown errors all give monostate, so an empty result does not tell a
// failure from a null.
TEST(ScriptControl, EvalGivesTextNumberBooleanOrNothing) {
  auto engine = javascript();
  ASSERT_TRUE(engine);
  struct Case {
    const char* script;
    ScriptValue expected;
  };
  const std::vector<Case> cases = {
      {"1+2", 3.0},
      {"0.5*3", 1.5},
      {"'a'+'bc'", std::string("abc")},
      {"''", std::string()},
      {"1<2", true},
      {"1>2", false},
      {"var y = 5", std::monostate{}},
      {"undefined", std::monostate{}},
      {"null", std::monostate{}},
      {"({a:1})", std::monostate{}},
      {"[1,2]", std::monostate{}},
      {"(function(){})", std::monostate{}},
      {"Symbol('s')", std::monostate{}},
      {"1+", std::monostate{}},                    // syntax error
      {"throw new Error('x')", std::monostate{}},  // run-time error
      {"no_such_name.x", std::monostate{}},
      {"var s=''; for (var i=0;i<3;i++) s=s+i;", std::string("012")},  // completion value
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(engine->eval(c.script), c.expected);
  }
}

// Function and var declarations made by add_code stay visible to later eval calls on the same
// engine.
TEST(ScriptControl, AddCodeRunsInTheGlobalScope) {
  auto engine = javascript();
  ASSERT_TRUE(engine);
  EXPECT_TRUE(engine->add_code("function twice(n){return 2*n} var base = 20;"));
  EXPECT_EQ(engine->eval("twice(base)+1"), ScriptValue(41.0));
  // A program declaration survives a later eval's attempt to delete it.
  EXPECT_EQ(engine->eval("delete base"), ScriptValue(false));
  // A syntax error and an uncaught throw both make add_code return false.
  EXPECT_FALSE(engine->add_code("function ("));
  EXPECT_FALSE(engine->add_code("throw 1"));
  // The engine goes on after a failed script.
  EXPECT_EQ(engine->eval("twice(2)"), ScriptValue(4.0));
}

// Two engines share no globals: the same var name holds a different value in each, and destroying
// one leaves the other working.
TEST(ScriptControl, EachInstanceHasItsOwnEngine) {
  auto first = javascript();
  auto second = javascript();
  ASSERT_TRUE(first && second);
  first->eval("var da = 'first'");
  second->eval("var da = 'second'");
  EXPECT_EQ(first->eval("da"), ScriptValue(std::string("first")));
  EXPECT_EQ(second->eval("da"), ScriptValue(std::string("second")));
  first.reset();
  EXPECT_EQ(second->eval("da"), ScriptValue(std::string("second")));
}

// Inside the engine a string is UTF-16; across the boundary it is code page 936 bytes, and
// characters outside GBK proper still round-trip in their four-byte form.
TEST(ScriptControl, TextsCrossAsCodePage936) {
  auto engine = javascript();
  ASSERT_TRUE(engine);
  const std::string emoji = "\x94\x39\xFC\x36";   // U+1F600 in GB18030
  const std::string hangul = "\x83\x36\x84\x33";  // U+D55C, not in GBK proper
  struct Case {
    std::string script;
    ScriptValue expected;
  };
  const std::vector<Case> cases = {
      {gbk("'中文'"), gbk("中文")},
      {gbk("'中文'.length"), 2.0},
      {gbk("'中文'.charCodeAt(0)"), 0x4E2D * 1.0},
      {"'" + emoji + "'", emoji},
      // Outside the basic plane a character is two UTF-16 units in script.
      {"'" + emoji + "'.length", 2.0},
      {"'" + emoji + "'.charCodeAt(1)", 0xDE00 * 1.0},
      {"'\\ud83d\\ude00'", emoji},
      {"String.fromCharCode(0xD83D)+String.fromCharCode(0xDE00)", emoji},
      {"'" + hangul + "'", hangul},
      {"'\\uD55C'", hangul},
      {gbk("('a中'+'") + emoji + "').substring(2)+'b'", emoji + "b"},
      // A lone surrogate has no program text.
      {"'x\\ud800y'", std::string("x?y")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(engine->eval(c.script), c.expected);
  }
}

// load_json accepts only strict JSON, so text that would run as script is refused and the global
// keeps its old value. The null case loads, so null here counts as data, not failure.
TEST(ScriptControl, LoadJsonStoresDataWithoutRunningIt) {
  auto engine = javascript();
  ASSERT_TRUE(engine);
  engine->eval("var doc = 'before'; var ran = false");
  struct Case {
    std::string json;
    bool loaded;
  };
  const std::vector<Case> cases = {
      {R"({"a":[1,2,{"b":"c"}]})", true},
      {" [ ] ", true},
      {"null", true},
      {gbk(R"("中文")"), true},
      {"", false},
      {"{", false},
      {"{a:1}", false},
      {"'single'", false},
      {"ran = true", false},
      {"(function(){ran = true})()", false},
      {"(function(){while(true){}})()", false},
      {"1; ran = true", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // Resetting doc every round means the unchanged check does not depend on the case before it.
    engine->eval("doc = 'before'");
    EXPECT_EQ(engine->load_json("doc", c.json), c.loaded);
    if (!c.loaded) {
      EXPECT_EQ(engine->eval("doc"), ScriptValue(std::string("before")));
    }
  }
  // ran is still false after every refused case, so none of them ran as script.
  EXPECT_EQ(engine->eval("ran"), ScriptValue(false));
  ASSERT_TRUE(engine->load_json("doc", gbk(R"({"n":"中文\ud83d\ude00","k":[1,2,3]})")));
  // The escaped surrogate pair becomes one character, which comes back as four bytes after the two
  // Chinese characters.
  EXPECT_EQ(engine->eval("doc.n"), ScriptValue(gbk("中文") + "\x94\x39\xFC\x36"));
  EXPECT_EQ(engine->eval("doc.k.length"), ScriptValue(3.0));
  // An empty global name is refused, even with valid JSON.
  EXPECT_FALSE(engine->load_json("", "1"));
}

// read_plain_path accepts only identifiers after dots and decimal indexes in brackets. Leading
// zeros, signs and quotes are refused, and so are indexes of ten digits; nine digits pass.
// Anything else gives nullopt, so the caller must fall back to eval. An accepted path gives
// exactly what eval of the same expression gives, including string members such as length and
// characters.
TEST(ScriptControl, PlainPathsAreReadOthersAreLeftToTheScript) {
  auto engine = javascript();
  ASSERT_TRUE(engine);
  engine->eval(gbk("var d = {a:{b:[1,'二',{c:true}]}, s:'text', n:null, $x_1:2}"));
  struct Case {
    const char* path;
    bool plain;
  };
  const std::vector<Case> cases = {
      {"a.b[0]", true},     {"a.b[1]", true},
      {"a.b[2].c", true},   {"[0]", true},
      {"s.length", true},   {"s[3]", true},
      {"n.x", true},        {"missing.x", true},
      {"$x_1", true},       {"a.b[123456789]", true},
      {"", false},          {"a.", false},
      {".a", false},        {"a..b", false},
      {"a b", false},       {"a.b[01]", false},
      {"a.b[-1]", false},   {"a.b[1234567890]", false},
      {"a.b[]", false},     {"a.b[0", false},
      {"a['b']", false},    {"1a", false},
      {"a.b[0](1)", false}, {"a;b", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::optional<ScriptValue> read = engine->read_plain_path("d", c.path);
    ASSERT_EQ(read.has_value(), c.plain);
    if (read) {
      // Builds the matching script expression: a bracket path is appended straight to d, and a
      // name path goes after a dot.
      EXPECT_EQ(*read, engine->eval(std::string(c.path[0] == '[' ? "d" : "d.") + c.path));
    }
  }
  EXPECT_EQ(engine->read_plain_path("d", "a.b[1]"), std::optional(ScriptValue(gbk("二"))));
  EXPECT_EQ(engine->read_plain_path("d", "a.b[2].c"), std::optional(ScriptValue(true)));
  // A missing root still gives a value, empty, not nullopt: the path is plain even when nothing is
  // there.
  EXPECT_EQ(engine->read_plain_path("missing", "a"), std::optional(ScriptValue()));
  EXPECT_EQ(engine->eval("d.s"), ScriptValue(std::string("text")));  // the stack is left clean
}

// A 1024-byte heap limit is too small for create to return an engine.
TEST(ScriptControl, TooLittleMemoryMeansNoEngine) {
  EXPECT_FALSE(ScriptControl::create(1024));
}

// With an 8 MB limit, a 16 MB JSON text fails to load and an endless push loop fails its eval, yet
// the same engine still evaluates afterwards.
TEST(ScriptControl, RunningOutOfMemoryFailsTheCallNotTheProgram) {
  auto engine = ScriptControl::create(std::size_t{8} << 20);
  ASSERT_TRUE(engine);
  ASSERT_TRUE(engine->set_language("JavaScript"));
  std::string big = "\"" + std::string(std::size_t{16} << 20, 'x') + "\"";
  EXPECT_FALSE(engine->load_json("doc", big));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(
      engine->eval("var a=[]; for(;;) a.push('grow the heap until it fails '+a.length)")));
  // Dropping the array frees the heap the loop filled, so the next eval has room.
  engine->eval("a = null");
  EXPECT_EQ(engine->eval("6*7"), ScriptValue(42.0));
}

// Free converters. Text writes numbers with up to 15 significant digits, so 1234567890123456
// becomes 1.23456789012346e+15. Number reads a string with surrounding spaces or an exponent, but
// gives 0 when letters follow the digits. Bool is true for the string "True" but false for "abc",
// " 42 " and the empty string, so a string is not judged by being non-empty. For numbers, only
// zero is false.
TEST(ScriptControl, ValuesTakenAsTextNumberAndBoolean) {
  struct Case {
    ScriptValue value;
    std::string text;
    double number;
    bool boolean;
  };
  const std::vector<Case> cases = {
      {std::monostate{}, "", 0, false},
      {std::string("abc"), "abc", 0, false},
      {std::string(" 42 "), " 42 ", 42, false},
      {std::string("4.5e1"), "4.5e1", 45, false},
      {std::string("12abc"), "12abc", 0, false},
      {std::string("True"), "True", 0, true},
      {std::string(""), "", 0, false},
      {3.0, "3", 3, true},
      {0.1, "0.1", 0.1, true},
      {1234567890123456.0, "1.23456789012346e+15", 1234567890123456.0, true},
      {0.0, "0", 0, false},
      {true, "true", 1, true},
      {false, "false", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(platform::script_value_text(c.value), c.text);
    EXPECT_EQ(platform::script_value_number(c.value), c.number);
    EXPECT_EQ(platform::script_value_bool(c.value), c.boolean);
  }
}

}  // namespace
