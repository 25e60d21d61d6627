#pragma once
// The action done on every selected line: it answers what becomes of the line, which the
// file pass writes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/rules/Line.h"
#include "engine/rules/Linechange.h"
#include "engine/rules/Rulepattern.h"
#include "engine/rules/Textmatch.h"
#include "store/Settings.h"

namespace qln {

// The action's settings and what it changed in the file being passed.
class TActionProc : public TActionSettings {
 public:
  // Takes a profile's settings; the count starts afresh.
  void Take(const TActionSettings& action);
  // Every target file counts from 0, with the settings as they are then; `coding` is the
  // file's (a byte order mark that switches UTF-16 LE and BE comes with the lines, which
  // carry their coding). `search`, when given, is another rule's search for ACTpattern in
  // the same lines (the selection's "Line contain"): what it found on a line serves the
  // action, which then seeks nothing.
  void StartFile(int coding, TCodedPattern* search = nullptr);
  // Applies the action to a selected line (after StartFile) and counts it: what becomes
  // of the line.
  TLineChange Apply(const TLine& line);

  // What the action needs to change a lossless line in its bytes, where no rule decodes it.
  enum class TByteWay : unsigned char {
    None,       // more than bytes: the line's characters or a line of its own
    Unchanged,  // nothing: the action changes no line
    AtEdge,     // the text's end
    AtPattern,  // the text's end and where ACTpattern begins in the bytes
  };
  TByteWay ByteWay() const;
  // The action changes every occurrence of a literal ACTpattern: a search in the bytes
  // goes on after each one it changes (TByteWay::AtPattern), and a line counts once.
  bool EveryMatchInBytes() const { return ACTeveryMatch && TakesEveryMatch(ACTindex) && ACTflags.IsPlain(); }
  // A change in the bytes of a lossless line: [From, To) gives way to Insert.
  struct TByteChange {
    std::size_t From = 0;
    std::size_t To = 0;
    std::string_view Insert;
  };
  // The change of a selected lossless line whose text is `textBytes` long and holds
  // ACTpattern in the bytes [at, after) (at npos: nowhere), for a TByteWay other than
  // None; false when the line does not count as modified. Counts it as Apply would.
  bool PlanBytes(std::size_t textBytes, std::size_t at, std::size_t after, TByteChange& change);
  // The change the action makes the same way wherever ACTpattern, `patternBytes` long in
  // the file's coding, is found, when it needs neither end of the line: the pattern
  // removed or replaced, text put before or after it, or nothing changed. From and To
  // count from the pattern's first byte; Counted tells whether a line so changed counts
  // as modified (PassPlanned).
  struct TNearChange {
    TByteChange Change;
    bool Counted = false;
  };
  std::optional<TNearChange> PlanNearPattern(std::size_t patternBytes);
  // Actions 8 and 9, the same on every line: Insert at the line's start, or at its text's
  // end (AtTextEnd); Counted as above. For TByteWay::AtEdge.
  struct TEdgeChange {
    std::string_view Insert;
    bool AtTextEnd = false;
    bool Counted = false;
  };
  TEdgeChange PlanAtEdge();
  // `lines` selected lines were changed by a plan made once for the file: counted as
  // Apply counts them.
  void PassPlanned(const TNearChange& plan, std::int64_t lines) { ModifiedCount += plan.Counted ? lines : 0; }
  void PassPlanned(const TEdgeChange& plan, std::int64_t lines) { ModifiedCount += plan.Counted ? lines : 0; }

  std::int64_t ModifiedCount = 0;  // 64 bits, as the line count
  // The first search of the file that hit a limit; the pass fails the file.
  TMatchFailure Failure;

 private:
  // A change inside the line's text: [From, To) gives way to Insert. Measured in code
  // units of the decoded text, or, InBytes, in bytes of a lossless line that no rule
  // decoded: then what is kept goes out as it came in and Insert as bytes encoded once.
  struct TSplice {
    std::size_t From = 0;
    std::size_t To = 0;
    std::u16string_view Insert;
    bool InBytes = false;
  };
  // Where the positions of the settings lie in one line's text, in the measure of a splice.
  struct TRuler;

  // Actions 5 to 19: the change to make, and whether the line counts as modified.
  bool PlanChange(const TLine& line, TSplice& splice) const;
  bool PlanAtPositions(const TRuler& ruler, TSplice& splice) const;
  bool PlanAtPattern(const TLine& line, bool inBytes, TSplice& splice) const;
  // Actions 8 and 9: ACTreplace at the start of a text that ends at `end`, or at its end.
  bool SpliceAtEdge(std::size_t end, TSplice& splice) const;
  // The change for a pattern found at `at`, ending at `after`, in a text that ends at `end`.
  bool SpliceAtPattern(std::size_t at, std::size_t after, std::size_t end, TSplice& splice) const;
  TByteChange BytesOf(const TSplice& splice);
  TLineChange Changed(const TLine& line, const TSplice& splice);
  TLineChange NewLine(TLineChange::TKind kind, int coding);
  // ACTreplace as bytes in `coding`, encoded once per file and coding.
  const std::string& ReplaceBytes(int coding);
  TCodedPattern& Pattern() const { return Search_ ? *Search_ : Pattern_.Coded(); }
  // The pattern is matched with the matcher (a flag is on) or at every match: then the
  // line's matches are found first (FindMatches) and the changes made at them.
  bool AtMatches() const {
    return ACTindex >= ActRemoveBeforePattern && ACTindex <= ActReplacePattern &&
           (!ACTflags.IsPlain() || (ACTeveryMatch && TakesEveryMatch(ACTindex)));
  }
  TLineChange ApplyAtMatches(const TLine& line);
  // The line's matches (the first, or every one where the action takes every match) into
  // Spans_, in bytes where `inBytes`, else in code units; with a regular expression's
  // replacement, Out8_ or Out16_ gets what replaces each (Replaced_). False when there is
  // none, or the search failed.
  bool FindMatches(const TLine& line, bool inBytes);
  bool Every() const { return ACTeveryMatch && TakesEveryMatch(ACTindex); }
  bool ExpandsReplacement() const { return ACTindex == ActReplacePattern && ACTflags.Regex; }

  int Coding_ = 0;                   // the file's, for the changes made for all lines at once
  mutable TRulePattern Pattern_;     // ACTpattern
  TCodedPattern* Search_ = nullptr;  // another rule's, used instead when given
  std::u16string ReplacementSet_;    // the replacement the matcher has
  // The matches of one line and what they become (the answer's Changes, valid until the
  // next line).
  std::vector<TSpan> Spans_;
  std::vector<TReplacedSpan> Replaced_;
  std::u16string Out16_;
  std::string Out8_;
  std::vector<TTextChange> Changes_;
  std::string ReplaceBytes_;  // ACTreplace in the file's coding, once ReplaceReady_
  int ReplaceCoding_ = 0;
  bool ReplaceReady_ = false;
};

}  // namespace qln
