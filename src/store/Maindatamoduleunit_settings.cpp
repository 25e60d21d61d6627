// The settings of one profile: its source/target rows, its range and four triggers, its
// selection and its action, and the rows a profile needs before they can be stored.

#include <algorithm>
#include <stdexcept>

#include "platform/Codepage.h"
#include "store/Maindatamoduleunit.h"
#include "store/Schema.h"
#include "store/Sourcerules.h"

namespace qln {

namespace {

// "<F><UTF-8> ": the kind and coding of a row at the head of its list lines ("<D+>" for a
// directory with its subfolders). A coding the window never stores shows as its number.
std::string SourcePrefix(std::int64_t kind, int coding) {
  // The coding comes straight from a database column, so its range is tested before it is used as
  // an index into CodingNames; a number outside the range goes to std::to_string instead.
  const bool known = coding >= CodingAnsi && coding <= CodingUtf16BE;
  // Only RowIsTree and RowIsFile are told apart by value; every other kind shows as a plain
  // directory, which agrees with the isDir test in ReadSourceList. Each tag already holds the "<"
  // that opens the coding, so the return adds just the name and "> ".
  const char* tag = kind == RowIsTree ? "<D+><" : kind != RowIsFile ? "<D><" : "<F><";
  // The conditional yields a std::string, and that is what makes the + join text instead of moving
  // the tag pointer.
  return tag + (known ? CodingNames[coding] : std::to_string(coding)) + "> ";
}

// The source list lines of the rows `ids` end with the rows' excludes.
void ShowExcludes(TSqlQuery& query, int profileId, const TStringList& ids, TStringList& sourceLines) {
  // The three lists go by index: keys[r], rows[r] and sourceLines[r] all belong to ids[r]. The
  // caller must therefore pass one source line for each id, in the same order.
  std::vector<std::int32_t> keys;
  for (const std::string& id : ids) keys.push_back(StrToInt32(id));
  // The rows start blank and are sized beforehand, because ReadSourceRules gets the keys and the
  // rows as two lists matched by place.
  std::vector<TSourceTarget> rows(ids.size());
  ReadSourceRules(query, TProfileId(profileId), keys, rows);
  for (std::size_t r = 0; r < rows.size(); ++r) sourceLines[r] += ExcludesShown(rows[r].SRLexcludes);
}

}  // namespace

// Puts a new row at a given place in the profile's order. With rows at 1, 2, 3 and position 2, the
// rows at 2 and 3 move to 3 and 4, and the new row takes 2.
bool TMainDataModule::AddSource(TProfileId profile, const TSourceTarget& row, int position) {
  const TSqlParams params{{":profile", profile.Value},  {":isDir", row.SATisDir},       {":source", row.SATsource},
                          {":filter", row.SATfilter},   {":coding", row.SATcoding},     {":same", row.SATsame},
                          {":target", row.SATtarget},   {":addPre", row.SATaddPre},     {":preName", row.SATpreName},
                          {":addPost", row.SATaddPost}, {":postName", row.SATpostName}, {":position", position}};
  return RunFrame(" Add Source ...", true, [&] {
    // The shift has to run before the insert. The other way round, the new row would itself meet
    // SATorder >= :position and be moved one place too far.
    ExecuteStatement(
        "UPDATE sourcetargets SET SATorder = SATorder + 1 WHERE (SATprofileID = :profile) AND (SATorder >= :position)",
        params);
    ExecuteStatement(
        "INSERT INTO sourcetargets (SATprofileID, SATisDir, SATsource, SATfilter, SATcoding, SATsame, SATtarget, "
        "SATaddPre, SATpreName, SATaddPost, SATpostName, SATorder) VALUES (:profile, :isDir, :source, :filter, "
        ":coding, :same, :target, :addPre, :preName, :addPost, :postName, :position)",
        params);
    // The rules are stored under the new row's id, so LastInsertId has to be read before anything
    // else is inserted. A row without rules writes nothing here.
    if (HasSourceRules(row)) WriteSourceRules(SQLQuery, LastInsertId(SQLQuery), row);
    return true;
  });
}

// Fills three lists that run in step: the same index in ids, sourceLines and targetLines means the
// same row, in SATorder. The ids stay text here and become numbers only in ShowExcludes.
bool TMainDataModule::ReadSourceList(TSqlQuery& query, int profileId, TStringList& ids, TStringList& sourceLines,
                                     TStringList& targetLines) {
  return RunFrame(" Source List reading ...", true, [&] {
    // The lists are emptied first because the row callback only appends; lines of a profile shown
    // earlier would otherwise stay in front.
    ids.clear();
    sourceLines.clear();
    targetLines.clear();
    ForEachRow(query,
               "SELECT SATID, SATisDir, SATsource, SATfilter, SATcoding, SATsame, SATtarget, SATorder "
               "FROM sourcetargets WHERE (SATprofileID = :profile) ORDER BY SATorder",
               {{":profile", profileId}}, [&] {
                 // Everything that is not a file counts as a directory, with or without
                 // subfolders, and only then is the filter column shown.
                 const bool isDir = query.FieldAsInteger(1) != RowIsFile;
                 const std::string prefix = SourcePrefix(query.FieldAsInteger(1), ToInt32(query.FieldAsInteger(4)));
                 // A directory path ends in "/", so path and filter read as one pattern.
                 std::string sourceLine = prefix + query.FieldAsString(2) + (isDir ? query.FieldAsString(3) : "");
                 // The target line repeats the source's prefix. When SATsame is set, the stored
                 // target path is passed over: a UTF-8 file "a.txt" gives "<F><UTF-8> a.txt" and
                 // "<F><UTF-8> <source file>".
                 std::string targetLine =
                     prefix + (query.FieldAsInteger(5) != 0 ? std::string("<source file>") : query.FieldAsString(6));
                 ids.push_back(query.FieldAsString(0));
                 sourceLines.push_back(std::move(sourceLine));
                 targetLines.push_back(std::move(targetLine));
               });
    // The excludes are read through the same query that steps over the rows above, so they wait
    // until that loop has ended instead of being fetched row by row inside it.
    Reading(query, [&] { ShowExcludes(query, profileId, ids, sourceLines); });
    return true;
  });
}

// The row must match by id, profile and position together before anything is deleted. With rows at
// 1, 2, 3, removing the one at 2 moves the row at 3 down to 2.
bool TMainDataModule::RemoveSource(int profileId, int rowId, int position) {
  const TSqlParams params{{":profile", profileId}, {":row", rowId}, {":position", position}};
  return RunFrame(" Remove Source ...", true, [&] {
    // A row that does not stand there (a stale list) removes nothing, and nothing moves.
    if (ExecuteStatement("DELETE FROM sourcetargets WHERE (SATID = :row) AND (SATprofileID = :profile) AND "
                         "(SATorder = :position)",
                         params) == 0)
      return true;
    // Reached only when the row itself was deleted, so a call with a stale position leaves the
    // row's rules in place along with the row.
    DeleteSourceRules(SQLQuery, profileId, rowId);
    // Closes the gap left in the order, the reverse of the shift in AddSource. Without it the
    // positions would no longer run on, and a later call that names a row by its place in the list
    // could miss it.
    ExecuteStatement(
        "UPDATE sourcetargets SET SATorder = SATorder - 1 WHERE (SATprofileID = :profile) AND (SATorder > :position)",
        params);
    return true;
  });
}

// Reads into locals and hands them over at the end. When the profile has no such row the result is
// false, and row and order keep what the caller had in them.
bool TMainDataModule::ReadSource(TSqlQuery& query, TProfileId profile, TSourceRowId rowId, TSourceTarget& row,
                                 int& order) {
  return RunFrame(" Source Settings reading ...", true, [&] {
    TSourceTarget read;
    int readOrder = 0;
    // The pointers take the columns in the order of the SELECT, with SATorder last and kept apart
    // from the row's own fields. A column added to one list needs its partner at the same place in
    // the other.
    if (!ReadRow(query,
                 "SELECT SATisDir, SATsource, SATfilter, SATcoding, SATsame, SATtarget, SATaddPre, SATpreName, "
                 "SATaddPost, SATpostName, SATorder FROM sourcetargets WHERE (SATID = :row) AND "
                 "(SATprofileID = :profile)",
                 {{":row", rowId.Value}, {":profile", profile.Value}},
                 {&read.SATisDir, &read.SATsource, &read.SATfilter, &read.SATcoding, &read.SATsame, &read.SATtarget,
                  &read.SATaddPre, &read.SATpreName, &read.SATaddPost, &read.SATpostName, &readOrder}))
      return false;
    // ReadSourceRules works on a list of rows matched to a list of keys, so the single row is
    // wrapped in a list of one and taken out again afterwards. The local is moved from here and
    // must not be used below.
    std::vector<TSourceTarget> rows{std::move(read)};
    Reading(query, [&] { ReadSourceRules(query, profile, {rowId.Value}, rows); });
    row = std::move(rows.front());
    order = readOrder;
    return true;
  });
}

// Stores the target half of a row only. Kind, source, filter, coding, order and rules stay as they
// are in the database, whatever the passed row holds for them. The profile in the condition keeps
// an id that belongs to another profile from changing anything.
bool TMainDataModule::ChangeSourceTarget(TProfileId profile, TSourceRowId rowId, const TSourceTarget& row) {
  return RunStatements(" Change Source ...",
                       {{"UPDATE sourcetargets SET SATsame = :same, SATtarget = :target, SATaddPre = :addPre, "
                         "SATpreName = :preName, SATaddPost = :addPost, SATpostName = :postName "
                         "WHERE (SATID = :row) AND (SATprofileID = :profile)",
                         {{":same", row.SATsame},
                          {":target", row.SATtarget},
                          {":addPre", row.SATaddPre},
                          {":preName", row.SATpreName},
                          {":addPost", row.SATaddPost},
                          {":postName", row.SATpostName},
                          {":row", rowId.Value},
                          {":profile", profile.Value}}}});
}

// The result of ReadRangeRow is passed out through both wrappers, so the caller learns from it how
// the read went.
bool TMainDataModule::ReadRange(TSqlQuery& query, TProfileId profile, TRangeSettings& range) {
  return RunFrame(" Range Settings reading ...", true,
                  [&] { return Reading(query, [&] { return ReadRangeRow(query, profile, range); }); });
}

// This is an update and creates nothing: the profile needs its range row beforehand, which
// CheckTriggersAndRange provides. All the listed columns are written together, so the caller
// passes complete settings, not just the changed ones.
bool TMainDataModule::ChangeRange(TProfileId profile, const TRangeSettings& range) {
  // The trigger references stay as they are.
  return RunStatements(
      " Change Range ...",
      {{"UPDATE ranges SET RNGfull = :full, RNGlines = :lines, RNGuseTo = :useTo, RNGfromLine = :fromLine, "
        "RNGtoLine = :toLine, RNGuseTa = :useTa, RNGtaFrom = :taFrom, RNGtaInRange = :taInRange, RNGuseTb = :useTb, "
        "RNGtbMode = :tbMode, RNGtrgLines = :trgLines, RNGuseTc = :useTc, RNGtcInRange = :tcInRange, "
        "RNGuseTd = :useTd, RNGtdMode = :tdMode, RNGmulti = :multi WHERE (RNGprofileID = :profile)",
        {{":full", range.RNGfull},
         {":lines", range.RNGlines},
         {":useTo", range.RNGuseTo},
         {":fromLine", range.RNGfromLine},
         {":toLine", range.RNGtoLine},
         {":useTa", range.RNGuseTa},
         {":taFrom", range.RNGtaFrom},
         {":taInRange", range.RNGtaInRange},
         {":useTb", range.RNGuseTb},
         {":tbMode", range.RNGtbMode},
         {":trgLines", range.RNGtrgLines},
         {":useTc", range.RNGuseTc},
         {":tcInRange", range.RNGtcInRange},
         {":useTd", range.RNGuseTd},
         {":tdMode", range.RNGtdMode},
         {":multi", range.RNGmulti},
         {":profile", profile.Value}}}});
}

bool TMainDataModule::ReadTrigger(TSqlQuery& query, TProfileId profile, int trigger, TTriggerSettings& settings) {
  return RunFrame(" Trigger Settings reading ...", true,
                  [&] { return Reading(query, [&] { return ReadRangeTrigger(query, profile, trigger, settings); }); });
}

// A trigger is reached in two steps: the profile's range row names the trigger's id, and the
// trigger row is then updated by that id. The number passed as trigger picks the column in the
// range row and also the place of the pattern row.
bool TMainDataModule::ChangeTrigger(TSqlQuery& query, TProfileId profile, int trigger,
                                    const TTriggerSettings& settings) {
  return RunFrame(" Change Trigger ...", true, [&] {
    int triggerId = 0;
    // A column name cannot be bound as a parameter, so it is joined into the text, while the
    // profile stays bound. Without a range row there is no id to follow, and the method returns
    // false before anything is written.
    if (!ReadRow(query,
                 std::string("SELECT ") + RangeTriggerColumn(trigger) + " FROM ranges WHERE (RNGprofileID = :profile) ",
                 {{":profile", profile.Value}}, {&triggerId}))
      return false;
    ExecuteStatement(
        "UPDATE triggers SET TRGusePattern = :usePattern, TRGpattern = :pattern, TRGpatternMode = :patternMode, "
        "TRGuseLength = :useLength, TRGlength = :length, TRGlengthMode = :lengthMode WHERE (TRGID = :trigger)",
        {{":usePattern", settings.TRGusePattern},
         {":pattern", Utf16ToUtf8(settings.TRGpattern)},
         {":patternMode", settings.TRGpatternMode},
         {":useLength", settings.TRGuseLength},
         {":length", settings.TRGlength},
         {":lengthMode", settings.TRGlengthMode},
         {":trigger", triggerId}});
    // The pattern row is keyed by profile and place, not by the trigger's id. It is written even
    // when its settings are all off, since WritePatternRow then deletes the row an earlier change
    // may have left.
    WritePatternRow(profile, PlaceTriggerA + trigger, PatternRowOf(settings));
    return true;
  });
}

// Returns exactly one id for each entry of RangeTriggerColumns, creating what is lacking. A
// profile that has triggers 5 and 9 keeps them as A and B and gets two new rows for C and D.
std::vector<int> TMainDataModule::CompleteTriggers(TSqlQuery& query, int profileId) {
  const TSqlParams profile{{":profile", profileId}};
  std::vector<int> triggers =
      ReadIds(query, "SELECT TRGID FROM triggers WHERE (TRGprofileID = :profile) ORDER BY TRGID", profile);
  // Surplus triggers drop out of the list but stay in the table. The min matters because a bare
  // resize would pad a short list with zeros, and the loop below would then create nothing.
  triggers.resize(std::min<std::size_t>(triggers.size(), std::size(RangeTriggerColumns)));
  // Created one at a time, so their identifiers ascend in the order A, B, C, D.
  while (triggers.size() < std::size(RangeTriggerColumns)) {
    // Only the profile is given; the remaining columns take what the table sets for a new row.
    ExecuteStatement("INSERT INTO triggers (TRGprofileID) VALUES (:profile)", profile);
    triggers.push_back(LastInsertId(query));
  }
  return triggers;
}

// The triggers come first because a new range row stores their ids. Repeating the call does no
// harm: once the triggers and the range row exist, nothing more is inserted.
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

// Shared by CheckSelection and CheckAction. Both statements may use :profile and no other
// parameter, as it is the only one bound here.
bool TMainDataModule::CheckProfileRow(const std::string& statusText, TSqlQuery& query, int profileId,
                                      const std::string& select, const std::string& insert) {
  // A quick check before every Apply: no wait cursor.
  return RunFrame(statusText, false, [&] {
    InsertUnlessFound(query, select, insert, {{":profile", profileId}});
    return true;
  });
}

bool TMainDataModule::ReadSelection(TSqlQuery& query, TProfileId profile, TSelectionSettings& selection) {
  return RunFrame(" Selection Settings reading ...", true,
                  [&] { return Reading(query, [&] { return ReadSelectionRow(query, profile, selection); }); });
}

// Writes the selection row and then the match settings of its patterns. The update does not create
// the row, so CheckSelection has to have run for the profile before.
bool TMainDataModule::ChangeSelection(TProfileId profile, const TSelectionSettings& selection) {
  return RunFrame(" Change Selection ...", true, [&] {
    ExecuteStatement(
        "UPDATE selections SET SELallLines = :allLines, SELuseSame = :useSame, SELsamePtrn = :samePtrn, "
        "SELuseStart = :useStart, SELstartPtrn = :startPtrn, SELuseContain = :useContain, "
        "SELcontainPtrn = :containPtrn, SELuseEnd = :useEnd, SELendPtrn = :endPtrn, SELuseLength = :useLength, "
        "SELlength = :length, SELlengthMode = :lengthMode WHERE (SELprofileID = :profile)",
        {{":allLines", selection.SELallLines},
         {":useSame", selection.SELuseSame},
         {":samePtrn", Utf16ToUtf8(selection.SELsamePtrn)},
         {":useStart", selection.SELuseStart},
         {":startPtrn", Utf16ToUtf8(selection.SELstartPtrn)},
         {":useContain", selection.SELuseContain},
         {":containPtrn", Utf16ToUtf8(selection.SELcontainPtrn)},
         {":useEnd", selection.SELuseEnd},
         {":endPtrn", Utf16ToUtf8(selection.SELendPtrn)},
         {":useLength", selection.SELuseLength},
         {":length", selection.SELlength},
         {":lengthMode", selection.SELlengthMode},
         {":profile", profile.Value}});
    // The order of this array is a contract with the place numbers: element 0 is stored at
    // PlaceSame and element 3 at PlaceSame + 3. Reordering either side alone would give one
    // pattern the settings of another.
    const std::array<TPatternRow, 4> rows = PatternRowsOf(selection);
    // All four are written each time, also those at their defaults, so that a setting turned off
    // removes its old row.
    for (int p = 0; p < 4; ++p) WritePatternRow(profile, PlaceSame + p, rows[p]);
    return true;
  });
}

bool TMainDataModule::CheckSelection(TSqlQuery& query, int profileId) {
  return CheckProfileRow(" Check Selection ...", query, profileId,
                         "SELECT SELID FROM selections WHERE (SELprofileID = :profile)",
                         "INSERT INTO selections (SELprofileID) VALUES (:profile)");
}

bool TMainDataModule::ReadAction(TSqlQuery& query, TProfileId profile, TActionSettings& action) {
  return RunFrame(" Action Settings reading ...", true,
                  [&] { return Reading(query, [&] { return ReadActionRow(query, profile, action); }); });
}

// Like ChangeSelection, this needs a row that is already there, which CheckAction inserts; without
// one the update matches nothing.
bool TMainDataModule::ChangeAction(TProfileId profile, const TActionSettings& action) {
  return RunFrame(" Change Action ...", true, [&] {
    ExecuteStatement("UPDATE actions SET ACTpattern = :pattern, ACTreplace = :replace, ACTpos1zero = :pos1Given, "
                     "ACTpos1 = :pos1, ACTpos2zero = :pos2Given, ACTpos2 = :pos2, ACTindex = :index "
                     "WHERE (ACTprofileID = :profile)",
                     {{":pattern", Utf16ToUtf8(action.ACTpattern)},
                      {":replace", Utf16ToUtf8(action.ACTreplace)},
                      {":pos1Given", action.ACTpos1zero},
                      {":pos1", action.ACTpos1},
                      {":pos2Given", action.ACTpos2zero},
                      {":pos2", action.ACTpos2},
                      {":index", action.ACTindex},
                      {":profile", profile.Value}});
    // An action has a single pattern, so one place is enough. The replacement text has no match
    // settings and gets no row.
    WritePatternRow(profile, PlaceAction, PatternRowOf(action));
    return true;
  });
}

// The insert names only the profile, so a new action starts from the table's own column defaults
// until ChangeAction stores something.
bool TMainDataModule::CheckAction(TSqlQuery& query, int profileId) {
  return CheckProfileRow(" Check Action ...", query, profileId,
                         "SELECT ACTID FROM actions WHERE (ACTprofileID = :profile)",
                         "INSERT INTO actions (ACTprofileID) VALUES (:profile)");
}

}  // namespace qln
