/*
 * Helpers for the packaging tests: a shell `command -v` probe for tools, commands run under `env
 * -i` with a fixed PATH and a 60-second limit, and parsers for a PNG's size and the settings path
 * in help text.
 */
#include "package_support.h"

namespace package_test {

bool have_tool(const std::string& tool) {
  return run_command("command -v " + shell_word(tool)) == 0;
}

int run_with_env(const std::vector<std::string>& env, const std::string& command,
                 std::string& output) {
  std::string line = "env -i PATH=/usr/local/bin:/usr/bin:/bin";
  for (const std::string& variable : env) line += " " + shell_word(variable);
  return run_command(line + " " + command + " 2>&1", &output, e2e::Millis(60000));
}

std::pair<int, int> png_size(const std::string& bytes) {
  // The file needs 24 bytes: the 8-byte PNG signature, then the first chunk's length and type, so
  // the width sits at offset 16 and the height at 20.
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
  const auto be32 = [&](std::size_t at) {
    int v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v * 256 + static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  return {be32(16), be32(20)};
}

std::filesystem::path settings_file_in_help(const std::string& help) {
  const std::string key = "\nSettings: ";
  const auto at = help.find(key);
  if (at == std::string::npos) return {};
  const auto start = at + key.size();
  // With no newline after the line, find gives npos and substr takes the rest of the text.
  return help.substr(start, help.find('\n', start) - start);
}

}  // namespace package_test
