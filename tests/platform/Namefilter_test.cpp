#include "platform/Namefilter.h"

#include <fnmatch.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/Utf8matching.h"

namespace qln {
namespace {

const std::vector<std::string> Names{"a.html",  "b.htm",    "c.txt",  "d.HTML",
                                     "e;f.txt", "g[1].txt", " h.txt", "\xC3\xA9.txt"};

std::vector<std::string> Taken(const std::string& filter) {
  const TNameFilter compiled(filter);
  std::vector<std::string> taken;
  for (const std::string& name : Names)
    if (compiled.Matches(name)) taken.push_back(name);
  return taken;
}

// What a directory row took by its filter before there were lists: one fnmatch wildcard,
// in C.UTF-8, hidden names left out.
bool TookBefore(const std::string& name, const std::string& filter) {
  TUtf8Matching utf8;
  return !filter.empty() && name[0] != '.' && fnmatch(filter.c_str(), name.c_str(), 0) == 0;
}

// A filter without ";" takes exactly what a directory row took with it before.
TEST(Namefilter, OneWildcardTakesWhatItTookBefore) {
  for (const char* filter : {"*", "*.html", "?.txt", "*.[ht]*", "g\\[1\\].txt", " h.txt", "*.HTML", ""}) {
    std::vector<std::string> before;
    for (const std::string& name : Names)
      if (TookBefore(name, filter)) before.push_back(name);
    EXPECT_EQ(Taken(filter), before) << filter;
  }
}

TEST(Namefilter, SeveralWildcardsTakeWhatAnyOfThemMatches) {
  const struct {
    const char* Filter;
    std::vector<std::string> Taken;
  } cases[] = {
      {"*.html;*.htm", {"a.html", "b.htm"}},
      {"*.html; *.htm ;", {"a.html", "b.htm"}},
      {"*.txt;*.txt", {"c.txt", "e;f.txt", "g[1].txt", " h.txt", "\xC3\xA9.txt"}},
      {"e[;]f.txt;x", {"e;f.txt"}},
      {"e\\;f.txt;x", {"e;f.txt"}},
      {"[[:alpha:];]*.txt;none", {"c.txt", "e;f.txt", "g[1].txt", "\xC3\xA9.txt"}},
      {"?.txt;[!a-z]*", {"c.txt", " h.txt", "\xC3\xA9.txt"}},
      {";", {}},
      {" ; ;", {}},
      {"[;x", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Taken(c.Filter), c.Taken) << c.Filter;
}

}  // namespace
}  // namespace qln
