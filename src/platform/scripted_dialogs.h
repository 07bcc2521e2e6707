#pragma once
// A Dialogs stand-in for tests: answers come from queues the test fills, and
// every call is recorded so that tests can check prompts and message texts.
#include <deque>
#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace platform {

class ScriptedDialogs : public Dialogs {
 public:
  struct Call {
    std::string kind;   // "choose_folder", "open_file", "message_box" or "fatal_error"
    std::string text;   // prompt, initial folder, or message text
    std::string extra;  // -, filter, or title
  };

  // Answers handed out in order; an empty queue answers "" (cancel).
  std::deque<std::string> folder_answers;
  std::deque<std::string> file_answers;
  std::vector<Call> calls;

  void choose_folder(std::string_view prompt, std::function<void(std::string)> done) override {
    calls.push_back({"choose_folder", std::string(prompt), {}});
    done(take(folder_answers));
  }
  void open_file(std::string_view initial_folder, std::string_view filter,
                 std::function<void(std::string)> done) override {
    calls.push_back({"open_file", std::string(initial_folder), std::string(filter)});
    done(take(file_answers));
  }
  void message_box(std::string_view text, std::string_view title, MessageIcon) override {
    calls.push_back({"message_box", std::string(text), std::string(title)});
  }
  void fatal_error(std::string_view text, std::string_view title) override {
    calls.push_back({"fatal_error", std::string(text), std::string(title)});
  }

 private:
  static std::string take(std::deque<std::string>& q) {
    if (q.empty()) return {};
    std::string s = std::move(q.front());
    q.pop_front();
    return s;
  }
};

}  // namespace platform
