/*
 * Gives every test program that links it one shell::Application, made by a gtest global
 * environment before the tests run, on Qt's offscreen platform, and destroyed after them; it adds
 * GBK conversion wrappers and a wait for background work to finish.
 */
#include "support/app_environment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "platform/window_thread.h"
#include "shell/application.h"
#include "text/gbk.h"

namespace testing_support {
namespace {

class ApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Set before the application is built, because Qt picks its platform plugin when the
    // application is constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    app_ = std::make_unique<shell::Application>();
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<shell::Application> app_;
};

// Registered with the helpers below: any test that uses them gets the application.
[[maybe_unused]] const auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace

std::string gbk(std::string_view text) {
  return text::utf8_to_gbk(text);
}
std::string utf8(std::string_view text) {
  return text::gbk_to_utf8(text);
}

bool settle() {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The 20 s deadline is checked once per pass, only while background work is still busy.
  while (!platform::background_idle()) {
    if (std::chrono::steady_clock::now() > limit) {
      ADD_FAILURE() << "what was asked for never came back";
      return false;
    }
    process_events(5);
  }
  return true;
}

}  // namespace testing_support
