/*
 * Composes the runtime error report and shows it through the dialogs held in one file-level
 * pointer before ending the process.
 */
#include "shell/runtime_error.h"

#include <unistd.h>

#include "platform/dialogs.h"
#include "shell/gbk_text.h"

namespace shell {
namespace {
platform::Dialogs* g_dialogs = nullptr;
}

std::string runtime_error_text(int code, std::string_view message) {
  std::string text = gbk(u8"运行时出错!\r\n\r\n");
  // A zero code or an empty message drops its line, so code 0 with no message shows only the
  // heading.
  if (code != 0) text += gbk(u8"错误代码：") + std::to_string(code) + "\r\n\r\n";
  if (!message.empty()) {
    text += gbk(u8"错误信息：");
    text += message;
    text += "\r\n";
  }
  return text;
}

void set_runtime_error_dialogs(platform::Dialogs* dialogs) {
  g_dialogs = dialogs;
}

platform::Dialogs* runtime_error_dialogs() {
  return g_dialogs;
}

void runtime_error(int code, std::string_view message) {
  // With no dialogs installed, nothing is shown and the process still ends.
  if (g_dialogs) g_dialogs->fatal_error(runtime_error_text(code, message), gbk(u8"错误"));
  // The report ends the process at once: no clean-up may run on broken state.
  _exit(-1);
}

}  // namespace shell
