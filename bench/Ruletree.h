#pragma once
// The tree a tree row's rules are measured on (qln_benchrules, and bench.sh's rules job
// through qln_benchcorpus): 100,000 one-line files in 5,000 folders (50 folders of 100), a
// git working tree whose .gitignore leaves out a third of them by two name endings, a
// negation, an anchored folder and a "**" folder rule; the exclude measured with it leaves
// out the folders named "s013".

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace qln::bench {

inline constexpr int Tops = 50, Below = 100, FilesEach = 20;
inline constexpr const char* Exclude = "s013/";

inline void MakeRuleTree(const std::string& top) {
  namespace fs = std::filesystem;
  fs::create_directories(top + "/.git");
  std::ofstream(top + "/.gitignore") << "*.o\n*.tmp\n!keep.o\n/t07/\n**/gen0*/\n";
  const char* const endings[] = {"html", "txt", "o", "c", "h", "tmp"};
  char name[64];
  for (int t = 0; t < Tops; ++t) {
    for (int b = 0; b < Below; ++b) {
      std::snprintf(name, sizeof name, "/t%02d/%s%03d/", t, b % 10 ? "s" : "gen", b);
      const std::string folder = top + name;
      fs::create_directories(folder);
      for (int f = 0; f < FilesEach; ++f) {
        if (f == 2)
          std::snprintf(name, sizeof name, "keep.o");
        else
          std::snprintf(name, sizeof name, "f%02d.%s", f, endings[f % 6]);
        std::ofstream(folder + name) << "a line\n";
      }
    }
  }
}

}  // namespace qln::bench
