/*
 * Turns rows of the settings database into settings structures, working on one query object
 * borrowed from the caller. Lookups by key or name run through FindKey over a small table
 * description, single rows through ReadValue, and lists step the query until Eof.
 * ReadProfileSettings chains the row readers inside one read transaction, and its range row
 * supplies the keys that the trigger reads then need. Because all statements share the query, a
 * reader closes its own result before the next one is set, so pattern rows and source rules are
 * laid over the plain columns afterwards.
 */
#include "store/Settingsread.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "platform/Codepage.h"
#include "store/Databaseidentity.h"
#include "store/Patternsettings.h"
#include "store/Schema.h"
#include "store/Sourcerules.h"

namespace qln {

namespace {

// Opens `sql` with `params` on `query`: true when a first row came back (the query stays open).
bool OpenFirst(TSqlQuery& query, const std::string& sql, const TSqlParams& params) {
  query.SetSQL(sql);
  query.Bind(params);
  query.Open();
  return !query.Eof();
}

// Reads the row `sql` selects into a fresh value with `fill`, and only then into `value`,
// so that a column that cannot be read leaves `value` as it was. False without a row.
template <class TValue, class TFill>
bool ReadValue(TSqlQuery& query, const std::string& sql, const TSqlParams& params, TValue& value, TFill&& fill) {
  bool found = OpenFirst(query, sql, params);
  if (found) {
    // Fields that `fill` does not set come out at their defaults, not at what `value` held before.
    TValue read{};
    fill(read);
    value = std::move(read);
  }
  query.Close();
  return found;
}

// Reads the columns of the current row from `first` on, in order.
class TColumns {
 public:
  // The calls on this object must follow the SELECT list exactly, since each one moves on by a
  // column. A column added in the middle of a statement needs its call at the same place, or the
  // fields after it take their neighbours' values.
  explicit TColumns(const TSqlQuery& query) : Query_(query) {}
  std::int32_t Number() { return ToInt32(Query_.FieldAsInteger(Next_++)); }
  std::u16string Pattern() { return Utf8ToUtf16(Query_.FieldAsString(Next_++)); }
  std::string Text() { return Query_.FieldAsString(Next_++); }

 private:
  const TSqlQuery& Query_;
  int Next_ = 0;
};

// Names of tables and columns cannot be bound as SQL parameters, so they are spliced into the
// statement text from these constants; the keys and names searched for are bound.
struct TNamedTable {
  const char* Table;
  const char* IdColumn;
  const char* NameColumn;
};

constexpr TNamedTable Batches{"batchtypes", "BTID", "BTname"};
constexpr TNamedTable Profiles{"profiletypes", "PTID", "PTname"};

// A delivered database has no tables until the window or an import makes them.
bool HasTable(TSqlQuery& query, const TNamedTable& table) {
  // The comparison is case-sensitive, so the name must be spelled as the table was created. COUNT
  // gives one row even when nothing matches, so a missing table reads as 0.
  return ReadInteger(query, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = :name",
                     {{":name", std::string(table.Table)}}) != 0;
}

// `column` is the id or the name column, and `params` carries :key as a number or a text to match.
// There is no ORDER BY, so among several matching rows the one SQLite returns first wins.
std::optional<std::int32_t> FindKey(TSqlQuery& query, const TNamedTable& table, const char* column,
                                    const TSqlParams& params) {
  std::optional<std::int32_t> found;
  // Where the identity is wrong too, the file is no settings database: the query says why.
  if (!HasTable(query, table) && IdentityProblem(query).empty()) return found;
  // With the table missing and the identity wrong, control still comes here, and the SELECT fails
  // with the database's own error instead of reporting "not found".
  if (OpenFirst(query,
                std::string("SELECT ") + table.IdColumn + " FROM " + table.Table + " WHERE (" + column + " = :key) ",
                params))
    found = ToInt32(query.FieldAsInteger(0));
  query.Close();
  return found;
}

std::optional<std::int32_t> FindById(TSqlQuery& query, const TNamedTable& table, std::int32_t id) {
  return FindKey(query, table, table.IdColumn, {{":key", id}});
}

std::optional<std::int32_t> FindByName(TSqlQuery& query, const TNamedTable& table, const std::string& name) {
  return FindKey(query, table, table.NameColumn, {{":key", name}});
}

// The row numbers a run uses, read as the texts they are stored as: a value that is no
// number of 32 bits is noted, not thrown, so that the run reports it when it starts the
// profile.
std::int32_t RowNumber(const TSqlQuery& query, int column, bool& read) {
  try {
    return StrToInt32(query.FieldAsString(column));
  } catch (const std::exception&) {
    // The flag is only cleared here, never set, so one flag can serve all columns of all rows. A
    // stored "3000000000" exceeds 2147483647: it gives 0 and leaves the flag false for good.
    read = false;
    return 0;
  }
}

bool ReadRowsOnly(TSqlQuery& query, TProfileId profile, TProfileSettings& settings) {
  // The rows are appended below, so settings that were used before must start empty, with the flag
  // raised again.
  settings.Rows.clear();
  settings.RowNumbersRead = true;
  std::vector<std::int32_t> ids;
  // The result of OpenFirst is not needed, as the loop's own Eof test covers a profile without
  // rows.
  for (OpenFirst(query,
                 "SELECT SATisDir, SATsource, SATfilter, SATcoding, SATsame, SATtarget, SATaddPre, SATpreName, "
                 "SATaddPost, SATpostName, SATID FROM sourcetargets WHERE (SATprofileID = :profile) ORDER BY SATorder",
                 {{":profile", profile.Value}});
       !query.Eof(); query.Next()) {
    bool& read = settings.RowNumbersRead;
    // The key goes into a list of its own, in step with Rows: ids[i] belongs to Rows[i], which
    // ReadSourceRules relies on. A key that cannot be read is still pushed, as 0, so the positions
    // stay aligned.
    ids.push_back(RowNumber(query, 10, read));
    settings.Rows.push_back({.SATisDir = RowNumber(query, 0, read),
                             .SATsource = query.FieldAsString(1),
                             .SATfilter = query.FieldAsString(2),
                             .SATcoding = RowNumber(query, 3, read),
                             .SATsame = RowNumber(query, 4, read),
                             .SATtarget = query.FieldAsString(5),
                             .SATaddPre = RowNumber(query, 6, read),
                             .SATpreName = query.FieldAsString(7),
                             .SATaddPost = RowNumber(query, 8, read),
                             .SATpostName = query.FieldAsString(9)});
  }
  // ReadSourceRules sets its own statements on this same query, so the row result is closed first.
  query.Close();
  if (!settings.Rows.empty()) ReadSourceRules(query, profile, ids, settings.Rows);
  return !settings.Rows.empty();
}

// Shared by ReadTriggerRow and ReadRangeTrigger, whose statements must both select these six
// columns in this order.
void FillTrigger(const TSqlQuery& query, TTriggerSettings& trigger) {
  TColumns columns(query);
  trigger.TRGusePattern = columns.Number();
  trigger.TRGpattern = columns.Pattern();
  trigger.TRGpatternMode = columns.Number();
  trigger.TRGuseLength = columns.Number();
  trigger.TRGlength = columns.Number();
  trigger.TRGlengthMode = columns.Number();
}

bool ReadTriggerRow(TSqlQuery& query, std::int32_t triggerId, TTriggerSettings& trigger) {
  return ReadValue(query,
                   "SELECT TRGusePattern, TRGpattern, TRGpatternMode, TRGuseLength, TRGlength, TRGlengthMode "
                   "FROM triggers WHERE (TRGID = :trigger)",
                   {{":trigger", triggerId}}, trigger, [&](TTriggerSettings& read) { FillTrigger(query, read); });
}

}  // namespace

namespace {

// The key found, as the key of its table.
template <class TKey>
std::optional<TKey> AsKey(std::optional<std::int32_t> found) {
  // The explicit optional gives both branches of the conditional one type; nothing found stays
  // nothing.
  return found ? std::optional<TKey>(TKey(*found)) : std::nullopt;
}

}  // namespace

// Returns the key it was given, but only after finding its row, so a result shows that the batch
// exists.
std::optional<TBatchId> FindBatch(TSqlQuery& query, TBatchId id) {
  return AsKey<TBatchId>(FindById(query, Batches, id.Value));
}

std::optional<TBatchId> FindBatch(TSqlQuery& query, const std::string& name) {
  return AsKey<TBatchId>(FindByName(query, Batches, name));
}

std::optional<TProfileId> FindProfile(TSqlQuery& query, TProfileId id) {
  return AsKey<TProfileId>(FindById(query, Profiles, id.Value));
}

std::optional<TProfileId> FindProfile(TSqlQuery& query, const std::string& name) {
  return AsKey<TProfileId>(FindByName(query, Profiles, name));
}

// A profile listed twice in the batch is returned twice. An empty list means either a batch
// without members or a key that no batch has.
std::vector<TProfileId> ReadBatchMembers(TSqlQuery& query, TBatchId batch) {
  std::vector<TProfileId> members;
  for (OpenFirst(query, "SELECT BATprofileID, BATorder FROM batches WHERE (BATbatchID = :batch) ORDER BY BATorder",
                 {{":batch", batch.Value}});
       !query.Eof(); query.Next())
    members.emplace_back(StrToInt32(query.FieldAsString(0)));
  query.Close();
  return members;
}

bool ReadAllNames(TSqlQuery& query, TCatalogueKind kind, std::vector<std::string>& names) {
  const TNamedTable& table = kind == TCatalogueKind::Batches ? Batches : Profiles;
  names.clear();
  // Leaves before the SELECT, which would fail on a table that does not exist.
  if (!HasTable(query, table)) return false;
  // NOCASE folds ASCII letters only. Names equal under it fall back to the key: "abc" with key 2
  // comes before "ABC" with key 5.
  const std::string sql = std::string("SELECT ") + table.NameColumn + " FROM " + table.Table + " ORDER BY " +
                          table.NameColumn + " COLLATE NOCASE, " + table.IdColumn;
  for (OpenFirst(query, sql, {}); !query.Eof(); query.Next()) names.push_back(query.FieldAsString(0));
  query.Close();
  // True even when no name was read, which tells an empty table from one never made.
  return true;
}

namespace {

// The name the statement `sql` reads for the key `id` ("" when there is no row).
std::string ReadName(TSqlQuery& query, const char* sql, std::int32_t id) {
  // A row whose name is empty gives the same answer as no row, so this cannot serve as a test of
  // existence.
  std::string name;
  if (OpenFirst(query, sql, {{":id", id}})) name = query.FieldAsString(0);
  query.Close();
  return name;
}

}  // namespace

std::string ReadProfileName(TSqlQuery& query, TProfileId profile) {
  return ReadName(query, "SELECT PTname FROM profiletypes WHERE (PTID = :id)", profile.Value);
}

std::string ReadBatchName(TSqlQuery& query, TBatchId batch) {
  return ReadName(query, "SELECT BTname FROM batchtypes WHERE (BTID = :id)", batch.Value);
}

bool ReadProfileRows(TSqlQuery& query, TProfileId profile, TProfileSettings& settings) {
  // Set before the rows are read and kept when the result is false, so the caller still has a name
  // for its report.
  settings.Name = ReadProfileName(query, profile);
  return ReadRowsOnly(query, profile, settings);
}

TProfilePart ReadProfileSettings(TSqlQuery& query, TProfileId profile, TProfileSettings& settings) {
  // Held until the function returns, so all statements below see one state of the database, even
  // if another connection writes meanwhile.
  const TSqlReadTransaction read(query.Connection());
  if (!ReadProfileRows(query, profile, settings)) return TProfilePart::Rows;
  TTriggerIds triggerIds{};
  if (!ReadRangeRow(query, profile, settings.Range, &triggerIds)) return TProfilePart::Range;
  // All four rows are required, whether their trigger is in use or not.
  constexpr TProfilePart missingTrigger[] = {TProfilePart::TriggerRowA, TProfilePart::TriggerRowB,
                                             TProfilePart::TriggerRowC, TProfilePart::TriggerRowD};
  // One index serves the keys, the settings and the part names, so all three must keep the order A
  // to D. With A and B found and the row of C missing, index 2 returns TriggerRowC. Parts read
  // before that stay filled in `settings`.
  for (int index = TriggerA; index <= TriggerD; ++index)
    if (!ReadTriggerRow(query, triggerIds[index], settings.Triggers[index])) return missingTrigger[index];
  // One read covers all four triggers. It must follow the loop above, because ReadTriggerRow
  // replaces each trigger's settings as a whole and would wipe out what TakePatternRow put there.
  const TPatternRows patterns = ReadPatternRows(query, profile);
  for (int index = TriggerA; index <= TriggerD; ++index)
    TakePatternRow(patterns[PlaceTriggerA + index], settings.Triggers[index]);
  if (!ReadSelectionRow(query, profile, settings.Selection)) return TProfilePart::Selection;
  if (!ReadActionRow(query, profile, settings.Action)) return TProfilePart::Action;
  return TProfilePart::None;
}

bool ReadRangeRow(TSqlQuery& query, TProfileId profile, TRangeSettings& range, TTriggerIds* triggerIds) {
  // The window reads the range alone; a run also the keys of its triggers.
  const std::string sql =
      std::string("SELECT RNGfull, RNGlines, RNGuseTo, RNGfromLine, RNGtoLine, RNGuseTa, RNGtaFrom, "
                  "RNGtaInRange, RNGuseTb, RNGtbMode, RNGtrgLines, RNGuseTc, RNGtcInRange, "
                  "RNGuseTd, RNGtdMode, RNGmulti") +
      (triggerIds ? ", RNGtaID, RNGtbID, RNGtcID, RNGtdID" : "") + " FROM ranges WHERE (RNGprofileID = :profile)";
  // The keys are gathered here and copied out only after the whole row was read, so a column that
  // fails leaves the caller's array untouched.
  TTriggerIds ids{};
  const bool found = ReadValue(query, sql, {{":profile", profile.Value}}, range, [&](TRangeSettings& read) {
    TColumns columns(query);
    // The pointers repeat the order of the SELECT list: sixteen fields from columns 0 to 15. The
    // trigger keys, when asked for, follow as columns 16 to 19 through the same counter.
    for (std::int32_t* field :
         {&read.RNGfull, &read.RNGlines, &read.RNGuseTo, &read.RNGfromLine, &read.RNGtoLine, &read.RNGuseTa,
          &read.RNGtaFrom, &read.RNGtaInRange, &read.RNGuseTb, &read.RNGtbMode, &read.RNGtrgLines, &read.RNGuseTc,
          &read.RNGtcInRange, &read.RNGuseTd, &read.RNGtdMode, &read.RNGmulti})
      *field = columns.Number();
    if (triggerIds)
      for (std::int32_t& id : ids) id = columns.Number();
  });
  if (found && triggerIds) *triggerIds = ids;
  return found;
}

const char* RangeTriggerColumn(int trigger) {
  // Checked before indexing, and because the result becomes part of a statement's text: -1 throws
  // here instead of reaching the array.
  if (trigger < TriggerA || trigger > TriggerD) throw std::invalid_argument("no trigger " + std::to_string(trigger));
  return RangeTriggerColumns[trigger];
}

// The join demands that range and trigger both belong to the profile, so a reference to another
// profile's trigger gives false and leaves `settings` alone. The parameter :profile stands twice
// in the statement and is bound once.
bool ReadRangeTrigger(TSqlQuery& query, TProfileId profile, int trigger, TTriggerSettings& settings) {
  // The profile's own trigger row that its range row refers to through the column (the
  // one Change Trigger writes), found through the profile's key, not by reading every range.
  const bool found =
      ReadValue(query,
                std::string("SELECT TRGusePattern, TRGpattern, TRGpatternMode, TRGuseLength, TRGlength, "
                            "TRGlengthMode FROM ranges JOIN triggers ON (TRGID = ") +
                    RangeTriggerColumn(trigger) + ") AND (TRGprofileID = :profile) AND (RNGprofileID = :profile) ",
                {{":profile", profile.Value}}, settings, [&](TTriggerSettings& read) { FillTrigger(query, read); });
  if (found) TakePatternRow(ReadPatternRows(query, profile)[PlaceTriggerA + trigger], settings);
  return found;
}

bool ReadSelectionRow(TSqlQuery& query, TProfileId profile, TSelectionSettings& selection) {
  const bool found = ReadValue(query,
                               "SELECT SELallLines, SELuseSame, SELsamePtrn, SELuseStart, SELstartPtrn, SELuseContain, "
                               "SELcontainPtrn, SELuseEnd, SELendPtrn, SELuseLength, SELlength, SELlengthMode "
                               "FROM selections WHERE (SELprofileID = :profile)",
                               {{":profile", profile.Value}}, selection, [&](TSelectionSettings& read) {
                                 TColumns columns(query);
                                 read.SELallLines = columns.Number();
                                 read.SELuseSame = columns.Number();
                                 read.SELsamePtrn = columns.Pattern();
                                 read.SELuseStart = columns.Number();
                                 read.SELstartPtrn = columns.Pattern();
                                 read.SELuseContain = columns.Number();
                                 read.SELcontainPtrn = columns.Pattern();
                                 read.SELuseEnd = columns.Number();
                                 read.SELendPtrn = columns.Pattern();
                                 read.SELuseLength = columns.Number();
                                 read.SELlength = columns.Number();
                                 read.SELlengthMode = columns.Number();
                               });
  // Runs only after ReadValue has closed the query and assigned `selection`; done earlier, its
  // effect would be overwritten by that assignment.
  if (found) TakePatternRows(ReadPatternRows(query, profile), selection);
  return found;
}

bool ReadActionRow(TSqlQuery& query, TProfileId profile, TActionSettings& action) {
  const bool found = ReadValue(query,
                               "SELECT ACTpattern, ACTreplace, ACTpos1zero, ACTpos1, ACTpos2zero, ACTpos2, ACTindex "
                               "FROM actions WHERE (ACTprofileID = :profile)",
                               {{":profile", profile.Value}}, action, [&](TActionSettings& read) {
                                 TColumns columns(query);
                                 read.ACTpattern = columns.Pattern();
                                 read.ACTreplace = columns.Pattern();
                                 read.ACTpos1zero = columns.Number();
                                 read.ACTpos1 = columns.Number();
                                 read.ACTpos2zero = columns.Number();
                                 read.ACTpos2 = columns.Number();
                                 read.ACTindex = columns.Number();
                               });
  // Same order as for the selection: the plain columns first, then the profile's pattern row for
  // the action.
  if (found) TakePatternRow(ReadPatternRows(query, profile)[PlaceAction], action);
  return found;
}

}  // namespace qln
