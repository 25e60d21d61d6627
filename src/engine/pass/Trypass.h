#pragma once
// A profile's rules tried on a sample text, as the window's Try pane shows them while the
// settings are edited: the very pass a run makes of a source file (TProfileProc::PassText),
// over the sample encoded as a source of its row's coding holds it, into a sink of its own
// that keeps what the run would write, the diff a preview would show of it, and what the
// range, the selection and the action made of each line. Nothing is written anywhere and
// the history hears nothing; only ReadSample reads a file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/report/Runreport.h"
#include "platform/Stoprequest.h"
#include "store/Settings.h"

namespace qln {

// What became of a line of the sample, as bits.
enum TLineMark : std::uint8_t { MarkInRange = 1, MarkSelected = 2, MarkModified = 4 };

// A sample as the user types it: its lines end in LF; a file's lines end in CR LF where
// `CrLf` says so, and its bytes are in `Coding`.
struct TTrySample {
  std::u16string Text;
  int Coding = 1;  // UTF-8
  bool CrLf = false;
};

struct TTryOutcome {
  std::string Written;              // what a run would write for the sample, in its coding
  std::string Diff;                 // the diff a preview shows of it (UTF-8); empty where nothing changes
  std::vector<std::uint8_t> Marks;  // a TLineMark set for each line of the sample, in order
  TFileCounts Counts;
  // What the pass said of a failure, or the text of what it threw; empty when it had none.
  std::string Failure;
  bool Stopped = false;  // `stop` was requested before the pass ended: the rest is partial
};

// The names the diff gives the sample and what becomes of it.
inline constexpr const char* SampleName = "sample";
inline constexpr const char* ResultName = "result";

// Passes `sample` through the range, triggers, selection and action of `rules` (the rows
// do not matter). A request on `stop` ends the pass between two blocks.
TTryOutcome TryRules(const TProfileSettings& rules, const TTrySample& sample, TStopRequest* stop = nullptr);

// The most of a file a sample takes.
inline constexpr std::size_t SampleLimit = 1024 * 1024;

struct TSampleRead {
  TTrySample Sample;
  bool Cut = false;     // the file is longer: the sample ends with the last whole line in it
  std::string Problem;  // why nothing was read (the path and the reason); empty when read
};

// The first `limit` bytes of the regular file at `path` (absolute), decoded as a source of
// `coding` is read: a byte order mark tells the byte order of UTF-16 and stays at the
// text's start, bytes that are no character of the coding read as U+FFFD, and where the
// first line ends in CR LF the sample's do (the CRs go). A file that holds no text in the
// coding is refused, as a directory row leaves it out.
TSampleRead ReadSample(const std::string& path, int coding, std::size_t limit = SampleLimit);

}  // namespace qln
