// The window thread's side of requests. Alone in its program: the end of the
// background work it tests is for good.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "net/http_request.h"
#include "platform/window_thread.h"
#include "support/recording_server.h"
#include "wait.h"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using testing_support::RecordingServer;
using testing_support::Reply;

// Posted calls wait here until the test's thread, the window thread, runs them.
class QueueLoop : public platform::WindowLoop {
 public:
  void post(std::function<void()> call) override {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  // Runs the calls posted so far, on this thread.
  void run_posted() {
    std::deque<std::function<void()>> calls;
    {
      std::lock_guard lock(mutex_);
      calls.swap(calls_);
    }
    for (auto& call : calls) call();
  }
  // Runs posted calls until `ready()` holds; false after 10 s.
  bool serve_until(const std::function<bool()>& ready) {
    return net_tests::wait_for([&] {
      run_posted();
      return ready();
    });
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> calls_;
};

TEST(FetchAsync, CompletionsRunOnTheWindowThreadAndNeverAfterTheEnd) {
  net::set_time_outs({10s, 10s, 20s});  // only the end may cut the held reply short
  RecordingServer server;
  server.route("/text", Reply::text("a\0b"s));
  server.route("/missing", Reply::text("gone", 404));
  QueueLoop loop;
  platform::set_window_loop(&loop);
  const std::thread::id window = std::this_thread::get_id();

  std::optional<net::Result> text;
  std::thread::id text_ran_on;
  net::fetch_text_async({.url = server.base_url() + "/text"}, [&](net::Result result) {
    text_ran_on = std::this_thread::get_id();
    text = std::move(result);
  });
  std::optional<std::string> bytes;
  std::thread::id bytes_ran_on;
  net::read_url_bytes_async(server.base_url() + "/missing", [&](std::string got) {
    bytes_ran_on = std::this_thread::get_id();
    bytes = std::move(got);
  });
  // Nothing completes until the window thread runs what was posted.
  EXPECT_FALSE(text.has_value());
  EXPECT_FALSE(bytes.has_value());
  ASSERT_TRUE(loop.serve_until([&] { return text && bytes; }));
  EXPECT_EQ(text_ran_on, window);
  EXPECT_EQ(text->failure, net::Failure::none);
  EXPECT_EQ(text->body, "a");
  EXPECT_EQ(bytes_ran_on, window);
  EXPECT_EQ(*bytes, "");

  // The program ends while a reply is held back: the transfer is cut short
  // at once and its completion never runs.
  Reply held = Reply::text("late");
  held.gate = "held";
  server.close_gate("held");
  server.route("/held", held);
  bool late_ran = false;
  net::fetch_text_async({.url = server.base_url() + "/held"},
                        [&](net::Result) { late_ran = true; });
  ASSERT_TRUE(net_tests::wait_for([&] { return server.waiting_at("held") == 1; }));
  const auto ending = std::chrono::steady_clock::now();
  platform::end_background_work();
  EXPECT_LT(std::chrono::steady_clock::now() - ending, 5s);
  EXPECT_TRUE(platform::background_idle());
  loop.run_posted();
  EXPECT_FALSE(late_ran);
  server.open_gate("held");
}

}  // namespace
