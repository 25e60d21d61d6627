#include "store/Profiletransfer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <utility>

#include "platform/Files.h"
#include "platform/Workingfile.h"
#include "store/Settingsread.h"

namespace qln {

namespace {

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

// The profile's name and every part it has.
bool ReadEntry(TSqlQuery& query, TProfileId profile, TProfileEntry& entry, std::string& error) {
  TProfileSettings& settings = entry.Settings;
  ReadProfileRows(query, profile, settings);
  if (!settings.RowNumbersRead) {
    error = "profile " + Quoted(settings.Name) + ": a source row holds a number that is not a 32-bit number";
    return false;
  }
  entry.HasRange = ReadRangeRow(query, profile, settings.Range);
  // Without a range row the loop ends before its first pass, and the profile is exported without
  // triggers. With one, every trigger from A to D must be there, because HasRange stands for the
  // range and its triggers together.
  for (int t = TriggerA; entry.HasRange && t <= TriggerD; ++t)
    if (!ReadRangeTrigger(query, profile, t, settings.Triggers[t])) {
      error = "profile " + Quoted(settings.Name) + ": trigger " + std::string(1, static_cast<char>('A' + t)) +
              " of its range is missing";
      return false;
    }
  entry.HasSelection = ReadSelectionRow(query, profile, settings.Selection);
  entry.HasAction = ReadActionRow(query, profile, settings.Action);
  return true;
}

// While it lives, an error the store's operations report is kept in `error` instead of
// being shown: the import says it once, with what it was doing.
class TErrorCapture {
 public:
  // The callback is copied before the body replaces it. The lambda holds `error` by reference, so
  // that string must outlive this object; a later report overwrites an earlier one.
  TErrorCapture(TStoreCallbacks& callbacks, std::string& error) : Callbacks_(callbacks), Shown_(callbacks.ShowError) {
    callbacks.ShowError = [&error](const std::string& text) { error = text; };
  }
  ~TErrorCapture() { Callbacks_.ShowError = std::move(Shown_); }
  // A copy would put the callback back as soon as the first of the two died, while the other still
  // counted on the capture.
  TErrorCapture(const TErrorCapture&) = delete;
  TErrorCapture& operator=(const TErrorCapture&) = delete;

 private:
  TStoreCallbacks& Callbacks_;
  std::function<void(const std::string&)> Shown_;
};

// Writes one profile and gives its key in `id`: an existing profile is cleared and filled again
// under the key it has, otherwise a new one is created. False comes without setting `error` here;
// the text arrives through the store's callback. Parts the document lacks are skipped.
bool WriteEntry(TMainDataModule& store, const TProfileEntry& entry, std::optional<TProfileId> existing, int& id) {
  TSqlQuery& query = store.SQLQuery;
  const TProfileSettings& settings = entry.Settings;
  if (existing) {
    id = existing->Value;
    if (!store.ClearProfileSettings(id)) return false;
  } else if (!store.CreateProfile(query, id, settings.Name)) {
    return false;
  }
  const TProfileId profile(id);
  // Positions count from 1, so Rows[0] is added as row 1.
  for (std::size_t r = 0; r < settings.Rows.size(); ++r)
    if (!store.AddSource(profile, settings.Rows[r], static_cast<int>(r) + 1)) return false;
  if (entry.HasRange) {
    if (!store.CheckTriggersAndRange(query, id) || !store.ChangeRange(profile, settings.Range)) return false;
    for (int t = TriggerA; t <= TriggerD; ++t)
      if (!store.ChangeTrigger(query, profile, t, settings.Triggers[t])) return false;
  }
  if (entry.HasSelection && (!store.CheckSelection(query, id) || !store.ChangeSelection(profile, settings.Selection)))
    return false;
  return !entry.HasAction || (store.CheckAction(query, id) && store.ChangeAction(profile, settings.Action));
}

// Must run inside the caller's transaction: a false return or an exception can leave some profiles
// written, and only the rollback in ImportDocument removes them.
bool WriteDocument(TMainDataModule& store, const TProfileDocument& document, bool replace, TImported& imported,
                   std::string& error) {
  TSqlQuery& query = store.SQLQuery;
  if (!store.CheckDatabase() || !store.CreateTables()) return false;
  // Every name is looked at before anything is written.
  std::vector<std::optional<TProfileId>> existing;
  // `existing` runs parallel to document.Profiles, so existing[p] belongs to Profiles[p] in the
  // writing loop below.
  for (const TProfileEntry& entry : document.Profiles) {
    existing.push_back(FindProfile(query, entry.Settings.Name));
    if (existing.back() && !replace) {
      imported.NameTaken = true;
      error = "profile " + Quoted(entry.Settings.Name) + " exists already";
      return false;
    }
  }
  std::optional<TBatchId> batch;
  if (document.HasBatch) batch = FindBatch(query, document.BatchName);
  if (batch && !replace) {
    imported.NameTaken = true;
    error = "batch " + Quoted(document.BatchName) + " exists already";
    return false;
  }
  std::map<std::string, int> ids;
  for (std::size_t p = 0; p < document.Profiles.size(); ++p) {
    int id = 0;
    if (!WriteEntry(store, document.Profiles[p], existing[p], id)) return false;
    ids[document.Profiles[p].Settings.Name] = id;
    if (p == 0) imported.FirstProfileId = id;
  }
  if (!document.HasBatch) return true;
  int batchId = 0;
  if (batch) {
    batchId = batch->Value;
    if (!store.ClearBatchMembers(batchId)) return false;
  } else if (!store.CreateBatch(query, batchId, document.BatchName)) {
    return false;
  }
  // Members {"a", "b", "a"} put a at positions 1 and 3 and b at 2. A member that names no profile
  // of the document makes at() throw, which ImportDocument turns into a rollback.
  for (std::size_t m = 0; m < document.Members.size(); ++m)
    if (!store.AddProfileToBatch(batchId, ids.at(document.Members[m]), static_cast<int>(m) + 1)) return false;
  imported.BatchId = batchId;
  return true;
}

}  // namespace

bool ReadForExport(TSqlQuery& query, bool isBatch, const std::string& name, TProfileDocument& document,
                   std::string& error) {
  // Held until the function returns, so the name lookup, the member list and every profile part
  // are read in the same transaction.
  const TSqlReadTransaction read(query.Connection());
  document = {};
  std::vector<TProfileId> members;
  if (isBatch) {
    const std::optional<TBatchId> batch = FindBatch(query, name);
    if (!batch) {
      error = "no batch named " + Quoted(name);
      return false;
    }
    document.HasBatch = true;
    document.BatchName = name;
    members = ReadBatchMembers(query, *batch);
  } else if (const std::optional<TProfileId> profile = FindProfile(query, name)) {
    members.push_back(*profile);
  } else {
    error = "no profile named " + Quoted(name);
    return false;
  }
  // Also serves as the record of profiles already read: members with keys 3, 5, 3 give two entries
  // in Profiles but three names in Members.
  std::map<TProfileId, std::string> names;
  for (const TProfileId member : members) {
    if (!names.contains(member)) {
      if (!FindProfile(query, member)) {
        error = "batch " + Quoted(name) + ": a member is no profile (key " + std::to_string(member.Value) + ")";
        return false;
      }
      TProfileEntry& entry = document.Profiles.emplace_back();
      if (!ReadEntry(query, member, entry, error)) return false;
      names[member] = entry.Settings.Name;
    }
    if (isBatch) document.Members.push_back(names[member]);
  }
  return true;
}

bool ImportDocument(TMainDataModule& store, const TProfileDocument& document, bool replace, TImported& imported,
                    std::string& error) {
  imported = {};
  error.clear();
  const TErrorCapture capture(store.Callbacks, error);
  try {
    // IMMEDIATE takes SQLite's write lock now, so no other connection can add a name between the
    // lookup and the writing. It has its own try because a failure here leaves no transaction to
    // roll back.
    store.ExecuteStatement("BEGIN IMMEDIATE");
  } catch (...) {
    error = CaughtErrorText();
    return false;
  }
  bool done = false;
  try {
    done = WriteDocument(store, document, replace, imported, error);
    store.ExecuteStatement(done ? "COMMIT" : "ROLLBACK");
  } catch (...) {
    // A reason already reported is kept, as it says more than the exception that followed. When
    // `done` is true the COMMIT itself failed, so its text is the one that counts.
    if (error.empty() || done) error = CaughtErrorText();
    done = false;
    try {
      store.ExecuteStatement("ROLLBACK");
    } catch (...) {
      // SQLite has rolled the transaction back itself.
    }
  }
  // The keys belong to rows that were rolled back, so they return to 0; NameTaken stays, letting
  // the caller tell a refused name from other failures.
  if (!done) imported = {.NameTaken = imported.NameTaken};
  return done;
}

std::string DocumentErrorText(const std::string& file, const TDocumentError& error) {
  std::string text = file;
  if (error.Line > 0) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) at -O2 about a
    // character string put in front of a temporary one.
    text.append(":").append(std::to_string(error.Line)).append(":").append(std::to_string(error.Column));
  }
  return text.append(": ").append(error.Message);
}

bool ExportToFile(TSqlQuery& query, bool isBatch, const std::string& name, const std::string& path,
                  std::string& error) {
  TProfileDocument document;
  std::string text;
  try {
    const bool read = ReadForExport(query, isBatch, name, document, error);
    // Closed on both ways out, before the file is written, so the caller's query is not left open.
    query.Close();
    if (!read || !WriteProfileDocument(document, text, error)) return false;
  } catch (...) {
    query.Close();
    error = CaughtErrorText();
    return false;
  }
  if (WriteDocumentFile(path, text, error)) return true;
  error = path + ": " + error;
  return false;
}

bool ImportFromFile(TMainDataModule& store, const std::string& path, bool replace, TImported& imported,
                    std::string& error, const TPatternCheck& check) {
  imported = {};
  std::string text;
  if (!ReadDocumentFile(path, text, error)) {
    error = path + ": " + error;
    return false;
  }
  TProfileDocument document;
  TDocumentError fault;
  if (!ReadProfileDocument(text, document, fault, check)) {
    error = DocumentErrorText(path, fault);
    return false;
  }
  return ImportDocument(store, document, replace, imported, error);
}

bool ReadDocumentFile(const std::string& path, std::string& text, std::string& error) {
  text.clear();
  const int fd = OpenStream(path);
  if (fd < 0) {
    error = errno == EINVAL ? "not a file or a pipe" : std::strerror(errno);
    return false;
  }
  const bool read = ReadDocumentStream(fd, text, error);
  ::close(fd);
  return read;
}

bool ReadDocumentStream(int fd, std::string& text, std::string& error) {
  if (ReadStream(fd, ProfileDocumentLimit + 1, text)) return true;
  error = std::strerror(errno);
  return false;
}

bool WriteDocumentFile(const std::string& path, const std::string& text, std::string& error) {
  TFileReader earlier;
  earlier.OpenForRewriting(path);
  // The working file goes first, taking with it what the writer holds.
  TFileWriter writer;
  TWorkingFile working;
  // The order matters: Replace runs only after the whole text was written, so an earlier failure
  // leaves the file at `path` untouched. errno is read before the destructors run, as their own
  // calls could change it.
  if (!working.Create(path, earlier, writer) || !writer.Write(text) || !working.Replace(earlier)) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace qln
