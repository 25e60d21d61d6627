/*
 * Holds TShellWildcard to fnmatch: each wildcard is compiled once per path setting and tried on
 * each text, and the answer must equal what fnmatch gives for the same pair. The expected answers
 * are computed, not listed, so a new wildcard or text needs no result beside it. With path set,
 * fnmatch runs with FNM_PATHNAME, under which * and ? do not cross a slash.
 */
#include "platform/Shellwildcard.h"

#include <fnmatch.h>

#include <string>

#include "gtest/gtest.h"
#include "platform/Utf8matching.h"

namespace qln {
namespace {

// The shapes decided by comparing bytes say what fnmatch says, in C.UTF-8, for names
// that are valid UTF-8 and names that are not.
TEST(Shellwildcard, MatchesAsFnmatchInUtf8) {
  const char* const wildcards[] = {"*",      "*.html", "page.html", "*\xC3\xA9", "\xC3\xA9*", "?.txt",
                                   "[a-c]*", "*.h*",   "*\\*",      "",          "**",        "*.",
                                   "*\xFF",  "a\xFF",  "a/*.c",     "a/b.c",     "*/b.c",     "*b.c"};
  const char* const texts[] = {"page.html",
                               "x.html",
                               ".html",
                               "html",
                               "a.htm",
                               "caf\xC3\xA9",
                               "\xC3\xA9t\xC3\xA9",
                               "\xC3\xA9.txt",
                               "a.txt",
                               "b",
                               "*",
                               "x*",
                               "",
                               "b\xFF",
                               "a\xFF",
                               "a/b.c",
                               "a/x/b.c",
                               "b.c",
                               "ab.c",
                               "x."};
  for (const bool path : {false, true}) {
    for (const char* wildcard : wildcards) {
      const TShellWildcard compiled(wildcard, path);
      for (const char* text : texts) {
        TUtf8Matching utf8;
        const bool expected = fnmatch(wildcard, text, path ? FNM_PATHNAME : 0) == 0;
        EXPECT_EQ(compiled.Matches(text), expected)
            << testing::PrintToString(wildcard) << " " << testing::PrintToString(text) << " path " << path;
      }
    }
  }
}

}  // namespace
}  // namespace qln
