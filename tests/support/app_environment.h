#pragma once
// For tests that build the program's real windows: one application for the
// whole test program (offscreen unless the test environment says otherwise),
// made before any window, and the GBK text helpers those tests share.
#include <string>
#include <string_view>

#include "support/serve_events.h"

namespace testing_support {

// UTF-8 ↔ the program's GBK texts.
std::string gbk(std::string_view utf8);
std::string utf8(std::string_view gbk);

// Serves the window's events until nothing runs in the background and no
// completion waits to run: what the last action asked for has come back.
// False (and a test failure) when that takes over 20 s.
bool settle();

}  // namespace testing_support
