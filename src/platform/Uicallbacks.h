#pragma once
// How the core reaches a window, if there is one. Without a window these do nothing:
// a question is answered No, which is also the default button of every question.

#include <functional>
#include <string>

namespace qln {

// The store's way to the window.
struct TStoreCallbacks {
  std::function<void(const std::string&)> ShowStatus;   // set and repaint the status line
  std::function<void(bool)> SetWaitCursor;              // true: database-wait cursor on
  std::function<void(const std::string&)> ShowError;    // error box, OK button
  std::function<void(const std::string&)> ShowWarning;  // warning box, OK button
  std::function<bool(const std::string&)> AskYesNo;    // question box, Yes/No, No default

  void Status(const std::string& text) const { if (ShowStatus) ShowStatus(text); }
  void WaitCursor(bool on) const { if (SetWaitCursor) SetWaitCursor(on); }
  void Error(const std::string& text) const { if (ShowError) ShowError(text); }
  void Warning(const std::string& text) const { if (ShowWarning) ShowWarning(text); }
  bool Ask(const std::string& text) const { return AskYesNo ? AskYesNo(text) : false; }
};

// The engine's way to the Log tab memo.
class TLogMemo {
 public:
  virtual ~TLogMemo() = default;
  // One entry; a text holding CR LF shows as two lines.
  virtual void AppendLine(const std::string& text) = 0;
};

// The engine's way to the progress bar (0 to 100000).
class TProgressBar {
 public:
  virtual ~TProgressBar() = default;
  virtual int Position() const = 0;
  virtual void SetPosition(int position) = 0;
};

}  // namespace qln
