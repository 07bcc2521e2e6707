// The typed readers on replies as the services send them (UTF-8) and on
// replies that are broken or hostile.
#include "json/replies.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

using json::LyricLine;
using json::TrackRow;
using Rows = std::optional<std::vector<TrackRow>>;

// Unlike the helper in the document test, this returns the reply as the UTF-8 it was stored in;
// that is the form the typed readers get here.
std::string fixture(const std::string& name) {
  std::string utf8 = testing_support::read_file(std::string(TUNEWELL_JSON_FIXTURES) + "/" + name);
  EXPECT_FALSE(utf8.empty()) << name;
  return utf8;
}

// Wraps `inside` in `depth` arrays; nested(2, "1") is [[1]].
std::string nested(int depth, const std::string& inside) {
  return std::string(depth, '[') + inside + std::string(depth, ']');
}

// A search reply whose list is `list`.
std::string search_page(const std::string& list) {
  // The list sits two objects deep, under data, which adds two levels to the nesting of whatever
  // it holds.
  return R"({"code":200,"data":{"total":"1","list":)" + list + "}}";
}

// A one-row search reply whose track has `member` as its name (member text as
// it stands in the reply, quotes included).
std::string named(const std::string& member) {
  // The row has rid 1 and only the given name, so its expected row is with_song of the decoded
  // name.
  return search_page(R"([{"rid":1,"name":)" + member + "}]");
}

TrackRow with_song(const std::string& song) {
  // First field "1", second the song, the other four empty, matching the row that named()
  // produces.
  return {"1", song, "", "", "", ""};
}

const std::vector<TrackRow>& search_rows() {
  // Static, so the cases below can hold references to these rows.
  static const std::vector<TrackRow> rows = {
      {"40098317", "阿刁 (Live)", "苏晚", "05:21",
       "https://img4.kuwo.cn/star/albumcover/120/19/46/2144628227.jpg", "歌手第二季&nbsp;第2期"},
      {"44381432", "阿刁(Dj培仔&nbsp;Remix&nbsp;2018)", "林小北", "07:46",
       "https://img1.kuwo.cn/star/starheads/120/5/40/40754138.jpg", ""},
      {"228912", "Rain's Song", "Mira", "03:19",
       "https://img1.kwcdn.kuwo.cn/star/albumcover/240/30/97/4276557883.jpg", "Rain"}};
  return rows;
}

const std::vector<TrackRow>& chart_rows() {
  static const std::vector<TrackRow> rows = {
      {"152625049", "夜空信号(抖音热播版)", "林小北&苏晚", "02:53",
       "https://img2.kuwo.cn/star/albumcover/500/3/31/152625049.jpg", "夜空信号"},
      {"150356349", "别知己(3D环绕版)", "阿木", "04:38",
       "https://img2.kuwo.cn/star/starheads/500/3/31/150356349.jpg", ""},
      {"228908", "Blue Hour", "Lin &amp; Wei", "03:21",
       "https://img2.kuwo.cn/star/albumcover/500/3/31/228908.jpg", "Blue Hour (EP)"}};
  return rows;
}

const std::vector<LyricLine>& lyric_lines() {
  // Each line gives its time text first, then its lyric, the order in which read_lyric_lines
  // returns them.
  static const std::vector<LyricLine> lines = {
      {"0.0", "夜空信号 - 林小北"}, {"1.99", "词：林小北"},           {"4.08", "曲：苏晚"},
      {"24.4", "风吹过旧站台"},     {"31.25", "I&apos;m still here"}, {"170.04001", "灯还亮着"}};
  return lines;
}

TEST(Replies, TrackRows) {
  struct Case {
    std::string label;
    std::string reply;
    std::string path;
    Rows rows;
  };
  const std::string search = fixture("catalogue-search.json");
  const std::vector<TrackRow> none;
  // Rows tells the two failures apart. nullopt means the reply is not one JSON value; an empty
  // vector means it parsed but the path holds no array. A list that arrives as an object also
  // gives an empty vector here, unlike get_count on a document.
  const std::vector<Case> cases = {
      {"search page", search, "data.list", search_rows()},
      {"chart", fixture("kuwo-chart.json"), "data.musicList", chart_rows()},
      {"search page read as a chart", search, "data.musicList", none},
      {"chart without its token", fixture("kuwo-chart-csrf-missing.json"), "data.musicList", none},
      {"chart with a wrong token", fixture("kuwo-chart-csrf-invalid.json"), "data.musicList", none},
      {"data is null", fixture("kuwo-lyric-unknown.json"), "data.list", none},
      {"empty list", search_page("[]"), "data.list", none},

      // Not a reply at all.
      {"nothing", "", "data.list", std::nullopt},
      {"error page", "<html><body>502 Bad Gateway</body></html>", "data.list", std::nullopt},
      {"null", "null", "data.list", std::nullopt},
      {"truncated", search.substr(0, search.size() / 2), "data.list", std::nullopt},
      {"last brace missing", search.substr(0, search.size() - 1), "data.list", std::nullopt},
      {"text after the value", search + "x", "data.list", std::nullopt},
      {"two values", search + search, "data.list", std::nullopt},
      {"byte order mark", "\xEF\xBB\xBF" + search, "data.list", std::nullopt},
      {"comment", "/**/" + search, "data.list", std::nullopt},
      {"script", "(function(){while(true){}})()", "data.list", std::nullopt},

      // The list is something else.
      {"list is a text", search_page(R"("no such song")"), "data.list", none},
      {"list is a number", search_page("3"), "data.list", none},
      {"list is null", search_page("null"), "data.list", none},
      {"list is an object", search_page(R"({"0":{"rid":1},"1":{"rid":2}})"), "data.list", none},
      {"data is a list", R"({"data":[{"list":[{"rid":1}]}]})", "data.list", none},
      {"reply is a list", R"([{"rid":1}])", "data.list", none},
      {"reply is a number", "424", "data.list", none},

      // Elements and members of every kind.
      {"elements that are no objects", search_page(R"([1,"x",null,[],true])"), "data.list",
       std::vector<TrackRow>(5)},
      {"missing members", search_page(R"([{"rid":7},{"name":"n","pic":"p"}])"), "data.list",
       std::vector<TrackRow>{{"7", "", "", "", "", ""}, {"", "n", "", "", "p", ""}}},
      {"rid as a text", search_page(R"([{"rid":"40098317"}])"), "data.list",
       std::vector<TrackRow>{{"40098317", "", "", "", "", ""}}},
      {"rid of 13 digits", search_page(R"([{"rid":1765530000456}])"), "data.list",
       std::vector<TrackRow>{{"1765530000456", "", "", "", "", ""}}},
      {"rid past 13 digits", search_page(R"([{"rid":12345678901234567890}])"), "data.list",
       std::vector<TrackRow>{{"1.234567890123e+19", "", "", "", "", ""}}},
      {"rid with a fraction", search_page(R"([{"rid":1.5}])"), "data.list",
       std::vector<TrackRow>{{"1.5", "", "", "", "", ""}}},
      {"rid negative zero", search_page(R"([{"rid":-0}])"), "data.list",
       std::vector<TrackRow>{{"-0", "", "", "", "", ""}}},
      {"rid true", search_page(R"([{"rid":true}])"), "data.list",
       std::vector<TrackRow>{{"true", "", "", "", "", ""}}},
      {"members null, object, list", search_page(R"([{"rid":null,"name":{},"artist":[1]}])"),
       "data.list", std::vector<TrackRow>(1)},
      {"duration as a number", search_page(R"([{"songTimeMinutes":321}])"), "data.list",
       std::vector<TrackRow>{{"", "", "", "321", "", ""}}},
      {"members of every kind",
       search_page(R"([{"rid":-0,"name":1e21,"artist":true,"songTimeMinutes":null,"pic":0.1}])"),
       "data.list", std::vector<TrackRow>{{"-0", "1e+21", "true", "", "0.1", ""}}},

      // Nesting: within the bound the page reads, past it the reply fails.
      {"nesting at the bound", search_page(nested(998, "")), "data.list", std::vector<TrackRow>(1)},
      {"nesting past the bound", search_page(nested(999, "")), "data.list", std::nullopt},
      {"deep nesting", nested(100000, ""), "data.list", std::nullopt},
      {"open nesting", std::string(1 << 20, '{'), "data.list", std::nullopt},
      {"brackets in a name", named("\"" + std::string(5000, '[') + "\""), "data.list",
       std::vector<TrackRow>{with_song(std::string(5000, '['))}},

      // Texts.
      {"escapes", named(R"("a\"b\\c\/d\n\u00e9\ud83d\ude00")"), "data.list",
       std::vector<TrackRow>{with_song("a\"b\\c/d\né\U0001F600")}},
      {"escaped NUL", named(R"("a\u0000b")"), "data.list",
       std::vector<TrackRow>{with_song(std::string("a\0b", 3))}},
      {"entities kept", named(R"("Golden&nbsp;Hour")"), "data.list",
       std::vector<TrackRow>{with_song("Golden&nbsp;Hour")}},
      {"lone surrogate", named(R"("x\ud800y")"), "data.list",
       std::vector<TrackRow>{with_song("x?y")}},
      {"escaped backslash before u", named(R"("\\ud800")"), "data.list",
       std::vector<TrackRow>{with_song("\\ud800")}},
      {"raw tab", named("\"a\tb\""), "data.list", std::nullopt},
      {"unknown escape", named(R"("\x41")"), "data.list", std::nullopt},
      {"short unicode escape", named(R"("\u41")"), "data.list", std::nullopt},

      // Bytes that are not UTF-8: each reads as "?" inside a text, and fails
      // the reply outside one.
      {"stray byte", named("\"x\xFFy\""), "data.list", std::vector<TrackRow>{with_song("x?y")}},
      {"cut sequence", named("\"\xE5\xA4\""), "data.list", std::vector<TrackRow>{with_song("??")}},
      {"cut sequence before a quote", named("\"x\xE5\""), "data.list",
       std::vector<TrackRow>{with_song("x?")}},
      {"overlong slash", named("\"\xC0\xAF\""), "data.list",
       std::vector<TrackRow>{with_song("??")}},
      {"encoded surrogate", named("\"\xED\xA0\x80\""), "data.list",
       std::vector<TrackRow>{with_song("???")}},
      {"past the last plane", named("\"\xF4\x90\x80\x80\""), "data.list",
       std::vector<TrackRow>{with_song("????")}},
      {"GBK text", named("\"\xB0\xA2\xB5\xF3\""), "data.list",
       std::vector<TrackRow>{with_song("????")}},
      {"stray byte outside a text", search_page("[]\xFF"), "data.list", std::nullopt},
  };
  // search_page adds two levels, so nested(998) inside it makes 1000 and reads as one empty row,
  // while 999 makes 1001 and fails the whole reply. Bytes that are not UTF-8 become one '?' each
  // inside a text: two for a cut sequence, four for four GBK bytes.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Rows rows = json::read_track_rows(c.reply, c.path);
    // Comparing whole optionals checks presence, row count and every field at once.
    EXPECT_EQ(rows, c.rows);
  }
}

TEST(Replies, TrackRowsWhenNumbersComeAsTexts) {
  // Some years the services send ids and durations as texts.
  const std::regex number_member(R"re("(rid|duration)":(\d+))re");
  struct Case {
    const char* fixture;
    const char* path;
    const std::vector<TrackRow>& rows;
  };
  for (const Case& c : {Case{"catalogue-search.json", "data.list", search_rows()},
                        Case{"kuwo-chart.json", "data.musicList", chart_rows()}}) {
    SCOPED_TRACE(c.fixture);
    const std::string reply =
        std::regex_replace(fixture(c.fixture), number_member, "\"$1\":\"$2\"");
    // Guards against a pattern that matches nothing, which would make this test repeat the plain
    // one.
    ASSERT_NE(reply, fixture(c.fixture));
    EXPECT_EQ(json::read_track_rows(reply, c.path), c.rows);
  }
}

TEST(Replies, PlayLink) {
  struct Case {
    std::string label;
    std::string reply;
    std::optional<std::string> link;
  };
  // nullopt comes only from a reply that fails to parse. A reply that parses without a text or
  // number in data gives the empty text, and a number in data follows the same 13-digit rule.
  const std::vector<Case> cases = {
      {"link", fixture("catalogue-link.json"),
       "https://er-sycdn.kuwo.cn/bf541667ceda4767ec41d9877394dbad/69300a68/resource/n1/320/90/1/"
       "1788494289.mp3"},
      {"unknown id", fixture("catalogue-link-missing.json"), ""},
      {"data null", R"({"data":null})", ""},
      {"data a number", R"({"data":40098317})", "40098317"},
      {"data past 13 digits", R"({"data":12345678901234567890})", "1.234567890123e+19"},
      {"data an object", R"({"data":{"url":"http://x/"}})", ""},
      {"reply a list", R"(["http://x/"])", ""},
      {"reply a text", R"("http://x/")", ""},
      {"escaped slashes", R"({"data":"http:\/\/x\/a.mp3"})", "http://x/a.mp3"},
      {"nothing", "", std::nullopt},
      {"null", "null", std::nullopt},
      {"error page", "Service Unavailable", std::nullopt},
      {"truncated", R"({"data":"http://x/)", std::nullopt},
      {"deep nesting", nested(5000, ""), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(json::read_play_link(c.reply), c.link);
  }
}

TEST(Replies, LyricLines) {
  struct Case {
    std::string label;
    std::string reply;
    std::vector<LyricLine> lines;
  };
  // read_lyric_lines returns a plain vector, so a reply that does not parse and one without lyrics
  // both give no lines. An element that is no object still yields a line, with both texts empty.
  const std::vector<Case> cases = {
      {"lyric", fixture("kuwo-lyric.json"), lyric_lines()},
      {"no lyric", fixture("kuwo-lyric-none.json"), {}},
      {"unknown id", fixture("kuwo-lyric-unknown.json"), {}},
      {"not JSON", "<html></html>", {}},
      {"truncated", fixture("kuwo-lyric.json").substr(0, 100), {}},
      {"list is an object", R"({"data":{"lrclist":{"0":{"time":"1"}}}})", {}},
      {"time as a number",
       R"({"data":{"lrclist":[{"time":24.4,"lineLyric":"x"}]}})",
       {{"24.4", "x"}}},
      {"escaped text",
       R"({"data":{"lrclist":[{"time":1.5,"lineLyric":"\u266a"}]}})",
       {{"1.5", "♪"}}},
      {"members missing",
       R"({"data":{"lrclist":[{},{"lineLyric":"y"},7]}})",
       {{"", ""}, {"", "y"}, {"", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(json::read_lyric_lines(c.reply), c.lines);
  }
}

}  // namespace
