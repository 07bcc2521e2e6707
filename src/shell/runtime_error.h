#pragma once
// The runtime error report: one message box with the composed text and the
// title "错误", then the process ends with exit code -1.
#include <string>
#include <string_view>

namespace platform {
class Dialogs;
}

namespace shell {

inline constexpr int kErrorIndexTooLarge = 1;  // "数组成员引用下标超出定义范围"
inline constexpr int kErrorIndexBelowOne = 4;  // "数组成员引用下标必须大于等于1"

// The text the box shows for a code and a message (GBK, as the message is).
std::string runtime_error_text(int code, std::string_view message);

// Where the box goes; the runtime installs its dialogs at start-up.
void set_runtime_error_dialogs(platform::Dialogs* dialogs);
platform::Dialogs* runtime_error_dialogs();

[[noreturn]] void runtime_error(int code, std::string_view message);

}  // namespace shell
