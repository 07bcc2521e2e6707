#pragma once
// The modal dialogs and message boxes the program shows. The program installs
// Qt dialogs (in the shell); tests install ScriptedDialogs. Every call blocks
// until the user has answered. Texts are the program's GBK texts.
#include <string>
#include <string_view>

namespace platform {

enum class MessageIcon { none, information, stop };

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Folder chooser with an edit box for typing a path; `prompt` stands above
  // the folder tree. Returns the chosen folder without a trailing "/" (the
  // root keeps its "/"), or "" when cancelled.
  virtual std::string choose_folder(std::string_view prompt) = 0;
  // Open-file dialog starting in `initial_folder` with a wildcard `filter`
  // such as "*.mp3". Returns the chosen file's full path, or "" when cancelled.
  virtual std::string open_file(std::string_view initial_folder, std::string_view filter) = 0;
  // Message box with one OK button.
  virtual void message_box(std::string_view text, std::string_view title, MessageIcon icon) = 0;
};

}  // namespace platform
