/*
 * Drives the desktop from outside through shell tools: run_command wraps each tool under
 * timeout(1) and collects its standard output, and most other functions build an xdotool,
 * xwininfo, ImageMagick or pactl command line and parse the text that comes back. Windows are
 * found by process and name, measured through their geometry and captured as raw RGB pictures
 * whose pixels tests count. Sound streams are read from pactl's listing. A failed command yields
 * an empty result, nullopt or -1 rather than an error.
 */
#include "desktop.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <utility>

namespace e2e {
namespace fs = std::filesystem;

// Closes the quote, adds an escaped quote and reopens, so "it's" becomes 'it'\''s' and the shell
// sees one word whatever the text holds.
std::string shell_word(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Standard output is dropped to /dev/null when no buffer is given, and standard error is always
// dropped; the command runs under sh -c inside timeout, with a kill two seconds after the limit.
int run_command(const std::string& command, std::string* output, Millis limit) {
  // timeout(1) bounds every tool, so a wedged display or sound server cannot
  // hang a test past its own deadline.
  const std::string line = "timeout -k 2 " + std::to_string(limit.count() / 1000.0) + " sh -c " +
                           shell_word(command) + (output ? "" : " >/dev/null") + " 2>/dev/null";
  // The pipe is read to its end before pclose, so a command that writes more than one buffer still
  // finishes and is reaped.
  FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buffer[65536];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  const int status = pclose(pipe);
  if (output) *output = std::move(text);
  if (!WIFEXITED(status)) return -1;
  const int code = WEXITSTATUS(status);
  // timeout(1) exits with 124 when it stopped the command and 137 when it had to kill it; both
  // count as the limit being hit.
  return code == 124 || code == 137 ? -1 : code;
}

// done is asked before the deadline is checked, so it runs at least once even with a zero limit.
bool poll_until(const std::function<bool()>& done, Millis limit, Millis step) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(step);
  }
}

bool in_ci() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

// Checked in order of cost: the variable, then whether the server answers xdpyinfo, then whether
// each tool is on the PATH; the first thing missing sets why.
bool display_up(std::string& why) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    why = "DISPLAY is not set (scripts/test-services.sh starts Xvfb)";
    return false;
  }
  if (run_command("xdpyinfo") != 0) {
    why = std::string("the X display ") + display + " does not answer";
    return false;
  }
  if (run_command("command -v xdotool && command -v import && command -v xwininfo") != 0) {
    why = "xdotool, xwininfo or ImageMagick is missing (scripts/install-deps installs them)";
    return false;
  }
  return true;
}

bool sound_server_up(std::string& why) {
  if (run_command("pactl info") != 0) {
    why = "the sound server does not answer pactl (scripts/test-services.sh starts one)";
    return false;
  }
  return true;
}

namespace {

// Reads whitespace-separated numbers and stops at the first token that is not one.
std::vector<WindowId> parse_ids(const std::string& text) {
  std::vector<WindowId> ids;
  std::istringstream in(text);
  WindowId id = 0;
  while (in >> id) ids.push_back(id);
  return ids;
}

bool inside(const Rect& inner, const Rect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y &&
         inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

}  // namespace

// With several trayer windows visible, the widest wins; nullopt when none is found or none can be
// measured.
std::optional<Rect> tray_area() {
  std::string out;
  // trayer's panel: the widest viewable window of class "trayer".
  run_command("xdotool search --onlyvisible --class '^trayer$'", &out);
  std::optional<Rect> panel;
  for (const WindowId id : parse_ids(out)) {
    const auto r = window_rect(id);
    if (r && (!panel || r->width > panel->width)) panel = r;
  }
  return panel;
}

// The first visible window of the process with a nonzero width lying wholly inside the tray panel
// is taken as its icon.
std::optional<Rect> tray_icon_of(pid_t pid) {
  const auto area = tray_area();
  if (!area) return std::nullopt;
  std::string out;
  run_command("xdotool search --onlyvisible --pid " + std::to_string(pid), &out);
  for (const WindowId id : parse_ids(out)) {
    const auto r = window_rect(id);
    if (r && r->width > 0 && inside(*r, *area)) return r;
  }
  return std::nullopt;
}

std::vector<WindowId> find_windows(pid_t pid, const std::string& name) {
  std::string out;
  // --name says which property the final pattern is matched against.
  run_command("xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " --name " +
                  shell_word(name),
              &out);
  return parse_ids(out);
}

// The --shell output holds lines such as X=10, WIDTH=640; the rect is returned only when all four
// keys were seen, so a partial answer gives nullopt.
std::optional<Rect> window_rect(WindowId id) {
  std::string out;
  if (run_command("xdotool getwindowgeometry --shell " + std::to_string(id), &out) != 0)
    return std::nullopt;
  Rect r;
  int found = 0;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const int value = std::atoi(line.c_str() + eq + 1);
    if (key == "X") r.x = value, ++found;
    if (key == "Y") r.y = value, ++found;
    if (key == "WIDTH") r.width = value, ++found;
    if (key == "HEIGHT") r.height = value, ++found;
  }
  if (found != 4) return std::nullopt;
  return r;
}

bool window_viewable(WindowId id) {
  std::string out;
  if (run_command("xwininfo -id " + std::to_string(id), &out) != 0) return false;
  return out.find("Map State: IsViewable") != std::string::npos;
}

// The display geometry answer is "width height"; x and y stay 0, and a missing or non-positive
// size gives nullopt.
std::optional<Rect> screen_rect() {
  std::string out;
  if (run_command("xdotool getdisplaygeometry", &out) != 0) return std::nullopt;
  Rect r;
  std::istringstream(out) >> r.width >> r.height;
  if (r.width <= 0 || r.height <= 0) return std::nullopt;
  return r;
}

void click(Point at, int button) {
  run_command("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click " +
              std::to_string(button));
}

void double_click(Point at) {
  run_command("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) +
              " click --repeat 2 --delay 80 1");
}

void press_keys(const std::string& keys) {
  run_command("xdotool key --delay 40 " + keys);
}

// Builds one key list and presses it in a single xdotool call; an unsupported character returns
// false before anything is pressed, and empty text returns true with nothing pressed. "Hi-5"
// becomes "shift+h i minus 5".
bool type_keys(const std::string& text) {
  // Keys of the keymap as it is: xdotool's typing remaps spare keys for
  // characters it lacks, which the program may read before the remap lands.
  static const std::pair<char, const char*> kSigns[] = {
      {' ', "space"}, {'-', "minus"},       {'.', "period"},      {',', "comma"},
      {'/', "slash"}, {'_', "shift+minus"}, {'\'', "apostrophe"},
  };
  std::string keys;
  for (const char c : text) {
    std::string key;
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) key = std::string(1, c);
    if (c >= 'A' && c <= 'Z') key = "shift+" + std::string(1, static_cast<char>(c - 'A' + 'a'));
    for (const auto& [sign, name] : kSigns)
      if (c == sign) key = name;
    if (key.empty()) return false;
    keys += " " + key;
  }
  if (!keys.empty()) press_keys(keys);
  return true;
}

// Walks pactl's listing line by line after stripping leading blanks; each "Sink Input #" header
// opens a new stream and the following lines fill it, while lines before the first header are
// ignored. LC_ALL=C keeps the English labels these prefixes match.
std::vector<SinkInput> sink_inputs() {
  std::vector<SinkInput> streams;
  std::string out;
  if (run_command("LC_ALL=C pactl list sink-inputs", &out) != 0) return streams;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    const auto text = line.find_first_not_of(" \t");
    if (text == std::string::npos) continue;
    line.erase(0, text);
    if (line.rfind("Sink Input #", 0) == 0) {
      streams.push_back({});
      // Twelve is the length of "Sink Input #", so atoi reads the index that follows.
      streams.back().index = std::atoi(line.c_str() + 12);
    } else if (!streams.empty() && line.rfind("Volume:", 0) == 0) {
      const auto percent = line.find('%');
      // From "Volume: front-left: 65536 /  100% / 0.00 dB" the space before the first percent sign
      // is found, and atoi from there gives 100, the first channel only.
      const auto start = percent == std::string::npos ? percent : line.rfind(' ', percent);
      if (start != std::string::npos)
        streams.back().volume_percent = std::atoi(line.c_str() + start);
    } else if (!streams.empty() && line.rfind("Corked:", 0) == 0) {
      streams.back().corked = line.find("yes") != std::string::npos;
    } else if (!streams.empty() && line.rfind("application.process.id = \"", 0) == 0) {
      // Twenty-six is the length of the quoted prefix, so atoi starts at the digits inside the
      // quotes.
      streams.back().pid = std::atoi(line.c_str() + 26);
    }
  }
  return streams;
}

std::vector<SinkInput> sink_inputs_of(pid_t pid) {
  std::vector<SinkInput> mine;
  for (const SinkInput& s : sink_inputs())
    if (s.pid == pid) mine.push_back(s);
  return mine;
}

// The area is clamped to the picture, so one reaching past an edge counts only the pixels inside;
// x from -10 with width 20 scans columns 0 to 9. An empty picture counts 0.
int Picture::count(const Rect& area, const std::function<bool(int, int, int)>& match) const {
  int n = 0;
  for (int y = std::max(0, area.y); y < std::min(height, area.y + area.height); ++y) {
    for (int x = std::max(0, area.x); x < std::min(width, area.x + area.width); ++x) {
      const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
      if (match(rgb[at], rgb[at + 1], rgb[at + 2])) ++n;
    }
  }
  return n;
}

// Without a png path the picture goes through a mkstemp file that is removed afterwards; with one,
// its directory is created and the file is kept.
std::optional<Picture> capture(WindowId id, const fs::path& png) {
  fs::path file = png;
  char scratch[] = "/tmp/tunewell-e2e-shot-XXXXXX";
  const bool temporary = file.empty();
  if (temporary) {
    const int fd = mkstemp(scratch);
    if (fd < 0) return std::nullopt;
    close(fd);
    file = scratch;
  } else {
    fs::create_directories(file.parent_path());
  }
  const std::string target = id == 0 ? std::string("root") : std::to_string(id);
  std::optional<Picture> picture;
  std::string size;
  std::string pixels;
  // import saves the PNG, identify reads its size, convert dumps it as 8-bit raw RGB; the picture
  // is kept only if the byte count is exactly width times height times three.
  if (run_command("import -silent -window " + target + " png:" + shell_word(file.string())) == 0 &&
      run_command("identify -format '%w %h' " + shell_word(file.string()), &size) == 0 &&
      run_command("convert " + shell_word(file.string()) + " -depth 8 rgb:-", &pixels) == 0) {
    Picture p;
    std::istringstream(size) >> p.width >> p.height;
    if (p.width > 0 && pixels.size() == static_cast<std::size_t>(p.width) * p.height * 3) {
      p.rgb.assign(pixels.begin(), pixels.end());
      picture = std::move(p);
    }
  }
  if (temporary) fs::remove(file);
  return picture;
}

std::vector<fs::path> open_files(pid_t pid) {
  std::vector<fs::path> files;
  std::error_code ec;
  // An unreadable fd directory, such as that of a process that has ended, gives an empty list, and
  // links that cannot be read are skipped.
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code link_ec;
    const fs::path target = fs::read_symlink(entry.path(), link_ec);
    if (!link_ec) files.push_back(target);
  }
  return files;
}

int stream_volume_percent(pid_t pid) {
  const std::vector<SinkInput> mine = sink_inputs_of(pid);
  return mine.empty() ? -1 : mine.front().volume_percent;
}

int sink_volume_percent() {
  std::string out;
  if (run_command("pactl get-sink-volume @DEFAULT_SINK@", &out) != 0) return -1;
  const auto percent = out.find('%');
  if (percent == std::string::npos || percent == 0) return -1;
  // In "Volume: front-left: 65536 /  100% / ..." the last space or slash before the percent sign
  // is the space before 100, so atoi yields 100.
  const auto start = out.find_last_of(" /", percent - 1);
  return std::atoi(out.c_str() + (start == std::string::npos ? 0 : start + 1));
}

std::string playerctl(const std::string& args) {
  std::string out;
  run_command("playerctl --player=tunewell " + args, &out, 10s);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

double player_position() {
  // strtod gives 0 when playerctl printed nothing or no number.
  return std::strtod(playerctl("position").c_str(), nullptr);
}

}  // namespace e2e
