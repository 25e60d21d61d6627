#pragma once
// How the core reaches a window, if there is one: plain structs of functions that the
// window fills in. An empty function does nothing, so without a window (unattended runs,
// tests) nothing needs installing; a question is then answered No, which is also the
// default button of every question.
//
// The engine calls its two from whatever thread runs it; the window hands them on to its
// own thread.

#include <cstdint>
#include <functional>
#include <string>

namespace qln {

// The store's way to the window.
struct TStoreCallbacks {
  std::function<void(const std::string&)> ShowStatus;   // set and repaint the status line
  std::function<void(bool)> SetWaitCursor;              // true: database-wait cursor on
  std::function<void(const std::string&)> ShowError;    // error box, OK button
  std::function<void(const std::string&)> ShowWarning;  // warning box, OK button
  std::function<bool(const std::string&)> AskYesNo;     // question box, Yes/No, No default

  void Status(const std::string& text) const {
    if (ShowStatus) ShowStatus(text);
  }
  void WaitCursor(bool on) const {
    if (SetWaitCursor) SetWaitCursor(on);
  }
  void Error(const std::string& text) const {
    if (ShowError) ShowError(text);
  }
  void Warning(const std::string& text) const {
    if (ShowWarning) ShowWarning(text);
  }
  bool Ask(const std::string& text) const { return AskYesNo ? AskYesNo(text) : false; }
};

// How a file of a run ended.
enum class TFileOutcome { Changed, Unchanged, Failed, Skipped };

// One file of a run, once it is done, as a window lists it.
struct TFileDone {
  std::string Source;
  std::string Target;  // the source itself in same-file mode
  TFileOutcome Outcome = TFileOutcome::Unchanged;
  std::int64_t Modified = -1;  // lines modified (would be, in a preview); -1 where the pass counted none
  std::string Reason;          // a failed or skipped file's last log line, which says why
};

// The engine's way to the Log tab memo, and to the list of the files done beside it.
struct TLogMemo {
  // One entry; a text holding CR LF shows as two lines.
  std::function<void(const std::string&)> AppendLine;
  // A file's pass begins: the log lines that follow, up to its FileDone, are its own.
  std::function<void()> FileStarted;
  std::function<void(const TFileDone&)> FileDone;

  void Append(const std::string& text) const {
    if (AppendLine) AppendLine(text);
  }
  void Started() const {
    if (FileStarted) FileStarted();
  }
  void Done(const TFileDone& file) const {
    if (FileDone) FileDone(file);
  }
};

// The engine's way to the progress bar (0 to 100000). The engine computes every position
// itself and never reads one back, so a bar that shows them later shows the same.
struct TProgressBar {
  std::function<void(int)> SetPosition;

  void Move(int position) const {
    if (SetPosition) SetPosition(position);
  }
};

}  // namespace qln
