/*
 * Checks that catalogue::split_lyric_pieces cuts a lyric at each '[' byte and drops the bracket,
 * using a table of cases in which each failure is labelled with its input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/lyric.h"
#include "text/gbk.h"

namespace {

TEST(SplitLyricPieces, CutsAtEveryBracketKeepingEmptyPieces) {
  using V = std::vector<std::string>;
  const std::string gbk_line = text::utf8_to_gbk("风吹过旧站台");
  struct Case {
    std::string lyric;
    V pieces;
  };
  // The text before the first bracket is kept even when empty, nothing follows a final bracket,
  // and a GBK trail byte equal to '[' is not a cut.
  const Case cases[] = {
      {"[1.5]A[3.2]B", {"", "1.5]A", "3.2]B"}},
      {"", {}},
      {"[", {""}},
      {"[[0.0]", {"", "", "0.0]"}},
      {"head[1]x[", {"head", "1]x"}},
      {"no brackets", {"no brackets"}},
      {"[24.4]" + gbk_line, {"", "24.4]" + gbk_line}},
      // 0x81 0x5B is one double-byte character whose trail byte is "[".
      {"[1]\x81\x5b[2]b", {"", "1]\x81\x5b", "2]b"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(catalogue::split_lyric_pieces(c.lyric), c.pieces) << c.lyric;
}

}  // namespace
