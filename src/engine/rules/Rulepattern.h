#pragma once
// A rule's pattern as it is sought in lines. With every flag off it is the literal search
// in the line's bytes (TCodedPattern) that the rules and the pass's faster ways have always
// made; with any flag on, a matcher (Patternmatch.h) compiled once for the profile, which
// reads a lossless UTF-8 line in its bytes and any other line decoded.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/rules/Line.h"
#include "engine/rules/Patternmatch.h"
#include "engine/rules/Textmatch.h"
#include "store/Settings.h"

namespace qln {

TPatternSetting PatternSettingOf(std::u16string_view text, const TPatternFlags& flags);

// "<message> at <offset>" for a pattern a run would refuse: a regular expression PCRE2
// cannot compile with its flags, or (given `replacement`) a replacement it cannot read for
// it; nothing for any other pattern.
std::optional<std::string> PatternProblem(std::u16string_view pattern, const TPatternFlags& flags,
                                          const std::u16string* replacement);
// The same as PCRE2's message and the offset (UTF-16 code units from 0).
std::optional<TPatternError> PatternRefusal(std::u16string_view pattern, const TPatternFlags& flags,
                                            const std::u16string* replacement);
// The first such pattern of a profile, as the run log says it: "Error: Pattern is not a
// valid regular expression: <message> at <offset>. Profile: <name>" (or "Error:
// Replacement is not valid for the regular expression: ..."). Every pattern is looked at,
// whether its test is on or not, as the window and an import look at them.
std::optional<std::string> ProfilePatternProblem(const TProfileSettings& settings);

class TRulePattern {
 public:
  // The pattern sought from now on; a matcher is compiled only for flags that need one,
  // and only when text or flags changed (then true). An expression that cannot be
  // compiled matches nothing (a run refuses such a profile before it passes a file).
  bool Take(std::u16string_view text, const TPatternFlags& flags);
  bool IsPlain() const { return Plain_; }
  // The literal search; only for a plain pattern.
  TCodedPattern& Coded() { return Coded_; }
  TPatternMatcher& Matcher() { return Matcher_; }

  // The pattern test of `mode` on the line's text. A search that hits a limit notes the
  // first failure in `failure` and the test does not hold; once `failure` is set no
  // further line is searched.
  bool Holds(const TLine& line, int mode, TMatchFailure& failure) {
    return Plain_ ? PatternHolds(line, mode, Coded_) : MatcherHolds(line, mode, failure);
  }

 private:
  bool MatcherHolds(const TLine& line, int mode, TMatchFailure& failure);

  TCodedPattern Coded_;
  TPatternMatcher Matcher_;
  bool Plain_ = true;
  bool Compiled_ = false;
};

// A line is matched in its bytes where they are well-formed UTF-8; otherwise decoded.
inline bool MatchesInBytes(const TLine& line) { return line.Coding() == CodingUtf8 && line.Lossless(); }

}  // namespace qln
