// The tab lists' popup menu "网络" and its search by song and by singer, from
// each of the three lists, through the real main window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main_window_fixture.h"
#include "popup_watch.h"
#include "support/recording_server.h"

namespace {

using catalogue_test::MainWindowTest;
using catalogue_test::PopupWatch;
using testing_support::RecordedRequest;
using testing_support::RecordingServer;
using testing_support::Reply;
namespace units = shell::units;

// Rows named after where they come from: "<origin> song <i>" by "<origin> singer <i>".
std::string list_json(const std::string& member, const std::string& origin, int count) {
  // Builds {"data":{member:[...]}}. For example, list_json("list", "found", 3) gives rids found0
  // to found2, names "found song 0" to "found song 2" and artists "found singer 0" to "found
  // singer 2".
  std::string list;
  for (int i = 0; i < count; ++i) {
    if (i) list += ",";
    const std::string n = std::to_string(i);
    list += R"({"rid":")" + origin + n + R"(","name":")" + origin + " song " + n +
            R"(","artist":")" + origin + " singer " + n +
            R"(","songTimeMinutes":"01:00","pic":""})";
  }
  return R"({"data":{")" + member + R"(":[)" + list + "]}}";
}

// Takes the text between "key=" and the next '&'. For example, "...?key=%61&pageNo=1&..." gives
// "%61".
std::string key_of(const RecordedRequest& r) {
  const auto at = r.target().find("key=");
  return r.target().substr(at + 4, r.target().find('&', at) - at - 4);
}

// Percent-encodes every byte, letters included, with upper-case hex. For example, "a" becomes
// "%61", and a UTF-8 byte 0xE9 becomes "%E9".
std::string encoded(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) out += std::string("%") + hex[c >> 4] + hex[c & 15];
  return out;
}

class PopupSearch : public MainWindowTest {
 protected:
  void SetUp() override {
    // Every catalogue reply is one page of 3 rows.
    catalogue.set_handler(
        [](const RecordedRequest&) { return Reply::text(list_json("list", "found", 3)); });
    web.set_handler([](const RecordedRequest& r) {
      // The chart server tells the two lists apart only by this query part. Each list gets 4 rows.
      const bool soaring = r.target().find("bangId=93&") != std::string::npos;
      return Reply::text(list_json("musicList", soaring ? "soaring" : "douyin", 4));
    });
    // The third base points nowhere.
    start(catalogue.base_url(), web.base_url(), catalogue_test::dead_base());
    type_keyword("first");
    press_enter();
    press_enter();  // two pages: 6 rows, then "没有更多了" below the short second
    // Later counts then see only what the test itself causes.
    catalogue.clear_requests();
  }
  // The watch is created before the right-button press. The popup shows without waiting, and the
  // watch's timer catches it while serve_until pumps events.
  std::vector<std::string> right_click(shell::UnitRef list) {
    PopupWatch watch;
    act(list, shell::kRightDown, {10, 10, 0});
    serve_until([&watch] { return watch.seen(); });
    return watch.captions();
  }
  RecordingServer catalogue;
  RecordingServer web;
};

// Row 2 of each list must name both search items. Showing the popup must send no catalogue
// request.
TEST_F(PopupSearch, CaptionsNameTheSelectedRowOfEachList) {
  struct Case {
    int page;
    shell::UnitRef list;
    std::string origin;
  };
  const Case cases[] = {{0, units::kSearchList, "found"},
                        {1, units::kChartDouyinList, "douyin"},
                        {2, units::kChartSoaringList, "soaring"}};
  for (const auto& c : cases) {
    show_tab(c.page);
    select_row(c.list, 2);
    EXPECT_EQ(right_click(c.list),
              (std::vector<std::string>{"试听", "下载歌曲", "搜索:" + c.origin + " song 2",
                                        "搜索:" + c.origin + " singer 2"}))
        << c.origin;
    // The captions stay until the next right-click.
    EXPECT_EQ(caption_of(units::kMenuSearchSong), "搜索:" + c.origin + " song 2");
    EXPECT_EQ(caption_of(units::kMenuSearchSinger), "搜索:" + c.origin + " singer 2");
  }
  // No case above may have reached the catalogue.
  EXPECT_EQ(catalogue.request_count(), 0u);
}

// Each case pages on first, then picks row 1 and one search item. The request must be a fresh
// search for that row's text.
TEST_F(PopupSearch, SearchBySongOrSingerFromEachListStartsANewSearchOnPageZero) {
  struct Case {
    int page;
    shell::UnitRef list;
    std::string origin;
    shell::UnitRef item;
    std::string searched;
  };
  const Case cases[] = {
      {0, units::kSearchList, "found", units::kMenuSearchSong, "found song 1"},
      {0, units::kSearchList, "found", units::kMenuSearchSinger, "found singer 1"},
      {1, units::kChartDouyinList, "douyin", units::kMenuSearchSong, "douyin song 1"},
      {1, units::kChartDouyinList, "douyin", units::kMenuSearchSinger, "douyin singer 1"},
      {2, units::kChartSoaringList, "soaring", units::kMenuSearchSong, "soaring song 1"},
      {2, units::kChartSoaringList, "soaring", units::kMenuSearchSinger, "soaring singer 1"},
  };
  for (const auto& c : cases) {
    // Page on through the current results first: the popup search starts over.
    press_enter();
    // Clearing after the page-on leaves only the popup's request to count.
    catalogue.clear_requests();
    show_tab(c.page);
    select_row(c.list, 1);
    right_click(c.list);
    act(c.item, shell::kMenuSelected);
    // One request only. The popup search sends a single page.
    ASSERT_EQ(catalogue.request_count(), 1u) << c.searched;
    const auto request = catalogue.requests()[0];
    EXPECT_EQ(key_of(request), encoded(c.searched));
    // Page one is asked even though earlier paging went further.
    EXPECT_NE(request.target().find("&pageNo=1&"), std::string::npos) << request.target();
    EXPECT_EQ(caption_of(units::kSearchBox), c.searched);
    // The search tab is shown, whichever tab the popup came from.
    EXPECT_EQ(ui->number(units::kTabs, shell::Prop::current_index), 0);
    // Three rows: the new page replaces the old rows rather than adding to them.
    EXPECT_EQ(ui->row_count(units::kSearchList), 3) << c.searched;
    // After a page of rows, the next Enter would page on.
    EXPECT_TRUE(state.core.search().load_more);
  }
}

TEST_F(PopupSearch, WithoutASelectedRowTheSearchItemsDoNothing) {
  show_tab(1);
  // Row -1 leaves the list with no selection.
  select_row(units::kChartDouyinList, -1);
  // Without a selection, the caption ends right after "搜索:".
  EXPECT_EQ(right_click(units::kChartDouyinList)[2], "搜索:");
  act(units::kMenuSearchSong, shell::kMenuSelected);
  act(units::kMenuSearchSinger, shell::kMenuSelected);
  EXPECT_EQ(catalogue.request_count(), 0u);
  // The 7 rows are the 6 from SetUp plus the "没有更多了" row, left untouched.
  EXPECT_EQ(ui->row_count(units::kSearchList), 7);
  EXPECT_EQ(ui->number(units::kTabs, shell::Prop::current_index), 1);
}

}  // namespace
