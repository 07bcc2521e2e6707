#pragma once
// For tests that build the program's real windows: one application for the
// whole test program (offscreen unless the test environment says otherwise),
// made before any window, and the GBK text helpers those tests share.
#include <string>
#include <string_view>

namespace testing_support {

// UTF-8 ↔ the program's GBK texts.
std::string gbk(std::string_view utf8);
std::string utf8(std::string_view gbk);

}  // namespace testing_support
