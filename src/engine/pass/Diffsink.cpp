#include "engine/pass/Diffsink.h"

#include <cstring>

#include "engine/rules/Linefeeds.h"
#include "platform/Codepage.h"

namespace qln {

namespace {

constexpr int ContextLines = 3;

bool IsUtf16(int coding) { return coding == CodingUtf16LE || coding == CodingUtf16BE; }

// The coding text is written in: any value other than 0, 2 and 3 writes UTF-8.
int WrittenCoding(int coding) { return coding == CodingAnsi || IsUtf16(coding) ? coding : CodingUtf8; }

const char* CodingName(int coding) {
  switch (coding) {
    case CodingUtf16LE:
      return "UTF-16 LE";
    case CodingUtf16BE:
      return "UTF-16 BE";
    default:
      return "ANSI (Windows-1252)";
  }
}

// A hunk's range of lines as the unified format writes it: no count for one line, and
// for none the line before the place.
std::string RangeText(std::int64_t start, std::int64_t count) {
  if (count == 1) return std::to_string(start);
  return std::to_string(count == 0 ? start - 1 : start) + "," + std::to_string(count);
}

}  // namespace

void TDiffSink::StartFile(const std::string& sourcePath, const std::string& targetPath, int coding, TTarget target,
                          TFileReader* existing, bool secondPass) {
  if (secondPass) {
    Mode_ = TMode::Streaming;
    LargeNext_ = 0;
  } else {
    Mode_ = TMode::Holding;
    Large_.clear();
  }
  SourcePath_ = sourcePath;
  TargetPath_ = targetPath;
  Coding_ = coding;
  Target_ = target;
  // The second pass writes what the first did; whether that changes the file is known.
  Comparing_ = !secondPass && target == TTarget::Existing && existing;
  if (Comparing_) Existing_.Start(existing);
  Differs_ = false;
  SourceMark_.clear();
  WrittenMark_.clear();
  OldLine_ = NewLine_ = 0;
  RingStart_ = RingSize_ = Trailing_ = Gap_ = 0;
  InHunk_ = StreamingHunk_ = false;
  // The second pass goes on after the hunks the first sent out already.
  if (!secondPass) {
    HeaderSent_ = false;
    HunksSent_ = 0;
  }
  HunkIndex_ = 0;
  Hunk_.clear();
  Removed_.clear();
  AddedText_.clear();
  FileText_.clear();
  LastHeld_ = false;
  HeldSource_.clear();
  HeldWritten_.clear();
  Removed = Added = 0;
}

void TDiffSink::FinishFile(std::int64_t modified) {
  if (LastHeld_) PassHeld();
  // Every line was removed: the target holds the byte order mark alone.
  if (!WrittenMark_.empty()) {
    ChangedLine({}, WrittenMark_, false);
    WrittenMark_.clear();
  }
  if (InHunk_) CloseHunk();
  if (Mode_ != TMode::Streaming) Changes_ = WouldChange();
  // A file that stays as it is needs no second pass.
  if (!Changes_) Mode_ = TMode::Holding;
  if (Mode_ == TMode::Holding && Changes_) {
    if (!Differs_) {
      FileText_.clear();
      PutFolderMade(FileText_);
      FileText_ += std::string(Target_ == TTarget::New ? "# new target " : "# replaces the existing target ") +
                   TargetPath_ + "; the rules change nothing in " + SourcePath_ + "\n";
    }
    Output_(FileText_);
  }
  if (Mode_ != TMode::Counting) Mode_ = TMode::Holding;
  FileText_.clear();
  if (!Changes_) Removed = Added = 0;
  if (Mode_ == TMode::Holding) {
    // The lines of a file that stays as it is are modified in no file.
    FilesChanged += Changes_ ? 1 : 0;
    LinesModified += Changes_ ? modified : 0;
    if (Changes_ && FileShown) FileShown(TargetPath_, Removed, Added, Target_);
  }
}

bool TDiffSink::ChangeKnown() const { return Target_ == TTarget::New || (Target_ == TTarget::Source && Differs_); }

bool TDiffSink::WouldChange() {
  switch (Target_) {
    case TTarget::Source:
      return Differs_;
    case TTarget::New:
      return true;
    case TTarget::Existing:
      break;
  }
  const bool same = Comparing_ && Existing_.Same();
  Comparing_ = false;
  return !same;
}

// ---- what the pass hands over ----

void TDiffSink::WriteMark(std::string_view mark) {
  if (mark.empty()) return;
  Written(mark);
  if (IsUtf16(Coding_)) {
    // The mark tells the byte order; the lines show without it.
    Coding_ = mark == "\xFF\xFE" ? CodingUtf16LE : CodingUtf16BE;
  } else if (Coding_ == CodingUtf8) {
    SourceMark_ = WrittenMark_ = mark;
  }
}

void TDiffSink::Keep(std::string_view lines) {
  Written(lines);
  KeepLines(lines);
}

void TDiffSink::KeepLines(std::string_view lines) {
  // The last line of UTF-16 may be followed by a byte that belongs to it (LinePassed).
  if (IsUtf16(Coding_) && !lines.empty() && !Terminated(lines)) {
    const std::size_t last = LastLinesStart(lines, 1);
    KeepLines(lines.substr(0, last));
    LinePassed(lines.substr(last), lines.substr(last));
    return;
  }
  while (!lines.empty()) {
    if (!InHunk_ && SourceMark_.empty() && WrittenMark_.empty()) {
      // Nothing is open: of all these lines only the last three may show, as context.
      const std::size_t tail = LastLinesStart(lines, ContextLines);
      if (tail > 0) {
        const std::int64_t passed = CountLines(lines.substr(0, tail));
        OldLine_ += passed;
        NewLine_ += passed;
        RingSize_ = 0;
        lines.remove_prefix(tail);
      }
      for (std::size_t end; !lines.empty(); lines.remove_prefix(end)) {
        end = LineEnd(lines, 0);
        KeptLine(lines.substr(0, end));
      }
      return;
    }
    const std::size_t end = LineEnd(lines, 0);
    // A line kept as it was read is context, once no mark waits to be put before a line.
    if (!IsUtf16(Coding_) && SourceMark_.empty() && WrittenMark_.empty())
      KeptLine(lines.substr(0, end));
    else
      LinePassed(lines.substr(0, end), lines.substr(0, end));
    lines.remove_prefix(end);
  }
}

void TDiffSink::StartLine(std::string_view line) {
  Line_ = line;
  Same_ = 0;
  Other_ = false;
}

void TDiffSink::Write(std::string_view bytes) {
  Written(bytes);
  // Mostly the line's own bytes go out: they are only counted.
  if (!Other_ && bytes.data() == Line_.data() + Same_ && bytes.size() <= Line_.size() - Same_) {
    Same_ += bytes.size();
    return;
  }
  if (!Other_) {
    Written_.assign(Line_.substr(0, Same_));
    Other_ = true;
  }
  Written_.append(bytes);
}

void TDiffSink::Write(std::string_view first, std::string_view second, std::string_view third) {
  Write(first);
  Write(second);
  Write(third);
}

void TDiffSink::EndLine() { LinePassed(Line_, Other_ ? std::string_view(Written_) : Line_.substr(0, Same_)); }

void TDiffSink::ChangeInBlock(std::string_view before, std::string_view insert, std::string_view after) {
  Written(before);
  Written(insert);
  Written(after);
  // Blocks are passed so only in codings where every LF byte ends a line.
  const void* lf = memrchr(before.data(), '\n', before.size());
  const std::size_t start = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - before.data()) + 1 : 0;
  KeepLines(before.substr(0, start));
  const std::string_view line(before.data() + start,
                              static_cast<std::size_t>(after.data() + after.size() - (before.data() + start)));
  const std::size_t head = before.size() - start;
  const std::string_view replaced = line.substr(head, line.size() - head - after.size());
  // Mostly a line of UTF-8 that stays one line and changes: it goes into the hunk in its
  // pieces, without being put together and compared first.
  if (Coding_ == CodingUtf8 && SourceMark_.empty() && WrittenMark_.empty() && replaced != insert &&
      insert.find('\n') == std::string_view::npos) {
    StartChange();
    Removal(line);
    Addition({line.substr(0, head), insert, after});
    EndChange();
    return;
  }
  Written_.assign(before.substr(start));
  Written_.append(insert);
  Written_.append(after);
  LinePassed(line, Written_);
}

// ---- lines ----

std::size_t TDiffSink::LineEnd(std::string_view bytes, std::size_t from) const {
  if (!IsUtf16(Coding_)) {
    const void* lf = std::memchr(bytes.data() + from, '\n', bytes.size() - from);
    return lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data()) + 1 : bytes.size();
  }
  // Lines begin at code units; LF is a code unit of its own.
  const std::size_t low = Coding_ == CodingUtf16BE ? 1 : 0;
  for (std::size_t at = from; at + 1 < bytes.size(); at += 2)
    if (bytes[at + low] == '\n' && bytes[at + 1 - low] == 0) return at + 2;
  return bytes.size();
}

std::size_t TDiffSink::LastLinesStart(std::string_view lines, int count) const {
  if (IsUtf16(Coding_)) {
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < lines.size(); at = LineEnd(lines, at)) starts.push_back(at);
    return starts.size() > static_cast<std::size_t>(count) ? starts[starts.size() - count] : 0;
  }
  std::size_t end = lines.size();
  if (end > 0 && lines[end - 1] == '\n') --end;
  for (int k = 1;; ++k) {
    const void* lf = memrchr(lines.data(), '\n', end);
    if (!lf) return 0;
    end = static_cast<std::size_t>(static_cast<const char*>(lf) - lines.data());
    if (k == count) return end + 1;
  }
}

std::int64_t TDiffSink::CountLines(std::string_view lines) const {
  if (IsUtf16(Coding_)) {
    std::int64_t count = 0;
    for (std::size_t at = 0; at < lines.size(); at = LineEnd(lines, at)) ++count;
    return count;
  }
  return CountLineFeeds(lines) + (!lines.empty() && lines.back() != '\n' ? 1 : 0);
}

bool TDiffSink::Terminated(std::string_view line) const {
  if (!IsUtf16(Coding_)) return !line.empty() && line.back() == '\n';
  const std::size_t low = Coding_ == CodingUtf16BE ? 1 : 0;
  return line.size() % 2 == 0 && line.size() >= 2 && line[line.size() - 2 + low] == '\n' &&
         line[line.size() - 1 - low] == 0;
}

std::string_view TDiffSink::Shown(std::string_view bytes, int coding, std::string& scratch) {
  if (coding == CodingUtf8) return bytes;
  scratch.clear();
  Decoded_.clear();
  DecodeText(coding, bytes, Decoded_);
  // A byte left over after the last code unit shows, as a malformed character would.
  if (IsUtf16(coding) && bytes.size() % 2 != 0) Decoded_ += u'\uFFFD';
  EncodeText(CodingUtf8, Decoded_, scratch);
  return scratch;
}

void TDiffSink::LinePassed(std::string_view source, std::string_view written) {
  // A file of UTF-16 of odd length ends in a byte that is no code unit: it shows as part
  // of the last line, which is held until it is known whether one comes.
  if (IsUtf16(Coding_) && (LastHeld_ || !Terminated(source))) {
    HeldSource_.append(source);
    HeldWritten_.append(written);
    if (!std::exchange(LastHeld_, true)) return;
    PassHeld();
    return;
  }
  if (SourceMark_.empty() && WrittenMark_.empty()) {
    Compare(source, written);
    return;
  }
  // The byte order mark stands before the first line read and before the first written:
  // a line removed leaves it to the next.
  const std::string marked = SourceMark_ + std::string(source);
  SourceMark_.clear();
  std::string out(written);
  if (!written.empty() || source.empty()) {
    out.insert(0, WrittenMark_);
    WrittenMark_.clear();
  }
  Compare(marked, out);
}

void TDiffSink::PassHeld() {
  LastHeld_ = false;
  Compare(HeldSource_, HeldWritten_);
  HeldSource_.clear();
  HeldWritten_.clear();
}

void TDiffSink::Compare(std::string_view source, std::string_view written) {
  if (source == written) {
    KeptLine(source);
    return;
  }
  // A line inserted before or after it leaves the line itself as it was read.
  const std::size_t at = WholeLineAt(written, source);
  if (at == std::string_view::npos) {
    ChangedLine(source, written, true);
    return;
  }
  if (at > 0) ChangedLine({}, written.substr(0, at), false);
  KeptLine(source);
  if (at + source.size() < written.size()) ChangedLine({}, written.substr(at + source.size()), false);
}

std::size_t TDiffSink::WholeLineAt(std::string_view written, std::string_view line) const {
  if (line.empty() || written.size() <= line.size()) return std::string_view::npos;
  // Only the last of the lines can lack its terminator, as `line` then does.
  for (std::size_t at = 0, end; at < written.size(); at = end) {
    end = LineEnd(written, at);
    if (written.substr(at, end - at) == line) return at;
  }
  return std::string_view::npos;
}

void TDiffSink::KeptLine(std::string_view line) {
  ++OldLine_;
  ++NewLine_;
  if (InHunk_) {
    FlushGroup();
    if (Trailing_ < ContextLines) {
      PutContext(line);
      ++Trailing_;
      return;
    }
  }
  const int at = RingSize_ < ContextLines ? (RingStart_ + RingSize_++) % ContextLines
                                          : std::exchange(RingStart_, (RingStart_ + 1) % ContextLines);
  Ring_[at].assign(line);
  // More kept lines than the context after a change and before the next: the hunk ends.
  if (InHunk_ && ++Gap_ > ContextLines) CloseHunk();
}

void TDiffSink::ChangedLine(std::string_view source, std::string_view written, bool hasSource) {
  StartChange();
  if (hasSource) Removal(Shown(source, Coding_, ShownSource_));
  std::string_view shown = Shown(written, WrittenCoding(Coding_), ShownWritten_);
  while (!shown.empty()) {
    const void* lf = std::memchr(shown.data(), '\n', shown.size());
    const std::size_t end =
        lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - shown.data()) + 1 : shown.size();
    Addition({shown.substr(0, end)});
    shown.remove_prefix(end);
  }
  EndChange();
}

void TDiffSink::StartChange() {
  Differs_ = true;
  if (!InHunk_) OpenHunk();
  // The lines kept since the last change are few enough to join the two changes.
  for (int k = 0; k < RingSize_; ++k) PutContext(Ring_[(RingStart_ + k) % ContextLines]);
  RingStart_ = RingSize_ = Trailing_ = Gap_ = 0;
}

void TDiffSink::Removal(std::string_view shown) {
  AppendLine(Removed_, '-', {shown});
  ++HunkOldCount_;
  ++OldLine_;
  ++Removed;
}

void TDiffSink::Addition(std::initializer_list<std::string_view> shown) {
  AppendLine(AddedText_, '+', shown);
  ++HunkNewCount_;
  ++NewLine_;
  ++Added;
}

void TDiffSink::EndChange() {
  if (Removed_.size() + AddedText_.size() > GroupLimit) FlushGroup();
}

// ---- hunks ----

void TDiffSink::OpenHunk() {
  InHunk_ = true;
  HunkOldStart_ = OldLine_ - RingSize_ + 1;
  HunkNewStart_ = NewLine_ - RingSize_ + 1;
  HunkOldCount_ = HunkNewCount_ = 0;
  HunkBytes_ = 0;
  Hunk_.clear();
  StreamingHunk_ = Mode_ == TMode::Streaming && LargeNext_ < Large_.size() && Large_[LargeNext_].Index == HunkIndex_;
  if (!StreamingHunk_) return;
  // Its counts are known from the first pass: it goes out as it is made.
  std::string head;
  if (!HeaderSent_) PutFileHeader(head);
  HeaderSent_ = true;
  head += HunkHeader(Large_[LargeNext_].OldCount, Large_[LargeNext_].NewCount);
  Output_(head);
}

void TDiffSink::PutContext(std::string_view line) {
  ++HunkOldCount_;
  ++HunkNewCount_;
  // A whole line of UTF-8 goes straight into the hunk held, where it fits.
  if (Mode_ == TMode::Holding && Coding_ == CodingUtf8 && !line.empty() && line.back() == '\n' &&
      FileText_.size() + Hunk_.size() + line.size() + 1 <= HoldLimit) {
    HunkBytes_ += line.size() + 1;
    if (Hunk_.size() + line.size() + 1 > Hunk_.capacity()) Hunk_.reserve(HoldLimit);
    Hunk_ += ' ';
    Hunk_ += line;
    return;
  }
  Context_.clear();
  AppendLine(Context_, ' ', {Shown(line, Coding_, ShownSource_)});
  Put(Context_);
}

void TDiffSink::AppendLine(std::string& to, char sign, std::initializer_list<std::string_view> line) {
  to += sign;
  char last = '\0';
  for (const std::string_view piece : line) {
    to += piece;
    if (!piece.empty()) last = piece.back();
  }
  if (last != '\n') to += "\n\\ No newline at end of file\n";
}

void TDiffSink::FlushGroup() {
  // Removed lines before added ones, as diff shows a change.
  Put(Removed_);
  Put(AddedText_);
  Removed_.clear();
  AddedText_.clear();
}

void TDiffSink::Put(std::string_view text) {
  if (text.empty()) return;
  HunkBytes_ += text.size();
  switch (Mode_) {
    case TMode::Holding:
      if (FileText_.size() + Hunk_.size() + text.size() > HoldLimit)
        StopHolding();
      else
        Hold(Hunk_, text);
      break;
    case TMode::Counting:
      break;
    case TMode::Streaming:
      if (StreamingHunk_)
        Output_(text);
      else
        Hold(Hunk_, text);
      break;
  }
}

void TDiffSink::Hold(std::string& to, std::string_view text) {
  // Room for all a file may hold, at once: its pages cost only as they are written, and
  // what is held is never copied to grow it.
  if (to.size() + text.size() > to.capacity()) to.reserve(HoldLimit);
  to += text;
}

void TDiffSink::StopHolding() {
  Mode_ = TMode::Counting;
  FileText_ = std::string();
  Hunk_ = std::string();
}

void TDiffSink::CloseHunk() {
  FlushGroup();
  InHunk_ = false;
  switch (Mode_) {
    case TMode::Holding: {
      std::string head;
      if (FileText_.empty() && !HeaderSent_) PutFileHeader(head);
      head += HunkHeader(HunkOldCount_, HunkNewCount_);
      if (ChangeKnown()) {
        // Nothing the rest of the file does can keep it from being shown: the hunk goes out
        // now, and a file of many hunks is passed once, whatever the size of its diff.
        HeaderSent_ = true;
        Output_(FileText_ + head);
        FileText_.clear();
        Output_(Hunk_);
        HunksSent_ = HunkIndex_ + 1;
        break;
      }
      // A hunk that does not fit is no large one (Put holds no more): the second pass holds it.
      if (FileText_.size() + head.size() + Hunk_.size() > HoldLimit) {
        StopHolding();
        break;
      }
      Hold(FileText_, head);
      Hold(FileText_, Hunk_);
      break;
    }
    case TMode::Counting:
      if (HunkBytes_ > HoldLimit) Large_.push_back({HunkIndex_, HunkOldCount_, HunkNewCount_});
      break;
    case TMode::Streaming:
      if (StreamingHunk_) {
        ++LargeNext_;
      } else if (HunkIndex_ >= HunksSent_) {
        std::string text;
        if (!HeaderSent_) PutFileHeader(text);
        HeaderSent_ = true;
        text += HunkHeader(HunkOldCount_, HunkNewCount_);
        Output_(text);
        Output_(Hunk_);
      }
      break;
  }
  StreamingHunk_ = false;
  Hunk_.clear();
  ++HunkIndex_;
}

void TDiffSink::PutFileHeader(std::string& to) {
  // What happens on disk besides the source being rewritten.
  PutFolderMade(to);
  if (Target_ == TTarget::New) to += "# new target\n";
  if (Target_ == TTarget::Existing) to += "# replaces the existing target\n";
  if (Coding_ != CodingUtf8) to += std::string("# coding: ") + CodingName(Coding_) + "\n";
  to += "--- " + SourcePath_ + "\n+++ " + TargetPath_ + "\n";
}

void TDiffSink::PutFolderMade(std::string& to) {
  if (!FolderMade_.empty()) to += "# makes the target folder " + FolderMade_ + "\n";
  FolderMade_.clear();
}

std::string TDiffSink::HunkHeader(std::int64_t oldCount, std::int64_t newCount) const {
  return "@@ -" + RangeText(HunkOldStart_, oldCount) + " +" + RangeText(HunkNewStart_, newCount) + " @@\n";
}

}  // namespace qln
