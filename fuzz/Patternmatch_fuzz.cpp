// Patterns: any pattern text with any settings compiles or is refused with a message, and
// any replacement is taken or refused; a compiled one, on any line, finds matches that lie
// in the text, one after the other, never inside a surrogate pair, the same on UTF-16 text
// and on its UTF-8 bytes; the modes and the replacement agree with the matches found.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Fuzzinput.h"
#include "engine/rules/Patternmatch.h"
#include "engine/rules/Textmatch.h"
#include "platform/Codepage.h"

namespace qln::fuzz {
namespace {

// The spans of a UTF-8 text in the code units of its UTF-16 text.
std::vector<TSpan> InUnits(std::string_view utf8, const std::vector<TSpan>& spans) {
  std::vector<TSpan> out;
  for (const TSpan& s : spans)
    out.push_back({Utf16Length(utf8.substr(0, s.At)), Utf16Length(utf8.substr(s.At, s.Length))});
  return out;
}

void CheckSpans(std::u16string_view text, const std::vector<TSpan>& spans) {
  std::size_t last = 0;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const TSpan& s = spans[i];
    Check(s.At >= last && s.End() <= text.size(), "matches lie in the text, one after the other");
    // Only after a zero-length match may the next begin where it ended.
    Check(i == 0 || s.At > spans[i - 1].At || spans[i - 1].Length == 0, "matches never overlap");
    Check(i == 0 || s.Length > 0 || s != spans[i - 1], "no zero-length match twice at one place");
    Check(s.At == 0 || s.At == text.size() || !IsLowSurrogate(text[s.At]) || !IsHighSurrogate(text[s.At - 1]),
          "no match begins inside a surrogate pair");
    last = s.End();
  }
}

}  // namespace
}  // namespace qln::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qln;
  using namespace qln::fuzz;
  TFuzzInput input(data, size);
  const std::uint8_t flags = input.Byte();
  TPatternSetting setting;
  setting.Regex = flags & 1;
  setting.IgnoreCase = flags & 2;
  setting.WholeWord = flags & 4;
  const bool every = flags & 8;
  setting.Text = Utf8ToUtf16(input.Bytes(64));
  const std::u16string replacement = Utf8ToUtf16(input.Bytes(32));
  // A line as the pass gives it: its text without the line end; as UTF-8 well formed.
  const std::u16string text = Utf8ToUtf16(input.Rest());
  const std::string utf8 = Utf16ToUtf8(text);

  TPatternMatcher m(flags & 16 ? TRegexWay::Interpreter : TRegexWay::Jit);
  if (const auto error = m.Compile(setting)) {
    Check(setting.Regex, "only a regular expression is refused");
    Check(!error->Message.empty() && error->Offset <= setting.Text.size(), "a refusal says why and where");
    Check(!m.Find(text).Found, "a refused pattern matches nothing");
    return 0;
  }
  if (const auto error = m.SetReplacement(replacement))
    Check(setting.Regex && !error->Message.empty() && error->Offset <= replacement.size(),
          "only a regular expression's replacement is refused, saying why and where");

  std::vector<TSpan> spans16, spans8;
  const TMatchFailure failed16 = m.FindEvery(text, spans16);
  const TMatchFailure failed8 = m.FindEvery(std::string_view(utf8), spans8);
  // A limit may be reached in one width and not in the other.
  if (failed16 || failed8) return 0;
  CheckSpans(text, spans16);
  Check(InUnits(utf8, spans8) == spans16, "UTF-8 and UTF-16 give the same matches");

  const TMatchResult first = m.Find(text);
  if (first.Failure) return 0;
  Check(first.Found == !spans16.empty() && (!first.Found || first.Span == spans16.front()),
        "the first match is the first of every match");
  const TMatchResult contain = m.Holds(text, PatternContain);
  if (!contain.Failure) Check(contain.Found == first.Found, "\"contain\" holds where a match is found");
  for (const int mode : {PatternSame, PatternStart, PatternEnd}) {
    const TMatchResult holds = m.Holds(text, mode), holds8 = m.Holds(std::string_view(utf8), mode);
    if (holds.Failure || holds8.Failure) continue;
    Check(holds.Found == holds8.Found, "a mode holds alike on UTF-8 and UTF-16");
    if (!holds.Found) continue;
    Check(holds.Span.End() <= text.size(), "a mode's match lies in the text");
    Check(mode == PatternEnd || holds.Span.At == 0, "\"same\" and \"start\" match at the start");
    Check(mode == PatternStart || holds.Span.End() == text.size(), "\"same\" and \"end\" match to the end");
  }

  std::u16string out16;
  std::string out8;
  const TReplaceResult replaced16 = m.Replace(text, every, out16);
  const TReplaceResult replaced8 = m.Replace(std::string_view(utf8), every, out8);
  if (replaced16.Failure || replaced8.Failure) return 0;
  Check(replaced16.Count == (every ? spans16.size() : std::min<std::size_t>(1, spans16.size())),
        "a replacement replaces the matches found");
  Check(replaced8.Count == replaced16.Count && out8 == Utf16ToUtf8(out16), "UTF-8 and UTF-16 replace alike");
  return 0;
}
