#include "net/http_request.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "net/cookies.h"
#include "net/request.h"
#include "net/text_encoding.h"
#include "platform/internet.h"
#include "platform/window_thread.h"

namespace net {
namespace {

std::atomic<long long> connect_ms{TimeOuts{}.connect.count()};
std::atomic<long long> idle_ms{TimeOuts{}.idle.count()};
std::atomic<long long> total_ms{TimeOuts{}.total.count()};

constexpr size_t kChunk = 1024;
constexpr size_t kHeaderBuffer = 5000;

bool contains(std::string_view text, std::string_view what) {
  return find_text(text, what) != -1;
}

std::string up_to_nul(std::string_view bytes) {
  return std::string(bytes.substr(0, bytes.find('\0')));
}

std::string agent_for(const std::string& headers) {
  if (find_text(headers, "User-Agent:", 1, false) == -1) return std::string(kFixedUserAgent);
  std::string agent = trim_spaces(text_between(headers, "User-Agent:", "\r\n", 1, false));
  // The line is the last one, with no line break after it.
  if (agent.empty()) agent = text_after_colon(headers);
  return agent;
}

void add_default_headers(const std::string& url, RequestArgs& args) {
  std::string& h = args.headers;
  if (!contains(h, "Referer:")) h += (h.empty() ? "Referer: " : "\r\nReferer: ") + url;
  if (!contains(h, "Accept:")) h += "\r\nAccept: */*";
  if (!contains(h, "Accept-Language:")) h += "\r\nAccept-Language: zh-cn";
  if (!contains(h, "Content-Type:")) h += "\r\nContent-Type: application/x-www-form-urlencoded";
  if (!args.cookies.empty()) h += "\r\nCookie: " + args.cookies;
}

// Lines of a header block; a trailing empty piece is dropped.
std::vector<std::string> split_lines(const std::string& block) {
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < block.size()) {
    size_t at = block.find("\r\n", from);
    if (at == std::string::npos) at = block.size();
    lines.push_back(block.substr(from, at - from));
    from = at + 2;
  }
  return lines;
}

void read_reply_headers(RequestArgs& args) {
  // `location` is an output: a value from an earlier call must not survive.
  args.location.clear();
  args.set_cookies.clear();
  for (const std::string& line : split_lines(args.raw_headers)) {
    if (contains(line, "Location:")) args.location = text_after_colon(line);
    if (contains(line, "Set-Cookie")) {
      args.set_cookies += trim_spaces(text_between(line, "Set-Cookie:", ";", 1, false));
      args.set_cookies += "; ";
    }
  }
  if (args.set_cookies.size() >= 2) args.set_cookies.resize(args.set_cookies.size() - 2);
  if (args.location.empty()) args.location = args.raw_headers;
  merge_cookies(args.cookies, args.set_cookies);
}

}  // namespace

void set_time_outs(TimeOuts t) {
  connect_ms = t.connect.count();
  idle_ms = t.idle.count();
  total_ms = t.total.count();
}

TimeOuts time_outs() {
  return {std::chrono::milliseconds(connect_ms.load()), std::chrono::milliseconds(idle_ms.load()),
          std::chrono::milliseconds(total_ms.load())};
}

namespace {

Failure failure_of(const Request& request, bool replied) {
  switch (request.error()) {
    case platform::InternetError::none:
      return Failure::none;
    case platform::InternetError::timed_out:
      return Failure::timed_out;
    case platform::InternetError::failed:
      break;
  }
  return replied ? Failure::cut : Failure::unreachable;
}

std::string exchange(const std::string& url, RequestArgs& args) {
  using namespace platform;
  args.failure = Failure::unreachable;
  Request::Options options;
  options.verb = args.method == 1 ? "POST" : "GET";
  const std::string agent = agent_for(args.headers);
  options.agent = agent;
  if (args.proxy) options.proxy_list = "http=" + *args.proxy;
  options.flags = kFlagReload | kFlagNeedFile | kFlagNoCookies;
  options.total_limit = true;
  if (args.no_redirect) options.flags |= kFlagNoAutoRedirect;
  std::string body;
  {
    Request request(url, options);
    if (!request.is_open()) return {};

    add_default_headers(url, args);

    bool replied = false;
    if (args.method != 0) {
      if (args.post_bytes.empty()) args.post_bytes = up_to_nul(args.post_text);
      replied = request.send(args.headers, args.post_bytes, true);
    } else {
      replied = request.send(args.headers);
    }

    std::vector<char> buffer(kChunk, '\0');
    for (;;) {
      size_t count = 0;
      request.read(buffer.data(), kChunk, &count);
      if (count == 0) break;
      body.append(buffer.data(), count);
    }
    // A request that timed out failed, whatever part of a body came before.
    if (request.timed_out()) body.clear();
    args.failure = failure_of(request, replied);

    args.raw_headers.assign(kHeaderBuffer, ' ');
    if (auto block = request.raw_headers(kHeaderBuffer)) args.raw_headers = up_to_nul(*block);
  }
  read_reply_headers(args);
  return body;
}

}  // namespace

std::string http_request(const std::string& url, RequestArgs& args) {
  return exchange(url, args);
}

std::string fetch_text(const std::string& url, RequestArgs& args) {
  // Every argument goes on as present; the caller's proxy stays as it was given.
  bool had_proxy = args.proxy.has_value();
  if (!had_proxy) args.proxy = "";
  std::string body = http_request(url, args);
  if (!had_proxy) args.proxy.reset();
  body.resize(std::min(body.find('\0'), body.size()));
  return body;
}

std::string fetch_text(const std::string& url) {
  RequestArgs args;
  return fetch_text(url, args);
}

void fetch_text_async(std::string url, RequestArgs args, std::function<void(TextReply)> done) {
  platform::run_then<TextReply>(
      [url = std::move(url), args = std::move(args)]() mutable {
        TextReply reply;
        reply.body = fetch_text(url, args);
        reply.args = std::move(args);
        return reply;
      },
      std::move(done));
}

void read_url_bytes_async(std::string url, std::function<void(std::string)> done) {
  platform::run_then<std::string>([url = std::move(url)] { return read_url_bytes(url); },
                                  std::move(done));
}

}  // namespace net
