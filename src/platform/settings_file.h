#pragma once
// The program's own remembered settings, in a file beside 列表.ini (which keeps
// its one key for the tools that read it): UTF-8 text, one "key=value" per
// line. A write changes only its own line, so a hand-edited comment or a key
// of a newer version survives. Each call reads or writes the file whole;
// nothing is cached, so two parts of the program never disagree.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class SettingsFile {
 public:
  // `path` is a GBK path, as every file call of the program takes it.
  explicit SettingsFile(std::string path);
  // "tunewell.conf" in the program's folder.
  static SettingsFile program_settings();

  const std::string& path() const { return path_; }
  // The value of `key` (spaces around it dropped); nullopt when the file or
  // the key is missing. The first of several equal keys wins.
  std::optional<std::string> text(std::string_view key) const;
  // The whole number at `key`, or `fallback` when it is missing, is no whole
  // number or lies outside [low, high].
  long long number(std::string_view key, long long fallback, long long low, long long high) const;
  // Sets `key` to `value`, adding the key at the end when it is new. The file
  // is replaced as a whole, so a failed write leaves the old one intact.
  // False when it cannot be written, or when the key is empty or holds "=",
  // "#" or a line break, or the value holds a line break.
  bool set_text(std::string_view key, std::string_view value);
  bool set_number(std::string_view key, long long value);

 private:
  std::string path_;
};

}  // namespace platform
