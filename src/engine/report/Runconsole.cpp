/*
 * Turns the calls of a run into failure lines, a progress line, JSON objects and a closing
 * summary. FileStarted opens a file, Failed ties the first failure told meanwhile to it, and
 * FileEnded closes it and adds to the counts that End and the summaries read. The run's first
 * failure is kept apart from the file's, because the ending gives it as the reason. Failure lines,
 * JSON and the summary go out through Say, so none of them lands on a progress line still shown.
 */
#include "engine/report/Runconsole.h"

#include <string_view>

#include "engine/report/Jsonline.h"
#include "engine/report/Visibletext.h"

namespace qln {

namespace {

// 1184 as "1,184".
std::string Grouped(std::int64_t count) {
  const std::string digits = std::to_string(count);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: in 1184 that is at i = 1,
    // with three left. The test on i keeps 216 from becoming ",216".
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped.push_back(',');
    grouped.push_back(digits[i]);
  }
  return grouped;
}

// "1 file", "2 files".
std::string Counted(std::int64_t count, std::string_view one) {
  return Grouped(count) + " " + std::string(one) + (count == 1 ? "" : "s");
}

// Without counts the four keys are still written, as null, so a reader finds the same keys in each
// file object and can tell "not counted" from 0.
void AddCounts(TJsonLine& json, const TFileCounts* counts) {
  for (const auto& [key, count] :
       {std::pair{"lines", counts ? counts->Lines : 0}, std::pair{"in_range", counts ? counts->InRange : 0},
        std::pair{"selected", counts ? counts->Selected : 0}, std::pair{"modified", counts ? counts->Modified : 0}})
    if (counts)
      json.Number(key, count);
    else
      json.Null(key);
}

const char* Status(bool ok, bool stopped) { return stopped ? "stopped" : ok ? "done" : "failed"; }

}  // namespace

TRunConsole::TRunConsole(std::FILE* out, std::FILE* err, TWays ways) : Out_(out), Err_(err), Ways_(ways) {
  if (Ways_.Terminal) Progress_.emplace(err);
}

void TRunConsole::Begin(bool isBatch, const std::string& name) {
  IsBatch_ = isBatch;
  Named_ = name;
}

void TRunConsole::ProfileStarted(const std::string& name) {
  Profile_ = name;
  ProfileSeen_ = true;
}

void TRunConsole::FilesFound(std::int64_t count) { Found_ += count; }

void TRunConsole::FileStarted(const std::string& source, const std::string& target) {
  InFile_ = true;
  Source_ = source;
  Target_ = target;
  // A failure left from the file before would mark this one as failed.
  FileFailure_.reset();
  if (Progress_) Progress_->Update(Ended_, Found_, Source_, Bytes_);
}

void TRunConsole::Read(std::size_t bytes) {
  Bytes_ += static_cast<std::int64_t>(bytes);
  // Bytes count even between files, but Source_ then still names the last file, so the line is
  // redrawn only inside one.
  if (Progress_ && InFile_) Progress_->Update(Ended_, Found_, Source_, Bytes_);
}

void TRunConsole::FileEnded(const TFileCounts* counts, bool done, bool changed) {
  // A file left out (not text, say) was found, and is done with too.
  ++Ended_;
  // Without a FileStarted, Source_ and Target_ belong to an earlier file: the file moves the
  // progress on, but gets no JSON object and no place in the other counts.
  if (!InFile_) return;
  InFile_ = false;
  if (done) {
    ++Done_;
    // The lines of a file that stays as it was are modified in no file.
    if (changed) {
      ++Changed_;
      if (counts) Modified_ += counts->Modified;
    }
  } else if (FileFailure_) {
    ++FilesFailed_;
  }
  if (!Ways_.Json) return;
  TJsonLine json;
  json.Text("type", "file").Text("profile", Profile_).Text("path", Source_).Text("target", Target_);
  // A file neither done nor with a failure of its own is given as stopped, and is counted in
  // neither Done_ nor FilesFailed_.
  json.Text("status", done ? "done" : FileFailure_ ? "failed" : "stopped");
  AddCounts(json, counts);
  json.Bool("changed", done && changed);
  json.TextOrNull("error", FileFailure_ ? FileFailure_->Line : "");
  json.TextOrNull("reason", FileFailure_ ? FileFailure_->Reason : "");
  Say(Out_, json.Line());
}

void TRunConsole::FailedBeforeRun(const std::string& text) {
  // Prints nothing; the text comes out as "error" in End's JSON object.
  if (!FirstFailure_) FirstFailure_ = TFailure{text, "", ""};
}

void TRunConsole::Failed(const std::string& line, const std::string& path, const std::string& reason) {
  TFailure failure{line, path.empty() && InFile_ ? Source_ : path, reason};
  if (Ways_.Failures) Say(Err_, FailureLine(failure) + "\n");
  // The first failure wins, for the file and for the run. The copy must be taken before the move
  // below empties `failure`.
  if (InFile_ && !FileFailure_) FileFailure_ = failure;
  if (!FirstFailure_) FirstFailure_ = std::move(failure);
}

std::string TRunConsole::FailureLine(const TFailure& failure) const {
  std::string text = "qln: ";
  // These lines are matched by their exact text, so a change to their wording where they are
  // logged must be made here too.
  if (failure.Line == "Profile name no exist." || failure.Line == "Batch name no exist.") {
    text.append("no ").append(IsBatch_ ? "batch" : "profile").append(" named '");
    AppendVisibly(text, Named_);
    text.append("' (qln --list shows them)");
    return text;
  }
  // The settings database is named as everything else names it.
  if (failure.Line == "DBX error occured." && !failure.Path.empty()) {
    text.append("settings database ");
    AppendVisibly(text, failure.Path);
    text.append(": ");
    AppendVisibly(text, failure.Reason);
    return text;
  }
  // Until a profile is taken Profile_ is empty, so the name asked for stands in.
  AppendVisibly(text, ProfileSeen_ ? Profile_ : Named_);
  text.append(": ");
  AppendVisibly(text, failure.Line);
  if (!failure.Path.empty() && failure.Line.find(failure.Path) == std::string::npos) {
    text.push_back(' ');
    AppendVisibly(text, failure.Path);
  }
  if (!failure.Reason.empty()) {
    text.append(": ");
    AppendVisibly(text, failure.Reason);
  }
  return text;
}

std::string TRunConsole::Ending(bool ok, bool stopped) const {
  if (stopped) return "Stopped: ";
  if (ok) return "";
  std::string text = "Failed: ";
  if (FirstFailure_) {
    const TFailure& failure = *FirstFailure_;
    text +=
        (failure.Path.empty() ? "" : failure.Path + ": ") + (failure.Reason.empty() ? failure.Line : failure.Reason);
    // A reason that brings its own full stop gets no second one.
    if (!text.ends_with('.')) text += ".";
    text += " ";
  }
  return text;
}

std::string TRunConsole::Summary(bool ok, bool stopped) const {
  if (Ways_.Summary != TSummary::Run) return OneOffSummary(ok, stopped);
  std::string text = std::string(stopped ? "Stopped: "
                                 : ok    ? "Done: "
                                         : "Failed: ") +
                     Counted(Done_, "file") + ", " + Counted(Modified_, "line") + " modified";
  // The reason is given only for a failed run. If no file failed, ", 0 failed" is dropped, as it
  // would contradict it: "Failed: 0 files, 0 lines modified: <why>."
  const bool told = !ok && !stopped && FirstFailure_;
  if (!told || FilesFailed_ > 0) text += ", " + Grouped(FilesFailed_) + " failed";
  if (told) {
    const TFailure& failure = *FirstFailure_;
    const std::string& why = failure.Reason.empty() ? failure.Line : failure.Reason;
    text += ": " + (failure.Path.empty() ? "" : failure.Path + ": ") + why;
  }
  if (Run_ > 0) text += " (run " + std::to_string(Run_) + ")";
  if (!text.ends_with('.')) text += ".";
  return Visibly(text);
}

std::string TRunConsole::OneOffSummary(bool ok, bool stopped) const {
  const bool preview = Ways_.Summary == TSummary::OneOffPreview;
  std::string text = Ending(ok, stopped);
  // An empty ending means this begins the sentence, hence the capital.
  text += text.empty() ? (preview ? "Would change " : "Changed ") : (preview ? "would change " : "changed ");
  // The total leaves out skipped and stopped files: 7 changed, 258 done and 1 failed give "7 files
  // of 259, 1 failed".
  text += Counted(Modified_, "line") + " in " + Counted(Changed_, "file") + " of " + Grouped(Done_ + FilesFailed_);
  if (FilesFailed_ > 0) text += ", " + Grouped(FilesFailed_) + " failed";
  if (Run_ > 0) {
    const std::string run = std::to_string(Run_);
    text += " (run " + run + "; qln --undo " + run + " takes it back)";
  }
  return Visibly(text + ".");
}

void TRunConsole::End(bool ok, bool stopped) {
  if (Progress_) Progress_->Clear();
  // The line needs a profile to have been taken; the JSON object below does not, so a script gets
  // its summary even from a run that never began.
  if (Ways_.Terminal && ProfileSeen_) Say(Err_, Summary(ok, stopped) + "\n");
  if (!Ways_.Json) return;
  TJsonLine json;
  json.Text("type", "summary").Text("status", Status(ok, stopped));
  json.Number("files", Done_).Number("failed", FilesFailed_).Number("changed", Changed_).Number("modified", Modified_);
  if (Run_ > 0)
    json.Number("run", Run_);
  else
    json.Null("run");
  json.TextOrNull("error", FirstFailure_ ? FirstFailure_->Line : "");
  json.TextOrNull("path", FirstFailure_ ? FirstFailure_->Path : "");
  json.TextOrNull("reason", FirstFailure_ ? FirstFailure_->Reason : "");
  Say(Out_, json.Line());
}

void TRunConsole::Say(std::FILE* stream, const std::string& text) {
  // Standard output may be the same terminal.
  if (Progress_) Progress_->Clear();
  std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace qln
