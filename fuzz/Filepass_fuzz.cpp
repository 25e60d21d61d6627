// The source file pass on random bytes with random rules: a real source file turned into
// its target by the real pass, loaded from a settings database as a run loads it, must
// give the bytes and the counts that the simplest pass gives, which cuts the file into
// lines and decodes each in full. The input gives the rules first, then the file.

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Fuzzinput.h"
#include "engine/pass/Profileprocunit.h"
#include "store/Schema.h"
#include "support/Referencepass.h"

namespace qln::fuzz {
namespace {

// A directory of the process's own, in memory where the system offers it, removed at a
// normal exit.
const std::string& WorkDirectory() {
  // Never destroyed: the removal at exit still needs it.
  static const std::string& directory = *new std::string([] {
    std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp");
    pattern += "/qln-fuzz-XXXXXX";
    Check(mkdtemp(pattern.data()) != nullptr, "a working directory");
    std::atexit([] { rmdir(WorkDirectory().c_str()); });
    return pattern;
  }());
  return directory;
}

void WriteWhole(const std::string& path, std::string_view bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Check(fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && close(fd) == 0,
        "the source file written");
}

// Into `bytes`, which keeps its room from input to input.
void ReadWhole(const std::string& path, std::string& bytes) {
  bytes.clear();
  const int fd = open(path.c_str(), O_RDONLY);
  Check(fd >= 0, "a written file opens");
  char buffer[65536];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
  close(fd);
}

// SQLite's own memory comes from the C library directly: it is no code under test, and
// through the sanitizer's allocator its statements cost most of the time of an input.
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void __libc_free(void*);

void UseLibcForSqlite() {
  // Each allocation keeps its size in the 8 bytes before it.
  static const sqlite3_mem_methods methods = {
      [](int n) -> void* {
        auto* p = static_cast<std::int64_t*>(__libc_malloc(static_cast<std::size_t>(n) + 8));
        if (!p) return nullptr;
        *p = n;
        return p + 1;
      },
      [](void* p) { __libc_free(static_cast<std::int64_t*>(p) - 1); },
      [](void* p, int n) -> void* {
        auto* q = static_cast<std::int64_t*>(
            __libc_realloc(static_cast<std::int64_t*>(p) - 1, static_cast<std::size_t>(n) + 8));
        if (!q) return nullptr;
        *q = n;
        return q + 1;
      },
      [](void* p) { return static_cast<int>(static_cast<std::int64_t*>(p)[-1]); },
      [](int n) { return (n + 7) & ~7; },
      [](void*) { return SQLITE_OK; },
      [](void*) {},
      nullptr};
  sqlite3_config(SQLITE_CONFIG_MALLOC, &methods);
}

// A rule column and how the input gives its value: F a flag, N a number, M a mode of three
// (or an unknown one), P a pattern mode of four (or an unknown one), I an action index
// (or an unknown one), T a text.
template <typename TRule>
struct TColumn {
  const char* Name;
  char Kind;
  std::int32_t TRule::*Number = nullptr;
  std::u16string TRule::*Text = nullptr;
};

constexpr TColumn<TRangeProc> RangeColumns[] = {
    {"RNGfull", 'F', &TRangeProc::RNGfull},           {"RNGlines", 'F', &TRangeProc::RNGlines},
    {"RNGuseTo", 'F', &TRangeProc::RNGuseTo},         {"RNGfromLine", 'N', &TRangeProc::RNGfromLine},
    {"RNGtoLine", 'N', &TRangeProc::RNGtoLine},       {"RNGuseTa", 'F', &TRangeProc::RNGuseTa},
    {"RNGtaFrom", 'N', &TRangeProc::RNGtaFrom},       {"RNGtaInRange", 'F', &TRangeProc::RNGtaInRange},
    {"RNGuseTb", 'F', &TRangeProc::RNGuseTb},         {"RNGtbMode", 'M', &TRangeProc::RNGtbMode},
    {"RNGtrgLines", 'N', &TRangeProc::RNGtrgLines},   {"RNGuseTc", 'F', &TRangeProc::RNGuseTc},
    {"RNGtcInRange", 'F', &TRangeProc::RNGtcInRange}, {"RNGuseTd", 'F', &TRangeProc::RNGuseTd},
    {"RNGtdMode", 'M', &TRangeProc::RNGtdMode},       {"RNGmulti", 'F', &TRangeProc::RNGmulti}};
constexpr TColumn<TTriggerSettings> TriggerColumns[] = {{"TRGusePattern", 'F', &TTriggerSettings::TRGusePattern},
                                                        {"TRGpattern", 'T', nullptr, &TTriggerSettings::TRGpattern},
                                                        {"TRGpatternMode", 'P', &TTriggerSettings::TRGpatternMode},
                                                        {"TRGuseLength", 'F', &TTriggerSettings::TRGuseLength},
                                                        {"TRGlength", 'N', &TTriggerSettings::TRGlength},
                                                        {"TRGlengthMode", 'M', &TTriggerSettings::TRGlengthMode}};
constexpr TColumn<TSelectionProc> SelectionColumns[] = {
    {"SELallLines", 'F', &TSelectionProc::SELallLines},
    {"SELuseSame", 'F', &TSelectionProc::SELuseSame},
    {"SELsamePtrn", 'T', nullptr, &TSelectionProc::SELsamePtrn},
    {"SELuseStart", 'F', &TSelectionProc::SELuseStart},
    {"SELstartPtrn", 'T', nullptr, &TSelectionProc::SELstartPtrn},
    {"SELuseContain", 'F', &TSelectionProc::SELuseContain},
    {"SELcontainPtrn", 'T', nullptr, &TSelectionProc::SELcontainPtrn},
    {"SELuseEnd", 'F', &TSelectionProc::SELuseEnd},
    {"SELendPtrn", 'T', nullptr, &TSelectionProc::SELendPtrn},
    {"SELuseLength", 'F', &TSelectionProc::SELuseLength},
    {"SELlength", 'N', &TSelectionProc::SELlength},
    {"SELlengthMode", 'M', &TSelectionProc::SELlengthMode}};
constexpr TColumn<TActionProc> ActionColumns[] = {{"ACTindex", 'I', &TActionProc::ACTindex},
                                                  {"ACTpattern", 'T', nullptr, &TActionProc::ACTpattern},
                                                  {"ACTreplace", 'T', nullptr, &TActionProc::ACTreplace},
                                                  {"ACTpos1zero", 'F', &TActionProc::ACTpos1zero},
                                                  {"ACTpos1", 'N', &TActionProc::ACTpos1},
                                                  {"ACTpos2zero", 'F', &TActionProc::ACTpos2zero},
                                                  {"ACTpos2", 'N', &TActionProc::ACTpos2}};

// The settings database, in memory: one profile whose rule rows each input rewrites. The
// same values go into the rule objects of the simplest pass, as loading would set them.
class TSettings {
 public:
  TSettings() : Query(Connection) {
    UseLibcForSqlite();
    Connection.DatabasePath = ":memory:";
    Db_ = Connection.Handle();
    for (const char* statement : CreateTableStatements) Exec(statement);
    Exec("INSERT INTO profiletypes (PTID, PTname) VALUES (1, 'Fuzz');"
         "INSERT INTO triggers (TRGID, TRGprofileID) VALUES (1, 1), (2, 1), (3, 1), (4, 1);"
         "INSERT INTO ranges (RNGprofileID, RNGtaID, RNGtbID, RNGtcID, RNGtdID) VALUES (1, 1, 2, 3, 4);"
         "INSERT INTO selections (SELprofileID) VALUES (1);"
         "INSERT INTO actions (ACTprofileID) VALUES (1);"
         "INSERT INTO sourcetargets (SATprofileID) VALUES (1)");
  }
  ~TSettings() {
    for (sqlite3_stmt* statement : Prepared_) sqlite3_finalize(statement);
  }

  void Read(TFuzzInput& input, TRangeProc& range, TSelectionProc& selection, TActionProc& action) {
    Update(Ranges, "ranges", "", RangeColumns, input, range);
    for (int trigger = 0; trigger < 4; ++trigger)
      Update(Triggers + trigger, "triggers", " WHERE TRGID = " + std::to_string(trigger + 1), TriggerColumns, input,
             range.Triggers[trigger]);
    Update(Selections, "selections", "", SelectionColumns, input, selection);
    Update(Actions, "actions", "", ActionColumns, input, action);
    // Often the action seeks the pattern of the selection's "Line contain" test, as a
    // profile does that changes what selected the line; the action then reuses its finds.
    if (input.Flag()) {
      Exec("UPDATE actions SET ACTpattern = (SELECT SELcontainPtrn FROM selections)");
      action.ACTpattern = selection.SELcontainPtrn;
    }
  }

  TSqlConnection Connection;
  TSqlQuery Query;

 private:
  enum { Ranges, Triggers, Selections = Triggers + 4, Actions, Statements };

  void Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(Db_, sql, nullptr, nullptr, &error) != SQLITE_OK) Fail(error);
  }
  template <typename TRule, std::size_t N>
  void Update(int which, const char* table, const std::string& where, const TColumn<TRule> (&columns)[N],
              TFuzzInput& input, TRule& rule) {
    sqlite3_stmt*& statement = Prepared_[which];
    if (!statement) {
      std::string sql = std::string("UPDATE ") + table + " SET ";
      for (std::size_t k = 0; k < N; ++k) sql += std::string(k ? ", " : "") + columns[k].Name + " = ?";
      Check(sqlite3_prepare_v2(Db_, (sql + where).c_str(), -1, &statement, nullptr) == SQLITE_OK, "a statement");
    }
    for (std::size_t k = 0; k < N; ++k) {
      const TColumn<TRule>& column = columns[k];
      if (column.Text) {
        const std::string_view text = input.Bytes(8);
        rule.*column.Text = Utf8ToUtf16(text);
        sqlite3_bind_text(statement, static_cast<int>(k + 1), text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
        continue;
      }
      const std::int32_t value = column.Kind == 'F'   ? input.Flag()
                                 : column.Kind == 'N' ? input.Number()
                                 : column.Kind == 'M' ? input.Choice(4)
                                 : column.Kind == 'P' ? input.Choice(5)
                                                      : input.Choice(21);
      rule.*column.Number = value;
      sqlite3_bind_int(statement, static_cast<int>(k + 1), value);
    }
    Check(sqlite3_step(statement) == SQLITE_DONE && sqlite3_reset(statement) == SQLITE_OK, "the rules written");
  }

  sqlite3* Db_ = nullptr;
  sqlite3_stmt* Prepared_[Statements] = {};
};

// The Log memo: the lines of one file.
struct TLines : TLogMemo {
  TLines() {
    AppendLine = [this](const std::string& text) { All.push_back(text); };
  }
  TLines(const TLines&) = delete;
  TLines& operator=(const TLines&) = delete;
  std::vector<std::string> All;
};

// The source file: a mark the row's coding may look for, then the rest of the input.
void SourceBytes(TFuzzInput& input, std::string& file) {
  static constexpr std::string_view Marks[] = {"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
  file.assign(Marks[input.Choice(4)]);
  file.append(input.Rest());
}

// The blocks the pass reads in: for most inputs a few bytes, so that lines, characters,
// line ends and the passed runs of lines meet block edges; for the rest the size a run
// reads in.
std::size_t BlockSizeOf(TFuzzInput& input) {
  const std::uint8_t choice = input.Byte();
  return choice < 64 ? TProfileProc().BlockSize : 4 + 2 * static_cast<std::size_t>(choice % 64);
}

}  // namespace
}  // namespace qln::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qln;
  using namespace qln::fuzz;
  static TSettings settings;
  static const std::string source = WorkDirectory() + "/source", target = WorkDirectory() + "/target",
                           reference = WorkDirectory() + "/reference";
  // Kept from input to input, as a run keeps them from file to file: a fresh pass and
  // fresh buffers each time would spend most of the time getting memory.
  static TProfileProc proc;
  static TFileWriter referenceFile;
  static TFileSink referenceSink(referenceFile);
  static TargetWriter writer(referenceSink, CodingUtf8);
  static std::string file, targetBytes, referenceBytes;

  TFuzzInput input(data, size);
  static constexpr int Codings[] = {CodingAnsi, CodingUtf8, CodingUtf16LE, CodingUtf16BE, 7};
  const int coding = Codings[input.Choice(5)];
  proc.BlockSize = BlockSizeOf(input);
  // The rules of the simplest pass, kept too.
  static TRangeProc range;
  static TSelectionProc selection;
  static TActionProc action;
  settings.Read(input, range, selection, action);
  SourceBytes(input, file);
  WriteWhole(source, file);

  TLines lines;
  TRunLog log(&lines, nullptr);
  Check(proc.Load(settings.Query, TProfileId(1), {log}, nullptr, 100000), "the profile loads");
  Check(proc.ProcessFile(source, target, false, false, "", false, "", coding), "the file passes");

  Check(referenceFile.Create(reference), "the reference target");
  writer.Coding = coding;
  const std::int64_t notValid = test::ReferencePass(file, writer, range, selection, action);
  Check(referenceFile.Close(), "the reference target written");

  // After the SOURCE/TARGET line: the counts, and the lines not valid in the coding.
  Check(lines.All.size() == (notValid > 0 ? 3 : 2) && lines.All[1] == test::CountsLogLine(range, selection, action),
        "the counts are those of the simplest pass");
  Check(notValid == 0 || lines.All[2] == test::NotValidLogLine(notValid, writer.Coding),
        "the lines not valid in the coding are those of the simplest pass");
  ReadWhole(target, targetBytes);
  ReadWhole(reference, referenceBytes);
  Check(targetBytes == referenceBytes, "the target is that of the simplest pass");
  // The files live only while an input is tried: a run that is stopped by a signal, which
  // skips the removal at exit, leaves little behind in memory.
  for (const std::string* path : {&source, &target, &reference}) unlink(path->c_str());
  return 0;
}
