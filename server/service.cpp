#include "server/service.h"

#include <httplib.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "server/byte_range.h"
#include "server/lrc.h"
#include "server/placeholder_cover.h"
#include "server/replies.h"
#include "server/search.h"
#include "server/tag_reader.h"
#include "server/text_codec.h"
#include "text/ascii.h"
#include "text/utf8.h"

namespace server {
namespace fs = std::filesystem;

namespace {

constexpr const char* kJson = "application/json; charset=utf-8";
constexpr int kRecentChart = 93;
constexpr int kMostPlayedChart = 158;
constexpr std::int64_t kMaxPageSize = 300;
constexpr std::uintmax_t kMaxLyricBytes = 1 << 20;
constexpr size_t kChunkBytes = 64 * 1024;

std::int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// A query number, or `fallback` when missing or not a number.
std::int64_t int_param(const httplib::Request& req, const char* name, std::int64_t fallback) {
  const std::string text = req.get_param_value(name);
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return fallback;
  return v;
}

// A track id as the player sends it: digits, possibly with the "MUSIC_" prefix.
std::optional<std::uint32_t> rid_param(const httplib::Request& req, const char* name) {
  std::string text = req.get_param_value(name);
  if (text.rfind("MUSIC_", 0) == 0) text.erase(0, 6);
  std::uint32_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// The value of cookie `name` in the request's Cookie headers, or nullopt.
std::optional<std::string> cookie(const httplib::Request& req, const std::string& name) {
  const size_t count = req.get_header_value_count("Cookie");
  for (size_t i = 0; i < count; ++i) {
    std::stringstream all(req.get_header_value("Cookie", i));
    std::string pair;
    while (std::getline(all, pair, ';')) {
      const auto eq = pair.find('=');
      if (eq == std::string::npos) continue;
      std::string key = pair.substr(0, eq);
      key.erase(0, key.find_first_not_of(' '));
      key.erase(key.find_last_not_of(' ') + 1);
      if (key != name) continue;
      std::string value = pair.substr(eq + 1);
      value.erase(0, value.find_first_not_of(' '));
      value.erase(value.find_last_not_of(' ') + 1);
      return value;
    }
  }
  return std::nullopt;
}

bool safe_host(const std::string& host) {
  if (host.empty() || host.size() > 255) return false;
  return std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == ':' || c == '[' || c == ']' || c == '_';
  });
}

std::string sniff_image_type(const std::string& bytes, const std::string& declared) {
  if (bytes.rfind("\xFF\xD8\xFF", 0) == 0) return "image/jpeg";
  if (bytes.rfind("\x89PNG", 0) == 0) return "image/png";
  if (bytes.rfind("GIF8", 0) == 0) return "image/gif";
  if (bytes.size() > 12 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "WEBP") == 0) {
    return "image/webp";
  }
  return declared.rfind("image/", 0) == 0 ? declared : "application/octet-stream";
}

std::optional<std::string> read_small_file(const fs::path& file, std::uintmax_t limit) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec || size > limit) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(static_cast<size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

// The ".lrc" beside `track`: same name, extension in any case.
std::optional<fs::path> lyric_file_of(const fs::path& track) {
  fs::path exact = track;
  exact.replace_extension(".lrc");
  std::error_code ec;
  if (fs::is_regular_file(exact, ec)) return exact;
  const std::string wanted = text::ascii_lowercase(exact.filename().string());
  for (fs::directory_iterator it(track.parent_path(), ec), end; !ec && it != end;
       it.increment(ec)) {
    if (text::ascii_lowercase(it->path().filename().string()) == wanted &&
        it->is_regular_file(ec)) {
      return it->path();
    }
  }
  return std::nullopt;
}

// A picture file that names itself the cover of everything in its folder.
std::optional<fs::path> folder_cover_of(const fs::path& track) {
  static const char* const kNames[] = {"cover.jpg", "folder.jpg", "front.jpg",
                                       "cover.png", "folder.png", "front.png"};
  std::error_code ec;
  std::vector<fs::path> found(std::size(kNames));
  for (fs::directory_iterator it(track.parent_path(), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = text::ascii_lowercase(it->path().filename().string());
    for (size_t i = 0; i < std::size(kNames); ++i) {
      if (name == kNames[i] && it->is_regular_file(ec)) found[i] = it->path();
    }
  }
  for (const auto& f : found) {
    if (!f.empty()) return f;
  }
  return std::nullopt;
}

const char* status_text(int status) {
  switch (status) {
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 500:
      return "Internal Server Error";
    default:
      return "Error";
  }
}

// The time a request started, for the log line; set before routing.
thread_local std::chrono::steady_clock::time_point request_start;
thread_local bool request_started = false;

}  // namespace

struct CatalogueService::Impl {
  Impl(const Options& o, Library& l, RequestLog& g) : options(o), library(l), log(g) {}

  const Options& options;
  Library& library;
  RequestLog& log;
  std::unique_ptr<httplib::Server> http;
  int port = 0;

  std::string base_url(const httplib::Request& req) const {
    if (!options.base_url.empty()) return options.base_url;
    const std::string scheme = options.cert.empty() ? "http://" : "https://";
    const std::string host = req.get_header_value("Host");
    if (safe_host(host)) return scheme + host;
    std::string listen =
        options.host == "0.0.0.0" || options.host == "::" ? "127.0.0.1" : options.host;
    if (listen.find(':') != std::string::npos) listen = "[" + listen + "]";
    return scheme + listen + ":" + std::to_string(port);
  }

  ReplyContext context(const httplib::Request& req) const { return {base_url(req), now_ms()}; }

  static void send_json(httplib::Response& res, const std::string& text) {
    res.set_content(text, kJson);
  }

  void search(const httplib::Request& req, httplib::Response& res) {
    library.refresh_if_changed();
    std::string key = req.get_param_value("key");
    if (!text::is_valid_utf8(key)) key = gb18030_to_utf8(key);
    const std::int64_t page = std::max<std::int64_t>(1, int_param(req, "pageNo", 1));
    const std::int64_t size =
        std::clamp<std::int64_t>(int_param(req, "pageSize", 30), 1, kMaxPageSize);
    const auto snap = library.snapshot();
    const auto found = find_tracks(*snap, key);
    send_json(res, search_reply(page_of(found, page, size), found.size(), context(req)));
  }

  void link(const httplib::Request& req, httplib::Response& res) {
    library.refresh_if_changed();
    const auto snap = library.snapshot();
    const auto rid = rid_param(req, "rid");
    const Track* track = rid ? snap->find(*rid) : nullptr;
    // A HEAD request only looks; a play is a link handed out.
    if (track && req.method == "GET") library.count_play(track->rid);
    send_json(res, link_reply(track, context(req)));
  }

  void chart(const httplib::Request& req, httplib::Response& res) {
    const ReplyContext ctx = context(req);
    const std::string csrf = req.get_header_value("csrf");
    if (csrf.empty()) return send_json(res, csrf_missing_reply(ctx));
    if (cookie(req, "kw_token") != csrf) return send_json(res, csrf_invalid_reply(ctx));

    library.refresh_if_changed();
    const auto snap = library.snapshot();
    const std::int64_t bang = int_param(req, "bangId", 0);
    std::vector<const Track*> chart;
    if (bang == kRecentChart) {
      chart = recent_tracks(*snap);
    } else if (bang == kMostPlayedChart) {
      chart = most_played_tracks(*snap, library.play_counts());
    } else {
      return send_json(res, chart_unknown_reply(ctx));
    }
    const std::int64_t page = std::max<std::int64_t>(1, int_param(req, "pn", 1));
    const std::int64_t size = std::clamp<std::int64_t>(int_param(req, "rn", 30), 1, kMaxPageSize);
    send_json(res, chart_reply(page_of(chart, page, size), chart.size(), ctx));
  }

  void lyric(const httplib::Request& req, httplib::Response& res) {
    library.refresh_if_changed();
    const auto snap = library.snapshot();
    const auto rid = rid_param(req, "musicId");
    const Track* track = rid ? snap->find(*rid) : nullptr;
    if (!track) return send_json(res, lyric_unknown_reply(context(req)));
    std::vector<LyricLine> lines;
    if (const auto file = lyric_file_of(track->file)) {
      if (const auto bytes = read_small_file(*file, kMaxLyricBytes)) {
        lines = parse_lrc(text_file_to_utf8(*bytes));
      }
    }
    send_json(res, lyric_reply(*track, lines, context(req)));
  }

  void media(const httplib::Request& req, httplib::Response& res) {
    // httplib 0.11 applies a parsed range a second time after the handler and
    // reads past the end for ranges beyond the file; this handler answers ranges
    // itself, so it takes them away from the library. The request object is not
    // const where httplib owns it.
    const_cast<httplib::Request&>(req).ranges.clear();
    const auto file = library.resolve_media_path(req.matches[1].str());
    if (!file) {
      res.status = 404;
      return;
    }
    std::error_code ec;
    const auto size = static_cast<std::int64_t>(fs::file_size(*file, ec));
    auto stream = std::make_shared<std::ifstream>(*file, std::ios::binary);
    if (ec || !*stream) {
      res.status = 404;
      return;
    }
    const RangeDecision range = decide_range(req.get_header_value("Range"), size);
    std::int64_t first = 0;
    std::int64_t length = size;
    if (range.kind == RangeDecision::kUnsatisfiable) {
      res.status = 416;
      res.set_header("Content-Range", "bytes */" + std::to_string(size));
      return;
    }
    if (range.kind == RangeDecision::kPartial) {
      first = range.first;
      length = range.length;
      res.status = 206;
      res.set_header("Content-Range", "bytes " + std::to_string(first) + "-" +
                                          std::to_string(first + length - 1) + "/" +
                                          std::to_string(size));
    } else {
      res.status = 200;
    }
    if (length == 0) {
      res.set_content("", "audio/mpeg");
      return;
    }
    res.set_content_provider(
        static_cast<size_t>(length), "audio/mpeg",
        [stream, first, length](size_t offset, size_t want, httplib::DataSink& sink) {
          std::vector<char> buffer(std::min(want, kChunkBytes));
          const auto at = first + static_cast<std::int64_t>(offset);
          if (static_cast<std::int64_t>(offset) >= length) return false;
          stream->clear();
          stream->seekg(at);
          stream->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
          const auto got = stream->gcount();
          // A file cut short while being sent ends the connection.
          if (got <= 0) return false;
          return sink.write(buffer.data(), static_cast<size_t>(got));
        });
  }

  void cover(const httplib::Request& req, httplib::Response& res) {
    library.refresh_if_changed();
    const auto snap = library.snapshot();
    std::uint32_t rid = 0;
    const std::string text = req.matches[1].str();
    std::from_chars(text.data(), text.data() + text.size(), rid);
    const Track* track = snap->find(rid);
    if (!track) {
      res.status = 404;
      return;
    }
    if (track->has_cover) {
      if (const auto pic = read_embedded_cover(track->file)) {
        res.set_content(pic->bytes, sniff_image_type(pic->bytes, pic->mime_type));
        return;
      }
    }
    if (const auto folder = folder_cover_of(track->file)) {
      std::error_code ec;
      const fs::path real = fs::canonical(*folder, ec);
      if (!ec && library.contains(real)) {
        if (const auto bytes = read_small_file(real, 16u << 20)) {
          res.set_content(*bytes, sniff_image_type(*bytes, ""));
          return;
        }
      }
    }
    res.set_content(placeholder_cover_png(track->rid), "image/png");
  }

  void index(const httplib::Request&, httplib::Response& res) {
    library.refresh_if_changed();
    const auto snap = library.snapshot();
    res.set_content("tunewell-catalogue: " + std::to_string(snap->tracks.size()) + " tracks\n",
                    "text/plain; charset=utf-8");
  }

  void install_routes() {
    auto& s = *http;
    using R = const httplib::Request&;
    using W = httplib::Response&;
    s.Get("/", [this](R q, W r) { index(q, r); });
    s.Get("/api/music/list", [this](R q, W r) { search(q, r); });
    s.Get("/api/music/link", [this](R q, W r) { link(q, r); });
    s.Get("/api/www/bang/bang/musicList", [this](R q, W r) { chart(q, r); });
    s.Get("/newh5/singles/songinfoandlrc", [this](R q, W r) { lyric(q, r); });
    s.Get(R"(/music/(.+))", [this](R q, W r) { media(q, r); });
    s.Get(R"(/cover/(\d{1,10})(?:\.(?:jpg|png))?)", [this](R q, W r) { cover(q, r); });

    s.set_pre_routing_handler([](R, W) {
      request_start = std::chrono::steady_clock::now();
      request_started = true;
      return httplib::Server::HandlerResponse::Unhandled;
    });
    s.set_error_handler(httplib::Server::HandlerWithResponse([](R, W r) {
      if (!r.body.empty() || r.has_header("Content-Range") || r.status == 416) {
        return httplib::Server::HandlerResponse::Unhandled;
      }
      r.set_content(std::to_string(r.status) + " " + status_text(r.status) + "\n",
                    "text/plain; charset=utf-8");
      return httplib::Server::HandlerResponse::Handled;
    }));
    s.set_exception_handler([this](R, W r, std::exception_ptr error) {
      std::string what = "unknown error";
      try {
        if (error) std::rethrow_exception(error);
      } catch (const std::exception& e) {
        what = e.what();
      } catch (...) {
      }
      log.note("request failed: " + what);
      r.status = 500;
      r.set_content("{\"code\":500,\"msg\":\"internal error\"}", kJson);
    });
    s.set_logger([this](R q, const httplib::Response& r) {
      std::int64_t elapsed = -1;
      if (request_started) {
        elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - request_start)
                      .count();
        request_started = false;
      }
      std::int64_t bytes = static_cast<std::int64_t>(r.body.size());
      if (r.body.empty() && r.has_header("Content-Length")) {
        bytes = std::atoll(r.get_header_value("Content-Length").c_str());
      }
      log.request(q.remote_addr, q.method, q.target.empty() ? q.path : q.target, r.status, bytes,
                  elapsed);
    });
    s.set_payload_max_length(64 * 1024);
    s.set_read_timeout(10, 0);
    s.set_write_timeout(60, 0);
    s.set_keep_alive_timeout(10);
  }
};

CatalogueService::CatalogueService(const Options& options, Library& library, RequestLog& log)
    : impl_(std::make_unique<Impl>(options, library, log)) {}

CatalogueService::~CatalogueService() = default;

bool CatalogueService::bind(std::string& error) {
  const Options& o = impl_->options;
  if (o.cert.empty()) {
    impl_->http = std::make_unique<httplib::Server>();
  } else {
    impl_->http = std::make_unique<httplib::SSLServer>(o.cert.c_str(), o.key.c_str());
  }
  if (!impl_->http->is_valid()) {
    error = "cannot load the certificate " + o.cert + " and key " + o.key;
    return false;
  }
  impl_->install_routes();
  if (o.port == 0) {
    impl_->port = impl_->http->bind_to_any_port(o.host);
    if (impl_->port <= 0) impl_->port = 0;
  } else if (impl_->http->bind_to_port(o.host, o.port)) {
    impl_->port = o.port;
  }
  if (impl_->port == 0) {
    error = "cannot listen on " + o.host + ":" + std::to_string(o.port);
    return false;
  }
  return true;
}

int CatalogueService::port() const {
  return impl_->port;
}

bool CatalogueService::run() {
  return impl_->http && impl_->http->listen_after_bind();
}

bool CatalogueService::stop() {
  if (!impl_->http || !impl_->http->is_running()) return false;
  impl_->http->stop();
  return true;
}

}  // namespace server
