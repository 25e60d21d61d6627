#include "engine/pass/Profileprocunit.h"

#include <sys/stat.h>

#include <stdexcept>
#include <utility>

#include "engine/rules/Ruleload.h"
#include "platform/Folders.h"
#include "platform/Treewalk.h"
#include "store/Settingsread.h"

// The profile: its settings loaded, its rows run in order, a directory row's walk over its
// folders. A file's job is in Profileprocunit_file.cpp, its lines in Profileprocunit_cutter.cpp.

namespace qln {

namespace {

constexpr const char* FolderErrorText = "Error: Reading source folder error: ";
constexpr const char* FolderMissingText = "Error: Source folder no exists: ";
constexpr const char* FolderMadeText = "Made target folder: ";

}  // namespace

std::string TargetFileName(const std::string& targetPath, bool addPre, const std::string& preName, bool addPost,
                           const std::string& postName) {
  const std::size_t slash = targetPath.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = targetPath.rfind('.');
  const std::size_t extStart = dot == std::string::npos || dot < nameStart ? targetPath.size() : dot;
  std::string target = targetPath.substr(0, nameStart);
  if (addPre) target += preName;
  target.append(targetPath, nameStart, extStart - nameStart);
  if (addPost) target += postName;
  target.append(targetPath, extStart);
  return target;
}

bool TProfileProc::Load(TSqlQuery& query, TProfileId profileId, const TRunContext& run, TRunProgress* progress,
                        int progressShare) {
  TProfileSettings settings;
  if (LoadProfileSettings(query, profileId, run.Log, settings)) {
    Load(std::move(settings), run, progress, progressShare);
    return true;
  }
  ProfileName = std::move(settings.Name);
  return false;
}

void TProfileProc::Load(TProfileSettings settings, const TRunContext& run, TRunProgress* progress, int progressShare) {
  Progress_ = progress ? progress : &OwnProgress_;
  Log_ = &run.Log;
  Preview_ = run.Preview;
  History_ = run.History;
  ProfileName = std::move(settings.Name);
  Rows = std::move(settings.Rows);
  RowNumbersRead = settings.RowNumbersRead;
  ProgressStep = Rows.empty() ? progressShare : progressShare / static_cast<int>(Rows.size());
  TakeRules(settings);
}

void TProfileProc::TakeRules(const TProfileSettings& settings) {
  RangeProc_.Take(settings.Range, settings.Triggers);
  SelectionProc_.Take(settings.Selection);
  ActionProc_.Take(settings.Action);
}

bool TProfileProc::ReadRows(TSqlQuery& query, TProfileId profileId) {
  TProfileSettings settings;
  const bool found = ReadProfileRows(query, profileId, settings);
  ProfileName = std::move(settings.Name);
  Rows = std::move(settings.Rows);
  RowNumbersRead = settings.RowNumbersRead;
  return found;
}

bool TProfileProc::Run() {
  WriteLogLine("Open profile: " + ProfileName);
  CheckRowNumbers();
  Taken_.emplace();
  bool done = true;
  for (std::size_t row = 0; row < Rows.size() && done; ++row) {
    Progress_->StartRow(ProgressStep);
    done = RunRow(row);
    if (done) Progress_->FinishRow();
  }
  Taken_.reset();
  if (done) WriteLogLine("Close profile: " + ProfileName);
  return done;
}

void TProfileProc::CheckRowNumbers() const {
  if (!RowNumbersRead) throw std::invalid_argument("a source/target row holds a number that is not one of 32 bits");
}

bool TProfileProc::RunRow(std::size_t row) {
  const TSourceTarget& settings = Rows[row];
  const auto process = [&](const std::string& source, const std::string& target, const TFolderEntry* listed) {
    const bool done = ProcessFile(source, target, settings.SATsame != 0, settings.SATaddPre != 0, settings.SATpreName,
                                  settings.SATaddPost != 0, settings.SATpostName, settings.SATcoding, listed);
    ReportFileEnded(done);
    return done;
  };
  FoldersMadeBelow_.clear();
  // The target location, where it is missing and can be made (its parent is there), is made
  // first, so that a walk of the row's tree knows it as no source; a preview only says so.
  const std::string location = settings.SATsame ? std::string() : MissingTargetLocation(settings);
  if (!location.empty() && Preview_)
    Preview_->MakesFolder(location);
  else if (!location.empty() && mkdir(location.c_str(), 0777) == 0)
    WriteLogLine(FolderMadeText + location);
  // A preview's targets may go where the run would make folders, up from the location, or
  // from its parent where the location itself would be made.
  const std::string previewBase =
      location.empty() ? settings.SATtarget : location.substr(0, location.rfind('/', location.size() - 2) + 1);
  if (Preview_ && !location.empty()) FoldersMadeBelow_ = previewBase;
  if (Taken_) Taken_->StartRow();
  TRunReport* const report = Report();
  std::optional<TTreeWalk> walk = RowWalk(row);
  if (!walk) {
    if (report) report->FilesFound(1);
    return process(settings.SATsource, settings.SATtarget, nullptr);
  }
  if (Taken_) Taken_->StartWalk(walk->Directory());
  walk->LinkSkipped = [this](const std::string& path) { LogLinkSkipped(path); };
  std::string folderMade;  // below the target location, the folder the last target went to
  for (std::int64_t found = 0; const std::string* relative = walk->Next();) {
    if (report) report->FilesFound(walk->FilesListed() - std::exchange(found, walk->FilesListed()));
    const TTreeWalk::TShare share = walk->Share();
    Progress_->ShareRow(share.From, share.To, TTreeWalk::Whole);
    // A folder that cannot be made fails its first file, when its target cannot be opened.
    const std::string_view folder(relative->data(), relative->rfind('/') + 1);
    if (Preview_) {
      // A preview makes no folder: its targets may go where the run would make them.
      FoldersMadeBelow_ = settings.SATsame ? std::string() : previewBase;
    } else if (!settings.SATsame && folder != folderMade && MakeFoldersBelow(settings.SATtarget, std::string(folder))) {
      folderMade = folder;
    }
    const TFolderEntry entry = walk->Entry();
    if (!process(walk->Directory() + *relative, settings.SATtarget + *relative, &entry)) return false;
  }
  if (walk->FailedFolder().empty()) return true;
  if (walk->FolderMissing())
    WriteLogLine(FolderMissingText + walk->FailedFolder());
  else
    Failed(FolderErrorText + walk->FailedFolder(), false, walk->FailedError());
  return false;
}

std::string TProfileProc::MissingTargetLocation(const TSourceTarget& settings) {
  // The folder the targets go to: a file row's target's, a directory row's location up to its
  // last "/" (what follows is put before each file's name).
  const std::string& target = settings.SATtarget;
  const std::size_t end = target.rfind('/');
  if (!IsAbsolutePath(target) || end == std::string::npos || end == 0) return {};
  const std::string folder = target.substr(0, end);
  const std::string parent = folder.substr(0, folder.rfind('/') + 1);
  struct stat st;
  if (lstat(folder.c_str(), &st) == 0 || errno != ENOENT || stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return {};
  return folder + "/";
}

std::optional<TProfileProc::TRowSearch> TProfileProc::RowSearch(std::size_t row) const {
  const TSourceTarget& settings = Rows[row];
  if (!settings.SATisDir) return std::nullopt;
  // The directory searched is the one the found names belong to, also when the filter
  // carries a directory part of its own.
  // A tree row's source is the folder it names, also without its final "/".
  const bool tree = settings.SATisDir == RowIsTree;
  const bool slashed = settings.SATsource.empty() || settings.SATsource.ends_with('/') || !tree;
  const std::string pattern = settings.SATsource + (slashed ? "" : "/") + settings.SATfilter;
  const std::size_t nameStart = pattern.rfind('/') + 1;  // 0 when there is no "/"
  return TRowSearch{pattern.substr(0, nameStart), pattern.substr(nameStart), tree};
}

std::optional<TTreeWalk> TProfileProc::RowWalk(std::size_t row) const {
  std::optional<TRowSearch> search = RowSearch(row);
  if (!search) return std::nullopt;
  const TSourceTarget& settings = Rows[row];
  // Targets written below the source folder are no sources of the row.
  std::vector<TFileId> passedOver;
  struct stat st;
  if (search->Subfolders && !settings.SATsame && stat(settings.SATtarget.c_str(), &st) == 0)
    passedOver.push_back({st.st_dev, st.st_ino});
  TTreeRules::TSettings rules{std::move(search->Filter), settings.SRLexcludes, settings.SRLignoreFiles != 0,
                              settings.SRLhidden != 0};
  return TTreeWalk(std::move(search->Directory), std::move(rules), search->Subfolders, std::move(passedOver));
}

bool TProfileProc::ForEachRowFile(std::size_t row, const std::string& newFile, const TRowFileVisit& visit) const {
  const TSourceTarget& settings = Rows[row];
  const auto target = [&](const std::string& targetPath) {
    return settings.SATsame ? std::string()
                            : TargetFileName(targetPath, settings.SATaddPre != 0, settings.SATpreName,
                                             settings.SATaddPost != 0, settings.SATpostName);
  };
  std::optional<TTreeWalk> walk = RowWalk(row);
  if (!walk) return visit(settings.SATsource, target(settings.SATtarget));
  while (const std::string* relative = walk->Next())
    if (visit(walk->Directory() + *relative, target(settings.SATtarget + *relative))) return true;
  return !newFile.empty() && !RegularFileExists(newFile) && walk->WouldTake(newFile) && visit(newFile, "");
}

}  // namespace qln
