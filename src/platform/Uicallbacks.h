#pragma once
// How the core reaches a window, if there is one: plain structs of functions that the
// window fills in. An empty function does nothing, so without a window (unattended runs,
// tests) nothing needs installing; a question is then answered No, which is also the
// default button of every question.
//
// The engine calls its two from whatever thread runs it; the window hands them on to its
// own thread.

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

// The engine's way to the Log tab memo.
struct TLogMemo {
  // One entry; a text holding CR LF shows as two lines.
  std::function<void(const std::string&)> AppendLine;

  void Append(const std::string& text) const {
    if (AppendLine) AppendLine(text);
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
