#pragma once
// The program's dialogs and message boxes on Qt: a folder chooser with the
// prompt above the folder tree and an editable path, the open-file dialog and
// a message box with one OK button. Each opens modal to the application and
// returns at once; the answer comes when the user gives it. Needs a live
// shell::Application.
#include "platform/dialogs.h"

namespace shell {

class QtDialogs : public platform::Dialogs {
 public:
  void choose_folder(std::string_view prompt, std::function<void(std::string)> done) override;
  void open_file(std::string_view initial_folder, std::string_view filter,
                 std::function<void(std::string)> done) override;
  void message_box(std::string_view text, std::string_view title,
                   platform::MessageIcon icon) override;
  void fatal_error(std::string_view text, std::string_view title) override;
};

}  // namespace shell
