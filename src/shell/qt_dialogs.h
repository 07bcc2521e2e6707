#pragma once
// The program's dialogs and message boxes on Qt: a folder chooser with the
// prompt above the folder tree and an editable path, the open-file dialog and
// a message box with one OK button. Every call blocks until answered (timers
// keep running meanwhile). Needs a live shell::Application.
#include "platform/dialogs.h"

namespace shell {

class QtDialogs : public platform::Dialogs {
 public:
  std::string choose_folder(std::string_view prompt) override;
  std::string open_file(std::string_view initial_folder, std::string_view filter) override;
  void message_box(std::string_view text, std::string_view title,
                   platform::MessageIcon icon) override;
};

}  // namespace shell
