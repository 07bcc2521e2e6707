/*
 * Table-driven checks of net::merge_cookies and net::cookie_name, with each case labelled so a
 * failure names it.
 */
#include "net/cookies.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using std::string;

// merge_cookies takes both strings by reference. Each case therefore gives the merged return
// value, which the jar must also hold afterwards, and what the reply string holds afterwards.
TEST(MergeCookies, FoldsTheReplyIntoTheJar) {
  struct Case {
    const char* what;
    string old_jar;
    string new_cookies;
    string merged;
    string new_after;
  } cases[] = {
      {"empty jar", "", "a=1;b=2", "a=1; b=2", "a=1;b=2"},
      {"new value replaces old", "a=1; b=2", "a=3", "a=3; b=2", "a=3"},
      {"deleted disappears", "a=1; b=2", "a=deleted", "b=2", "a=deleted"},
      {"deleted without old", "", "x=1;a=deleted", "x=1", "x=1;a=deleted"},
      {"spaces inside values are lost", "a=x y", "", "a=xy", ""},
      {"full-width spaces too", "a=x\xA1\xA1y", "b = 2", "b=2; a=xy", "b=2"},
      {"spaces around a deleted mark", "a=1", "a= deleted", "", "a=deleted"},
      {"names differ by case", "A=1", "a=2", "a=2; A=1", "a=2"},
      {"first old entry of a name wins", "a=1; a=2", "", "a=1", ""},
      {"new entries never merge", "", "a=1;a=2", "a=1; a=2", "a=1;a=2"},
      {"entry without =", "flag; a=1", "flag", "flag; a=1", "flag"},
      {"empty entries stay once", "a=1;;b=2;;c=3", "", "a=1; ; b=2; c=3", ""},
      {"trailing separator dropped", "a=1;", "b=2;", "b=2; a=1", "b=2;"},
      {"both empty", "", "", "", ""},
  };
  for (const Case& c : cases) {
    // Working copies keep the table's values intact while merge_cookies rewrites them.
    string old_jar = c.old_jar;
    string new_cookies = c.new_cookies;
    EXPECT_EQ(net::merge_cookies(old_jar, new_cookies), c.merged) << c.what;
    EXPECT_EQ(old_jar, c.merged) << c.what;
    EXPECT_EQ(new_cookies, c.new_after) << c.what;
  }
}

// The name is trimmed of surrounding spaces. An entry without = is all name, and one starting with
// = has an empty name.
TEST(CookieName, IsThePartBeforeTheFirstEquals) {
  struct Case {
    string entry;
    string name;
  } cases[] = {
      {"a=1", "a"}, {" a =1", "a"}, {"flag", "flag"}, {"=v", ""}, {"a=b=c", "a"}, {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(net::cookie_name(c.entry), c.name) << c.entry;
}

}  // namespace
