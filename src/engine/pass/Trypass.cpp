#include "engine/pass/Trypass.h"

#include <cerrno>
#include <string_view>

#include "engine/pass/Diffsink.h"
#include "engine/pass/Profileprocunit.h"
#include "engine/report/Runlog.h"
#include "platform/Codepage.h"
#include "platform/Files.h"
#include "platform/Sqldatabase.h"

namespace qln {

namespace {

bool IsUtf16(int coding) { return coding == CodingUtf16LE || coding == CodingUtf16BE; }

// Where the lines of a tried sample go: on to the preview's diff, into what the run would
// write, and, at each line's end, what the rules' counts say became of it. The pass goes
// line by line (TProfileProc::LineByLine), so every line comes as StartLine ... EndLine
// after the rules have counted it; Keep then brings only a byte left over after UTF-16.
class TTrySink final : public TLineSink {
 public:
  TTrySink(const TProfileProc& pass, TDiffSink& diff, TTryOutcome& outcome)
      : Pass_(pass), Diff_(diff), Outcome_(outcome) {}

  void WriteMark(std::string_view mark) override {
    Diff_.WriteMark(mark);
    Outcome_.Written += mark;
  }
  void Keep(std::string_view lines) override {
    Diff_.Keep(lines);
    Outcome_.Written += lines;
  }
  void StartLine(std::string_view line) override { Diff_.StartLine(line); }
  void Write(std::string_view bytes) override {
    Diff_.Write(bytes);
    Outcome_.Written += bytes;
  }
  void Write(std::string_view first, std::string_view second, std::string_view third) override {
    Diff_.Write(first, second, third);
    Outcome_.Written.append(first).append(second).append(third);
  }
  void EndLine() override {
    Diff_.EndLine();
    const TFileCounts now = Pass_.Counts();
    std::uint8_t mark = 0;
    if (now.InRange > Last_.InRange) mark |= MarkInRange;
    if (now.Selected > Last_.Selected) mark |= MarkSelected;
    if (now.Modified > Last_.Modified) mark |= MarkModified;
    Outcome_.Marks.push_back(mark);
    Last_ = now;
  }
  void ChangeInBlock(std::string_view before, std::string_view insert, std::string_view after) override {
    Diff_.ChangeInBlock(before, insert, after);
    Outcome_.Written.append(before).append(insert).append(after);
  }
  bool Differs() const override { return Diff_.Differs(); }

 private:
  const TProfileProc& Pass_;
  TDiffSink& Diff_;
  TTryOutcome& Outcome_;
  TFileCounts Last_;
};

// The sample's bytes as a file of its coding holds them.
std::string Encoded(const TTrySample& sample) {
  std::u16string text;
  if (sample.CrLf) {
    text.reserve(sample.Text.size() + sample.Text.size() / 16);
    for (const char16_t c : sample.Text) {
      if (c == u'\n') text += u'\r';
      text += c;
    }
  }
  std::string bytes;
  EncodeText(sample.Coding, sample.CrLf ? std::u16string_view(text) : std::u16string_view(sample.Text), bytes);
  return bytes;
}

// Where the last whole line of `bytes` ends (after its LF), in `coding`; 0 when none does.
std::size_t LastLineEnd(std::string_view bytes, int coding) {
  if (!IsUtf16(coding)) {
    const std::size_t lf = bytes.rfind('\n');
    return lf == std::string_view::npos ? 0 : lf + 1;
  }
  const std::size_t low = coding == CodingUtf16BE ? 1 : 0;
  for (std::size_t at = bytes.size() & ~std::size_t{1}; at >= 2; at -= 2)
    if (bytes[at - 2 + low] == '\n' && bytes[at - 1 - low] == 0) return at;
  return 0;
}

}  // namespace

TTryOutcome TryRules(const TProfileSettings& rules, const TTrySample& sample, TStopRequest* stop) {
  TTryOutcome outcome;
  const std::string bytes = Encoded(sample);
  // Whatever the pass says is a failure of the sample's, but the stop it was asked for.
  const TLogMemo memo{[&outcome](const std::string& line) {
    if (line == RunStoppedText) return;
    if (!outcome.Failure.empty()) outcome.Failure += '\n';
    outcome.Failure += line;
  }};
  TRunLog log(&memo, nullptr, stop);
  TProfileProc pass;
  pass.LineByLine = true;
  TDiffSink diff([&outcome](std::string_view text) { outcome.Diff.append(text); });
  try {
    pass.TakeRules(rules);
    for (bool second = false;; second = true) {
      diff.StartFile(SampleName, ResultName, sample.Coding, TDiffSink::TTarget::Source, nullptr, second);
      outcome.Written.clear();
      outcome.Marks.clear();
      TTrySink sink(pass, diff, outcome);
      const bool done = pass.PassText(bytes, sample.Coding, sink, log);
      outcome.Counts = pass.Counts();
      if (!done) break;
      diff.FinishFile(outcome.Counts.Modified);
      // A diff too large to hold is made again, as a preview makes it.
      if (!diff.SecondPass()) break;
    }
  } catch (...) {
    const std::string reason = CaughtErrorReason();
    outcome.Failure = CaughtErrorText() + (reason.empty() ? "" : " " + reason);
  }
  outcome.Stopped = stop && stop->Honoured();
  if (outcome.Stopped || !outcome.Failure.empty()) outcome.Diff.clear();
  return outcome;
}

TSampleRead ReadSample(const std::string& path, int coding, std::size_t limit) {
  TSampleRead read;
  read.Sample.Coding = coding;
  TFileReader file;
  if (!IsAbsolutePath(path) || !RegularFileExists(path) || !file.Open(path)) {
    const int error = errno;
    read.Problem = path + ": " + (RegularFileExists(path) ? ErrorText(error) : "not a regular file");
    return read;
  }
  std::string bytes(limit, '\0');
  std::size_t filled = 0;
  while (filled < limit) {
    const std::ptrdiff_t got = file.Read(bytes.data() + filled, limit - filled);
    if (got < 0) {
      read.Problem = path + ": " + ErrorText(errno);
      return read;
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  if (!HoldsText(coding, std::string_view(bytes).substr(0, TextHeadBytes), static_cast<std::uint64_t>(file.Size()))) {
    read.Problem = path + ": holds no text in " + CodingNames[coding >= 0 && coding <= 3 ? coding : CodingUtf8];
    return read;
  }
  // A longer file gives its whole lines only.
  read.Cut = static_cast<std::uint64_t>(file.Size()) > filled;
  if (read.Cut) {
    if (const std::size_t end = LastLineEnd(bytes, coding); end > 0) bytes.resize(end);
  }
  // As the pass does, a byte order mark of UTF-16 says which one the file holds.
  int decoding = coding;
  if (IsUtf16(coding) && bytes.starts_with("\xFF\xFE")) decoding = CodingUtf16LE;
  if (IsUtf16(coding) && bytes.starts_with("\xFE\xFF")) decoding = CodingUtf16BE;
  std::u16string text;
  DecodeText(decoding, bytes, text);
  const std::size_t firstLf = text.find(u'\n');
  read.Sample.CrLf = firstLf != std::u16string::npos && firstLf > 0 && text[firstLf - 1] == u'\r';
  if (read.Sample.CrLf) {
    std::u16string lines;
    lines.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at)
      if (!(text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n')) lines += text[at];
    text = std::move(lines);
  }
  read.Sample.Text = std::move(text);
  return read;
}

}  // namespace qln
