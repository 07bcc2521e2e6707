#pragma once
// The dialogs and message boxes the program shows. The program installs Qt
// dialogs (in the shell); tests install ScriptedDialogs. A dialog is opened
// and the call returns at once; its answer comes later, to `done`, on the
// window thread (ScriptedDialogs answers before returning). Texts are the
// program's GBK texts.
#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class MessageIcon { none, information, stop };

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Folder chooser with an edit box for typing a path; `prompt` stands above
  // the folder tree. Answers the chosen folder without a trailing "/" (the
  // root keeps its "/"), or "" when cancelled.
  virtual void choose_folder(std::string_view prompt, std::function<void(std::string)> done) = 0;
  // Open-file dialog starting in `initial_folder` with a wildcard `filter`
  // such as "*.mp3". Answers the chosen file's full path, or "" when cancelled.
  virtual void open_file(std::string_view initial_folder, std::string_view filter,
                         std::function<void(std::string)> done) = 0;
  // Message box with one OK button; it stays until the user dismisses it.
  virtual void message_box(std::string_view text, std::string_view title, MessageIcon icon) = 0;
  // The report of an error the program cannot go on from: blocks until the
  // user has read it, because the program ends right after.
  virtual void fatal_error(std::string_view text, std::string_view title) = 0;
};

}  // namespace platform
