// A corpus of lyric files read by the program and by a well-kept peer, the npm
// package clrc under node: the same lines at the same times, the same words.
// Each file also goes through as GBK and as UTF-16 of both byte orders. (clrc
// reads neither the "[00:01.00]Hel[00:01.30]lo" word form nor a line's
// translation as such: the corpus keeps to what both read, a translation
// being a second line of the same stamp to the peer.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "player/lyric_parse.h"
#include "player/lyric_rules.h"
#include "support/temp_dir.h"
#include "text/gbk.h"
#include "text/utf8.h"

namespace {

namespace fs = std::filesystem;

bool ci() {
  const char* v = std::getenv("CI");
  return v && std::string(v) == "true";
}

std::string trimmed(std::string s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.back())) s.pop_back();
  std::size_t n = 0;
  while (n < s.size() && blank(s[n])) ++n;
  return s.substr(n);
}

// The program's reading in the peer's shape: a block per line, sorted.
std::vector<std::string> own_blocks(const std::string& bytes) {
  const player::ParsedLyric lyric =
      player::parse_lyric(player::split_lyric_pieces(player::lyric_text_of(bytes)));
  std::vector<std::string> blocks;
  for (const player::LyricLine& line : lyric.lines) {
    const std::string start = std::to_string(line.start_ms);
    std::string block = "L " + start + "\t" + trimmed(text::gbk_to_utf8(line.text));
    for (const player::LyricWord& w : line.words) {
      const std::string word = trimmed(text::gbk_to_utf8(w.text));
      if (!word.empty()) block += "\nW " + std::to_string(w.start_ms) + "\t" + word;
    }
    if (line.words_end_ms >= 0) block += "\nE " + std::to_string(line.words_end_ms);
    blocks.push_back(block);
    if (!line.translation.empty())
      blocks.push_back("L " + start + "\t" + trimmed(text::gbk_to_utf8(line.translation)));
  }
  std::sort(blocks.begin(), blocks.end());
  return blocks;
}

// The peer's reading of `file`, sorted; nullopt when node could not run it.
std::optional<std::vector<std::string>> peer_blocks(const fs::path& file) {
  const std::string command = std::string("'") + TUNEWELL_NODE + "' '" + TUNEWELL_LRC_PEER_SCRIPT +
                              "' '" + TUNEWELL_NODE_MODULES + "' '" + file.string() + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  if (pclose(pipe) != 0) {
    ADD_FAILURE() << out;
    return std::nullopt;
  }
  std::vector<std::string> blocks;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("L ", 0) == 0 || blocks.empty())
      blocks.push_back(line);
    else
      blocks.back() += "\n" + line;
  }
  std::sort(blocks.begin(), blocks.end());
  return blocks;
}

std::string utf16(std::string_view utf8, bool big_endian) {
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  auto unit = [&](char16_t u) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
  };
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    const std::size_t n = text::decode_utf8(utf8, i, cp);
    if (n == 0) break;
    i += n;
    if (cp == 0xFEFF) continue;  // the UTF-8 mark gives way to UTF-16's own
    if (cp >= 0x10000) {
      unit(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      unit(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      unit(static_cast<char16_t>(cp));
    }
  }
  return out;
}

TEST(LyricPeer, TheCorpusReadsAsThePeerReadsItInEveryEncoding) {
  if (std::string(TUNEWELL_NODE).empty() ||
      !fs::exists(fs::path(TUNEWELL_NODE_MODULES) / "clrc" / "package.json")) {
    if (ci()) FAIL() << "node or the clrc package is missing (scripts/install-deps, then build)";
    GTEST_SKIP() << "node or the clrc package is missing";
  }
  testing_support::TempDir dir;
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(TUNEWELL_LRC_CORPUS)) {
    const std::string utf8 = testing_support::read_file(entry.path());
    const std::string plain = utf8.rfind("\xEF\xBB\xBF", 0) == 0 ? utf8.substr(3) : utf8;
    struct Encoding {
      const char* name;
      std::string bytes;
    };
    for (const Encoding& e :
         {Encoding{"UTF-8", utf8}, Encoding{"GBK", text::utf8_to_gbk(plain)},
          Encoding{"UTF-16LE", utf16(utf8, false)}, Encoding{"UTF-16BE", utf16(utf8, true)}}) {
      SCOPED_TRACE(entry.path().filename().string() + " as " + e.name);
      const fs::path copy = dir.path() / (std::string(e.name) + ".lrc");
      testing_support::write_file(copy, e.bytes);
      const auto peer = peer_blocks(copy);
      ASSERT_TRUE(peer);
      EXPECT_FALSE(peer->empty());
      EXPECT_EQ(own_blocks(e.bytes), *peer);
    }
    ++files;
  }
  EXPECT_GE(files, 1u) << "an empty corpus";
}

}  // namespace
