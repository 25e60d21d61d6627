#pragma once
// A pattern as a rule uses it: literal text or a regular expression (Perl's syntax, as
// PCRE2 reads it), with or without letter case, anywhere or as whole words. Compiled once,
// then matched on the text of many lines, without their line ends.
//
// A line is matched as UTF-16 (the decoded text; positions and lengths in code units) or,
// where it is well-formed UTF-8, as its bytes (positions and lengths in bytes). Both give
// the same matches: the expression is compiled for each width from the same text, in
// Unicode mode, and `\C` (one code unit, which would split a character differently in the
// two) is refused. An ANSI line is matched decoded. A lone surrogate (which only a UTF-16
// file can hold) is part of no match of an expression.
//
// What a setting matches:
// - All off (the default): the text as it is, case-sensitive, code unit by code unit: the
//   search the rules have always made, by the same code (Textmatch.h).
// - Ignore case: letters match in either case by Unicode simple case folding ("É" matches
//   "é", "k" the Kelvin sign, "σ" also "ς"), as PCRE2 folds in Unicode mode; one character
//   never matches two ("ß" is not "ss").
// - Whole word: a match counts only where it neither begins nor ends inside a word. A
//   place is inside a word when the characters on both sides of it are word characters:
//   letters and numbers by their Unicode general category (L, N) and "_", which is what
//   `\w` is in Unicode mode. So "2007" is not found in "20070" nor in "x2007", but is in
//   "(2007)" and "2007-08"; "-x" is found in "a-x" (it begins beside "a", not inside a
//   word), "é" counts as a letter ("café" holds no whole word "caf"). A zero-length match
//   counts only at a place that is not inside a word.
// - Regular expression: UTF and UCP mode (`\w`, `\d`, `\b`, `[[:alpha:]]` and case
//   folding know non-ASCII letters, as in Perl). With whole word the expression is matched
//   as `(?:expression)` between two word-edge tests, so a `(*VERB)` that must stand at the
//   very start of a pattern, or a last `#` comment of `(?x)` mode, gives PCRE2's error.
//   The edges are those of the match as the expression reads it, before any `\K`.
//
// The four pattern modes: "same" (PatternSame) = the whole text is a match, "start" = a
// match begins at the text's start, "end" = a match ends at its end, "contain" = a match
// anywhere. An empty literal pattern keeps the rules' old meaning whatever the other
// settings: it matches an empty text in "same", never in "start" and "contain", always in
// "end", and is never found. An empty regular expression matches the empty string
// everywhere.
//
// Every match: left to right, never overlapping; after a zero-length match the next one
// may not be zero-length at the same place, but may begin there (what Perl's s///g does:
// `x*` over "abc" is found four times, before each letter and at the end; `b*` over "abc"
// at 0 (empty), 1 ("b"), 2 and 3 (empty), so s/b*/-/g gives "-a--c-").
//
// Replacement: with a regular expression, `$1`..`$99`, `${name}`, `$0` and `$$`, and the
// escapes, case forcing (`\U`, `\L`, `\u`, `\l`, `\E`) and `${n:-default}`,
// `${n:+set:unset}` of PCRE2's extended substitution. A group the expression holds that
// did not take part in the match inserts nothing (as in Perl); a group it does not hold
// is an error, as is a "$" before anything else ("US$$ 5" for "US$ 5"); a "\" begins an
// escape ("\\" for a backslash). Without a regular expression the replacement is text.
//
// Errors are values: an expression (or a replacement) PCRE2 refuses gives PCRE2's message
// and the offset in it (in UTF-16 code units, from 0); a match that runs out of one of the
// limits below gives a failure naming it, and never hangs. The limits hold for each
// search: at least 10,000,000 steps of PCRE2's match limit (more for a long line: 64 a code
// unit), as many for its depth limit, 256 MiB of backtracking memory, 16 MiB of JIT stack.
// A pattern that backtracks catastrophically (`(a+)+$` on thirty "a" and a "b") fails so
// in well under a second.
//
// Compiled with PCRE2's JIT where the platform has it, else interpreted. A matcher keeps
// the state of its searches: one thread uses it at a time.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qln {

// How a pattern matches; every setting off is the literal, case-sensitive search.
struct TPatternSetting {
  std::u16string Text;
  bool IgnoreCase = false;
  bool WholeWord = false;
  bool Regex = false;

  bool operator==(const TPatternSetting&) const = default;
  // The search the rules made before patterns had settings.
  bool IsPlain() const { return !IgnoreCase && !WholeWord && !Regex; }
};

// An expression or replacement that PCRE2 refused: its message, and where in the text
// (code units from 0) it noticed.
struct TPatternError {
  std::string Message;
  std::size_t Offset = 0;

  bool operator==(const TPatternError&) const = default;
};

// A search that could not finish: it hit a limit (or memory ran out). Code is PCRE2's
// error code, 0 when nothing failed.
struct TMatchFailure {
  int Code = 0;

  explicit operator bool() const { return Code != 0; }
  // PCRE2's own text, for example "match limit exceeded".
  std::string Message() const;
};

// A match: At and Length in code units (UTF-16) or bytes (UTF-8).
struct TSpan {
  std::size_t At = 0;
  std::size_t Length = 0;

  std::size_t End() const { return At + Length; }
  bool operator==(const TSpan&) const = default;
};

// What one search gave: a match (Found, Span), none, or a failure.
struct TMatchResult {
  bool Found = false;
  TSpan Span;
  TMatchFailure Failure;
};

// One match that a replacement replaced: where it was in the text, and where what took its
// place stands in the output (from the output's size before the call).
struct TReplacedSpan {
  TSpan Match;
  TSpan Insert;
};

// What a replacement gave: the number of matches replaced, or a failure.
struct TReplaceResult {
  std::size_t Count = 0;
  TMatchFailure Failure;
};

// Whether PCRE2 compiles to machine code (JIT) or interprets; tests run both.
enum class TRegexWay : unsigned char { Jit, Interpreter };

class TPatternMatcher {
 public:
  explicit TPatternMatcher(TRegexWay way = TRegexWay::Jit);
  ~TPatternMatcher();
  // A matcher moved from may only be destroyed or given another by assignment.
  TPatternMatcher(TPatternMatcher&&) noexcept;
  TPatternMatcher& operator=(TPatternMatcher&&) noexcept;

  // Takes `setting` and compiles it (for UTF-16; for UTF-8 on first use). Only a regular
  // expression can fail; then the matcher matches nothing until it takes another setting.
  std::optional<TPatternError> Compile(const TPatternSetting& setting);
  const TPatternSetting& Setting() const;
  // Whether the searches run as machine code; false for the plain literal search, which
  // needs none.
  bool UsesJit() const;

  // The replacement text for Replace, read as the setting says (after Compile). Refused
  // with PCRE2's message where its syntax is wrong or it names a group the expression
  // does not hold; the replacement is then empty.
  std::optional<TPatternError> SetReplacement(std::u16string_view replacement);

  // ---- UTF-16 text; positions in code units ----
  // The first match beginning at `from` (where a character begins) or later; the text
  // before `from` still counts for look-behinds and for whole words.
  TMatchResult Find(std::u16string_view text, std::size_t from = 0);
  // The pattern test of `mode` (PatternSame, PatternStart, PatternContain, PatternEnd of
  // Textmatch.h; any other value never holds); Span is a match that makes it hold.
  TMatchResult Holds(std::u16string_view text, int mode);
  // Every match from `from` on, appended to `spans`; on a failure those found so far.
  TMatchFailure FindEvery(std::u16string_view text, std::vector<TSpan>& spans, std::size_t from = 0);
  // The text with the first match (or every match) replaced, appended to `out`; nothing is
  // appended when nothing matched (Count 0) or on a failure. `spans`, when given, gets
  // each match and its replacement (nothing on a failure), so that a caller may keep the
  // text between the matches as it had it.
  TReplaceResult Replace(std::u16string_view text, bool every, std::u16string& out,
                         std::vector<TReplacedSpan>* spans = nullptr);

  // ---- well-formed UTF-8 (a lossless line's bytes); positions in bytes ----
  TMatchResult Find(std::string_view text, std::size_t from = 0);
  TMatchResult Holds(std::string_view text, int mode);
  TMatchFailure FindEvery(std::string_view text, std::vector<TSpan>& spans, std::size_t from = 0);
  TReplaceResult Replace(std::string_view text, bool every, std::string& out,
                         std::vector<TReplacedSpan>* spans = nullptr);

 private:
  struct TState;
  std::unique_ptr<TState> State_;
};

}  // namespace qln
