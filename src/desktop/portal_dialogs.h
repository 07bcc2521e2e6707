#pragma once
// The desktop's own folder and file choosers, through the FileChooser of
// xdg-desktop-portal on the session bus; where no portal answers (no bus, no
// portal, a portal without a file chooser) the program's own Qt dialogs open
// instead. Message boxes are always the program's own.
#include "platform/dialogs.h"

namespace desktop {

class PortalDialogs final : public platform::Dialogs {
 public:
  // `fallback` outlives this.
  explicit PortalDialogs(platform::Dialogs& fallback) : fallback_(fallback) {}

  void choose_folder(std::string_view prompt, std::function<void(std::string)> done) override;
  void open_file(std::string_view initial_folder, std::string_view filter,
                 std::function<void(std::string)> done) override;
  void message_box(std::string_view text, std::string_view title,
                   platform::MessageIcon icon) override {
    fallback_.message_box(text, title, icon);
  }
  void fatal_error(std::string_view text, std::string_view title) override {
    fallback_.fatal_error(text, title);
  }

 private:
  platform::Dialogs& fallback_;
  // Once a portal has failed to answer, the Qt dialogs serve without asking again.
  bool portal_missing_ = false;
};

}  // namespace desktop
