// The pass against perl: random profiles that select lines by a pattern in one of the four
// modes (or take every line) and change them by one of the eight actions at a pattern,
// at the first match or every match, with random settings; random samples of a few lines
// in UTF-8 and UTF-16, with LF or CR LF line ends. What the real pass writes, and how many
// lines it selects and modifies, must be byte for byte what perl gives for the same rules.

#include <sstream>
#include <string>
#include <vector>

#include "engine/pass/Trypass.h"
#include "engine/rules/Rulepattern.h"
#include "gtest/gtest.h"
#include "platform/Codepage.h"
#include "support/Randompatterns.h"
#include "support/Testsupport.h"

namespace qln {
namespace {

using test::Hex;

// One case a line, tab-separated: the selection's mode (-1: every line), regex?, ignore
// case?, whole word?, pattern; the action, regex?, ignore case?, whole word?, every
// match?, pattern, replacement; the sample. Texts in hex of UTF-8. Writes the result in
// hex, the number of lines selected and modified.
constexpr std::string_view PerlScript = R"PERL(
use v5.36;
use Encode qw(decode encode);
no warnings;
sub text($hex) { decode('UTF-8', pack('H*', $hex)) }
sub tohex($s) { unpack('H*', encode('UTF-8', $s)) }
sub build($regex, $icase, $word, $pattern) {
  my $body = $regex ? $pattern : quotemeta($pattern);
  my $edge = '(?!(?<=\w)\w)';
  $body = "$edge(?:$body)$edge" if $word;
  return $icase ? qr/$body/ui : qr/$body/u;
}
while (my $case = <STDIN>) {
  chomp $case;
  my ($smode, $sre, $sic, $swd, $spat, $act, $are, $aic, $awd, $every, $apat, $repl, $sample) = split /\t/, $case, -1;
  my $sel = $smode >= 0 ? build($sre, $sic, $swd, text($spat)) : undef;
  my $re = build($are, $aic, $awd, text($apat));
  $repl = text($repl);
  my $insert = sub {
    return $repl if !($act == 19 && $are);
    my @g = @{^CAPTURE};
    (my $r = $repl) =~ s/\$\{(\d+)\}/$g[$1 - 1] \/\/ ''/ge;
    return $r;
  };
  my ($selected, $modified, $out) = (0, 0, '');
  # Perl knows no match limit: an expression that backtracks without end is left out (the
  # matcher's own limit is tested apart).
  local $SIG{ALRM} = sub { die "timeout\n" };
  alarm 2;
  my $done = eval {
  for my $line (split /(?<=\n)/, text($sample)) {
    my ($t, $end) = $line =~ /\A(.*?)(\r?\n)?\z/s;
    $end //= '';
    my $ok = $smode < 0 ? 1 : $smode == 0 ? $t =~ /\A(?:$sel)\z/ : $smode == 1 ? $t =~ /\A(?:$sel)/
           : $smode == 2 ? $t =~ /$sel/ : $t =~ /(?:$sel)\z/;
    if (!$ok) { $out .= $line; next; }
    ++$selected;
    if ($t =~ $re) {
      ++$modified;
      my ($at, $after) = ($-[0], $+[0]);
      if ($act == 12) { $t = substr($t, $at) }
      elsif ($act == 13) { $t = substr($t, $after) }
      elsif ($act == 15) { $t = substr($t, 0, $at) }
      elsif ($act == 16) { $t = substr($t, 0, $after) }
      else {
        my $change = $act == 14 ? sub { '' } : $act == 17 ? sub { $repl . $& } : $act == 18 ? sub { $& . $repl }
                   : $insert;
        if ($every) { $t =~ s/$re/$change->()/ge } else { $t =~ s/$re/$change->()/e }
      }
    }
    $out .= $t . $end;
  }
  1;
  };
  alarm 0;
  if (!$done) { say "timeout"; next; }
  say join "\t", tohex($out), $selected, $modified;
}
)PERL";

constexpr std::int32_t Actions[] = {ActRemoveBeforePattern, ActRemoveThroughPattern, ActRemovePattern,
                                    ActRemoveFromPattern,   ActRemoveAfterPattern,   ActInsertBeforePattern,
                                    ActInsertAfterPattern,  ActReplacePattern};

struct TCase {
  TProfileSettings Rules;
  int Mode = -1;  // the selection's, -1 for every line
  TTrySample Sample;
};

std::string Flag(std::int32_t on) { return on ? "1" : "0"; }

// A pattern and its settings: an expression now and then, else a piece of the sample.
std::u16string Pattern(test::TCases& random, const std::u16string& sample, TPatternFlags& flags, int& groups) {
  flags = {.IgnoreCase = random.Chance(3), .WholeWord = random.Chance(4), .Regex = !random.Chance(3)};
  groups = 0;
  std::u16string pattern;
  while (pattern.empty()) pattern = flags.Regex ? random.Expression(groups) : random.Literal(sample);
  return pattern;
}

TCase MakeCase(test::TCases& random) {
  TCase c;
  std::u16string sample;
  for (unsigned lines = 1 + random.Below(4); lines > 0; --lines) sample += random.Text() + u"\n";
  if (random.Chance(3)) sample.pop_back();
  c.Sample = {.Text = sample, .Coding = random.Chance(2) ? CodingUtf8 : CodingUtf16LE, .CrLf = random.Chance(2)};
  TProfileSettings& rules = c.Rules;
  rules.Range = {.RNGfull = 1};
  rules.Selection = {.SELallLines = 1};
  int groups = 0;
  c.Mode = static_cast<int>(random.Below(5)) - 1;
  if (c.Mode >= 0) {
    TSelectionSettings& s = rules.Selection;
    s.SELallLines = 0;
    TPatternFlags flags;
    const std::u16string pattern = Pattern(random, sample, flags, groups);
    const std::pair<std::u16string TSelectionSettings::*, TPatternFlags TSelectionSettings::*> places[] = {
        {&TSelectionSettings::SELsamePtrn, &TSelectionSettings::SELsameFlags},
        {&TSelectionSettings::SELstartPtrn, &TSelectionSettings::SELstartFlags},
        {&TSelectionSettings::SELcontainPtrn, &TSelectionSettings::SELcontainFlags},
        {&TSelectionSettings::SELendPtrn, &TSelectionSettings::SELendFlags}};
    s.*places[c.Mode].first = pattern;
    s.*places[c.Mode].second = flags;
    (c.Mode == 0 ? s.SELuseSame : c.Mode == 1 ? s.SELuseStart : c.Mode == 2 ? s.SELuseContain : s.SELuseEnd) = 1;
  }
  TActionSettings& a = rules.Action;
  a.ACTindex = Actions[random.Below(std::size(Actions))];
  a.ACTpattern = Pattern(random, sample, a.ACTflags, groups);
  a.ACTeveryMatch = random.Chance(2);
  // Letters, and groups of the expression where it replaces by one.
  for (unsigned pieces = 1 + random.Below(3); pieces > 0; --pieces)
    if (a.ACTindex == ActReplacePattern && a.ACTflags.Regex && groups > 0 && random.Chance(2))
      a.ACTreplace += u"${" + Utf8ToUtf16(std::to_string(1 + random.Below(static_cast<unsigned>(groups)))) + u"}";
    else
      a.ACTreplace += random.Literal(u"");
  return c;
}

// The sample as its file holds it, in UTF-8: the text with its line ends.
std::string SampleText(const TTrySample& sample) {
  std::u16string text;
  for (const char16_t c : sample.Text) text += c == u'\n' && sample.CrLf ? u"\r\n" : std::u16string(1, c);
  return Utf16ToUtf8(text);
}

TEST(RulesPerl, ThePassWritesWhatPerlWrites) {
  const std::string perl = test::OnPath("perl");
  if (perl.empty()) GTEST_SKIP() << "perl is not installed";
  test::TCases random(3939);
  std::vector<TCase> cases;
  std::string input;
  for (int i = 0; i < 1500; ++i) {
    TCase c = MakeCase(random);
    const TSelectionSettings& s = c.Rules.Selection;
    const std::u16string* patterns[] = {&s.SELsamePtrn, &s.SELstartPtrn, &s.SELcontainPtrn, &s.SELendPtrn};
    const TPatternFlags* flags[] = {&s.SELsameFlags, &s.SELstartFlags, &s.SELcontainFlags, &s.SELendFlags};
    const TPatternFlags selFlags = c.Mode >= 0 ? *flags[c.Mode] : TPatternFlags{};
    const TActionSettings& a = c.Rules.Action;
    input += std::to_string(c.Mode) + "\t" + Flag(selFlags.Regex) + "\t" + Flag(selFlags.IgnoreCase) + "\t" +
             Flag(selFlags.WholeWord) + "\t" + Hex(c.Mode >= 0 ? Utf16ToUtf8(*patterns[c.Mode]) : "") + "\t" +
             std::to_string(a.ACTindex) + "\t" + Flag(a.ACTflags.Regex) + "\t" + Flag(a.ACTflags.IgnoreCase) + "\t" +
             Flag(a.ACTflags.WholeWord) + "\t" + Flag(a.ACTeveryMatch) + "\t" + Hex(Utf16ToUtf8(a.ACTpattern)) + "\t" +
             Hex(Utf16ToUtf8(a.ACTreplace)) + "\t" + Hex(SampleText(c.Sample)) + "\n";
    cases.push_back(std::move(c));
  }
  test::TTempDir dir;
  test::WriteFile(dir / "cases.pl", std::string(PerlScript));
  test::WriteFile(dir / "cases.txt", input);
  // Unsafe signals: the alarm must end a match, which is one of perl's operations.
  const test::TRunResult run =
      test::RunProgram("/bin/sh", {"-c", "PERL_SIGNALS=unsafe '" + perl + "' cases.pl < cases.txt"}, dir.Path());
  ASSERT_EQ(run.ExitStatus, 0) << run.Stderr;
  std::istringstream answers(run.Stdout);
  for (std::size_t n = 0; n < cases.size(); ++n) {
    const TCase& c = cases[n];
    std::string expected;
    ASSERT_TRUE(std::getline(answers, expected)) << "perl answered fewer cases";
    if (expected == "timeout") continue;
    const TTryOutcome outcome = TryRules(c.Rules, c.Sample);
    ASSERT_EQ(outcome.Failure, "");
    std::u16string written;
    DecodeText(c.Sample.Coding, outcome.Written, written);
    const std::string answer = Hex(Utf16ToUtf8(written)) + "\t" + std::to_string(outcome.Counts.Selected) + "\t" +
                               std::to_string(outcome.Counts.Modified);
    ASSERT_EQ(answer, expected) << "case " << n << ": action " << c.Rules.Action.ACTindex << " "
                                << Utf16ToUtf8(c.Rules.Action.ACTpattern) << " -> "
                                << Utf16ToUtf8(c.Rules.Action.ACTreplace) << " every " << c.Rules.Action.ACTeveryMatch
                                << " flags " << c.Rules.Action.ACTflags.IgnoreCase << c.Rules.Action.ACTflags.WholeWord
                                << c.Rules.Action.ACTflags.Regex << " mode " << c.Mode << " coding " << c.Sample.Coding
                                << " on " << SampleText(c.Sample);
  }
}

}  // namespace
}  // namespace qln
