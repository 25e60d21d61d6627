/*
 * Runs lists of exclusion wildcards over one fixed set of entries and compares which of them are
 * left out.
 */
#include "platform/Excludelist.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace qln {
namespace {

// Entries of a tree below a row's directory, a folder's with its "/".
const std::vector<std::string> Entries{"a.min.js",      "b.js",          "node_modules/", "src/node_modules/",
                                       "docs/",         "docs/a.html",   "docs/sub/",     "docs/sub/b.html",
                                       "x/docs/a.html", "top.txt",       "src/top.txt",   "build/",
                                       "src/build/",    "src/build.txt", "docs/old/",     "x/docs/old/"};

// Returns the entries left out, spelled and ordered as in Entries, so expected lists must keep
// that order.
std::vector<std::string> LeftOut(const std::vector<std::string>& wildcards) {
  const TExcludeList excludes(wildcards);
  std::vector<std::string> out;
  for (std::string path : Entries) {
    const bool folder = path.ends_with('/');
    const std::string entry = folder ? path.substr(0, path.size() - 1) : path;
    // Without a slash rfind gives npos, and adding 1 wraps to 0: the whole entry is its name.
    if (excludes.LeavesOut(entry, std::string_view(entry).substr(entry.rfind('/') + 1), folder)) out.push_back(path);
  }
  return out;
}

TEST(Excludelist, LeavesOutFoldersByNameAndFilesByNameOrPath) {
  const struct {
    std::vector<std::string> Wildcards;
    std::vector<std::string> LeftOut;
  } cases[] = {
      {{"node_modules/", "*.min.js"}, {"a.min.js", "node_modules/", "src/node_modules/"}},
      {{"docs/*.html"}, {"docs/a.html"}},
      {{"*/docs/*.html", "*.html/"}, {"x/docs/a.html"}},
      {{"/top.txt", "/build/"}, {"top.txt", "build/"}},
      {{"top.txt", "build*/"}, {"top.txt", "src/top.txt", "build/", "src/build/"}},
      {{"docs/old/"}, {"docs/old/"}},
      {{"docs"}, {}},
      {{"", "/", "//"}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(LeftOut(c.Wildcards), c.LeftOut) << testing::PrintToString(c.Wildcards);
  // Wildcards without a name are dropped, not kept as entries that match nothing.
  EXPECT_TRUE(TExcludeList({"", "/"}).Empty());
}

}  // namespace
}  // namespace qln
