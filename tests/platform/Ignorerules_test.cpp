#include "platform/Ignorerules.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/Testsupport.h"

namespace qln {
namespace {

namespace fs = std::filesystem;
using test::TTempDir;

constexpr const char* Git = "/usr/bin/git";

// Rules of one file and paths below its folder ("/" at the end for a folder).
struct TCase {
  std::string Rules;
  std::vector<std::string> Paths;
};

// What the rules say of `path` where a walk meets it: a folder above it that they leave
// out leaves it out; else what they say of it.
std::string Verdict(const TIgnoreRules& rules, std::string path) {
  const bool folder = path.ends_with('/');
  if (folder) path.pop_back();
  for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string above = path.substr(0, slash);
    if (rules.Match(above, above.substr(above.rfind('/') + 1), true) == TIgnoreMatch::Ignored) return "ignored";
  }
  switch (rules.Match(path, std::string_view(path).substr(path.rfind('/') + 1), folder)) {
    case TIgnoreMatch::None:
      return "none";
    case TIgnoreMatch::Ignored:
      return "ignored";
    case TIgnoreMatch::Kept:
      return "kept";
  }
  return "?";
}

// What git says of each path with the rules as the repository's .gitignore: the rule that
// decides (git check-ignore -v -n), as "none", "ignored" or "kept" (a "!" rule).
std::vector<std::string> GitVerdicts(const TCase& c) {
  TTempDir dir;
  const std::string top = dir / "repo";
  fs::create_directories(top);
  EXPECT_EQ(test::RunProgram(Git, {"init", "-q", top}).ExitStatus, 0);
  test::WriteFile(top + "/.gitignore", c.Rules);
  std::string paths;
  for (const std::string& path : c.Paths) {
    fs::create_directories(fs::path(top + "/" + path).parent_path());
    if (!path.ends_with('/')) test::WriteFile(top + "/" + path, "");
    // A folder is asked for by its name alone: git would match "a/" as a path of its own.
    paths += (path.ends_with('/') ? path.substr(0, path.size() - 1) : path) + '\0';
  }
  test::WriteFile(dir / "paths", paths);
  // The paths as they are, whatever bytes they hold, go in and out NUL-separated.
  const test::TRunResult run = test::RunProgram(
      "/bin/sh",
      {"-c", "exec git -C \"$1\" check-ignore -v -n -z --no-index --stdin <\"$2\"", "sh", top, dir / "paths"});
  EXPECT_EQ(run.Stderr, "");
  // Four fields a path, each ended by a NUL: source, line, rule (empty where none matched), path.
  std::vector<std::string> fields;
  for (std::size_t from = 0; from < run.Stdout.size();) {
    const std::size_t end = run.Stdout.find('\0', from);
    fields.push_back(run.Stdout.substr(from, end - from));
    from = end + 1;
  }
  std::vector<std::string> verdicts;
  for (std::size_t i = 2; i < fields.size(); i += 4)
    verdicts.push_back(fields[i].empty() ? "none" : fields[i].starts_with('!') ? "kept" : "ignored");
  return verdicts;
}

// Every case is held to git itself: the same rules and paths in a real repository.
TEST(Ignorerules, MatchAsGitDoes) {
  ASSERT_EQ(setenv("GIT_CONFIG_NOSYSTEM", "1", 1), 0);
  const std::vector<TCase> cases{
      {"*.o\n", {"a.o", "d/a.o", "a.oo", "o", "x.o/", "x.o/f"}},
      {"/top.txt\n", {"top.txt", "d/top.txt"}},
      {"doc/*.html\n", {"doc/a.html", "doc/sub/a.html", "x/doc/a.html"}},
      {"**/gen\n", {"gen", "a/gen", "a/b/gen/", "agen"}},
      {"a/**/z\n", {"a/z", "a/b/z", "a/b/c/z", "ab/z"}},
      {"a/**\n", {"a/", "a/x", "a/b/x"}},
      {"**\n", {"any", "d/any"}},
      {"/**\n", {"any", "d/any"}},
      {"*/deep\n", {"a/deep", "a/b/deep", "deep"}},
      {"build/\n", {"build/", "x/build/", "y/build"}},
      {"*.log\n!keep.log\n", {"x.log", "keep.log", "d/keep.log"}},
      {"keep.log\n*.log\n", {"keep.log"}},
      {"/*\n!/keep/\n", {"x", "keep/", "keep/f"}},
      {"d/\n!d/f\n", {"d/f", "d/"}},
      {"foo*bar\n", {"foobar", "fooXbar", "foo/bar", "foo/xbar"}},
      {"a?b\nx/a?b\n", {"a.b", "x/a/b"}},
      {"[a-c]?.txt\n", {"a1.txt", "d1.txt", "b.txt"}},
      {"[!a]*\n", {"ab", "ba"}},
      {"[^a]x\n", {"ax", "bx"}},
      {"[]x]\n", {"]", "x", "y"}},
      {"[a-]\n", {"a", "-", "b"}},
      {"[[:digit:]]*\n[[:upper:]][[:punct:]]\n", {"1a", "a1", "A!", "Aa"}},
      {"[[:space:]]x\n", {" x", "\tx", "\vx", "yx"}},
      {"[[:nope:]]\nfine\n", {"n", "fine"}},
      {"[[:alpha]\n[[:a-c]x\n", {"[", ":", "a", "]", "bx", "[x", ":x"}},
      {"a[\n", {"a[", "ab"}},
      {"[\\]]x\n[!]]y\n[c-a]z\n[\\a-\\c]w\n", {"]x", "\\x", "ay", "]y", "bz", "bw", "dw"}},
      {"[[:lower:][:digit:]]\n[[:xdigit:]]1\n", {"a", "1", "A", "F1", "G1"}},
      {"a\\*b\n\\\\\n", {"a*b", "axb", "\\"}},
      {"a\\/b\n", {"a/b", "a\\/b"}},
      {"x/**/y/**/z\n", {"x/y/z", "x/1/y/2/3/z", "x/y/1/z", "x/yz"}},
      {"x\\\n", {"x\\", "x"}},
      {"\\#hash\n#comment\n\\!bang\n", {"#hash", "#comment", "!bang"}},
      {"trail  \nsp\\ \n", {"trail", "trail  ", "sp ", "sp"}},
      {"crlf.txt\r\nnext\r\n", {"crlf.txt", "next"}},
      {"\xEF\xBB\xBF"
       "bom.txt\n",
       {"bom.txt"}},
      {"\xC3\xA9?.txt\n?.txt\n", {"\xC3\xA9x.txt", "\xC3\xA9.txt"}},
      {"*.TXT\n", {"a.txt", "A.TXT"}},
      {"***/z\na/***\n", {"z", "q/z", "a/b"}},
      {"a/**b\n", {"a/xb", "a/x/b"}},
      {"last\nnothing\n", {"last"}},
  };
  for (const TCase& c : cases) {
    const TIgnoreRules rules(c.Rules);
    const std::vector<std::string> git = GitVerdicts(c);
    ASSERT_EQ(git.size(), c.Paths.size()) << c.Rules;
    for (std::size_t i = 0; i < c.Paths.size(); ++i)
      EXPECT_EQ(Verdict(rules, c.Paths[i]), git[i])
          << "rules " << testing::PrintToString(c.Rules) << " path " << testing::PrintToString(c.Paths[i]);
  }
}

// A rules file with nothing that can match is empty: a walk need not keep it.
TEST(Ignorerules, FilesWithoutRulesAreEmpty) {
  for (const char* text : {"", "\n\n", "# only a comment\n", "   \n", "!\n", "/\n", "[unclosed\n"})
    EXPECT_TRUE(TIgnoreRules(text).Empty()) << testing::PrintToString(text);
  EXPECT_FALSE(TIgnoreRules("x").Empty());
}

}  // namespace
}  // namespace qln
