#include "engine/rules/Actionprocunit.h"

#include <algorithm>

#include "platform/Codepage.h"

namespace qln {

void TActionProc::Take(const TActionSettings& action) {
  static_cast<TActionSettings&>(*this) = action;
  ModifiedCount = 0;
}

void TActionProc::StartFile(int coding, TCodedPattern* search) {
  Coding_ = coding;
  ModifiedCount = 0;
  Failure = {};
  const bool compiled = Pattern_.Take(ACTpattern, ACTflags);
  if (!Pattern_.IsPlain() && (compiled || ReplacementSet_ != ACTreplace)) {
    Pattern_.Matcher().SetReplacement(ACTreplace);
    ReplacementSet_ = ACTreplace;
  }
  Search_ = search;
  ReplaceReady_ = false;
}

TLineChange TActionProc::Apply(const TLine& line) {
  using TKind = TLineChange::TKind;
  // Each way returns its answer as it makes it, with no copy on the way out.
  switch (ACTindex) {
    case ActRemoveLine:
      ++ModifiedCount;
      return {.Kind = TKind::Removed};
    case ActInsertLineBefore:
      return NewLine(TKind::LineBefore, line.Coding());
    case ActInsertLineAfter:
      return NewLine(TKind::LineAfter, line.Coding());
    case ActReplaceLine:
      return NewLine(TKind::Replaced, line.Coding());
    default:
      break;
  }
  if (AtMatches()) return ApplyAtMatches(line);
  TSplice splice;
  if (!PlanChange(line, splice)) return {};
  ++ModifiedCount;
  return Changed(line, splice);
}

// Positions count code units from 1. In bytes they are counted only as far as a question
// needs; a place that falls inside a character of UTF-8 (between the halves of a
// surrogate pair) is npos there, and the change is then made on the decoded text.
struct TActionProc::TRuler {
  const TLine& Line;
  bool InBytes;

  // The text holds position `units`.
  bool Holds(std::int64_t units) const {
    if (units <= 0) return true;
    const auto wanted = static_cast<std::size_t>(units);
    return InBytes ? Line.TextHolds(wanted) : wanted <= Line.TextLength();
  }
  // Where the first `units` code units end: at the text's end when it holds fewer, at
  // its start for none.
  std::size_t After(std::int64_t units) const {
    if (units <= 0) return 0;
    const auto wanted = static_cast<std::size_t>(units);
    return InBytes ? Line.TextOffset(wanted) : std::min(wanted, Line.TextLength());
  }
  std::size_t End() const { return InBytes ? Line.TextBytes().size() : Line.TextLength(); }
  // The change that removes positions a to b (inclusive; beyond the text: to its end) and
  // puts `insert` at a. Nothing is removed when a < 1 or b < a; a below 1 inserts at the
  // very start.
  TSplice Span(std::int64_t a, std::int64_t b, std::u16string_view insert = {}) const {
    TSplice splice{.From = After(a - 1), .Insert = insert, .InBytes = InBytes};
    splice.To = (a < 1 || b < a) ? splice.From : After(b);
    return splice;
  }
};

bool TActionProc::PlanChange(const TLine& line, TSplice& splice) const {
  if (ACTindex < ActRemoveBeforePos1 || ACTindex > ActReplacePattern) return false;
  // A lossless line that no rule decoded is changed in its bytes. Encoding the kept parts
  // apart gives the same bytes as encoding the whole, because such a line holds no lone
  // surrogate that could pair with the insert.
  const bool inBytes = !line.IsDecoded() && line.Lossless();
  if (ACTindex >= ActRemoveBeforePattern) return PlanAtPattern(line, inBytes, splice);
  if (inBytes) {
    const bool counted = PlanAtPositions(TRuler{line, true}, splice);
    if (!counted || (splice.From != std::string_view::npos && splice.To != std::string_view::npos)) return counted;
  }
  return PlanAtPositions(TRuler{line, false}, splice);
}

// Each action changes the line only when it counts, so every span lies inside the text;
// the positions are not looked for in a line that does not count.
bool TActionProc::PlanAtPositions(const TRuler& ruler, TSplice& splice) const {
  const std::int64_t p1 = ACTpos1, p2 = ACTpos2;
  const std::u16string_view r = ACTreplace;
  switch (ACTindex) {
    case ActRemoveBeforePos1:
      if (!ruler.Holds(1)) return false;
      splice = ruler.Span(1, p1);
      return true;
    case ActRemoveBetweenPos:
      if (!ruler.Holds(p1)) return false;
      splice = ruler.Span(p1, p2);
      return true;
    case ActRemoveAfterPos2:
      if (!ruler.Holds(p2)) return false;
      splice = ruler.Span(p2, p2 - 1);
      if (p2 >= 1) splice.To = ruler.End();
      return true;
    case ActInsertAtStart:
    case ActInsertAtEnd:
      splice.InBytes = ruler.InBytes;
      return SpliceAtEdge(ruler.End(), splice);
    case ActInsertAtPos1:
      if (r.empty() || !ruler.Holds(p1)) return false;
      splice = ruler.Span(p1, p1 - 1, r);
      return true;
    default:  // ActReplaceBetweenPos
      if (!ruler.Holds(p1)) return false;
      splice = ruler.Span(p1, p2, r);
      return true;
  }
}

// Only the first occurrence of the pattern is used; an empty pattern never occurs. In a
// lossless line it is sought and spliced in the bytes, where the coding allows.
bool TActionProc::PlanAtPattern(const TLine& line, bool inBytes, TSplice& splice) const {
  TCodedPattern& coded = Pattern();
  if (inBytes) coded.Prepare(line.Coding());
  splice.InBytes = inBytes && coded.InBytes;
  const std::size_t at = splice.InBytes ? coded.FindIn(line) : FindFirst(line, coded);
  if (at == std::string_view::npos) return false;
  const std::size_t after = at + (splice.InBytes ? coded.Bytes.size() : ACTpattern.size());
  const std::size_t end = splice.InBytes ? line.TextBytes().size() : line.TextLength();
  return SpliceAtPattern(at, after, end, splice);
}

bool TActionProc::FindMatches(const TLine& line, bool inBytes) {
  Spans_.clear();
  Replaced_.clear();
  const bool every = Every();
  if (!Pattern_.IsPlain()) {
    if (Failure) return false;
    TPatternMatcher& matcher = Pattern_.Matcher();
    TMatchFailure failed;
    if (ExpandsReplacement()) {
      Out8_.clear();
      Out16_.clear();
      failed = (inBytes ? matcher.Replace(line.TextBytes(), every, Out8_, &Replaced_)
                        : matcher.Replace(line.Text(), every, Out16_, &Replaced_))
                   .Failure;
      for (const TReplacedSpan& replaced : Replaced_) Spans_.push_back(replaced.Match);
    } else if (every) {
      failed = inBytes ? matcher.FindEvery(line.TextBytes(), Spans_) : matcher.FindEvery(line.Text(), Spans_);
    } else {
      const TMatchResult first = inBytes ? matcher.Find(line.TextBytes()) : matcher.Find(line.Text());
      failed = first.Failure;
      if (first.Found) Spans_.push_back(first.Span);
    }
    if (failed) {
      Failure = failed;
      Spans_.clear();
    }
    return !Spans_.empty();
  }
  // The literal, from the end of one occurrence on to the next.
  TCodedPattern& coded = Pattern();
  if (inBytes) {
    const std::string_view text = line.TextBytes();
    const std::size_t length = coded.Bytes.size();
    for (std::size_t from = 0; length > 0 && from + length <= text.size();) {
      const std::size_t hit = coded.Find(text.substr(from), line.UnitBytes());
      if (hit == std::string_view::npos) break;
      Spans_.push_back({from + hit, length});
      from += hit + length;
      if (!every) break;
    }
  } else {
    const std::u16string_view text = line.Text();
    const std::size_t length = ACTpattern.size();
    for (std::size_t from = 0; length > 0 && from + length <= text.size();) {
      const std::size_t hit = FindFirst(text.substr(from), ACTpattern);
      if (hit == std::string_view::npos) break;
      Spans_.push_back({from + hit, length});
      from += hit + length;
      if (!every) break;
    }
  }
  return !Spans_.empty();
}

// The matches found first, then the change at each: the first match for the actions that
// cut the line at it, every match where the action takes every one.
TLineChange TActionProc::ApplyAtMatches(const TLine& line) {
  const bool lossless = !line.IsDecoded() && line.Lossless();
  bool inBytes = false;
  if (Pattern_.IsPlain()) {
    if (lossless) Pattern().Prepare(line.Coding());
    inBytes = lossless && Pattern().InBytes;
  } else {
    inBytes = lossless && MatchesInBytes(line);
  }
  if (!FindMatches(line, inBytes)) return {};
  if (!TakesEveryMatch(ACTindex)) {
    TSplice splice;
    splice.InBytes = inBytes;
    const TSpan first = Spans_.front();
    if (!SpliceAtPattern(first.At, first.End(), inBytes ? line.TextBytes().size() : line.TextLength(), splice))
      return {};
    ++ModifiedCount;
    return Changed(line, splice);
  }
  const bool expands = ExpandsReplacement();
  if (!expands && ACTindex != ActRemovePattern && ACTreplace.empty()) return {};
  Changes_.clear();
  const std::string_view insertBytes =
      inBytes && !expands && ACTindex != ActRemovePattern ? std::string_view(ReplaceBytes(line.Coding())) : "";
  for (std::size_t m = 0; m < Spans_.size(); ++m) {
    const TSpan span = Spans_[m];
    TTextChange change{.From = span.At, .To = span.End()};
    if (ACTindex == ActInsertBeforePattern) change.To = span.At;
    if (ACTindex == ActInsertAfterPattern) change.From = span.End();
    if (expands) {
      const TSpan insert = Replaced_[m].Insert;
      if (inBytes)
        change.Bytes = std::string_view(Out8_).substr(insert.At, insert.Length);
      else
        change.Insert = std::u16string_view(Out16_).substr(insert.At, insert.Length);
    } else if (ACTindex != ActRemovePattern) {
      change.Insert = ACTreplace;
      change.Bytes = insertBytes;
    }
    Changes_.push_back(change);
  }
  ++ModifiedCount;
  return {.Kind = TLineChange::TKind::Several, .InBytes = inBytes, .Changes = Changes_};
}

bool TActionProc::SpliceAtPattern(std::size_t at, std::size_t after, std::size_t end, TSplice& splice) const {
  const std::u16string_view r = ACTreplace;
  const auto change = [&](std::size_t from, std::size_t to, std::u16string_view insert = {}) {
    splice.From = from;
    splice.To = to;
    splice.Insert = insert;
  };
  switch (ACTindex) {
    case ActRemoveBeforePattern:
      change(0, at);
      return true;
    case ActRemoveThroughPattern:
      change(0, after);
      return true;
    case ActRemovePattern:
      change(at, after);
      return true;
    case ActRemoveFromPattern:
      change(at, end);
      return true;
    case ActRemoveAfterPattern:
      change(after, end);
      return true;
    case ActInsertBeforePattern:
      change(at, at, r);
      return !r.empty();
    case ActInsertAfterPattern:
      change(after, after, r);
      return !r.empty();
    default:  // ActReplacePattern
      change(at, after, r);
      return !r.empty();
  }
}

bool TActionProc::SpliceAtEdge(std::size_t end, TSplice& splice) const {
  splice.From = splice.To = ACTindex == ActInsertAtEnd ? end : 0;
  splice.Insert = ACTreplace;
  return !ACTreplace.empty();
}

TActionProc::TByteWay TActionProc::ByteWay() const {
  if (ACTindex < ActRemoveLine || ACTindex > ActReplacePattern) return TByteWay::Unchanged;
  // A block search knows no line edges, which an expression, a whole word or a letter's
  // case may depend on.
  if (AtMatches()) return EveryMatchInBytes() ? TByteWay::AtPattern : TByteWay::None;
  if (ACTindex == ActInsertAtStart || ACTindex == ActInsertAtEnd) return TByteWay::AtEdge;
  return ACTindex >= ActRemoveBeforePattern ? TByteWay::AtPattern : TByteWay::None;
}

bool TActionProc::PlanBytes(std::size_t textBytes, std::size_t at, std::size_t after, TByteChange& change) {
  TSplice splice;
  bool counted = false;
  switch (ByteWay()) {
    case TByteWay::AtEdge:
      counted = SpliceAtEdge(textBytes, splice);
      break;
    case TByteWay::AtPattern:
      counted = at != std::string_view::npos && SpliceAtPattern(at, after, textBytes, splice);
      break;
    default:
      break;
  }
  if (!counted) return false;
  ++ModifiedCount;
  change = BytesOf(splice);
  return true;
}

std::optional<TActionProc::TNearChange> TActionProc::PlanNearPattern(std::size_t patternBytes) {
  switch (ByteWay()) {
    case TByteWay::Unchanged:
      return TNearChange{};
    case TByteWay::AtPattern:
      break;
    default:
      return std::nullopt;
  }
  switch (ACTindex) {
    case ActRemovePattern:
    case ActInsertBeforePattern:
    case ActInsertAfterPattern:
    case ActReplacePattern: {
      // None of these reaches the text's end, so the text may as well end with the pattern.
      TSplice splice;
      TNearChange near;
      near.Counted = SpliceAtPattern(0, patternBytes, patternBytes, splice);
      near.Change = BytesOf(splice);
      return near;
    }
    default:
      return std::nullopt;
  }
}

TActionProc::TEdgeChange TActionProc::PlanAtEdge() {
  // In a text of one byte the two edges lie apart.
  TSplice splice;
  TEdgeChange edge;
  edge.Counted = SpliceAtEdge(1, splice);
  edge.AtTextEnd = splice.From == 1;
  edge.Insert = BytesOf(splice).Insert;
  return edge;
}

TActionProc::TByteChange TActionProc::BytesOf(const TSplice& splice) {
  return {.From = splice.From,
          .To = splice.To,
          .Insert = splice.Insert.empty() ? std::string_view() : std::string_view(ReplaceBytes(Coding_))};
}

TLineChange TActionProc::Changed(const TLine& line, const TSplice& splice) {
  // A counted line need not have changed; then its original bytes serve.
  if (splice.From == splice.To && splice.Insert.empty()) return {};
  // In bytes, the insert is ACTreplace or nothing.
  if (splice.InBytes)
    return {.Kind = TLineChange::TKind::Spliced,
            .InBytes = true,
            .From = splice.From,
            .To = splice.To,
            .Bytes = splice.Insert.empty() ? std::string_view() : std::string_view(ReplaceBytes(line.Coding()))};
  return {.Kind = TLineChange::TKind::Spliced, .From = splice.From, .To = splice.To, .Insert = splice.Insert};
}

TLineChange TActionProc::NewLine(TLineChange::TKind kind, int coding) {
  ++ModifiedCount;
  return {.Kind = kind, .Bytes = ReplaceBytes(coding)};
}

const std::string& TActionProc::ReplaceBytes(int coding) {
  if (!ReplaceReady_ || ReplaceCoding_ != coding) {
    ReplaceBytes_.clear();
    EncodeText(coding, ACTreplace, ReplaceBytes_);
    ReplaceCoding_ = coding;
    ReplaceReady_ = true;
  }
  return ReplaceBytes_;
}

}  // namespace qln
