#pragma once
// Random batches and profiles as the window could have made them: every action with what
// it needs, every range, trigger and selection setting, the four codings, numbers at the
// ends of their range, and names and texts with quotes, backslashes, TOML's own quote
// runs, characters beyond the BMP, CR and LF.

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>

#include "engine/rules/Rulepattern.h"
#include "platform/Codepage.h"
#include "store/Profiledocument.h"
#include "store/Settingsrules.h"

namespace qln::test {

class TRandomProfiles {
 public:
  explicit TRandomProfiles(unsigned seed) : Random_(seed) {}

  // A batch (now and then none) with up to four profiles, some of them twice.
  TProfileDocument Document() {
    TProfileDocument document;
    const int profiles = Pick(4) + (Pick(6) == 0 ? 0 : 1);
    for (int p = 0; p < profiles; ++p) document.Profiles.push_back(Entry("P" + std::to_string(p)));
    document.HasBatch = document.Profiles.empty() || Pick(4) != 0;
    if (document.HasBatch) {
      document.BatchName = Name("B");
      for (int m = document.Profiles.empty() ? 0 : Pick(6); m > 0; --m)
        document.Members.push_back(document.Profiles[Pick(static_cast<int>(document.Profiles.size()))].Settings.Name);
    }
    return document;
  }

  // A document that an export gives: one profile, or a batch whose members hold every
  // profile, the profiles in the order of their first place in the batch.
  TProfileDocument ExportableDocument() {
    TProfileDocument document = Document();
    if (!document.HasBatch) {
      document.Profiles.resize(1);
      return document;
    }
    document.Members.clear();
    for (std::size_t p = 0; p < document.Profiles.size(); ++p) {
      document.Members.push_back(document.Profiles[p].Settings.Name);
      if (Pick(3) == 0) document.Members.push_back(document.Profiles[Pick(static_cast<int>(p) + 1)].Settings.Name);
    }
    return document;
  }

  // A profile whose name begins with `stem` (so the names of one document differ).
  TProfileEntry Entry(const std::string& stem) {
    TProfileEntry entry;
    TProfileSettings& s = entry.Settings;
    s.Name = Name(stem);
    for (int r = Pick(4); r > 0; --r) s.Rows.push_back(Row());
    entry.HasRange = Pick(8) != 0;
    entry.HasSelection = Pick(8) != 0;
    entry.HasAction = Pick(8) != 0;
    s.Range = entry.HasRange ? Range() : NewRange();
    for (TTriggerSettings& trigger : s.Triggers) trigger = entry.HasRange ? Trigger() : NewTrigger();
    s.Selection = entry.HasSelection ? Selection() : NewSelection();
    s.Action = entry.HasAction ? Action() : NewAction();
    return entry;
  }

  // A text of a few pieces; `forName` only those a name may hold.
  std::string Text(bool forName = false) {
    static const char* const pieces[] = {"a",   " ",      "é",       "\xF0\x9F\x98\x80",
                                         "中",  "-",      ".",       "#",
                                         "=",   "[",      "]",       "{",
                                         "$",   "*",      "\"",      "'",
                                         "\\",  "\r",     "\n",      "\t",
                                         "'''", "\"\"\"", "\\u0041", "\x7F"};
    constexpr int namePieces = 14;  // the pieces before the quote
    std::string text;
    for (int n = Pick(6); n > 0; --n) text += pieces[Pick(forName ? namePieces : static_cast<int>(std::size(pieces)))];
    return text;
  }

  int Pick(int count) { return static_cast<int>(Random_() % static_cast<unsigned>(count)); }

 private:
  // At most 14 characters, none refused.
  std::string Name(const std::string& stem) { return stem + Text(true); }
  std::u16string Pattern() { return Utf8ToUtf16(Text()); }
  // Now and then a setting on; a regular expression only where the pattern (and, given,
  // the replacement) is one a run takes.
  TPatternFlags Flags(std::u16string_view pattern, const std::u16string* replacement = nullptr) {
    TPatternFlags flags{.IgnoreCase = Pick(4) == 0, .WholeWord = Pick(4) == 0, .Regex = Pick(3) == 0};
    if (flags.Regex && PatternProblem(pattern, flags, replacement)) flags.Regex = 0;
    return flags;
  }
  std::int32_t Flag() { return Pick(2); }
  std::int32_t Number() {
    static constexpr std::int32_t ends[] = {0, 1, 2, 7, 65535, INT32_MAX - 1, INT32_MAX};
    return Pick(3) == 0 ? static_cast<std::int32_t>(Random_() % (1u << 31))
                        : ends[Pick(static_cast<int>(std::size(ends)))];
  }
  // Two numbers, the first not after the second.
  std::pair<std::int32_t, std::int32_t> Ordered() { return std::minmax(Number(), Number()); }

  TSourceTarget Row() {
    std::string filter = Text();
    std::erase_if(filter,
                  [](char c) { return RefusedInFilters.find(static_cast<char16_t>(c)) != std::u16string_view::npos; });
    const int kind = Pick(3);
    // Only a directory row has tree rules; most rows have none, as most rows made have none.
    std::vector<std::string> excludes;
    const bool rules = kind != RowIsFile && Pick(2) == 0;
    for (int n = rules ? Pick(4) : 0; n > 0; --n) excludes.push_back(Exclude());
    // A folder ends in "/", as the window and an import keep it.
    return {.SATisDir = kind,
            .SATsource = "/" + Text() + (kind == RowIsFile ? "" : "/"),
            .SATfilter = filter,
            .SATcoding = Pick(4),
            .SATsame = Flag(),
            .SATtarget = Text(),
            .SATaddPre = Flag(),
            .SATpreName = Text(),
            .SATaddPost = Flag(),
            .SATpostName = Text(),
            .SRLexcludes = excludes,
            .SRLignoreFiles = rules ? Flag() : 0,
            .SRLhidden = rules ? Flag() : 0};
  }
  // An exclude as a user writes one: a name, a folder, or a path.
  std::string Exclude() {
    static constexpr const char* shapes[] = {"", "/", "*/", "**/"};
    std::string text = Text(true) + "x";
    return Pick(2) == 0 ? text + "/" : shapes[Pick(4)] + text;
  }
  TRangeSettings Range() {
    TRangeSettings range{.RNGfull = Flag(),
                         .RNGlines = Flag(),
                         .RNGuseTo = Flag(),
                         .RNGuseTa = Flag(),
                         .RNGtaFrom = Number(),
                         .RNGtaInRange = Flag(),
                         .RNGuseTb = Flag(),
                         .RNGtbMode = Pick(3),
                         .RNGtrgLines = Number(),
                         .RNGuseTc = Flag(),
                         .RNGtcInRange = Flag(),
                         .RNGuseTd = Flag(),
                         .RNGtdMode = Pick(3),
                         .RNGmulti = Flag()};
    std::tie(range.RNGfromLine, range.RNGtoLine) = Ordered();
    return range;
  }
  TTriggerSettings Trigger() {
    TTriggerSettings trigger{.TRGusePattern = Flag(),
                             .TRGpattern = Pattern(),
                             .TRGpatternMode = Pick(4),
                             .TRGuseLength = Flag(),
                             .TRGlength = Number(),
                             .TRGlengthMode = Pick(3)};
    trigger.TRGflags = Flags(trigger.TRGpattern);
    return trigger;
  }
  TSelectionSettings Selection() {
    TSelectionSettings selection{.SELallLines = Flag(),
                                 .SELuseSame = Flag(),
                                 .SELsamePtrn = Pattern(),
                                 .SELuseStart = Flag(),
                                 .SELstartPtrn = Pattern(),
                                 .SELuseContain = Flag(),
                                 .SELcontainPtrn = Pattern(),
                                 .SELuseEnd = Flag(),
                                 .SELendPtrn = Pattern(),
                                 .SELuseLength = Flag(),
                                 .SELlength = Number(),
                                 .SELlengthMode = Pick(3)};
    selection.SELsameFlags = Flags(selection.SELsamePtrn);
    selection.SELstartFlags = Flags(selection.SELstartPtrn);
    selection.SELcontainFlags = Flags(selection.SELcontainPtrn);
    selection.SELendFlags = Flags(selection.SELendPtrn);
    return selection;
  }
  // Any of the 19 actions, given what it needs and now and then more.
  TActionSettings Action() {
    TActionSettings action{.ACTpattern = Pattern(),
                           .ACTreplace = Pattern(),
                           .ACTpos1zero = Flag(),
                           .ACTpos2zero = Flag(),
                           .ACTindex = 1 + Pick(19)};
    std::tie(action.ACTpos1, action.ACTpos2) = Ordered();
    const int needs = ActionNeeds(action.ACTindex);
    if ((needs & NeedPattern) && action.ACTpattern.empty()) action.ACTpattern = u"\"\\\r\n";
    if ((needs & NeedReplace) && action.ACTreplace.empty()) action.ACTreplace = u"\U0001F600'";
    if (needs & NeedPosition1) action.ACTpos1zero = 1;
    if (needs & NeedPosition2) action.ACTpos2zero = 1;
    action.ACTflags = Flags(action.ACTpattern, action.ACTindex == ActReplacePattern ? &action.ACTreplace : nullptr);
    action.ACTeveryMatch = Flag();
    return action;
  }

  std::mt19937 Random_;
};

}  // namespace qln::test
