// qln --replace held to perl -pe 's/.../.../g' on random lines and patterns, for the literal,
// -i, -w and -e forms: the real qln as a filter from standard input, perl on the same bytes.

#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/Testsupport.h"

namespace qln {
namespace {

using test::WriteFile;

// Perl's side. The pattern and the replacement come in the environment, never in the
// program text: P (quoted as a literal unless R_REGEX), R (with $1 to $3 where R_REGEX),
// and the flags. Each line is edited without its terminator, as qln edits a line's text;
// a whole word is one whose edges are inside no word.
constexpr const char* PerlProgram = R"(
BEGIN {
  ($p, $r) = ($ENV{P}, $ENV{R});
  utf8::decode($p); utf8::decode($r);
  $p = quotemeta $p unless $ENV{R_REGEX};
  $p = '(?!(?<=\w)\w)(?:' . $p . ')(?!(?<=\w)\w)' if $ENV{R_WORD};
  $p = '(?i)' . $p if $ENV{R_CASE};
  $p = qr/$p/;
}
my $end = s/(\r?\n)\z// ? $1 : '';
if ($ENV{R_REGEX}) {
  s/$p/my @g = map { defined $_ ? $_ : '' } ($1, $2, $3); (my $x = $r) =~ s{\$(\d)}{$g[$1 - 1]}g; $x/ge;
} else {
  s/$p/$r/g;
}
$_ .= $end;
)";

// Random text over letters with case pairs in and beyond ASCII, digits, "_", punctuation and
// blanks: where words begin and end, and what ignoring case means, are in play.
class TRandomText {
 public:
  explicit TRandomText(unsigned seed) : Random_(seed) {}

  std::string Piece(int most) {
    static const std::vector<std::string> units = {"a", "b", "c", "A", "B", "C", "é", "É", "ж",  "Ж",  "1",
                                                   "2", "_", " ", "-", ".", ",", "(", "$", "\\", "ab", "ca"};
    std::string text;
    for (int n = Below(most) + 1; n > 0; --n) text += units[Below(static_cast<int>(units.size()))];
    return text;
  }
  // Lines with the line ends a file may have, the last one sometimes without.
  std::string Lines() {
    std::string text;
    for (int n = Below(12) + 1; n > 0; --n) text += Piece(20) + (Below(4) == 0 ? "\r\n" : "\n");
    if (Below(3) == 0) text += Piece(8);
    return text;
  }
  // A regular expression both engines read alike.
  std::string Expression(int depth = 0) {
    static const std::vector<std::string> atoms = {"a",    "b",     "c",   "é",   "ж",   "1",   "_", " ",  "\\.",
                                                   "[ab]", "[^a ]", "\\d", "\\w", "\\W", "\\s", ".", "\\b"};
    static const std::vector<std::string> quantifiers = {"", "", "", "?", "*", "+", "{1,2}", "+?", "*?"};
    std::string expression;
    for (int n = Below(3) + 1; n > 0; --n) {
      std::string atom =
          depth < 2 && Below(4) == 0 ? "(" + Expression(depth + 1) + ")" : atoms[Below(static_cast<int>(atoms.size()))];
      if (atom != "\\b") atom += quantifiers[Below(static_cast<int>(quantifiers.size()))];
      expression += atom;
    }
    if (depth == 0 && Below(6) == 0) expression = "^" + expression;
    if (depth == 0 && Below(6) == 0) expression += "$";
    if (Below(5) == 0) expression += "|" + Expression(depth + 1);
    return expression;
  }
  int Below(int n) { return static_cast<int>(Random_() % static_cast<unsigned>(n)); }

 private:
  std::mt19937 Random_;
};

TEST(OneOffPerl, EveryFormReplacesAsPerlDoes) {
  if (test::RunProgram("/bin/sh", {"-c", "command -v perl"}).ExitStatus != 0) GTEST_SKIP() << "no perl";
  test::TTempDir dir;
  test::MakeDatabaseWithTables(dir / "qln.dat");
  const std::string qln = test::InstallQln(dir.Path());
  struct TForm {
    std::vector<std::string> Options;
    bool Regex = false, Case = false, Word = false;
  };
  const TForm forms[] = {{{}},
                         {{"-i"}, false, true},
                         {{"-w"}, false, false, true},
                         {{"-e"}, true},
                         {{"-e", "-i", "-w"}, true, true, true}};
  constexpr int CasesPerForm = 60;
  TRandomText random(20270103);
  for (const TForm& form : forms) {
    for (int n = 0; n < CasesPerForm; ++n) {
      const std::string input = random.Lines();
      const std::string find = form.Regex ? random.Expression() : random.Piece(3);
      std::string replacement = random.Below(5) == 0 ? "" : random.Piece(3);
      // A literal's replacement is text; a regular expression's takes its groups.
      if (form.Regex) {
        std::erase(replacement, '$');
        std::erase(replacement, '\\');
        if (random.Below(2) == 0) replacement += "<$1>";
      }
      const std::string trace = ::testing::PrintToString(form.Options) + " FIND " + find + " REPLACEMENT " +
                                replacement + " INPUT " + ::testing::PrintToString(input);
      SCOPED_TRACE(trace);
      WriteFile(dir / "input", input);
      std::vector<std::string> args = {"-c", "exec \"$@\" < input", "sh", qln, "--replace", find, replacement};
      args.insert(args.end(), form.Options.begin(), form.Options.end());
      const test::TRunResult ours = test::RunProgram("/bin/sh", args, dir.Path());
      if (ours.ExitStatus == 2 && ours.Stderr.starts_with("qln: REPLACEMENT is not valid")) continue;  // no group 1
      ASSERT_EQ(ours.ExitStatus, 0) << ours.Stderr;
      const test::TRunResult perl =
          test::RunProgram("/bin/sh", {"-c", "exec perl -CSD -pe \"$0\" < input", PerlProgram}, dir.Path(),
                           {"P=" + find, "R=" + replacement, form.Regex ? "R_REGEX=1" : "R_REGEX",
                            form.Case ? "R_CASE=1" : "R_CASE", form.Word ? "R_WORD=1" : "R_WORD"});
      ASSERT_EQ(perl.ExitStatus, 0) << perl.Stderr;
      EXPECT_EQ(ours.Stdout, perl.Stdout);
    }
  }
}

}  // namespace
}  // namespace qln
