#pragma once
// Batches and profiles as text: a TOML document that a user can keep under version
// control, review and mail, and that sets up another settings database. Its keys are
// words, values that have names (codings, actions, modes) are written by name, and it
// begins with the number of its format. docs/profile-format.md describes every key.
//
// Reading checks every value as the window keeps it (Settingsrules): a document that
// reads is one the store can take as it stands. Nothing here touches the database.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/Settings.h"

namespace qln {

// The format this program writes, and the only one it reads.
inline constexpr std::int64_t ProfileFormat = 1;
// A longer document is refused before it is read: far more than the largest settings
// database a person keeps, and the parsed form of a document takes several times its size.
inline constexpr std::size_t ProfileDocumentLimit = 16 * 1024 * 1024;

// One profile: its settings, and the parts it has. A profile whose tab was never
// applied has no range (with its four triggers), selection or action yet; a run refuses
// it, and so does a run of the profile made from its document.
struct TProfileEntry {
  TProfileSettings Settings;
  bool HasRange = true;  // the range and the four triggers
  bool HasSelection = true;
  bool HasAction = true;

  bool operator==(const TProfileEntry& other) const;
};

// A batch with its profiles, or profiles alone (HasBatch false).
struct TProfileDocument {
  bool HasBatch = false;
  std::string BatchName;
  std::vector<std::string> Members;  // profile names in batch order; one may stand twice
  std::vector<TProfileEntry> Profiles;

  bool operator==(const TProfileDocument&) const = default;
};

// Where a document is wrong, and how: line and column from 1 (0 for the document as a
// whole), and what is wrong, the value included.
struct TDocumentError {
  int Line = 0;
  int Column = 0;
  std::string Message;
};

// The document's text. False, with `error`, for a value that has no name in the format
// (an action, coding or mode only a hand-made database holds).
bool WriteProfileDocument(const TProfileDocument& document, std::string& text, std::string& error);

// What is wrong with a pattern that a run would refuse, as "<message> at <offset>": a
// regular expression that cannot be compiled with its `flags`, or, given `replacement`, a
// replacement it cannot read; nothing when it is fine. The store knows no matcher: the
// rules give this (PatternProblem).
using TPatternCheck = std::function<std::optional<std::string>(std::u16string_view pattern, const TPatternFlags& flags,
                                                               const std::u16string* replacement)>;

// Reads and checks `text`, its regular expressions with `check`: false with the first
// fault found, and `document` then unspecified.
bool ReadProfileDocument(std::string_view text, TProfileDocument& document, TDocumentError& error,
                         const TPatternCheck& check);

// The values of a row, a range, a trigger, a selection and an action that a document
// leaves out: those of a new row in the settings database.
TSourceTarget NewSourceTarget();
TRangeSettings NewRange();
TTriggerSettings NewTrigger();
TSelectionSettings NewSelection();
TActionSettings NewAction();

}  // namespace qln
