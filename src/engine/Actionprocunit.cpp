#include "engine/Actionprocunit.h"

#include <algorithm>

#include "engine/Ruleload.h"

namespace qln {

namespace {

// New lines always end this way, whatever the file's own line ends are.
constexpr std::u16string_view NewLineEnd = u"\r\n";

}  // namespace

bool TActionProc::Load(TSqlQuery& query, int profileId, TRunLog& log) {
  ProfileId_ = profileId;
  ModifiedCount = 0;
  return LoadSettings(query, log, profileId, ProfileName_, [&] { return ReadSettings(query, log); });
}

bool TActionProc::ReadSettings(TSqlQuery& query, TRunLog& log) {
  if (!OpenSettingsRow(query,
                       "SELECT ACTpattern, ACTreplace, ACTpos1zero, ACTpos1, ACTpos2zero, ACTpos2, ACTindex FROM actions "
                       "WHERE (ACTprofileID = ",
                       ProfileId_, log, "Error: Action parameters are empty. Profile: ", ProfileName_))
    return false;
  ACTpattern = FieldAsText(query, "ACTpattern");
  ACTreplace = FieldAsText(query, "ACTreplace");
  ACTpos1zero = FieldAsInt32(query, "ACTpos1zero");
  ACTpos1 = FieldAsInt32(query, "ACTpos1");
  ACTpos2zero = FieldAsInt32(query, "ACTpos2zero");
  ACTpos2 = FieldAsInt32(query, "ACTpos2");
  ACTindex = FieldAsInt32(query, "ACTindex");
  return true;
}

void TActionProc::StartFile(TargetWriter& writer) {
  Writer_ = &writer;
  ModifiedCount = 0;
  PatternCoded_.Forget();
  ReplaceReady_ = false;
}

bool TActionProc::Apply(const TLine& line) {
  switch (ACTindex) {
    case ActRemoveLine:
      break;
    case ActInsertLineBefore:
      WriteNewLine();
      Writer_->WriteLine(line);
      break;
    case ActInsertLineAfter:
      Writer_->WriteLine(line);
      // A last line without terminator is ended first, so the new line stands on its own.
      if (line.Unterminated()) Writer_->WriteText(NewLineEnd);
      WriteNewLine();
      break;
    case ActReplaceLine:
      WriteNewLine();
      break;
    default: {
      TSplice splice;
      if (ACTindex < ActRemoveBeforePos1 || ACTindex > ActReplacePattern || !PlanChange(line, splice)) {
        Writer_->WriteLine(line);
        return true;
      }
      WriteChanged(line, splice);
    }
  }
  ++ModifiedCount;
  return true;
}

// The change that removes positions a to b (from 1, inclusive) and puts `insert` at a.
// Nothing is removed when a < 1 or b < a; a below 1 inserts at the very start.
TActionProc::TSplice TActionProc::Span(std::int64_t a, std::int64_t b, std::u16string_view insert) {
  TSplice splice;
  splice.Insert = insert;
  splice.From = a < 1 ? 0 : static_cast<std::size_t>(a - 1);
  splice.To = (a < 1 || b < a) ? splice.From : static_cast<std::size_t>(b);
  return splice;
}

// Each action changes the line only when it counts, so every span lies inside the text.
bool TActionProc::PlanChange(const TLine& line, TSplice& splice) const {
  if (ACTindex >= ActRemoveBeforePattern) return PlanAtPattern(line, splice);
  const std::int64_t t = static_cast<std::int64_t>(line.TextLength());
  const std::int64_t p1 = ACTpos1, p2 = ACTpos2;
  const std::u16string_view r = ACTreplace;
  switch (ACTindex) {
    case ActRemoveBeforePos1:
      splice = Span(1, std::min(p1, t));
      return t != 0;
    case ActRemoveBetweenPos:
      splice = Span(p1, std::min(p2, t));
      return t >= p1;
    case ActRemoveAfterPos2:
      splice = Span(p2, t);
      return t >= p2;
    case ActInsertAtStart:
      splice = Span(1, 0, r);
      return !r.empty();
    case ActInsertAtEnd:
      splice = Span(t + 1, t, r);
      return !r.empty();
    case ActInsertAtPos1:
      splice = Span(p1, p1 - 1, r);
      return !r.empty() && t >= p1;
    default:  // ActReplaceBetweenPos
      splice = Span(p1, std::min(p2, t), r);
      return t >= p1;
  }
}

// Only the first occurrence of the pattern is used; an empty pattern never occurs.
bool TActionProc::PlanAtPattern(const TLine& line, TSplice& splice) const {
  const std::size_t found = FindFirst(line, ACTpattern, PatternCoded_);
  if (found == std::u16string_view::npos) return false;
  const std::int64_t k = static_cast<std::int64_t>(found) + 1;
  const std::int64_t m = static_cast<std::int64_t>(ACTpattern.size());
  const std::u16string_view r = ACTreplace;
  switch (ACTindex) {
    case ActRemoveBeforePattern:
      splice = Span(1, k - 1);
      return true;
    case ActRemoveThroughPattern:
      splice = Span(1, k + m - 1);
      return true;
    case ActRemovePattern:
      splice = Span(k, k + m - 1);
      return true;
    case ActRemoveFromPattern:
      splice = Span(k, static_cast<std::int64_t>(line.TextLength()));
      return true;
    case ActRemoveAfterPattern:
      splice = Span(k + m, static_cast<std::int64_t>(line.TextLength()));
      return true;
    case ActInsertBeforePattern:
      splice = Span(k, k - 1, r);
      return !r.empty();
    case ActInsertAfterPattern:
      splice = Span(k + m, k + m - 1, r);
      return !r.empty();
    default:  // ActReplacePattern
      splice = Span(k, k + m - 1, r);
      return !r.empty();
  }
}

void TActionProc::WriteChanged(const TLine& line, const TSplice& splice) {
  // A counted line need not have changed; then its original bytes serve.
  if (splice.From == splice.To && splice.Insert.empty()) {
    Writer_->WriteLine(line);
    return;
  }
  // Where both ends of the change begin a character of a lossless line, what is kept
  // goes out as it came in; encoding the parts apart gives the same bytes as encoding the
  // whole, because a lossless line holds no lone surrogate that could pair with the insert.
  if (!line.IsDecoded() && line.Lossless()) {
    const std::size_t from = line.ByteOffset(splice.From);
    const std::size_t to = line.ByteOffset(splice.To);
    if (from != std::string_view::npos && to != std::string_view::npos) {
      Writer_->WriteBytes(line.Bytes().substr(0, from));
      WriteInsert(splice.Insert);
      Writer_->WriteBytes(line.Bytes().substr(to));
      return;
    }
  }
  // Written as one text, without a copy of the changed line.
  const std::u16string_view whole = line.Whole();
  Writer_->WriteText({whole.substr(0, splice.From), splice.Insert, whole.substr(splice.To)});
}

void TActionProc::WriteNewLine() {
  WriteInsert(ACTreplace);
  Writer_->WriteText(NewLineEnd);
}

void TActionProc::WriteInsert(std::u16string_view text) {
  if (text.data() != ACTreplace.data() || text.size() != ACTreplace.size()) {
    Writer_->WriteText(text);
    return;
  }
  if (!ReplaceReady_ || ReplaceCoding_ != Writer_->Coding) {
    ReplaceBytes_.clear();
    Writer_->Encode(ACTreplace, ReplaceBytes_);
    ReplaceCoding_ = Writer_->Coding;
    ReplaceReady_ = true;
  }
  Writer_->WriteBytes(ReplaceBytes_);
}

}  // namespace qln
