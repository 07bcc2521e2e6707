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

std::filesystem::path settings_file_in_help(const std::string& help) {
  const std::string key = "\nSettings: ";
  const auto at = help.find(key);
  if (at == std::string::npos) return {};
  const auto start = at + key.size();
  return help.substr(start, help.find('\n', start) - start);
}

}  // namespace package_test
