// The matcher against perl: random expressions from a subset that Perl and PCRE2 read
// alike, and random literals, with and without ignore case and whole word, on random
// lines. The first match, every match (s///g), a group in the replacement and the four
// pattern modes must be byte for byte what perl gives, on UTF-16 text and on UTF-8 bytes,
// compiled and interpreted. Whole word is written for perl in a form of its own: a place
// that is not inside a word is `(?!(?<=\w)\w)`.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "engine/rules/Patternmatch.h"
#include "engine/rules/Textmatch.h"
#include "gtest/gtest.h"
#include "platform/Codepage.h"
#include "support/Randompatterns.h"
#include "support/Testsupport.h"

namespace qln {
namespace {

using test::Hex;
using test::OnPath;
using test::TCases;

// Reads one case a line (hex of UTF-8, tab-separated: regex?, ignore case?, whole word?,
// group, pattern, text) and writes, in hex of UTF-8: the first match marked "<...>", every
// match so marked, the same with the group's text in the marks, and the four modes.
constexpr std::string_view PerlScript = R"PERL(
use v5.36;
use Encode qw(decode encode);
no warnings;
sub text($hex) { decode('UTF-8', pack('H*', $hex)) }
sub tohex($s) { unpack('H*', encode('UTF-8', $s)) }
while (my $line = <STDIN>) {
  chomp $line;
  my ($regex, $icase, $word, $group, $pattern, $subject) = split /\t/, $line, -1;
  $pattern = text($pattern);
  $subject = text($subject);
  my $body = $regex ? $pattern : quotemeta($pattern);
  my $edge = '(?!(?<=\w)\w)';
  $body = "$edge(?:$body)$edge" if $word;
  my $re = eval { $icase ? qr/$body/ui : qr/$body/u };
  if (!defined $re) { say "refused"; next; }
  my $g = $group + 0;
  my $mark = sub { no strict 'refs'; '<' . ($g == 0 ? $& : ${$g} // '') . '>' };
  my @out;
  for my $every (0, 1) {
    for my $marked (0, 1) {
      local $_ = $subject;
      my $keep = $g;
      $g = 0 if !$marked;
      if ($every) { s/$re/$mark->()/ge } else { s/$re/$mark->()/e }
      $g = $keep;
      push @out, tohex($_);
    }
  }
  my $modes = join '', map { $_ ? 1 : 0 } scalar($subject =~ /\A(?:$re)\z/), scalar($subject =~ /\A(?:$re)/),
    scalar($subject =~ /$re/), scalar($subject =~ /(?:$re)\z/);
  say join("\t", $out[0], $out[2], $out[1], $out[3], $modes);
}
)PERL";

// The text with the matches at `spans` marked "<...>", each mark holding `inside`'s text.
template <class Char>
std::basic_string<Char> Marked(std::basic_string_view<Char> text, const std::vector<TSpan>& spans) {
  std::basic_string<Char> out;
  std::size_t copied = 0;
  for (const TSpan& span : spans) {
    out.append(text.substr(copied, span.At - copied)).push_back('<');
    out.append(text.substr(span.At, span.Length)).push_back('>');
    copied = span.End();
  }
  return out.append(text.substr(copied));
}

struct TCase {
  TPatternSetting Setting;
  int Group = 0;
  std::u16string Text;
};

// What the matcher gives for a case, as perl writes it.
std::string Answer(TPatternMatcher& m, const TCase& c, bool utf8) {
  const std::string text8 = Utf16ToUtf8(c.Text);
  const std::u16string_view text16 = c.Text;
  std::vector<std::string> fields;
  for (const bool every : {false, true}) {
    std::vector<TSpan> spans;
    TMatchFailure failure;
    if (every) {
      failure = utf8 ? m.FindEvery(std::string_view(text8), spans) : m.FindEvery(text16, spans);
    } else {
      const TMatchResult first = utf8 ? m.Find(std::string_view(text8)) : m.Find(text16);
      failure = first.Failure;
      if (first.Found) spans.push_back(first.Span);
    }
    if (failure) return "failed: " + failure.Message();
    fields.push_back(Hex(utf8 ? Marked<char>(text8, spans) : Utf16ToUtf8(Marked<char16_t>(text16, spans))));
    // The group's text by the replacement's syntax; a literal's replacement is text.
    if (!c.Setting.Regex) {
      fields.push_back(fields.back());
      continue;
    }
    std::string replaced8;
    std::u16string replaced16;
    const TReplaceResult r =
        utf8 ? m.Replace(std::string_view(text8), every, replaced8) : m.Replace(text16, every, replaced16);
    if (r.Failure) return "failed: " + r.Failure.Message();
    if (r.Count == 0) replaced8 = text8;
    fields.push_back(Hex(utf8 ? replaced8 : (r.Count ? Utf16ToUtf8(replaced16) : text8)));
  }
  std::string modes;
  for (const int mode : {PatternSame, PatternStart, PatternContain, PatternEnd})
    modes += (utf8 ? m.Holds(std::string_view(text8), mode) : m.Holds(text16, mode)).Found ? '1' : '0';
  return fields[0] + "\t" + fields[2] + "\t" + fields[1] + "\t" + fields[3] + "\t" + modes;
}

TEST(PatternmatchPerl, AgreesWithPerl) {
  const std::string perl = OnPath("perl");
  if (perl.empty()) GTEST_SKIP() << "perl is not installed";
  TCases random(39);
  std::vector<TCase> cases;
  std::string input;
  for (int i = 0; i < 3000; ++i) {
    TCase c;
    c.Text = random.Text();
    c.Setting.Regex = !random.Chance(4);
    c.Setting.IgnoreCase = random.Chance(3);
    c.Setting.WholeWord = random.Chance(4);
    int groups = 0;
    c.Setting.Text = c.Setting.Regex ? random.Expression(groups) : random.Literal(c.Text);
    if (!c.Setting.Regex && c.Setting.Text.empty()) c.Setting.Text = u"a";  // an empty literal is the old quirk
    c.Group = groups ? static_cast<int>(random.Below(static_cast<unsigned>(groups) + 1)) : 0;
    input += std::string(c.Setting.Regex ? "1" : "0") + "\t" + (c.Setting.IgnoreCase ? "1" : "0") + "\t" +
             (c.Setting.WholeWord ? "1" : "0") + "\t" + std::to_string(c.Group) + "\t" +
             Hex(Utf16ToUtf8(c.Setting.Text)) + "\t" + Hex(Utf16ToUtf8(c.Text)) + "\n";
    cases.push_back(std::move(c));
  }
  test::TTempDir dir;
  test::WriteFile(dir / "cases.pl", std::string(PerlScript));
  test::WriteFile(dir / "cases.txt", input);
  const test::TRunResult run = test::RunProgram("/bin/sh", {"-c", "'" + perl + "' cases.pl < cases.txt"}, dir.Path());
  ASSERT_EQ(run.ExitStatus, 0) << run.Stderr;
  std::istringstream answers(run.Stdout);
  int compared = 0;
  for (const TCase& c : cases) {
    std::string expected;
    ASSERT_TRUE(std::getline(answers, expected)) << "perl answered fewer cases";
    const std::string shown = Utf16ToUtf8(c.Setting.Text) + (c.Setting.Regex ? " (regex" : " (literal") +
                              (c.Setting.IgnoreCase ? ", ignore case" : "") +
                              (c.Setting.WholeWord ? ", whole word" : "") + ", group " + std::to_string(c.Group) +
                              ") on " + Utf16ToUtf8(c.Text);
    ASSERT_NE(expected, "refused") << shown;
    for (const TRegexWay way : {TRegexWay::Jit, TRegexWay::Interpreter}) {
      TPatternMatcher m(way);
      const auto error = m.Compile(c.Setting);
      ASSERT_FALSE(error) << shown << ": " << error->Message;
      const std::u16string replacement = u"<$" + Utf8ToUtf16(std::to_string(c.Group)) + u">";
      ASSERT_FALSE(m.SetReplacement(replacement)) << shown;
      for (const bool utf8 : {false, true})
        ASSERT_EQ(Answer(m, c, utf8), expected)
            << shown << (utf8 ? ", UTF-8" : ", UTF-16") << (way == TRegexWay::Jit ? ", JIT" : ", interpreted");
    }
    ++compared;
  }
  EXPECT_EQ(compared, static_cast<int>(cases.size()));
}

}  // namespace
}  // namespace qln
