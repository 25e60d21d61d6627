#include "engine/pass/Profileprocunit.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/history/Historyrecorder.h"
#include "engine/rules/Linefeeds.h"
#include "platform/Codepage.h"

// The lines of a file: read in blocks, cut at their ends, and handed to the rules and the
// sink, each block by the way that fits it (docs/engine.md).

namespace qln {

namespace {

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LEMark = "\xFF\xFE";
constexpr std::string_view Utf16BEMark = "\xFE\xFF";

bool IsUtf16(int coding) { return coding == CodingUtf16LE || coding == CodingUtf16BE; }

#if defined(__SSE2__)
// The LF bytes among the 64 bytes at `bytes`: bit k is set when bytes[k] is one.
std::uint64_t LineFeeds64(const char* bytes) {
  const __m128i lf = _mm_set1_epi8('\n');
  std::uint64_t feeds = 0;
  for (int part = 0; part < 4; ++part) {
    const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
    feeds |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, lf))))
             << (16 * part);
  }
  return feeds;
}

// The bits set in `bits`. Where the processor's instruction for it may not be used,
// std::popcount calls the compiler's library; these few steps cost less.
int CountBits(std::uint64_t bits) {
#if defined(__POPCNT__)
  return std::popcount(bits);
#else
  bits -= (bits >> 1) & 0x5555555555555555;
  bits = (bits & 0x3333333333333333) + ((bits >> 2) & 0x3333333333333333);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0F;
  return static_cast<int>((bits * 0x0101010101010101) >> 56);
#endif
}
#endif

// Calls `each` with the end of every line of `lines`, just after its LF, in order.
template <class TEach>
void ForEachLineEnd(std::string_view lines, TEach each) {
  std::size_t scanned = 0;
#if defined(__SSE2__)
  for (; scanned + 64 <= lines.size(); scanned += 64)
    for (std::uint64_t feeds = LineFeeds64(lines.data() + scanned); feeds != 0; feeds &= feeds - 1)
      each(scanned + static_cast<std::size_t>(std::countr_zero(feeds)) + 1);
#endif
  while (const void* lf = std::memchr(lines.data() + scanned, '\n', lines.size() - scanned)) {
    scanned = static_cast<std::size_t>(static_cast<const char*>(lf) - lines.data()) + 1;
    each(scanned);
  }
}

// Reads up to `size` bytes from the start of the open file `fd`, leaving its position as it
// is: the count, or -1.
std::ptrdiff_t ReadStart(int fd, char* buffer, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    const ssize_t got = pread(fd, buffer + filled, size - filled, static_cast<off_t>(filled));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got < 0 ? -1 : static_cast<std::ptrdiff_t>(filled);
    filled += static_cast<std::size_t>(got);
  }
  return static_cast<std::ptrdiff_t>(filled);
}

// Just after the first LF at or after `from`, which there is.
std::size_t AfterLineFeed(std::string_view bytes, std::size_t from) {
  const void* lf = std::memchr(bytes.data() + from, '\n', bytes.size() - from);
  return static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data()) + 1;
}

// Just after the last LF in [from, to), or `from` when there is none.
std::size_t AfterLastLineFeed(std::string_view bytes, std::size_t from, std::size_t to) {
  const void* lf = memrchr(bytes.data() + from, '\n', to - from);
  return lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data()) + 1 : from;
}

// The line of `lines` that holds byte `at`, [start, end), where no line starts before
// `from`. Lines are mostly short: the LFs of the 64 bytes on either side of `at` are
// looked at all at once, which tells both ends of most lines without a search whose
// length, and so whose branches, depend on the text.
std::pair<std::size_t, std::size_t> LineAround(std::string_view lines, std::size_t from, std::size_t at) {
#if defined(__SSE2__)
  if (at >= 64 && at + 64 <= lines.size()) {
    const std::uint64_t before = LineFeeds64(lines.data() + at - 64), after = LineFeeds64(lines.data() + at);
    // LFs before `from` belong to lines already passed.
    const std::size_t back = at - from;
    const std::uint64_t below = back >= 64 ? before : back == 0 ? 0 : before & (~std::uint64_t{0} << (64 - back));
    if (after != 0 && (below != 0 || back <= 64)) {
      const std::size_t start = below != 0 ? at - static_cast<std::size_t>(std::countl_zero(below)) : from;
      return {start, at + static_cast<std::size_t>(std::countr_zero(after)) + 1};
    }
  }
#endif
  return {AfterLastLineFeed(lines, from, at), AfterLineFeed(lines, at)};
}

// Where the text of the line [start, end) of `lines` ends.
std::size_t TextEnd(std::string_view lines, std::size_t start, std::size_t end) {
  return start + TextBytesOf({lines.data() + start, end - start});
}

}  // namespace

void TProfileProc::StartFile(int coding, THistoryRecorder* history) {
  BomText.clear();
  FirstLine = true;
  // The sinks, chosen here alone (ToSink): the lines go to the sink of a text in memory
  // (PassText), to the preview's diff, or to the target's file, whose bytes the history
  // hashes as they go out where it records the file.
  Target_.Hash = history ? &history->StartWritten() : nullptr;
  FileSink_.Start();
  ToSink([&](auto& sink) { Writer_.emplace(sink, coding); });
  // Where the action seeks the pattern that selected the line, it finds it there again
  // without a second search.
  ActionProc_.StartFile(coding, SelectionProc_.ContainSearch(ActionProc_.ACTpattern, ActionProc_.ACTflags));
  SelectionProc_.StartFile();
  RangeProc_.StartFile();
  ChooseBlockWay();
}

void TProfileProc::ChooseBlockWay() {
  BlockWay_ = TBlockWay::None;
  NearChange_.reset();
  const int coding = Writer_->Coding;
  // Lines in UTF-16 end in two bytes, and a byte order mark may yet change the coding.
  if (LineByLine || IsUtf16(coding) || !RangeProc_.TakesEveryLine()) return;
  using TByteWay = TActionProc::TByteWay;
  const TByteWay action = ActionProc_.ByteWay();
  if (action == TByteWay::None) return;
  // The pattern that finds the lines to change: the action's where every line is
  // selected (none where the action changes nothing), else the selection's, which the
  // action must seek too, so that its place is where the selection found the line.
  std::u16string_view pattern;
  if (SelectionProc_.SELallLines) {
    if (action == TByteWay::AtEdge) {
      BlockWay_ = TBlockWay::EveryLine;
      EdgeChange_ = ActionProc_.PlanAtEdge();
      return;
    }
    if (action == TByteWay::AtPattern) pattern = ActionProc_.ACTpattern;
  } else {
    pattern = SelectionProc_.ContainAlonePattern();
    if (pattern.empty() || (action == TByteWay::AtPattern && pattern != ActionProc_.ACTpattern)) return;
  }
  BlockSearch_.Prepare(pattern, coding);
  if (!BlockSearch_.InBytes) return;
  if (BlockSearch_.AlwaysInText()) NearChange_ = ActionProc_.PlanNearPattern(BlockSearch_.Bytes.size());
  // Every occurrence is changed where it stands; without that plan, line by line.
  if (!NearChange_ && ActionProc_.EveryMatchInBytes()) return;
  BlockWay_ = TBlockWay::Found;
}

void TProfileProc::MakeBlock() {
  // Room for the head too, where blocks are smaller (in tests).
  const std::size_t room = std::max(BlockSize, TextHeadBytes);
  if (BlockRoom_ == room) return;
  // Not cleared: a small file touches only the pages it is read into.
  Block_ = std::make_unique_for_overwrite<char[]>(room);
  BlockRoom_ = room;
}

std::optional<bool> TProfileProc::LeftOut(TFileReader& source, const std::string& path, bool sameFile, int coding) {
  MakeBlock();
  const std::size_t wanted = std::max(BlockSize, TextHeadBytes);
  // A file of several names is rewritten in place, each run in its turn, and read only
  // when its turn has come (TWorkingFile): its head is looked at, not kept.
  const bool turnFirst = sameFile && !Preview_ && source.Status().st_nlink > 1;
  const std::ptrdiff_t got =
      turnFirst ? ReadStart(source.Descriptor(), Block_.get(), TextHeadBytes) : ReadBlock(source, wanted);
  if (got < 0) {
    ReadFailed(errno);
    return false;
  }
  const std::string_view head(Block_.get(), std::min(static_cast<std::size_t>(got), TextHeadBytes));
  if (!turnFirst) {
    Ahead_ = std::string_view(Block_.get(), static_cast<std::size_t>(got));
    AheadEnded_ = Ahead_.size() < wanted;
  }
  if (!HoldsText(coding, head, static_cast<std::uint64_t>(source.Size()))) {
    LeaveOut(path);
    return true;
  }
  WriteHeldLine();
  return std::nullopt;
}

bool TProfileProc::PassText(std::string_view text, int coding, TLineSink& sink, TRunLog& log) {
  Log_ = &log;
  Preview_ = nullptr;
  TextSink_ = &sink;
  Ahead_ = text;
  AheadEnded_ = true;
  // The sink is the caller's for this text alone, whichever way the pass ends.
  const std::unique_ptr<TProfileProc, void (*)(TProfileProc*)> given(this, [](TProfileProc* pass) {
    pass->TextSink_ = nullptr;
    pass->Writer_.reset();
  });
  StartFile(coding);
  return PassLines(nullptr);
}

bool TProfileProc::PassLines(TFileReader* source) {
  MakeBlock();
  Pending_.Clear();
  Long_ = {};
  LinesHandedOn_ = 0;
  FailedLine_ = 0;
  NotValidLines_ = 0;
  Progress_->StartFile(source ? source->Size() : static_cast<std::int64_t>(Ahead_.size()));
  std::string_view oddByte;
  for (;;) {
    // A stop abandons the file between two blocks: what was written of it goes.
    if (StopNoticed()) return false;
    std::string_view block;
    bool atEnd;
    if (!Ahead_.empty()) {
      // What is in memory already goes block by block as well.
      block = Ahead_.substr(0, BlockSize);
      Ahead_.remove_prefix(block.size());
      atEnd = Ahead_.empty() && AheadEnded_;
    } else if (!source) {
      break;
    } else {
      const std::ptrdiff_t got = ReadBlock(*source, BlockSize);
      if (got < 0) {
        // The partial line read so far is not handed on.
        ReadFailed(errno);
        return false;
      }
      if (got == 0) break;
      block = std::string_view(Block_.get(), static_cast<std::size_t>(got));
      // A block that is not full was ended by the end of the file: no read is needed to see it.
      atEnd = block.size() < BlockSize;
    }
    const std::size_t got = block.size();
    if (FirstLine) block.remove_prefix(TakeByteOrderMark(block));
    // Only the last block can be odd; its single left-over byte is no code unit.
    if (IsUtf16(Writer_->Coding) && block.size() % 2 != 0) {
      oddByte = block.substr(block.size() - 1);
      block.remove_suffix(1);
    }
    CutLines(block);
    if (Target_.Failed()) {
      LogWriteFailure();
      return false;
    }
    if (FailedLine_ != 0) {
      LogMatchFailure();
      return false;
    }
    Progress_->Read(got);
    if (atEnd) break;
  }
  // A file that holds only a byte order mark still has one (empty) line.
  if (Long_.On)
    EndLongLine();
  else if (!Pending_.Empty() || (!BomText.empty() && LinesHandedOn_ == 0))
    HandOn(DecodeLine(Pending_.View()));
  Pending_.Clear();
  if (FailedLine_ != 0) {
    LogMatchFailure();
    return false;
  }
  // No line holds it; it goes out as it came.
  if (!oddByte.empty()) {
    ToSink([&](auto& sink) { sink.Keep(oddByte); });
    ++NotValidLines_;
  }
  PassedCoding_ = Writer_->Coding;
  return true;
}

std::ptrdiff_t TProfileProc::ReadBlock(TFileReader& source, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    const std::ptrdiff_t got = source.Read(Block_.get() + filled, size - filled);
    if (got < 0) return -1;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return static_cast<std::ptrdiff_t>(filled);
}

std::size_t TProfileProc::TakeByteOrderMark(std::string_view block) {
  FirstLine = false;
  int& coding = Writer_->Coding;
  if (coding == CodingUtf8 && block.starts_with(Utf8Mark)) {
    BomText = Utf8Mark;
  } else if (IsUtf16(coding) && block.starts_with(Utf16LEMark)) {
    BomText = Utf16LEMark;
    coding = CodingUtf16LE;
  } else if (IsUtf16(coding) && block.starts_with(Utf16BEMark)) {
    BomText = Utf16BEMark;
    coding = CodingUtf16BE;
  }
  ToSink([&](auto& sink) { sink.WriteMark(BomText); });
  return BomText.size();
}

void TProfileProc::CutLines(std::string_view block) {
  if (Long_.On || StreamsLongLine(block)) {
    const std::size_t end = NextLineEnd(block, 0);
    StreamLongLine(block.substr(0, end), end != std::string_view::npos);
    if (end == std::string_view::npos) return;
    // What follows the long line is cut as a block of its own.
    block.remove_prefix(end);
    if (block.empty()) return;
  }
  // The lines that lie wholly in the block are checked all at once.
  const std::size_t whole = Pending_.Empty() ? 0 : NextLineEnd(block, 0);
  Cut_ = TCutting{.Block = block,
                  .Origin = {.Lossless = whole != std::string_view::npos && AllLossless(block.substr(whole)),
                             .Block = ++BlocksCut_,
                             .BlockEnd = block.data() + block.size()}};
  if (BlockWay_ != TBlockWay::None && Cut_.Origin.Lossless) {
    PassBlock(block, whole);
    return;
  }
  Cut_.Runs = !LineByLine && Cut_.Origin.Lossless &&
              ((RangeProc_.TakesEveryLine() && SelectionProc_.SelectsByContainAlone()) || RangeProc_.SeeksTriggerA());
  std::size_t scanned = 0;
#if defined(__SSE2__)
  // In a single-byte coding every LF byte ends a line: the LFs of 64 bytes are found at
  // once, which costs far less than a search per line.
  if (!IsUtf16(Writer_->Coding))
    for (; scanned + 64 <= block.size(); scanned += 64) {
      std::uint64_t feeds = LineFeeds64(block.data() + scanned);
      if (Cut_.RunLines > 0 && scanned + 64 <= Cut_.RunEnd && feeds != 0) {
        // Every line that ends here belongs to the run being passed: only counted.
        Cut_.RunLines += CountBits(feeds);
        Cut_.LineStart = scanned + 64 - static_cast<std::size_t>(std::countl_zero(feeds));
        continue;
      }
      for (; feeds != 0; feeds &= feeds - 1) CutLine(scanned + static_cast<std::size_t>(std::countr_zero(feeds)) + 1);
    }
#endif
  for (std::size_t end; (end = NextLineEnd(block, scanned)) != std::string_view::npos; scanned = end) CutLine(end);
  PassRun();
  Pending_.Append(block.substr(Cut_.LineStart));
}

bool TProfileProc::StreamsLongLine(std::string_view block) const {
  const int coding = Writer_->Coding;
  // The diff of a preview shows whole lines, and is made from a line held whole; where every
  // occurrence is changed, the line is held too.
  return !Preview_ && NearChange_ && BlockWay_ == TBlockWay::Found && !ActionProc_.EveryMatchInBytes() &&
         (coding == CodingAnsi || coding == CodingUtf8) && !Pending_.Empty() &&
         Pending_.View().size() + block.size() > LongLineBytes() && NextLineEnd(block, 0) == std::string_view::npos;
}

void TProfileProc::StreamLongLine(std::string_view bytes, bool ends) {
  if (!Long_.On) {
    Long_ = {};
    Long_.On = true;
    LookAtLongLine(Pending_.View());
  }
  LookAtLongLine(bytes);
  if (Long_.Changed) {
    FileSink_.Keep(bytes);
  } else {
    Pending_.Append(bytes);
    const std::string_view held = Pending_.View();
    const std::size_t patternBytes = BlockSearch_.Bytes.size();
    const std::size_t at = BlockSearch_.Find(held);
    if (at != std::string_view::npos) {
      // The pattern holds no LF: found, it lies in the line's text.
      const TActionProc::TByteChange& change = NearChange_->Change;
      if (NearChange_->Counted)
        FileSink_.ChangeInBlock(held.substr(0, at + change.From), change.Insert, held.substr(at + change.To));
      else
        FileSink_.Keep(held);
      // The rest held goes out now: Pending_ is not kept.
      FileSink_.Keep({});
      Long_.Changed = true;
      Pending_.Clear();
    } else {
      // An occurrence may yet begin in the last bytes.
      const std::size_t kept = std::min(held.size(), patternBytes > 0 ? patternBytes - 1 : 0);
      FileSink_.Keep(held.substr(0, held.size() - kept));
      Pending_.Drop(held.size() - kept);
    }
  }
  if (ends) EndLongLine();
}

void TProfileProc::EndLongLine() {
  FileSink_.Keep(Pending_.View());
  FileSink_.Keep({});
  Pending_.Clear();
  const std::int64_t found = Long_.Changed ? 1 : 0;
  RangeProc_.PassInRange(1);
  SelectionProc_.PassLines(1, found);
  ActionProc_.PassPlanned(*NearChange_, found);
  ++LinesHandedOn_;
  if (!Long_.Lossless || !Long_.Carry.empty()) ++NotValidLines_;
  Long_ = {};
}

void TProfileProc::LookAtLongLine(std::string_view bytes) {
  const int coding = Writer_->Coding;
  if (coding != CodingUtf8) {
    Long_.Lossless = Long_.Lossless && IsLosslessText(coding, bytes);
    return;
  }
  const auto continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
  if (!Long_.Carry.empty()) {
    // The character cut before: at most three bytes follow its lead.
    std::size_t more = 0;
    while (more < bytes.size() && Long_.Carry.size() + more < 4 && continuation(bytes[more])) ++more;
    Long_.Carry.append(bytes.substr(0, more));
    bytes.remove_prefix(more);
    if (bytes.empty() && Long_.Carry.size() < 4) return;
    Long_.Lossless = Long_.Lossless && IsLosslessText(coding, Long_.Carry);
    Long_.Carry.clear();
  }
  // A character the end cuts waits for the next bytes: from the last byte that is none of
  // its continuations, within the length of a character.
  std::size_t cut = bytes.size();
  for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
    if (continuation(bytes[bytes.size() - back])) continue;
    const auto lead = static_cast<unsigned char>(bytes[bytes.size() - back]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length > back) cut = bytes.size() - back;
    break;
  }
  Long_.Lossless = Long_.Lossless && IsLosslessText(coding, bytes.substr(0, cut));
  Long_.Carry.assign(bytes.substr(cut));
}

void TProfileProc::PassBlock(std::string_view block, std::size_t whole) {
  if (whole > 0) CutLine(whole);
  const std::size_t linesEnd = AfterLastLineFeed(block, whole, block.size());
  const std::string_view lines = block.substr(whole, linesEnd - whole);
  ToSink([&](auto& sink) {
    if (BlockWay_ == TBlockWay::EveryLine)
      PassEveryLine(sink, lines);
    else if (ActionProc_.EveryMatchInBytes())
      PassFoundEvery(sink, lines);
    else
      PassFound(sink, lines);
  });
  Pending_.Append(block.substr(linesEnd));
}

// Inline: it is a changed line's whole write, in the loops over a block.
template <class TSink>
inline void TProfileProc::WriteChange(TSink& sink, std::string_view lines, std::size_t base,
                                      const TActionProc::TByteChange& change, std::size_t lineEnd,
                                      std::size_t& written) {
  const char* const data = lines.data();
  sink.ChangeInBlock(std::string_view(data + written, base + change.From - written), change.Insert,
                     std::string_view(data + base + change.To, lineEnd - base - change.To));
  written = lineEnd;
}

// The Found way where the action changes every occurrence (with a near change, as
// ChooseBlockWay makes sure): a line found goes out with all of them changed, counted once.
template <class TSink>
void TProfileProc::PassFoundEvery(TSink& sink, std::string_view lines) {
  std::int64_t found = 0;
  std::size_t written = 0;
  const std::size_t patternBytes = BlockSearch_.Bytes.size();
  for (std::size_t from = 0; from < lines.size();) {
    const std::size_t hit = BlockSearch_.Find(lines.substr(from));
    if (hit == std::string_view::npos) break;
    const std::size_t at = from + hit;
    from = AfterLineFeed(lines, at + patternBytes);
    ++found;
    if (NearChange_->Counted) ChangeEveryInLine(sink, lines, at, from, written);
  }
  PassedFound(sink, lines, written, found);
}

// Every occurrence from `at` on to the line's end is changed, and the line goes out as one
// change: what lies between the first and the last occurrence is put together with the
// inserts.
template <class TSink>
void TProfileProc::ChangeEveryInLine(TSink& sink, std::string_view lines, std::size_t at, std::size_t lineEnd,
                                     std::size_t& written) {
  const TActionProc::TByteChange& change = NearChange_->Change;
  const std::size_t patternBytes = BlockSearch_.Bytes.size();
  const char* const data = lines.data();
  Between_.assign(change.Insert);
  std::size_t last = at;
  for (std::size_t next = at + patternBytes; next + patternBytes <= lineEnd;) {
    const std::size_t hit = BlockSearch_.Find(lines.substr(next, lineEnd - next));
    if (hit == std::string_view::npos) break;
    Between_.append(data + last + change.To, next + hit + change.From - (last + change.To)).append(change.Insert);
    last = next + hit;
    next = last + patternBytes;
  }
  sink.ChangeInBlock(std::string_view(data + written, at + change.From - written), Between_,
                     std::string_view(data + last + change.To, lineEnd - last - change.To));
  written = lineEnd;
}

template <class TSink>
void TProfileProc::PassFound(TSink& sink, std::string_view lines) {
  std::int64_t found = 0;
  std::size_t written = 0;
  const std::size_t patternBytes = BlockSearch_.Bytes.size();
  for (std::size_t from = 0; from < lines.size();) {
    const std::size_t hit = BlockSearch_.Find(lines.substr(from));
    if (hit == std::string_view::npos) break;
    const std::size_t at = from + hit;
    if (NearChange_) {
      // Neither end of the line matters but the next line's start.
      from = AfterLineFeed(lines, at + patternBytes);
      ++found;
      if (NearChange_->Counted) WriteChange(sink, lines, at, NearChange_->Change, from, written);
      continue;
    }
    const auto [start, end] = LineAround(lines, from, at);
    from = end;
    const std::size_t textEnd = TextEnd(lines, start, end);
    if (!BlockSearch_.InText(at - start, textEnd - start)) continue;
    ++found;
    ChangeInBlock(sink, lines, start, end, textEnd, at - start, written);
  }
  PassedFound(sink, lines, written, found);
}

template <class TSink>
void TProfileProc::PassedFound(TSink& sink, std::string_view lines, std::size_t written, std::int64_t found) {
  sink.Keep(lines.substr(written));
  const std::int64_t count = CountLineFeeds(lines);
  RangeProc_.PassInRange(count);
  SelectionProc_.PassLines(count, found);
  if (NearChange_) ActionProc_.PassPlanned(*NearChange_, found);
  LinesHandedOn_ += count;
}

template <class TSink>
void TProfileProc::PassEveryLine(TSink& sink, std::string_view lines) {
  const TActionProc::TEdgeChange& edge = EdgeChange_;
  std::int64_t count = 0;
  std::size_t written = 0;
  if (edge.Counted) {
    std::size_t start = 0;
    ForEachLineEnd(lines, [&](std::size_t end) {
      WriteChange(sink, lines, edge.AtTextEnd ? TextEnd(lines, start, end) : start, {.Insert = edge.Insert}, end,
                  written);
      start = end;
      ++count;
    });
  } else {
    count = CountLineFeeds(lines);
  }
  sink.Keep(lines.substr(written));
  RangeProc_.PassInRange(count);
  // Every line is selected; none was sought.
  SelectionProc_.PassLines(count, 0);
  ActionProc_.PassPlanned(edge, count);
  LinesHandedOn_ += count;
}

template <class TSink>
void TProfileProc::ChangeInBlock(TSink& sink, std::string_view lines, std::size_t start, std::size_t end,
                                 std::size_t textEnd, std::size_t at, std::size_t& written) {
  TActionProc::TByteChange change;
  if (ActionProc_.PlanBytes(textEnd - start, at, at + BlockSearch_.Bytes.size(), change))
    WriteChange(sink, lines, start, change, end, written);
}

void TProfileProc::CutLine(std::size_t end) {
  const std::size_t start = Cut_.LineStart;
  const std::string_view bytes = Cut_.Block.substr(start, end - start);
  if (!Pending_.Empty()) {
    Pending_.Append(bytes);
    HandOn(DecodeLine(Pending_.View()));
    Pending_.Clear();
  } else if (end <= Cut_.RunEnd) {
    ++Cut_.RunLines;
  } else {
    PassRun();
    const TLine line = DecodeLine(bytes, Cut_.Origin);  // straight from the block, no copy
    if (Cut_.Runs) Cut_.RunEnd = start + RunAhead(line);
    if (end <= Cut_.RunEnd) {
      Cut_.RunStart = start;
      Cut_.RunLines = 1;
    } else {
      HandOn(line);
    }
  }
  Cut_.LineStart = end;
}

std::size_t TProfileProc::RunAhead(const TLine& line) {
  Cut_.RunOutside = !RangeProc_.TakesEveryLine();
  return Cut_.RunOutside ? RangeProc_.OutsideAhead(line) : SelectionProc_.UnselectedAhead(line);
}

void TProfileProc::PassRun() {
  if (Cut_.RunLines == 0) return;
  ToSink([&](auto& sink) { sink.Keep(Cut_.Block.substr(Cut_.RunStart, Cut_.LineStart - Cut_.RunStart)); });
  if (Cut_.RunOutside)
    RangeProc_.PassOutside(Cut_.RunLines);
  else
    RangeProc_.PassInRange(Cut_.RunLines);
  LinesHandedOn_ += Cut_.RunLines;
  Cut_.RunLines = 0;
}

std::size_t TProfileProc::NextLineEnd(std::string_view block, std::size_t from) const {
  const int coding = Writer_->Coding;
  const char* data = block.data();
  while (from < block.size()) {
    const void* hit = std::memchr(data + from, '\n', block.size() - from);
    if (!hit) break;
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
    if (!IsUtf16(coding)) return at + 1;
    // Code units begin at even offsets; a 0x0A byte elsewhere belongs to another character.
    if (coding == CodingUtf16LE && at % 2 == 0 && data[at + 1] == 0) return at + 2;
    if (coding == CodingUtf16BE && at % 2 == 1 && data[at - 1] == 0) return at + 1;
    from = at + 1;
  }
  return std::string_view::npos;
}

bool TProfileProc::AllLossless(std::string_view lines) const {
  const int coding = Writer_->Coding;
  if (coding != CodingUtf8) return IsLosslessText(coding, lines);  // UTF-16 lines are cut whole
  // Well-formed UTF-8 stays so when cut at an LF, which is never inside a character.
  const std::size_t linesEnd = AfterLastLineFeed(lines, 0, lines.size());
  return linesEnd > 0 && IsLosslessText(coding, lines.substr(0, linesEnd - 1));
}

TLine TProfileProc::DecodeLine(std::string_view lineBytes, const TLineOrigin& origin) {
  return TLine(lineBytes, Writer_->Coding, Decoded_, origin);
}

void TProfileProc::HandOn(const TLine& line) {
  ++LinesHandedOn_;
  ToSink([&](auto& sink) { sink.StartLine(line.Bytes()); });
  // The rules decide and the action answers; the line goes out here alone.
  if (RangeProc_.InRange(line) && SelectionProc_.IsSelected(line))
    Writer_->Write(line, ActionProc_.Apply(line));
  else
    Writer_->WriteLine(line);
  // Once a search failed, no rule searches again: the file is abandoned after its block.
  if (FailedLine_ == 0 && RulesFailed()) [[unlikely]]
    FailedLine_ = LinesHandedOn_;
  ToSink([](auto& sink) { sink.EndLine(); });
  // Known without a look where its block was checked, or where a rule decoded it.
  if (!line.Lossless()) ++NotValidLines_;
}

}  // namespace qln
