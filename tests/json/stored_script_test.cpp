/*
 * Tests json::stored_script, a JavaScript text loaded into a ScriptControl engine either whole
 * through add_code or through json::load_stored_script. When the engine already has JSON, the
 * script leaves it in place; when JSON has been removed, it installs its own parse and stringify.
 * It also provides toJSONString and get__count helpers, plus toJSON methods on Date, String,
 * Number and Boolean where the engine lacks them. Each test hides the engine's own pieces in
 * globals before loading, so the script's versions can be compared with them case by case.
 */
#include "json/stored_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/script_control.h"

namespace {

using platform::ScriptValue;

// An engine where the stored script had to bring its own JSON: the engine's
// JSON is put aside as `native` before the script is loaded.
std::unique_ptr<platform::ScriptControl> engine_without_json() {
  auto engine = platform::ScriptControl::create();
  EXPECT_TRUE(engine && engine->set_language("JavaScript"));
  if (!engine) return engine;
  // Hiding JSON before the load forces the stored script to install its own, while native keeps
  // the original for comparison.
  EXPECT_TRUE(engine->add_code("var native = JSON; JSON = undefined;"));
  EXPECT_TRUE(json::load_stored_script(*engine));
  // The script's JSON must differ from the saved one and expose a parse function; failures are
  // only recorded, so callers assert the returned engine.
  EXPECT_EQ(engine->eval("JSON !== native && typeof JSON.parse"),
            ScriptValue(std::string("function")));
  return engine;
}

TEST(StoredScript, KeepsTheEnginesOwnJson) {
  // Loaded in parts or as one text, with or without the engine's JSON, the
  // script leaves the same things behind.
  for (bool whole : {false, true}) {
    for (bool has_json : {true, false}) {
      SCOPED_TRACE(std::string(whole ? "whole text" : "in parts") +
                   (has_json ? ", engine JSON" : ", own JSON"));
      auto engine = platform::ScriptControl::create();
      ASSERT_TRUE(engine && engine->set_language("JavaScript"));
      // nativeParse is kept so that the parse function itself, and not just the JSON object, can
      // be checked for identity afterwards.
      ASSERT_TRUE(engine->add_code("var native = JSON, nativeParse = JSON.parse;"));
      if (!has_json) {
        ASSERT_TRUE(engine->add_code("JSON = undefined;"));
      }
      ASSERT_TRUE(whole ? engine->add_code(json::stored_script())
                        : json::load_stored_script(*engine));
      // The identity holds only when the engine had JSON; when the script brought its own, both
      // comparisons are false.
      EXPECT_EQ(engine->eval("JSON === native && JSON.parse === nativeParse"),
                ScriptValue(has_json));
      EXPECT_EQ(engine->eval("JSON.parse('[1,{\"a\":\"b\"}]')[1].toJSONString()"),
                ScriptValue(std::string(R"({"a":"b"})")));
      // get__count gives an array's length and an object's member count: 3 for [1,2,3], 0 for {}.
      EXPECT_EQ(engine->eval("get__count([1,2,3])"), ScriptValue(3.0));
      EXPECT_EQ(engine->eval("get__count({})"), ScriptValue(0.0));
      // Loading it twice adds nothing more to Object.prototype.
      ASSERT_TRUE(json::load_stored_script(*engine));
      // Even after a second load, {a:1} still counts 1, so the second load adds no member that
      // get__count would see.
      EXPECT_EQ(engine->eval("get__count({a:1})"), ScriptValue(1.0));
    }
  }
}

TEST(StoredScript, OwnJsonWritesWhatTheEnginesWould) {
  auto engine = engine_without_json();
  ASSERT_TRUE(engine);
  const std::vector<std::string> values = {
      "null",
      "true",
      "-0.5e-3",
      "'plain'",
      "'quote \" backslash \\\\ tab \\t nl \\n ctl \\u0001 \\u001f'",
      "'\\u4e2d\\ud83d\\ude00'",
      "[]",
      "{}",
      "[1,'two',[3,[4]],{five:5}]",
      "{a:1,b:undefined,c:function(){},d:[undefined,function(){}],e:null}",
      "{n:NaN,i:Infinity,m:-Infinity}",
      "new Date(Date.UTC(2024,4,9,1,2,3,4))",
      "{s:new String('boxed'),n:new Number(7),b:new Boolean(false)}",
      "{toJSON:function(k){return 'custom:'+k}}",
      "{'__proto__':1,'key with space':2,'':3}",
  };
  for (const auto& v : values) {
    SCOPED_TRACE(v);
    // native must produce a value, so a case that native cannot write does not pass just because
    // both sides come back empty.
    ScriptValue native = engine->eval("native.stringify(" + v + ")");
    EXPECT_FALSE(std::holds_alternative<std::monostate>(native));
    EXPECT_EQ(engine->eval("JSON.stringify(" + v + ")"), native);
    EXPECT_EQ(engine->eval("JSON.stringify(" + v + ", null, 2)"),
              engine->eval("native.stringify(" + v + ", null, 2)"));
  }
  // With an array replacer, only the listed keys are kept, at every depth: b and d drop out.
  EXPECT_EQ(engine->eval("JSON.stringify({a:1,b:2,c:{a:3,d:4}}, ['a','c'])"),
            ScriptValue(std::string(R"({"a":1,"c":{"a":3}})")));
  EXPECT_EQ(engine->eval("JSON.stringify({a:1,b:'x'}, function(k,v){return k=='b'?undefined:v})"),
            ScriptValue(std::string(R"({"a":1})")));
  EXPECT_EQ(engine->eval("JSON.stringify([1],null,'--')"), ScriptValue(std::string("[\n--1\n]")));
  // A cycle makes stringify throw, and eval turns the throw into an empty ScriptValue.
  EXPECT_EQ(engine->eval("var o={}; o.self=o; JSON.stringify(o)"), ScriptValue());
  EXPECT_EQ(engine->eval("JSON.stringify(undefined)"), ScriptValue());
}

// Each case text becomes a single-quoted script literal, is parsed by both parsers, and is written
// back with native.stringify so the two results compare as text. An invalid text makes both parses
// throw, so both results are empty.
TEST(StoredScript, OwnJsonReadsWhatTheEnginesWould) {
  auto engine = engine_without_json();
  ASSERT_TRUE(engine);
  struct Case {
    const char* text;
    bool valid;
  };
  const std::vector<Case> cases = {
      {R"({"a":[1,-2.5e3,true,false,null,"s"],"b":{"c":{}}})", true},
      {R"( [ 1 , [ ] , { } ] )", true},
      {R"("esc \" \\ \/ \b \f \n \r \t \u4e2D")", true},
      {R"({"__proto__":{"x":1},"y":2})", true},
      {"0", true},
      {"-0.125", true},
      {"{\"a\":1}", true},
      {"", false},
      {"{", false},
      {"[1,]", false},
      {"{a:1}", false},
      {"{'a':1}", false},
      {"01", false},
      {"1.", false},
      {".5", false},
      {"+1", false},
      {"\"raw\nline\"", false},
      {"\"bad \\x escape\"", false},
      {"\"\\u12\"", false},
      {"tru", false},
      {"nulll", false},
      {"[1] [2]", false},
      {"(function(){while(true){}})()", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Backslashes and single quotes get a backslash, and a newline becomes \n. The literal then
    // holds the case's exact characters, so the raw-newline case reaches the parser with a real
    // newline inside a JSON string, which must be refused.
    std::string literal = "'";
    for (const char* p = c.text; *p; ++p) {
      if (*p == '\\' || *p == '\'') literal += '\\';
      if (*p == '\n') {
        literal += "\\n";
        continue;
      }
      literal += *p;
    }
    literal += "'";
    ScriptValue own = engine->eval("native.stringify(JSON.parse(" + literal + "))");
    ScriptValue native = engine->eval("native.stringify(native.parse(" + literal + "))");
    EXPECT_EQ(std::holds_alternative<std::string>(own), c.valid);
    EXPECT_EQ(own, native);
  }
  // A __proto__ key is an own member, not the prototype.
  EXPECT_EQ(engine->eval(R"(JSON.parse('{"__proto__":{"x":1}}').x)"), ScriptValue());
  // The reviver multiplies every number by ten, so [2,3] becomes [20,30] and [1][1] reads 30.
  EXPECT_EQ(
      engine->eval(
          R"(JSON.parse('[1,[2,3]]', function(k,v){return typeof v=='number'?v*10:v})[1][1])"),
      ScriptValue(30.0));
  // A reviver that returns undefined removes that member, so a reads as nothing.
  EXPECT_EQ(
      engine->eval(R"(JSON.parse('{"a":1,"b":2}', function(k,v){return k=='a'?undefined:v}).a)"),
      ScriptValue());
}

// Date.prototype.toJSON is deleted first and saved as nativeDate, so the script's own version is
// the one under test. Dates are written in UTC with milliseconds, an invalid date gives no text,
// and boxed primitives give their plain values. The cases run once for each way of loading.
TEST(StoredScript, OwnToJsonMethodsWhereTheEngineHasNone) {
  struct Case {
    const char* script;
    ScriptValue expected;
  };
  const std::vector<Case> cases = {
      {"Date.prototype.toJSON !== nativeDate", true},
      {"new Date(Date.UTC(2024,4,9,1,2,3,4)).toJSON()", std::string("2024-05-09T01:02:03.004Z")},
      {"new Date(Date.UTC(1999,11,31,23,59,59,999)).toJSON()",
       std::string("1999-12-31T23:59:59.999Z")},
      {"new Date(NaN).toJSON()", std::monostate{}},
      {"JSON.stringify([new Date(0)])", std::string(R"(["1970-01-01T00:00:00.000Z"])")},
      {"new String('s').toJSON()", std::string("s")},
      {"new Number(4).toJSON()", 4.0},
      {"new Boolean(true).toJSON()", true},
  };
  for (bool whole : {false, true}) {
    SCOPED_TRACE(whole ? "whole text" : "in parts");
    auto engine = platform::ScriptControl::create();
    ASSERT_TRUE(engine && engine->set_language("JavaScript"));
    ASSERT_TRUE(
        engine->add_code("var nativeDate = Date.prototype.toJSON; delete Date.prototype.toJSON;"));
    ASSERT_TRUE(whole ? engine->add_code(json::stored_script())
                      : json::load_stored_script(*engine));
    for (const auto& c : cases) {
      SCOPED_TRACE(c.script);
      EXPECT_EQ(engine->eval(c.script), c.expected);
    }
  }
}

}  // namespace
