// The settings of one profile: its source/target rows, its range and four triggers, its
// selection and its action, and the rows a profile needs before they can be stored.

#include <algorithm>
#include <stdexcept>

#include "platform/Codepage.h"
#include "store/Maindatamoduleunit.h"

namespace qln {

namespace {

// The range columns that name the triggers A, B, C, D.
constexpr const char* TriggerColumns[] = {"RNGtaID", "RNGtbID", "RNGtcID", "RNGtdID"};

const std::string& RequireTriggerColumn(const std::string& column) {
  if (std::find(std::begin(TriggerColumns), std::end(TriggerColumns), column) == std::end(TriggerColumns))
    throw std::invalid_argument("'" + column + "' is not a trigger column");
  return column;
}

// "<F><UTF-8> ": the kind and coding of a row at the head of its list lines. A coding the
// window never stores shows as its number.
std::string SourcePrefix(bool isDir, int coding) {
  static const char* const names[] = {"ANSI", "UTF-8", "UTF-16 LE", "UTF-16 BE"};
  const bool known = coding >= CodingAnsi && coding <= CodingUtf16BE;
  return std::string(isDir ? "<D><" : "<F><") + (known ? names[coding] : std::to_string(coding)) + "> ";
}

}  // namespace

bool TMainDataModule::AddSource(int profileId, int isDir, const std::string& source, const std::string& filter,
                                int coding, int same, const std::string& target, int addPre, const std::string& preName,
                                int addPost, const std::string& postName, int position) {
  const TSqlParams row{{":profile", profileId}, {":isDir", isDir},       {":source", source},
                       {":filter", filter},     {":coding", coding},     {":same", same},
                       {":target", target},     {":addPre", addPre},     {":preName", preName},
                       {":addPost", addPost},   {":postName", postName}, {":position", position}};
  return RunStatements(
      " Add Source ...",
      {{"UPDATE sourcetargets SET SATorder = SATorder + 1 WHERE (SATprofileID = :profile) AND (SATorder >= :position)",
        row},
       {"INSERT INTO sourcetargets (SATprofileID, SATisDir, SATsource, SATfilter, SATcoding, SATsame, SATtarget, "
        "SATaddPre, SATpreName, SATaddPost, SATpostName, SATorder) VALUES (:profile, :isDir, :source, :filter, "
        ":coding, :same, :target, :addPre, :preName, :addPost, :postName, :position)",
        row}});
}

bool TMainDataModule::ReadSourceList(TSqlQuery& query, int profileId, TStringList& ids, TStringList& sourceLines,
                                     TStringList& targetLines) {
  return RunFrame(" Source List reading ...", true, [&] {
    ids.clear();
    sourceLines.clear();
    targetLines.clear();
    ForEachRow(query,
               "SELECT SATID, SATisDir, SATsource, SATfilter, SATcoding, SATsame, SATtarget, SATorder "
               "FROM sourcetargets WHERE (SATprofileID = :profile) ORDER BY SATorder",
               {{":profile", profileId}}, [&] {
                 const bool isDir = query.FieldAsInteger(1) != 0;
                 const std::string prefix = SourcePrefix(isDir, ToInt32(query.FieldAsInteger(4)));
                 // A directory path ends in "/", so path and filter read as one pattern.
                 std::string sourceLine = prefix + query.FieldAsString(2) + (isDir ? query.FieldAsString(3) : "");
                 std::string targetLine =
                     prefix + (query.FieldAsInteger(5) != 0 ? std::string("<source file>") : query.FieldAsString(6));
                 ids.push_back(query.FieldAsString(0));
                 sourceLines.push_back(std::move(sourceLine));
                 targetLines.push_back(std::move(targetLine));
               });
    return true;
  });
}

bool TMainDataModule::RemoveSource(int profileId, int rowId, int position) {
  return RemoveAndClose(" Remove Source ...",
                        {"DELETE FROM sourcetargets WHERE (SATID = :row) AND (SATprofileID = :profile) AND "
                         "(SATorder = :position)",
                         "UPDATE sourcetargets SET SATorder = SATorder - 1 WHERE (SATprofileID = :profile) AND "
                         "(SATorder > :position)"},
                        {{":profile", profileId}, {":row", rowId}, {":position", position}});
}

bool TMainDataModule::ReadSource(TSqlQuery& query, int profileId, int rowId, int& isDir, std::string& source,
                                 std::string& filter, int& coding, int& same, std::string& target, int& addPre,
                                 std::string& preName, int& addPost, std::string& postName, int& order) {
  return RunFrame(" Source Settings reading ...", true, [&] {
    return ReadRow(query,
                   "SELECT SATisDir, SATsource, SATfilter, SATcoding, SATsame, SATtarget, SATaddPre, SATpreName, "
                   "SATaddPost, SATpostName, SATorder FROM sourcetargets WHERE (SATID = :row) AND "
                   "(SATprofileID = :profile)",
                   {{":row", rowId}, {":profile", profileId}},
                   {&isDir, &source, &filter, &coding, &same, &target, &addPre, &preName, &addPost, &postName, &order});
  });
}

bool TMainDataModule::ChangeSourceTarget(int profileId, int rowId, int same, const std::string& target, int addPre,
                                         const std::string& preName, int addPost, const std::string& postName) {
  return RunStatements(" Change Source ...",
                       {{"UPDATE sourcetargets SET SATsame = :same, SATtarget = :target, SATaddPre = :addPre, "
                         "SATpreName = :preName, SATaddPost = :addPost, SATpostName = :postName "
                         "WHERE (SATID = :row) AND (SATprofileID = :profile)",
                         {{":same", same},
                          {":target", target},
                          {":addPre", addPre},
                          {":preName", preName},
                          {":addPost", addPost},
                          {":postName", postName},
                          {":row", rowId},
                          {":profile", profileId}}}});
}

bool TMainDataModule::ReadRange(TSqlQuery& query, int profileId, int& full, int& lines, int& useTo, int& fromLine,
                                int& toLine, int& useTa, int& taFrom, int& taInRange, int& useTb, int& tbMode,
                                int& trgLines, int& useTc, int& tcInRange, int& useTd, int& tdMode, int& multi) {
  return RunFrame(" Range Settings reading ...", true, [&] {
    return ReadRow(query,
                   "SELECT RNGfull, RNGlines, RNGuseTo, RNGfromLine, RNGtoLine, RNGuseTa, RNGtaFrom, RNGtaInRange, "
                   "RNGuseTb, RNGtbMode, RNGtrgLines, RNGuseTc, RNGtcInRange, RNGuseTd, RNGtdMode, RNGmulti "
                   "FROM ranges WHERE (RNGprofileID = :profile)",
                   {{":profile", profileId}},
                   {&full, &lines, &useTo, &fromLine, &toLine, &useTa, &taFrom, &taInRange, &useTb, &tbMode, &trgLines,
                    &useTc, &tcInRange, &useTd, &tdMode, &multi});
  });
}

bool TMainDataModule::ChangeRange(int profileId, int full, int lines, int useTo, int fromLine, int toLine, int useTa,
                                  int taFrom, int taInRange, int useTb, int tbMode, int trgLines, int useTc,
                                  int tcInRange, int useTd, int tdMode, int multi) {
  // The trigger references stay as they are.
  return RunStatements(
      " Change Range ...",
      {{"UPDATE ranges SET RNGfull = :full, RNGlines = :lines, RNGuseTo = :useTo, RNGfromLine = :fromLine, "
        "RNGtoLine = :toLine, RNGuseTa = :useTa, RNGtaFrom = :taFrom, RNGtaInRange = :taInRange, RNGuseTb = :useTb, "
        "RNGtbMode = :tbMode, RNGtrgLines = :trgLines, RNGuseTc = :useTc, RNGtcInRange = :tcInRange, "
        "RNGuseTd = :useTd, RNGtdMode = :tdMode, RNGmulti = :multi WHERE (RNGprofileID = :profile)",
        {{":full", full},
         {":lines", lines},
         {":useTo", useTo},
         {":fromLine", fromLine},
         {":toLine", toLine},
         {":useTa", useTa},
         {":taFrom", taFrom},
         {":taInRange", taInRange},
         {":useTb", useTb},
         {":tbMode", tbMode},
         {":trgLines", trgLines},
         {":useTc", useTc},
         {":tcInRange", tcInRange},
         {":useTd", useTd},
         {":tdMode", tdMode},
         {":multi", multi},
         {":profile", profileId}}}});
}

bool TMainDataModule::ReadTrigger(TSqlQuery& query, int profileId, const std::string& triggerColumn, int& usePattern,
                                  std::string& pattern, int& patternMode, int& useLength, int& length,
                                  int& lengthMode) {
  return RunFrame(" Trigger Settings reading ...", true, [&] {
    // The profile's own trigger row that its range row refers to through the column (the
    // one Change Trigger writes), found through the profile's key, not by reading every range.
    return ReadRow(query,
                   "SELECT TRGusePattern, TRGpattern, TRGpatternMode, TRGuseLength, TRGlength, TRGlengthMode "
                   "FROM ranges JOIN triggers ON (TRGID = " +
                       RequireTriggerColumn(triggerColumn) +
                       ") AND (TRGprofileID = :profile) AND (RNGprofileID = :profile) ",
                   {{":profile", profileId}}, {&usePattern, &pattern, &patternMode, &useLength, &length, &lengthMode});
  });
}

bool TMainDataModule::ChangeTrigger(TSqlQuery& query, int profileId, const std::string& triggerColumn, int usePattern,
                                    const std::string& pattern, int patternMode, int useLength, int length,
                                    int lengthMode) {
  return RunFrame(" Change Trigger ...", true, [&] {
    int trigger = 0;
    if (!ReadRow(query,
                 "SELECT " + RequireTriggerColumn(triggerColumn) + " FROM ranges WHERE (RNGprofileID = :profile) ",
                 {{":profile", profileId}}, {&trigger}))
      return false;
    ExecuteStatement(
        "UPDATE triggers SET TRGusePattern = :usePattern, TRGpattern = :pattern, TRGpatternMode = :patternMode, "
        "TRGuseLength = :useLength, TRGlength = :length, TRGlengthMode = :lengthMode WHERE (TRGID = :trigger)",
        {{":usePattern", usePattern},
         {":pattern", pattern},
         {":patternMode", patternMode},
         {":useLength", useLength},
         {":length", length},
         {":lengthMode", lengthMode},
         {":trigger", trigger}});
    return true;
  });
}

std::vector<int> TMainDataModule::CompleteTriggers(TSqlQuery& query, int profileId) {
  const TSqlParams profile{{":profile", profileId}};
  std::vector<int> triggers =
      ReadIds(query, "SELECT TRGID FROM triggers WHERE (TRGprofileID = :profile) ORDER BY TRGID", profile);
  triggers.resize(std::min<std::size_t>(triggers.size(), std::size(TriggerColumns)));
  // Created one at a time, so their identifiers ascend in the order A, B, C, D.
  while (triggers.size() < std::size(TriggerColumns)) {
    ExecuteStatement("INSERT INTO triggers (TRGprofileID) VALUES (:profile)", profile);
    triggers.push_back(LastInsertId(query));
  }
  return triggers;
}

bool TMainDataModule::CheckTriggersAndRange(TSqlQuery& query, int profileId) {
  return RunFrame(" Check Trigger ...", true, [&] {
    const std::vector<int> triggers = CompleteTriggers(query, profileId);
    Callbacks.Status(" Check Range ...");
    // An existing range row stays as it is, its trigger references included.
    InsertUnlessFound(
        query, "SELECT RNGID FROM ranges WHERE (RNGprofileID = :profile)",
        "INSERT INTO ranges (RNGprofileID, RNGtaID, RNGtbID, RNGtcID, RNGtdID) "
        "VALUES (:profile, :a, :b, :c, :d)",
        {{":profile", profileId}, {":a", triggers[0]}, {":b", triggers[1]}, {":c", triggers[2]}, {":d", triggers[3]}});
    return true;
  });
}

bool TMainDataModule::CheckProfileRow(const std::string& statusText, TSqlQuery& query, int profileId,
                                      const std::string& select, const std::string& insert) {
  // A quick check before every Apply: no wait cursor.
  return RunFrame(statusText, false, [&] {
    InsertUnlessFound(query, select, insert, {{":profile", profileId}});
    return true;
  });
}

bool TMainDataModule::ReadSelection(TSqlQuery& query, int profileId, int& allLines, int& useSame, std::string& samePtrn,
                                    int& useStart, std::string& startPtrn, int& useContain, std::string& containPtrn,
                                    int& useEnd, std::string& endPtrn, int& useLength, int& length, int& lengthMode) {
  return RunFrame(" Selection Settings reading ...", true, [&] {
    return ReadRow(query,
                   "SELECT SELallLines, SELuseSame, SELsamePtrn, SELuseStart, SELstartPtrn, SELuseContain, "
                   "SELcontainPtrn, SELuseEnd, SELendPtrn, SELuseLength, SELlength, SELlengthMode "
                   "FROM selections WHERE (SELprofileID = :profile)",
                   {{":profile", profileId}},
                   {&allLines, &useSame, &samePtrn, &useStart, &startPtrn, &useContain, &containPtrn, &useEnd, &endPtrn,
                    &useLength, &length, &lengthMode});
  });
}

bool TMainDataModule::ChangeSelection(int profileId, int allLines, int useSame, const std::string& samePtrn,
                                      int useStart, const std::string& startPtrn, int useContain,
                                      const std::string& containPtrn, int useEnd, const std::string& endPtrn,
                                      int useLength, int length, int lengthMode) {
  return RunStatements(
      " Change Selection ...",
      {{"UPDATE selections SET SELallLines = :allLines, SELuseSame = :useSame, SELsamePtrn = :samePtrn, "
        "SELuseStart = :useStart, SELstartPtrn = :startPtrn, SELuseContain = :useContain, "
        "SELcontainPtrn = :containPtrn, SELuseEnd = :useEnd, SELendPtrn = :endPtrn, SELuseLength = :useLength, "
        "SELlength = :length, SELlengthMode = :lengthMode WHERE (SELprofileID = :profile)",
        {{":allLines", allLines},
         {":useSame", useSame},
         {":samePtrn", samePtrn},
         {":useStart", useStart},
         {":startPtrn", startPtrn},
         {":useContain", useContain},
         {":containPtrn", containPtrn},
         {":useEnd", useEnd},
         {":endPtrn", endPtrn},
         {":useLength", useLength},
         {":length", length},
         {":lengthMode", lengthMode},
         {":profile", profileId}}}});
}

bool TMainDataModule::CheckSelection(TSqlQuery& query, int profileId) {
  return CheckProfileRow(" Check Selection ...", query, profileId,
                         "SELECT SELID FROM selections WHERE (SELprofileID = :profile)",
                         "INSERT INTO selections (SELprofileID) VALUES (:profile)");
}

bool TMainDataModule::ReadAction(TSqlQuery& query, int profileId, std::string& pattern, std::string& replace,
                                 int& pos1Given, int& pos1, int& pos2Given, int& pos2, int& index) {
  return RunFrame(" Action Settings reading ...", true, [&] {
    return ReadRow(query,
                   "SELECT ACTpattern, ACTreplace, ACTpos1zero, ACTpos1, ACTpos2zero, ACTpos2, ACTindex "
                   "FROM actions WHERE (ACTprofileID = :profile)",
                   {{":profile", profileId}}, {&pattern, &replace, &pos1Given, &pos1, &pos2Given, &pos2, &index});
  });
}

bool TMainDataModule::ChangeAction(int profileId, const std::string& pattern, const std::string& replace, int pos1Given,
                                   int pos1, int pos2Given, int pos2, int index) {
  return RunStatements(" Change Action ...",
                       {{"UPDATE actions SET ACTpattern = :pattern, ACTreplace = :replace, ACTpos1zero = :pos1Given, "
                         "ACTpos1 = :pos1, ACTpos2zero = :pos2Given, ACTpos2 = :pos2, ACTindex = :index "
                         "WHERE (ACTprofileID = :profile)",
                         {{":pattern", pattern},
                          {":replace", replace},
                          {":pos1Given", pos1Given},
                          {":pos1", pos1},
                          {":pos2Given", pos2Given},
                          {":pos2", pos2},
                          {":index", index},
                          {":profile", profileId}}}});
}

bool TMainDataModule::CheckAction(TSqlQuery& query, int profileId) {
  return CheckProfileRow(" Check Action ...", query, profileId,
                         "SELECT ACTID FROM actions WHERE (ACTprofileID = :profile)",
                         "INSERT INTO actions (ACTprofileID) VALUES (:profile)");
}

}  // namespace qln
