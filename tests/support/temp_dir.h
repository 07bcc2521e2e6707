#pragma once
// A fresh folder under the system's temporary folder, removed with its content
// when the object goes. Tests write only here (and point TUNEWELL_HOME here).
#include <filesystem>
#include <string>

namespace testing_support {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// Writes `bytes` to `file`, creating parent folders.
void write_file(const std::filesystem::path& file, const std::string& bytes);
// The whole content of `file`, or "" when it cannot be read.
std::string read_file(const std::filesystem::path& file);

}  // namespace testing_support
