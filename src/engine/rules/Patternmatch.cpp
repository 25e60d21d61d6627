#include "engine/rules/Patternmatch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

// Both code unit widths, each function by its suffixed name.
#define PCRE2_CODE_UNIT_WIDTH 0
#include <pcre2.h>

#include "engine/rules/Textmatch.h"
#include "platform/Codepage.h"

namespace qln {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// The coding of text held in memory, for the rarity of a literal's bytes.
constexpr int NativeUtf16 = std::endian::native == std::endian::little ? CodingUtf16LE : CodingUtf16BE;

// The limits of one search (see the header).
constexpr std::uint32_t BaseMatchLimit = 10'000'000;
constexpr std::uint32_t MatchStepsPerUnit = 64;
constexpr std::uint32_t HeapLimitKiB = 256 * 1024;
constexpr std::size_t JitStackStart = 32 * 1024;
constexpr std::size_t JitStackMost = 16 * 1024 * 1024;

// How a compiled expression is anchored: one for each pattern mode.
enum TAnchor : unsigned char { Free, AtStart, Whole, AtEnd, AnchorCount };
constexpr std::array<std::uint32_t, AnchorCount> AnchorOptions = {0, PCRE2_ANCHORED, PCRE2_ANCHORED | PCRE2_ENDANCHORED,
                                                                  PCRE2_ENDANCHORED};

std::optional<TAnchor> AnchorOf(int mode) {
  switch (mode) {
    case PatternSame:
      return Whole;
    case PatternStart:
      return AtStart;
    case PatternContain:
      return Free;
    case PatternEnd:
      return AtEnd;
    default:
      return std::nullopt;
  }
}

// Unicode mode for both widths alike; an invalid UTF-16 line (a lone surrogate) is
// matched too, the surrogate being part of no match.
constexpr std::uint32_t CompileOptions = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | PCRE2_NEVER_BACKSLASH_C;
// The replacement for one match already made, read as Perl reads it: a group that took no
// part in the match inserts nothing. Its UTF was checked when it was set; a group holds
// only what the expression matched, which is always well-formed.
constexpr std::uint32_t ExpandOptions = PCRE2_SUBSTITUTE_MATCHED | PCRE2_SUBSTITUTE_REPLACEMENT_ONLY |
                                        PCRE2_SUBSTITUTE_EXTENDED | PCRE2_SUBSTITUTE_UNSET_EMPTY |
                                        PCRE2_SUBSTITUTE_OVERFLOW_LENGTH | PCRE2_NO_UTF_CHECK;

// Where a match may not begin or end: between two word characters.
constexpr std::u16string_view WordEdge = u"(?:(?<!\\w)|(?!\\w))";

// The PCRE2 functions of one code unit width, by one name.
template <class Char>
struct TPcre;

#define QLN_PCRE2_WIDTH(CHAR, W)                                                \
  template <>                                                                   \
  struct TPcre<CHAR> {                                                          \
    using Char = CHAR;                                                          \
    using Code = pcre2_code_##W;                                                \
    using Data = pcre2_match_data_##W;                                          \
    using Context = pcre2_match_context_##W;                                    \
    using Stack = pcre2_jit_stack_##W;                                          \
    using Unit = PCRE2_UCHAR##W;                                                \
    static constexpr auto& Compile = pcre2_compile_##W;                         \
    static constexpr auto& FreeCode = pcre2_code_free_##W;                      \
    static constexpr auto& JitCompile = pcre2_jit_compile_##W;                  \
    static constexpr auto& Info = pcre2_pattern_info_##W;                       \
    static constexpr auto& MakeData = pcre2_match_data_create_from_pattern_##W; \
    static constexpr auto& FreeData = pcre2_match_data_free_##W;                \
    static constexpr auto& Ovector = pcre2_get_ovector_pointer_##W;             \
    static constexpr auto& MakeContext = pcre2_match_context_create_##W;        \
    static constexpr auto& FreeContext = pcre2_match_context_free_##W;          \
    static constexpr auto& SetMatchLimit = pcre2_set_match_limit_##W;           \
    static constexpr auto& SetDepthLimit = pcre2_set_depth_limit_##W;           \
    static constexpr auto& SetHeapLimit = pcre2_set_heap_limit_##W;             \
    static constexpr auto& MakeStack = pcre2_jit_stack_create_##W;              \
    static constexpr auto& FreeStack = pcre2_jit_stack_free_##W;                \
    static constexpr auto& AssignStack = pcre2_jit_stack_assign_##W;            \
    static constexpr auto& Match = pcre2_match_##W;                             \
    static constexpr auto& Substitute = pcre2_substitute_##W;                   \
    static const Unit* Units(const CHAR* text) {                                \
      static constexpr Unit Empty[1] = {0};                                     \
      return text ? reinterpret_cast<const Unit*>(text) : Empty;                \
    }                                                                           \
    static Unit* Units(Char* text) { return reinterpret_cast<Unit*>(text); }    \
  };

QLN_PCRE2_WIDTH(char, 8)
QLN_PCRE2_WIDTH(char16_t, 16)
#undef QLN_PCRE2_WIDTH

template <class Char>
using TText = std::basic_string<Char>;
template <class Char>
using TView = std::basic_string_view<Char>;

std::string ErrorText(int code) {
  std::array<PCRE2_UCHAR8, 256> buffer{};
  const int n = pcre2_get_error_message_8(code, buffer.data(), buffer.size());
  return n < 0 ? "unknown error " + std::to_string(code)
               : std::string(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(n));
}

// `text` as an expression that matches exactly it: every ASCII character other than a
// letter or digit is quoted (PCRE2 reads a backslash before any of them as the character
// itself); the others are no syntax.
std::u16string Escaped(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size() * 2);
  for (const char16_t c : text) {
    const bool alnum = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (c < 0x80 && c > 0x20 && !alnum) out += u'\\';
    out += c;
  }
  return out;
}

void ToWidth(std::u16string_view text, std::u16string& out) { out.assign(text); }
void ToWidth(std::u16string_view text, std::string& out) {
  out.clear();
  EncodeUtf8(text, out);
}

// The state of one code unit width: the literal or the expression as it stands in that
// width, the expression's compiled forms (made as a mode first needs them), and what the
// searches share.
template <class Char>
struct TWidth {
  using P = TPcre<Char>;

  TWidth() = default;
  TWidth(const TWidth&) = delete;
  TWidth& operator=(const TWidth&) = delete;

  ~TWidth() {
    Clear();
    if (Context) P::FreeContext(Context);
    if (Stack) P::FreeStack(Stack);
  }

  // Back to before the first use, for another setting.
  void Clear() {
    for (auto*& code : Codes) {
      if (code) P::FreeCode(code);
      code = nullptr;
    }
    if (Data) P::FreeData(Data);
    Data = nullptr;
    CompileErrors = {};
    Ready = false;
  }

  bool Ready = false;  // the texts below are those of the matcher's setting
  // A literal search: the text in this width and the places of its two rarest bytes.
  TText<Char> Literal;
  std::size_t Rare = 0, Other = 0;
  bool Absent = false;  // no well-formed text holds the literal
  // The expression, and the replacement as the setting reads it.
  TText<Char> Expression;
  TText<Char> Replacement;
  bool ReplacementExpands = false;
  std::array<typename P::Code*, AnchorCount> Codes{};
  // Why PCRE2 refused an anchoring, and where in the expression.
  struct TRefusal {
    int Code = 0;
    std::size_t Offset = 0;
  };
  std::array<TRefusal, AnchorCount> CompileErrors{};
  typename P::Data* Data = nullptr;
  typename P::Context* Context = nullptr;
  typename P::Stack* Stack = nullptr;

  // The matcher's replacement, once the width is in use (else at its first use).
  void TakeReplacement(std::u16string_view replacement, bool expands) {
    if (!Ready) return;
    ToWidth(replacement, Replacement);
    ReplacementExpands = expands;
  }
};

TMatchResult MatchAt(TSpan span) {
  TMatchResult result;
  result.Found = true;
  result.Span = span;
  return result;
}
TMatchResult FailedWith(int code) {
  TMatchResult result;
  result.Failure.Code = code;
  return result;
}

template <class Char>
std::string_view AsBytes(TView<Char> text) {
  return {reinterpret_cast<const char*>(text.data()), text.size() * sizeof(Char)};
}

}  // namespace

std::string TMatchFailure::Message() const { return ErrorText(Code); }

struct TPatternMatcher::TState {
  enum class TKind : unsigned char { Literal, Expression, Broken };

  explicit TState(TRegexWay way) : Way(way) {}

  TRegexWay Way;
  TPatternSetting Setting;
  TKind Kind = TKind::Literal;
  std::u16string Expression;  // as compiled, in UTF-16
  std::u16string Replacement;
  bool ReplacementExpands = false;
  TWidth<char16_t> Utf16;
  TWidth<char> Utf8;

  TWidth<char16_t>& WidthOf(char16_t) { return Utf16; }
  TWidth<char>& WidthOf(char) { return Utf8; }

  // The width's texts, made from the setting at its first use.
  template <class Char>
  TWidth<Char>& Prepared() {
    TWidth<Char>& w = WidthOf(Char{});
    if (w.Ready) return w;
    w.Ready = true;
    ToWidth(Setting.Text, w.Literal);
    ToWidth(Expression, w.Expression);
    ToWidth(Replacement, w.Replacement);
    w.ReplacementExpands = ReplacementExpands;
    // A literal that UTF-8 cannot hold as it is (a lone surrogate, which would stand as
    // U+FFFD) is in no well-formed text.
    if constexpr (sizeof(Char) == 1) w.Absent = Utf8ToUtf16(w.Literal) != Setting.Text;
    const TNeedle needle(AsBytes(TView<Char>(w.Literal)), sizeof(Char) == 1 ? CodingUtf8 : NativeUtf16);
    w.Rare = needle.Rare;
    w.Other = needle.Other;
    return w;
  }

  // The expression anchored as `anchor` says, compiled at its first use; nullptr when
  // PCRE2 refused it (the error code in CompileErrors).
  template <class Char>
  typename TPcre<Char>::Code* CodeFor(TWidth<Char>& w, TAnchor anchor) {
    using P = TPcre<Char>;
    if (w.Codes[anchor] || w.CompileErrors[anchor].Code) return w.Codes[anchor];
    int error = 0;
    PCRE2_SIZE offset = 0;
    const std::uint32_t options = CompileOptions | AnchorOptions[anchor] | (Setting.IgnoreCase ? PCRE2_CASELESS : 0);
    typename P::Code* code =
        P::Compile(P::Units(w.Expression.data()), w.Expression.size(), options, &error, &offset, nullptr);
    if (!code) {
      w.CompileErrors[anchor] = {error, offset};
      return nullptr;
    }
    if (Way == TRegexWay::Jit) P::JitCompile(code, PCRE2_JIT_COMPLETE);
    w.Codes[anchor] = code;
    // Every anchoring holds the same groups.
    if (!w.Data) w.Data = P::MakeData(code, nullptr);
    if (!w.Context) {
      w.Context = P::MakeContext(nullptr);
      P::SetHeapLimit(w.Context, HeapLimitKiB);
      if (Way == TRegexWay::Jit) {
        w.Stack = P::MakeStack(JitStackStart, JitStackMost, nullptr);
        if (w.Stack) P::AssignStack(w.Context, nullptr, w.Stack);
      }
    }
    return code;
  }

  // One search of the expression; PCRE2's result (a count of pairs, or an error code).
  template <class Char>
  int Match(TWidth<Char>& w, TAnchor anchor, TView<Char> text, std::size_t from, std::uint32_t options) {
    using P = TPcre<Char>;
    typename P::Code* code = CodeFor(w, anchor);
    if (!code) return w.CompileErrors[anchor].Code;
    SetLimits(w, text.size());
    return P::Match(code, P::Units(text.data()), text.size(), from, options, w.Data, w.Context);
  }

  // The limits of a search in a text of `units` code units.
  template <class Char>
  static void SetLimits(TWidth<Char>& w, std::size_t units) {
    const std::size_t steps = std::min<std::size_t>(UINT32_MAX, BaseMatchLimit + MatchStepsPerUnit * units);
    TPcre<Char>::SetMatchLimit(w.Context, static_cast<std::uint32_t>(steps));
    TPcre<Char>::SetDepthLimit(w.Context, static_cast<std::uint32_t>(steps));
  }

  template <class Char>
  static TSpan SpanOf(TWidth<Char>& w) {
    const PCRE2_SIZE* pairs = TPcre<Char>::Ovector(w.Data);
    return {.At = pairs[0], .Length = pairs[1] > pairs[0] ? pairs[1] - pairs[0] : 0};
  }

  // The literal's first occurrence from `from` on.
  template <class Char>
  static TMatchResult FindLiteral(TWidth<Char>& w, TView<Char> text, std::size_t from) {
    if (w.Literal.empty() || w.Absent || from > text.size()) return {};
    const std::string_view bytes = AsBytes(TView<Char>(w.Literal));
    const std::size_t at = FindBytes(AsBytes(text.substr(from)), TNeedle(bytes, w.Rare, w.Other), sizeof(Char));
    if (at == npos) return {};
    return MatchAt({.At = from + at / sizeof(Char), .Length = w.Literal.size()});
  }

  template <class Char>
  TMatchResult Find(TView<Char> text, std::size_t from) {
    TWidth<Char>& w = Prepared<Char>();
    switch (Kind) {
      case TKind::Literal:
        return FindLiteral(w, text, from);
      case TKind::Broken:
        return {};
      case TKind::Expression:
        break;
    }
    if (from > text.size()) return {};
    return Result(w, Match(w, Free, text, from, 0));
  }

  template <class Char>
  static TMatchResult Result(TWidth<Char>& w, int rc) {
    if (rc == PCRE2_ERROR_NOMATCH) return {};
    if (rc < 0) return FailedWith(rc);
    return MatchAt(SpanOf(w));
  }

  template <class Char>
  TMatchResult Holds(TView<Char> text, int mode) {
    const std::optional<TAnchor> anchor = AnchorOf(mode);
    if (!anchor) return {};
    TWidth<Char>& w = Prepared<Char>();
    switch (Kind) {
      case TKind::Literal:
        return HoldsLiteral(w, text, *anchor);
      case TKind::Broken:
        return {};
      case TKind::Expression:
        break;
    }
    return Result(w, Match(w, *anchor, text, 0, 0));
  }

  // The old pattern tests, an empty pattern included.
  template <class Char>
  static TMatchResult HoldsLiteral(TWidth<Char>& w, TView<Char> text, TAnchor anchor) {
    const TView<Char> literal = w.Literal;
    const auto at = [&](std::size_t place) { return MatchAt({place, literal.size()}); };
    if (anchor == Free) return FindLiteral(w, text, 0);
    if (w.Absent) return {};
    switch (anchor) {
      case Whole:
        return text == literal ? at(0) : TMatchResult{};
      case AtStart:
        return !literal.empty() && text.starts_with(literal) ? at(0) : TMatchResult{};
      default:  // AtEnd
        return text.ends_with(literal) ? at(text.size() - literal.size()) : TMatchResult{};
    }
  }

  template <class Char>
  TMatchFailure FindEvery(TView<Char> text, std::vector<TSpan>& spans, std::size_t from) {
    return ForEach<Char>(text, from, true, [&](const TSpan& span) { spans.push_back(span); });
  }

  // Calls `found` with each match from `from` on (the first only, unless `every`).
  template <class Char, class F>
  TMatchFailure ForEach(TView<Char> text, std::size_t from, bool every, F&& found) {
    TWidth<Char>& w = Prepared<Char>();
    if (Kind == TKind::Literal) {
      for (TMatchResult m = FindLiteral(w, text, from); m.Found; m = FindLiteral(w, text, m.Span.End())) {
        found(m.Span);
        if (!every) break;
      }
      return {};
    }
    if (Kind == TKind::Broken) return {};
    // After a zero-length match the next may not be zero-length at the same place, but
    // may begin there.
    std::uint32_t options = 0;
    for (std::size_t offset = from; offset <= text.size();) {
      const int rc = Match(w, Free, text, offset, options);
      if (rc == PCRE2_ERROR_NOMATCH) break;
      if (rc < 0) return {rc};
      const TSpan span = SpanOf(w);
      found(span);
      if (!every) break;
      options = span.Length == 0 ? PCRE2_NOTEMPTY_ATSTART : 0;
      offset = span.End();
    }
    return {};
  }

  template <class Char>
  TReplaceResult Replace(TView<Char> text, bool every, TText<Char>& out, std::vector<TReplacedSpan>* spans) {
    TWidth<Char>& w = Prepared<Char>();
    const std::size_t kept = out.size();
    const std::size_t spansKept = spans ? spans->size() : 0;
    TReplaceResult result;
    std::size_t copied = 0;  // the text before this has gone out
    int failed = 0;
    result.Failure = ForEach<Char>(text, 0, every, [&](const TSpan& span) {
      if (failed) return;
      out.append(text.substr(copied, span.At - copied));
      copied = span.End();
      ++result.Count;
      const std::size_t insertAt = out.size();
      if (w.ReplacementExpands) {
        failed = Expand(w, text, out);
      } else {
        out.append(w.Replacement);
      }
      if (spans) spans->push_back({span, {insertAt - kept, out.size() - insertAt}});
    });
    if (failed) result.Failure = {failed};
    if (result.Failure || result.Count == 0) {
      out.resize(kept);
      if (spans) spans->resize(spansKept);
      result.Count = 0;
      return result;
    }
    out.append(text.substr(copied));
    return result;
  }

  // The replacement for the match just made, appended to `out`: 0, or PCRE2's error.
  template <class Char>
  static int Expand(TWidth<Char>& w, TView<Char> text, TText<Char>& out) {
    using P = TPcre<Char>;
    const std::size_t at = out.size();
    std::size_t room = w.Replacement.size() + 64;
    for (;;) {
      out.resize(at + room);
      PCRE2_SIZE length = room;
      const int rc =
          P::Substitute(w.Codes[Free], P::Units(text.data()), text.size(), 0, ExpandOptions, w.Data, w.Context,
                        P::Units(w.Replacement.data()), w.Replacement.size(), P::Units(out.data() + at), &length);
      if (rc == PCRE2_ERROR_NOMEMORY && length > room) {
        room = length;
        continue;
      }
      out.resize(rc < 0 ? at : at + length);
      return rc < 0 ? rc : 0;
    }
  }
};

TPatternMatcher::TPatternMatcher(TRegexWay way) : State_(std::make_unique<TState>(way)) {}
TPatternMatcher::~TPatternMatcher() = default;
TPatternMatcher::TPatternMatcher(TPatternMatcher&&) noexcept = default;
TPatternMatcher& TPatternMatcher::operator=(TPatternMatcher&&) noexcept = default;

const TPatternSetting& TPatternMatcher::Setting() const { return State_->Setting; }

std::optional<TPatternError> TPatternMatcher::Compile(const TPatternSetting& setting) {
  TState& s = *State_;
  s.Utf16.Clear();
  s.Utf8.Clear();
  s.Setting = setting;
  s.Replacement.clear();
  s.ReplacementExpands = false;
  s.Expression.clear();
  // An empty literal means what it always meant, whatever else is set.
  if (setting.IsPlain() || (!setting.Regex && setting.Text.empty())) {
    s.Kind = TState::TKind::Literal;
    return std::nullopt;
  }
  s.Kind = TState::TKind::Expression;
  const std::u16string body = setting.Regex ? setting.Text : Escaped(setting.Text);
  std::size_t before = 0;  // what the expression holds before the setting's text
  if (setting.WholeWord) {
    s.Expression.append(WordEdge).append(u"(?:");
    before = s.Expression.size();
    s.Expression.append(body).append(u")").append(WordEdge);
  } else {
    s.Expression = body;
  }
  // Compiled for UTF-16 at once, which tells whether PCRE2 takes it.
  TWidth<char16_t>& w = s.Prepared<char16_t>();
  if (s.CodeFor(w, Free)) return std::nullopt;
  const auto refusal = w.CompileErrors[Free];
  s.Kind = TState::TKind::Broken;
  const std::size_t at = refusal.Offset > before ? std::min(refusal.Offset - before, setting.Text.size()) : 0;
  return TPatternError{.Message = ErrorText(refusal.Code), .Offset = at};
}

bool TPatternMatcher::UsesJit() const {
  TState& s = *State_;
  if (s.Kind != TState::TKind::Expression) return false;
  pcre2_code_16* code = s.CodeFor(s.Prepared<char16_t>(), Free);
  std::size_t size = 0;
  return code && pcre2_pattern_info_16(code, PCRE2_INFO_JITSIZE, &size) == 0 && size > 0;
}

namespace {

// Why PCRE2 refuses `replacement` for `expression`, if it does. It is tried on a match of
// an expression that holds the same groups and matches the empty text
// ("(?:expression)|"), so what it names must be there.
std::optional<TPatternError> ReplacementRefusal(std::u16string_view expression, std::u16string_view replacement) {
  using P = TPcre<char16_t>;
  const std::u16string probeText = u"(?:" + std::u16string(expression) + u")|";
  int error = 0;
  PCRE2_SIZE offset = 0;
  std::uint32_t options = PCRE2_SUBSTITUTE_REPLACEMENT_ONLY | PCRE2_SUBSTITUTE_EXTENDED | PCRE2_SUBSTITUTE_UNSET_EMPTY |
                          PCRE2_SUBSTITUTE_OVERFLOW_LENGTH;
  pcre2_code_16* probe =
      P::Compile(P::Units(probeText.data()), probeText.size(), CompileOptions, &error, &offset, nullptr);
  if (!probe) {
    // An expression that cannot stand in a group (a leading verb): the syntax alone.
    options |= PCRE2_SUBSTITUTE_UNKNOWN_UNSET;
    probe = P::Compile(P::Units(u""), 0, CompileOptions, &error, &offset, nullptr);
  }
  std::u16string out(16, u'\0');
  PCRE2_SIZE length = out.size();
  const int rc = P::Substitute(probe, P::Units(u""), 0, 0, options, nullptr, nullptr, P::Units(replacement.data()),
                               replacement.size(), P::Units(out.data()), &length);
  P::FreeCode(probe);
  if (rc >= 0 || rc == PCRE2_ERROR_NOMEMORY) return std::nullopt;
  // PCRE2 tells where only for a fault of syntax.
  return TPatternError{.Message = ErrorText(rc),
                       .Offset = length == PCRE2_UNSET ? 0 : std::min<std::size_t>(length, replacement.size())};
}

}  // namespace

std::optional<TPatternError> TPatternMatcher::SetReplacement(std::u16string_view replacement) {
  TState& s = *State_;
  // Only a regular expression's replacement has syntax; one without "$" or "\\" has none.
  const bool expands = s.Kind == TState::TKind::Expression && s.Setting.Regex &&
                       replacement.find_first_of(u"$\\") != std::u16string_view::npos;
  std::optional<TPatternError> error =
      expands ? ReplacementRefusal(s.Expression, replacement) : std::optional<TPatternError>();
  s.Replacement = error ? std::u16string_view() : replacement;
  s.ReplacementExpands = expands && !error;
  s.Utf16.TakeReplacement(s.Replacement, s.ReplacementExpands);
  s.Utf8.TakeReplacement(s.Replacement, s.ReplacementExpands);
  return error;
}

TMatchResult TPatternMatcher::Find(std::u16string_view text, std::size_t from) { return State_->Find(text, from); }
TMatchResult TPatternMatcher::Holds(std::u16string_view text, int mode) { return State_->Holds(text, mode); }
TMatchFailure TPatternMatcher::FindEvery(std::u16string_view text, std::vector<TSpan>& spans, std::size_t from) {
  return State_->FindEvery(text, spans, from);
}
TReplaceResult TPatternMatcher::Replace(std::u16string_view text, bool every, std::u16string& out,
                                        std::vector<TReplacedSpan>* spans) {
  return State_->Replace(text, every, out, spans);
}

TMatchResult TPatternMatcher::Find(std::string_view text, std::size_t from) { return State_->Find(text, from); }
TMatchResult TPatternMatcher::Holds(std::string_view text, int mode) { return State_->Holds(text, mode); }
TMatchFailure TPatternMatcher::FindEvery(std::string_view text, std::vector<TSpan>& spans, std::size_t from) {
  return State_->FindEvery(text, spans, from);
}
TReplaceResult TPatternMatcher::Replace(std::string_view text, bool every, std::string& out,
                                        std::vector<TReplacedSpan>* spans) {
  return State_->Replace(text, every, out, spans);
}

}  // namespace qln
