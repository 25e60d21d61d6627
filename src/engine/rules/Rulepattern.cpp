/*
 * Turns stored flags into matcher settings and uses them in two ways: a short-lived matcher tells
 * whether a pattern or replacement would be refused, and TRulePattern keeps a matcher for
 * searching lines. Take drops the compile error, so a refusal shows only through the checks, which
 * must run before lines are passed.
 */
#include "engine/rules/Rulepattern.h"

namespace qln {

TPatternSetting PatternSettingOf(std::u16string_view text, const TPatternFlags& flags) {
  return {.Text = std::u16string(text),
          .IgnoreCase = flags.IgnoreCase != 0,
          .WholeWord = flags.WholeWord != 0,
          .Regex = flags.Regex != 0};
}

namespace {

std::string ProblemText(const TPatternError& error) { return error.Message + " at " + std::to_string(error.Offset); }

}  // namespace

std::optional<TPatternError> PatternRefusal(std::u16string_view pattern, const TPatternFlags& flags,
                                            const std::u16string* replacement) {
  // Only an expression can be refused; without Regex the replacement is plain text and needs no
  // check either.
  if (!flags.Regex) return std::nullopt;
  // This matcher never searches, so it needs no machine code.
  TPatternMatcher matcher(TRegexWay::Interpreter);
  if (std::optional<TPatternError> error = matcher.Compile(PatternSettingOf(pattern, flags))) return error;
  // Must follow Compile: the groups a replacement names are looked up in the compiled expression.
  return replacement ? matcher.SetReplacement(*replacement) : std::nullopt;
}

std::optional<std::string> PatternProblem(std::u16string_view pattern, const TPatternFlags& flags,
                                          const std::u16string* replacement) {
  const std::optional<TPatternError> error = PatternRefusal(pattern, flags, replacement);
  return error ? std::optional(ProblemText(*error)) : std::nullopt;
}

std::optional<std::string> ProfilePatternProblem(const TProfileSettings& settings) {
  const std::string profile = ". Profile: " + settings.Name;
  const auto refused = [&](std::u16string_view text, const TPatternFlags& flags) {
    const std::optional<std::string> problem = PatternProblem(text, flags, nullptr);
    return problem ? std::optional("Error: Pattern is not a valid regular expression: " + *problem + profile)
                   : std::nullopt;
  };
  // Once set, it stops every later check, so the order below decides which refusal is reported:
  // triggers, selection, action pattern, replacement.
  std::optional<std::string> found;
  for (const TTriggerSettings& trigger : settings.Triggers)
    if (!found) found = refused(trigger.TRGpattern, trigger.TRGflags);
  const TSelectionSettings& s = settings.Selection;
  for (const auto& [text, flags] : {std::pair{&s.SELsamePtrn, &s.SELsameFlags},
                                    {&s.SELstartPtrn, &s.SELstartFlags},
                                    {&s.SELcontainPtrn, &s.SELcontainFlags},
                                    {&s.SELendPtrn, &s.SELendFlags}})
    if (!found) found = refused(*text, *flags);
  const TActionSettings& a = settings.Action;
  if (!found) found = refused(a.ACTpattern, a.ACTflags);
  // The action pattern has passed by now, so a problem found here lies in the replacement.
  if (!found && a.ACTindex == ActReplacePattern)
    if (const std::optional<std::string> problem = PatternProblem(a.ACTpattern, a.ACTflags, &a.ACTreplace))
      found = "Error: Replacement is not valid for the regular expression: " + *problem + profile;
  return found;
}

bool TRulePattern::Take(std::u16string_view text, const TPatternFlags& flags) {
  Coded_.Take(text);
  Plain_ = flags.IsPlain();
  // Matcher_ keeps its setting: `a+` taken with Regex, then plain, then with Regex again compiles
  // once. False means nothing was compiled, not that the text is the same.
  if (Plain_) return false;
  TPatternSetting setting = PatternSettingOf(text, flags);
  if (Compiled_ && Matcher_.Setting() == setting) return false;
  Matcher_.Compile(setting);
  Compiled_ = true;
  return true;
}

bool TRulePattern::MatcherHolds(const TLine& line, int mode, TMatchFailure& failure) {
  // Keeps the first failure and spares the remaining lines a search that may run to its limit
  // again.
  if (failure) return false;
  // Only Found is used, so it does not matter that the two widths count positions differently.
  const TMatchResult result =
      MatchesInBytes(line) ? Matcher_.Holds(line.TextBytes(), mode) : Matcher_.Holds(line.Text(), mode);
  if (result.Failure) failure = result.Failure;
  return result.Found;
}

}  // namespace qln
