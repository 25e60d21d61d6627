#include "platform/Copyrecords.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Filecalls.h"

namespace qln {

using namespace filecalls;

namespace {

// Takes the space for `size` bytes before the first byte is overwritten: a full disk or
// a file size limit then fails with the old content still whole.
// A file system that cannot reserve space gets the copy without the reservation.
bool Reserve(int fd, off_t oldSize, off_t size) {
  if (size <= oldSize || fallocate(fd, 0, 0, size) == 0 || errno == EOPNOTSUPP || errno == ENOSYS) return true;
  [[maybe_unused]] int undone = ftruncate(fd, oldSize);
  return false;
}

constexpr std::string_view RecordStart = ".qln~", RecordEnd = ".copy", RecordMark = "quillon copy";
// Far more than a record of two names of the longest takes.
constexpr std::size_t RecordMax = 4096;

// The name of the record of a copy into the file `into`: its inode number in hexadecimal,
// so that a run taking a file finds the record that concerns it by one look-up, without
// reading its folder. (Records of older runs have six random characters there instead.)
struct TRecordName {
  char Text[RecordStart.size() + 2 * sizeof(std::uint64_t) + RecordEnd.size() + 1];
};
TRecordName RecordNameOf(const TFileId& into) {
  TRecordName name{};
  char* at = std::copy(RecordStart.begin(), RecordStart.end(), name.Text);
  at = std::to_chars(at, at + 2 * sizeof(std::uint64_t), static_cast<std::uint64_t>(into.Inode), 16).ptr;
  std::copy(RecordEnd.begin(), RecordEnd.end(), at);
  return name;
}

// The record `name` in the folder `at`, open, where it is one of the running user's with
// one name (never a link); -1 otherwise.
int OpenRecord(int at, const char* name) {
  TDescriptor record{::openat(at, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
  struct stat st;
  if (record.Fd < 0 || fstat(record.Fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_nlink != 1)
    return -1;
  return record.Release();
}

// A name of a file directly inside a directory.
bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// What a record says: copy the working file into the file `Into`, both in its directory.
struct TCopyRecord {
  std::string Working;
  TFileId WorkingId;
  off_t WorkingSize = 0;
  std::string Into;
  TFileId IntoId;
};

// The fields one after the other, each ended by NUL: a name may hold anything else.
std::string RecordText(const TCopyRecord& record) {
  std::string text;
  for (const std::string& field :
       {std::string(RecordMark), record.Working, std::to_string(record.WorkingId.Device),
        std::to_string(record.WorkingId.Inode), std::to_string(record.WorkingSize), record.Into,
        std::to_string(record.IntoId.Device), std::to_string(record.IntoId.Inode)})
    text.append(field).push_back('\0');
  return text;
}

// A whole decimal number, nothing else.
template <class TNumber>
bool ReadNumber(std::string_view text, TNumber& number) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool ReadRecord(std::string_view text, TCopyRecord& record) {
  std::vector<std::string_view> fields;
  for (std::size_t end; !text.empty(); text.remove_prefix(end + 1)) {
    end = text.find('\0');
    if (end == std::string_view::npos) return false;
    fields.push_back(text.substr(0, end));
  }
  if (fields.size() != 8 || fields[0] != RecordMark || !IsPlainName(fields[1]) || !IsPlainName(fields[5])) return false;
  record.Working = fields[1];
  record.Into = fields[5];
  return ReadNumber(fields[2], record.WorkingId.Device) && ReadNumber(fields[3], record.WorkingId.Inode) &&
         ReadNumber(fields[4], record.WorkingSize) && ReadNumber(fields[6], record.IntoId.Device) &&
         ReadNumber(fields[7], record.IntoId.Inode);
}

// Writes the record of `copy` in the folder `at`, as `name` (RecordNameOf the file copied
// into), and returns it open and locked: held so until the copy is done, it makes the
// finishing of copies wait instead of copying too.
int WriteRecord(int at, const TCopyRecord& copy, const std::string& name) {
  TDescriptor record{::openat(at, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
  if (record.Fd < 0) return -1;
  const std::string text = RecordText(copy);
  if (!WriteAll(record.Fd, text.data(), text.size())) {
    unlinkat(at, name.c_str(), 0);
    return -1;
  }
  flock(record.Fd, LOCK_EX);
  return record.Release();
}

// The same with the folder locked meanwhile, so a record is never read half written.
int MakeRecord(int at, const TCopyRecord& copy, const std::string& name) {
  flock(at, LOCK_EX);
  const int record = WriteRecord(at, copy, name);
  flock(at, LOCK_UN);
  return record;
}

// Overwrites the file `to`, whose space for the new content is taken, with the whole
// content of `from`, cuts off what is left of the old, and closes it.
bool OverwriteWith(int from, TDescriptor& to) {
  const off_t copied = CopyBytes(from, to.Fd);
  return copied >= 0 && ftruncate(to.Fd, copied) == 0 && to.Close();
}

// The file `name` in the directory `at`, opened to be written without following a link
// or waiting for a FIFO's other end, when it is the file `id`; -1 otherwise.
int OpenInto(int at, const std::string& name, const TFileId& id, struct stat& st) {
  TDescriptor into{::openat(at, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
  if (into.Fd < 0 || fstat(into.Fd, &st) != 0) return -1;
  if (IdOf(st) != id) {
    errno = ESTALE;
    return -1;
  }
  return into.Release();
}

// Finishes the copy the record `name` in the directory `at` (the path `directory`) tells
// of; the record is open as `fd`, one of the running user's. `Into` stays empty when there
// was nothing to copy: its own run finished it meanwhile, or was killed before it began.
TFinishedCopy FinishCopy(int at, const std::string& directory, const std::string& name, int fd) {
  TFinishedCopy copy;
  // The run making the copy holds its record until it is done.
  flock(fd, LOCK_EX);
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_nlink == 0) return copy;
  std::string text(RecordMax + 1, '\0');
  const ssize_t size = pread(fd, text.data(), text.size(), 0);
  TCopyRecord record;
  if (size < 0 || static_cast<std::size_t>(size) > RecordMax ||
      !ReadRecord(std::string_view(text).substr(0, static_cast<std::size_t>(size)), record)) {
    // Records are found only while none is being written: this one's run was killed as it
    // wrote it, before its copy began.
    unlinkat(at, name.c_str(), 0);
    return copy;
  }
  copy.Into = directory + record.Into;
  copy.Id = record.IntoId;
  TDescriptor working{::openat(at, record.Working.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
  // The working file goes only when the copy is done.
  if (working.Fd < 0 && errno == ENOENT) {
    copy.Done = unlinkat(at, name.c_str(), 0) == 0;
    if (!copy.Done) copy.Reason = std::strerror(errno);
    return copy;
  }
  if (working.Fd < 0 || fstat(working.Fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
      IdOf(st) != record.WorkingId || st.st_size != record.WorkingSize) {
    copy.Reason = "its working file " + directory + record.Working + " is not the one it was made from";
    return copy;
  }
  TDescriptor into{OpenInto(at, record.Into, record.IntoId, st)};
  if (into.Fd < 0) {
    copy.Reason = errno == ESTALE || errno == ELOOP ? "the name leads to another file now" : std::strerror(errno);
    return copy;
  }
  if (!Reserve(into.Fd, st.st_size, record.WorkingSize) || !OverwriteWith(working.Fd, into)) {
    copy.Reason = std::strerror(errno);
    return copy;
  }
  // The working file first: a record left alone tells of a copy done.
  unlinkat(at, record.Working.c_str(), 0);
  unlinkat(at, name.c_str(), 0);
  copy.Done = true;
  return copy;
}

}  // namespace

bool IsRecordName(std::string_view name) {
  if (name.size() <= RecordStart.size() + RecordEnd.size() || !name.starts_with(RecordStart) ||
      !name.ends_with(RecordEnd))
    return false;
  const std::string_view middle = name.substr(RecordStart.size(), name.size() - RecordStart.size() - RecordEnd.size());
  return std::all_of(middle.begin(), middle.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

TCopyOutcome CopyIntoFile(int folder, int from, const std::string& fromName, const std::string& intoName,
                          const TFileId& into) {
  struct stat working, st;
  if (fstat(from, &working) != 0) return TCopyOutcome::Failed;
  TDescriptor target{OpenInto(folder, intoName, into, st)};
  if (target.Fd < 0) return TCopyOutcome::Failed;
  const std::string recordName = RecordNameOf(into).Text;
  const TDescriptor record{MakeRecord(folder, {fromName, IdOf(working), working.st_size, intoName, into}, recordName)};
  if (record.Fd < 0) return TCopyOutcome::Failed;
  if (!Reserve(target.Fd, st.st_size, working.st_size)) {
    unlinkat(folder, recordName.c_str(), 0);
    return TCopyOutcome::Failed;
  }
  if (!OverwriteWith(from, target)) return TCopyOutcome::Pending;
  // The working file first: a record left alone tells of a copy done.
  unlinkat(folder, fromName.c_str(), 0);
  unlinkat(folder, recordName.c_str(), 0);
  return TCopyOutcome::Done;
}

bool FinishCopies(const std::string& directory, std::vector<TFinishedCopy>& copies) {
  copies.clear();
  if (!IsAbsolutePath(directory)) {
    errno = ENOENT;
    return false;
  }
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.c_str()), closedir);
  if (!dir) return false;
  const int at = dirfd(dir.get());
  const std::string path = directory.back() == '/' ? directory : directory + "/";
  // Listed while no record is being made here, so each one found is whole.
  std::vector<std::pair<std::string, int>> records;
  flock(at, LOCK_SH);
  while (const dirent* entry = readdir(dir.get())) {
    if (!IsRecordName(entry->d_name)) continue;
    const int record = OpenRecord(at, entry->d_name);
    if (record >= 0) records.emplace_back(entry->d_name, record);
  }
  flock(at, LOCK_UN);
  std::sort(records.begin(), records.end());
  for (const auto& [name, fd] : records) {
    const TDescriptor record{fd};
    TFinishedCopy copy = FinishCopy(at, path, name, fd);
    if (!copy.Into.empty()) copies.push_back(std::move(copy));
  }
  return true;
}

bool FinishCopyInto(const std::string& path, int folder, const TFileId& into, TFinishedCopy& copy) {
  copy = {};
  const TRecordName name = RecordNameOf(into);
  struct stat st;
  // Mostly there is none: one look-up tells.
  if (folder >= 0 ? fstatat(folder, name.Text, &st, AT_SYMLINK_NOFOLLOW) != 0
                  : !IsAbsolutePath(path) || lstat((DirectoryOf(path) + name.Text).c_str(), &st) != 0)
    return false;
  const std::string directory = DirectoryOf(path);
  TDescriptor opened;
  if (folder < 0) folder = opened.Fd = OpenFolder(directory);
  if (folder < 0) return false;
  // Looked at while no record is being made here, so one found is whole.
  flock(folder, LOCK_SH);
  const TDescriptor record{OpenRecord(folder, name.Text)};
  flock(folder, LOCK_UN);
  if (record.Fd >= 0) copy = FinishCopy(folder, directory, name.Text, record.Fd);
  return !copy.Into.empty();
}

std::string DescribeCopy(const TFinishedCopy& copy) {
  if (copy.Done) return "Finished the copy into " + copy.Into + " that an earlier run left unfinished.";
  return "Cannot finish the copy into " + copy.Into + " that an earlier run left unfinished: " + copy.Reason + ".";
}

}  // namespace qln
