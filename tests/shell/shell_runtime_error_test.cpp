// The runtime error box: its text, its title, and the end of the process with
// exit code -1; the 1-based lists whose bad index is such an error.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/dialogs.h"
#include "shell/gbk_text.h"
#include "shell/runtime_error.h"
#include "shell/text_list.h"
#include "text/gbk.h"

namespace {

using shell::gbk;

// Shows the box on stderr in UTF-8, so the death test can read what it said.
class StderrDialogs : public platform::Dialogs {
 public:
  // Both file pickers answer at once with an empty string, so any code that reaches them inside a
  // death test goes on as if the user had cancelled.
  void choose_folder(std::string_view, std::function<void(std::string)> done) override { done({}); }
  void open_file(std::string_view, std::string_view,
                 std::function<void(std::string)> done) override {
    done({});
  }
  // An ordinary message box writes a marker that differs from the error box, so a runtime error
  // shown through message_box would not match the death tests' expected text.
  void message_box(std::string_view, std::string_view, platform::MessageIcon) override {
    std::fprintf(stderr, "[not the error box]");
  }
  // Title and text arrive as GBK and are turned into UTF-8 so that matchers written as UTF-8
  // literals can find them; the flush puts the text on stderr before the process ends.
  void fatal_error(std::string_view text, std::string_view title) override {
    std::fprintf(stderr, "[box title=%s stop=1]%s[/box]", text::gbk_to_utf8(title).c_str(),
                 text::gbk_to_utf8(text).c_str());
    std::fflush(stderr);
  }
};

std::string utf8(const std::string& gbk_text) {
  return text::gbk_to_utf8(gbk_text);
}

// A non-zero code adds the code line and a non-empty message adds the message line; with code 0
// and no message, only the heading and its blank line remain.
TEST(RuntimeErrorText, CodeBlockOnlyForNonZeroCodesMessageBlockOnlyWithAMessage) {
  struct Case {
    int code;
    std::u8string_view message;
    std::u8string_view text;
  };
  const Case cases[] = {
      {1, u8"数组成员引用下标超出定义范围",
       u8"运行时出错!\r\n\r\n错误代码：1\r\n\r\n错误信息：数组成员引用下标超出定义范围\r\n"},
      {4, u8"数组成员引用下标必须大于等于1",
       u8"运行时出错!\r\n\r\n错误代码：4\r\n\r\n错误信息：数组成员引用下标必须大于等于1\r\n"},
      {0, u8"载入启动窗口失败", u8"运行时出错!\r\n\r\n错误信息：载入启动窗口失败\r\n"},
      {6, u8"", u8"运行时出错!\r\n\r\n错误代码：6\r\n\r\n"},
      {0, u8"", u8"运行时出错!\r\n\r\n"},
  };
  // Both sides go through GBK and back to UTF-8, so a failure prints readable text.
  for (const Case& c : cases)
    EXPECT_EQ(utf8(shell::runtime_error_text(c.code, gbk(c.message))), utf8(gbk(c.text)))
        << "code " << c.code;
}

// An exit status of -1 reaches the parent as its low eight bits, which is 255.
TEST(RuntimeErrorDeathTest, ShowsOneStopBoxTitledErrorThenExitsWithMinusOne) {
  EXPECT_EXIT(
      {
        StderrDialogs dialogs;
        shell::set_runtime_error_dialogs(&dialogs);
        shell::runtime_error(0, gbk(u8"载入启动窗口失败"));
      },
      testing::ExitedWithCode(255),
      testing::HasSubstr(
          "[box title=错误 stop=1]运行时出错!\r\n\r\n错误信息：载入启动窗口失败\r\n[/box]"));
}

// Both 0 and -1 lie below the first index, 1; each one runs in its own child process.
TEST(TextListDeathTest, IndexBelowOneIsRuntimeErrorFour) {
  for (long long bad : {0LL, -1LL}) {
    EXPECT_EXIT(
        {
          StderrDialogs dialogs;
          shell::set_runtime_error_dialogs(&dialogs);
          shell::TextList list;
          list.append("a");
          (void)list.at(bad);
        },
        testing::ExitedWithCode(255),
        testing::HasSubstr("错误代码：4\r\n\r\n错误信息：数组成员引用下标必须大于等于1\r\n[/box]"))
        << bad;
  }
}

// With two entries, 3 is the smallest index that is out of range.
TEST(TextListDeathTest, IndexAboveTheLengthIsRuntimeErrorOne) {
  EXPECT_EXIT(
      {
        StderrDialogs dialogs;
        shell::set_runtime_error_dialogs(&dialogs);
        shell::TextList list;
        list.append("a");
        list.append("b");
        (void)list.at(3);
      },
      testing::ExitedWithCode(255),
      testing::HasSubstr("错误代码：1\r\n\r\n错误信息：数组成员引用下标超出定义范围\r\n[/box]"));
}

// at returns a reference: assigning through at(2) changes the second entry, which items() then
// shows as its last element.
TEST(TextList, IndexesFromOne) {
  shell::TextList list;
  list.append("first");
  list.append("second");
  EXPECT_EQ(list.at(1), "first");
  EXPECT_EQ(list.at(2), "second");
  list.at(2) = "changed";
  EXPECT_EQ(list.items().back(), "changed");
}

}  // namespace
