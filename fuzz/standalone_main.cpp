// A driver for the fuzz targets where libFuzzer is not available (a GCC build):
// runs every file of the corpus folders given, then mutated copies of them until
// `-max_total_time=SECONDS` has passed. No coverage guidance; a crash or a
// sanitizer report fails the run the same way.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// Provided by whichever fuzz target this driver is linked with.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void run(const std::string& input) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

// Applies 1 to 8 random edits: flip a bit, insert a byte, delete up to 8 bytes, insert a token,
// splice in the tail of another corpus input, truncate, or duplicate a short span.
std::string mutate(std::string s, const std::vector<std::string>& corpus, std::mt19937_64& rng) {
  // pick(n) gives an index in [0, n); it returns 0 for n == 0, so no modulo by zero is taken on an
  // empty string.
  const auto pick = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng() % n); };
  const int steps = 1 + static_cast<int>(rng() % 8);
  for (int i = 0; i < steps; ++i) {
    switch (rng() % 7) {
      case 0:
        // Flips one bit, chosen by rng() % 8, of one byte.
        if (!s.empty()) s[pick(s.size())] ^= static_cast<char>(1 << (rng() % 8));
        break;
      case 1:
        s.insert(pick(s.size() + 1), 1, static_cast<char>(rng()));
        break;
      case 2:
        // Removes 1 to 8 bytes; std::string::erase stops at the end when fewer remain.
        if (!s.empty()) s.erase(pick(s.size()), 1 + pick(8));
        break;
      case 3: {
        static const char* const kTokens[] = {"\x01", "[",
                                              "]",    ":",
                                              ".",    "-",
                                              "%",    "\"",
                                              "\\",   "/",
                                              "=",    ";",
                                              "\r\n", "\xC1",
                                              "\xFF", "\xEF\xBB\xBF",
                                              "0",    "99999999999999999999"};
        // Inserts one whole token at any position, the end included.
        s.insert(pick(s.size() + 1), kTokens[pick(std::size(kTokens))]);
        break;
      }
      case 4:
        if (!corpus.empty()) {
          const std::string& other = corpus[pick(corpus.size())];
          // Splices in the suffix of another input from a random offset; an offset equal to its
          // size adds nothing.
          s.insert(pick(s.size() + 1), other.substr(pick(other.size() + 1)));
        }
        break;
      case 5:
        // Truncates to any length from 0 up to the current size.
        s.resize(pick(s.size() + 1));
        break;
      default:
        if (!s.empty()) {
          const std::size_t at = pick(s.size());
          // Copies 1 to 16 bytes starting at `at` (substr stops at the end) and inserts the copy
          // in front of the original.
          s.insert(at, s.substr(at, 1 + pick(16)));
        }
    }
  }
  // Caps the result at 65536 bytes, so splices and insertions cannot grow an input without bound.
  return s.size() > 65536 ? s.substr(0, 65536) : s;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 0;
  std::vector<std::string> corpus;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // rfind from position 0 tests for the prefix; 16 is the length of "-max_total_time=".
    if (arg.rfind("-max_total_time=", 0) == 0) {
      seconds = std::atof(arg.c_str() + 16);
      continue;
    }
    // For an empty argument arg[0] is the terminating '\0', so it falls through to add.
    if (arg[0] == '-') continue;  // other libFuzzer flags mean nothing here
    std::error_code ec;
    const auto add = [&](const std::filesystem::path& file) {
      std::ifstream in(file, std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      corpus.push_back(bytes.str());
    };
    if (std::filesystem::is_directory(arg, ec)) {
      // Only the folder's own entries are read, not its subfolders.
      for (const auto& entry : std::filesystem::directory_iterator(arg, ec)) add(entry.path());
    } else {
      add(arg);
    }
  }
  // Every corpus file runs once unmutated, even when no time was given.
  for (const auto& input : corpus) run(input);
  // The fixed seed makes the sequence of mutations repeat from run to run for the same corpus.
  std::mt19937_64 rng(20261213);
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::size_t runs = corpus.size();
  while (std::chrono::steady_clock::now() < end) {
    // The clock is checked only every 64 runs, so a run may overshoot the limit slightly.
    for (int i = 0; i < 64; ++i, ++runs) {
      // With no corpus, every mutation starts from an empty string.
      const std::string base = corpus.empty() ? std::string() : corpus[rng() % corpus.size()];
      run(mutate(base, corpus, rng));
    }
  }
  std::printf("%zu inputs run without a fault\n", runs);
  return 0;
}
