#include "platform/Sqldatabase.h"

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "support/Testsupport.h"

namespace qln {
namespace {

class Sqldatabase : public ::testing::Test {
 protected:
  Sqldatabase() {
    Connection.DatabasePath = Dir / "test.db";
    Exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, n INTEGER)");
  }

  // Returns the number of rows the statement changed. It puts new SQL into the shared Query, so
  // don't call it while walking a result of that Query.
  int Exec(const std::string& sql, const TSqlParams& params = {}) {
    Query.SetSQL(sql);
    Query.Bind(params);
    return Query.ExecSQL();
  }

  // Members are destroyed in reverse order, so Dir must stay first: the query and the connection
  // go before the folder that holds their file. Query needs Connection built before it.
  test::TTempDir Dir;
  TSqlConnection Connection;
  TSqlQuery Query{Connection};
};

TEST_F(Sqldatabase, BoundValuesRoundTrip) {
  // The literal with the umlaut is split because a hex escape takes every hex digit that follows:
  // "\x9Fe" would be read as one escape. The last text gives its length, 3 + 1 + 6 = 10, since
  // otherwise it would end at the zero byte.
  const std::vector<std::string> texts = {"it's",
                                          "it''s",
                                          "trailing  ",
                                          "  leading",
                                          "",
                                          "Gr\xC3\xBC\xC3\x9F"
                                          "e \xE2\x82\xAC \xF0\x9F\x98\x80",
                                          std::string("nul\0inside", 10)};
  // 2147483648 is one more than a signed 32-bit integer holds, so a value cut to 32 bits on the
  // way shows up here.
  const std::vector<std::int64_t> numbers = {0, -1, 2147483648LL, std::numeric_limits<std::int64_t>::min(),
                                             std::numeric_limits<std::int64_t>::max()};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // There are seven texts for five numbers, so the numbers start over: text 5 goes with 0 and
    // text 6 with -1.
    const std::int64_t number = numbers[i % numbers.size()];
    // A parameter may be named with or without its colon; the two forms are mixed here on purpose
    // of covering both.
    EXPECT_EQ(Exec("INSERT INTO t (name, n) VALUES (:name, :n)", {{"name", texts[i]}, {":n", number}}), 1);
    // Found again by the bound text: compared exactly, blanks included.
    Query.SetSQL("SELECT name, n FROM t WHERE name = :name");
    Query.Bind("name", texts[i]);
    Query.Open();
    ASSERT_FALSE(Query.Eof()) << i;
    EXPECT_EQ(Query.FieldAsString("NAME"), texts[i]) << i;
    EXPECT_EQ(Query.FieldAsString(0), texts[i]) << i;
    EXPECT_EQ(Query.FieldAsInteger("n"), number) << i;
    EXPECT_EQ(Query.FieldAsInteger(1), number) << i;
    Query.Next();
    EXPECT_TRUE(Query.Eof()) << i;
  }
}

TEST_F(Sqldatabase, FieldsReadByNameOrNumber) {
  // Column names match in any case, and values convert both ways: the number 42 reads as text and
  // the text '42' as a number. NULL reads as an empty text or as 0 instead of failing. Columns
  // count from 0, so 4 is the first number out of range.
  Query.SetSQL("SELECT NULL AS Empty, 'text' AS Word, 42 AS Num, '42' AS NumText");
  Query.Open();
  EXPECT_EQ(Query.FieldCount(), 4);
  EXPECT_EQ(Query.FieldAsString("empty"), "");
  EXPECT_EQ(Query.FieldAsInteger("EMPTY"), 0);
  EXPECT_EQ(Query.FieldAsString(1), "text");
  EXPECT_EQ(Query.FieldAsString("num"), "42");
  EXPECT_EQ(Query.FieldAsInteger("numtext"), 42);
  EXPECT_THROW(Query.FieldAsString("missing"), TDbError);
  EXPECT_THROW(Query.FieldAsString(4), TDbError);
}

TEST_F(Sqldatabase, TextThatIsNotAWholeNumberIsAConversionError) {
  const std::vector<std::pair<std::string, std::int64_t>> numbers = {{"12", 12}, {"-7", -7}, {"+5", 5}, {"007", 7}};
  for (const auto& [text, value] : numbers) {
    Query.SetSQL("SELECT :v");
    Query.Bind("v", text);
    Query.Open();
    EXPECT_EQ(Query.FieldAsInteger(0), value) << text;
  }
  // The whole text must be a number that fits: blanks, a fraction, a lone sign and a hex prefix
  // are refused, and so are the twenty digits at the end, since the largest 64-bit value has
  // nineteen.
  for (const std::string text : {"", "12a", " 1", "1 ", "1.5", "-", "0x10", "99999999999999999999"}) {
    Query.SetSQL("SELECT :v");
    Query.Bind("v", text);
    Query.Open();
    EXPECT_THROW(Query.FieldAsInteger(0), std::invalid_argument) << text;
  }
}

TEST_F(Sqldatabase, FailingStatementsThrowDatabaseErrors) {
  Exec("INSERT INTO t (name) VALUES ('kept')");
  const std::vector<std::pair<const char*, std::string>> statements = {
      {"syntax error", "SELEC name FROM t"},
      {"missing table", "SELECT * FROM nothing"},
      {"missing column", "SELECT nothing FROM t"},
      {"no statement", " -- only a comment"},
      {"a second statement", "SELECT 1; DELETE FROM t"},
      {"parameter without value", "SELECT * FROM t WHERE name = :unbound"},
  };
  for (const auto& [name, sql] : statements) {
    for (bool open : {true, false}) {
      Query.SetSQL(sql);
      // Both arms of the conditional need the same type, and Open returns nothing, so the row
      // count of ExecSQL is cast away.
      EXPECT_THROW(open ? Query.Open() : static_cast<void>(Query.ExecSQL()), TDbError) << name << open;
      EXPECT_FALSE(Query.Active()) << name << open;
    }
  }
  Query.SetSQL("SELECT name FROM t");
  Query.Open();
  // The row is still there, so the DELETE after "SELECT 1;" was not run either; the query also
  // works again after all those failures.
  EXPECT_EQ(Query.FieldAsString(0), "kept");
}

TEST_F(Sqldatabase, ExecSqlCountsRowsOfThisStatementOnly) {
  const std::vector<std::pair<std::string, int>> steps = {
      {"INSERT INTO t (name) VALUES ('a')", 1},
      {"INSERT INTO t (name) SELECT name || 'x' FROM t", 1},
      {"INSERT INTO t (name) SELECT name || 'y' FROM t", 2},
      {"UPDATE t SET n = 1", 4},
      {"CREATE TABLE u (id INTEGER PRIMARY KEY)", 0},
      {"UPDATE t SET n = 2 WHERE name = 'none'", 0},
      {"DELETE FROM t WHERE name LIKE 'a%'", 4},
      {"PRAGMA user_version = 3", 0},
  };
  for (const auto& [sql, rows] : steps) EXPECT_EQ(Exec(sql), rows) << sql;
}

TEST_F(Sqldatabase, OpenWalksRowsToTheEnd) {
  for (const char* name : {"b", "c", "a"}) Exec("INSERT INTO t (name) VALUES (:name)", {{"name", std::string(name)}});
  // Starts at the current row and leaves the query at its end, so a second walk needs First before
  // it.
  auto walk = [&] {
    std::string names;
    for (; !Query.Eof(); Query.Next()) names += Query.FieldAsString("name");
    return names;
  };
  Query.SetSQL("SELECT name FROM t ORDER BY name");
  Query.Open();
  EXPECT_TRUE(Query.Active());
  EXPECT_EQ(walk(), "abc");
  // Stepping on at the end is harmless, but reading a field there throws.
  Query.Next();
  EXPECT_TRUE(Query.Eof());
  EXPECT_THROW(Query.FieldAsString(0), TDbError);
  Query.First();
  EXPECT_EQ(walk(), "abc");
  Query.Close();
  EXPECT_FALSE(Query.Active());

  Query.SetSQL("SELECT name FROM t WHERE name = 'none'");
  Query.Open();
  EXPECT_TRUE(Query.Eof());
}

// SQLite's default file system, made the default under another name while the object
// lives, with its sleeps counted: a connection that finds the file locked sleeps between
// its tries, so the first sleep tells that it waits. (Connections opened meanwhile must be
// closed before it goes.)
class TSleepCount {
 public:
  TSleepCount() : Real_(sqlite3_vfs_find(nullptr)), Vfs_(*Real_) {
    Current = this;
    Vfs_.zName = "qln-sleep-count";
    Vfs_.xSleep = [](sqlite3_vfs*, int microseconds) {
      {
        const std::lock_guard<std::mutex> lock(Current->Lock_);
        ++Current->Sleeps_;
      }
      Current->Slept_.notify_all();
      return Current->Real_->xSleep(Current->Real_, microseconds);
    };
    sqlite3_vfs_register(&Vfs_, 1);
  }
  ~TSleepCount() {
    sqlite3_vfs_unregister(&Vfs_);
    sqlite3_vfs_register(Real_, 1);
    Current = nullptr;
  }
  TSleepCount(const TSleepCount&) = delete;
  TSleepCount& operator=(const TSleepCount&) = delete;

  // The file system under its own name, for a connection whose sleeps do not count.
  const char* RealName() const { return Real_->zName; }
  // Waits until a connection has slept; false after a minute without.
  bool WaitForASleep() {
    std::unique_lock<std::mutex> lock(Lock_);
    return Slept_.wait_for(lock, std::chrono::minutes(1), [this] { return Sleeps_ > 0; });
  }
  int Sleeps() {
    const std::lock_guard<std::mutex> lock(Lock_);
    return Sleeps_;
  }

 private:
  static inline TSleepCount* Current = nullptr;
  sqlite3_vfs* Real_;
  sqlite3_vfs Vfs_;
  std::mutex Lock_;
  std::condition_variable Slept_;
  int Sleeps_ = 0;  // under Lock_
};

// A write that finds the file locked by another connection waits for it: the lock is let
// go only once the write has been seen waiting.
TEST_F(Sqldatabase, WaitsForAShortLockOfAnotherConnection) {
  TSleepCount sleeps;
  TSqlConnection mine;
  mine.DatabasePath = Connection.DatabasePath;
  TSqlQuery query(mine);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open_v2(Connection.DatabasePath.c_str(), &other, SQLITE_OPEN_READWRITE, sleeps.RealName()),
            SQLITE_OK);
  // Its commit waits in turn while the write holds the file for a try.
  sqlite3_busy_timeout(other, 60000);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO t (name) VALUES ('other')", nullptr, nullptr, nullptr),
            SQLITE_OK);
  int committed = -1;
  std::thread holder([&] {
    EXPECT_TRUE(sleeps.WaitForASleep());
    committed = sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  });
  query.SetSQL("INSERT INTO t (name) VALUES ('mine')");
  EXPECT_NO_THROW(EXPECT_EQ(query.ExecSQL(), 1));
  holder.join();
  EXPECT_EQ(committed, SQLITE_OK);
  EXPECT_GT(sleeps.Sleeps(), 0);
  sqlite3_close(other);
  query.SetSQL("SELECT COUNT(*) FROM t");
  query.Open();
  EXPECT_EQ(query.FieldAsInteger(0), 2);
}

// A read transaction keeps its lock from its first read until it ends, then gives the
// file back to writers; an inner one leaves the outer in charge.
TEST_F(Sqldatabase, ReadTransactionHoldsTheFileUntilItEndsOnEveryWayOut) {
  Exec("INSERT INTO t (name) VALUES ('a')");
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(Connection.DatabasePath.c_str(), &other), SQLITE_OK);
  // No busy timeout is set on this handle, so a locked file makes the insert fail at once instead
  // of waiting.
  const auto otherWrites = [other] {
    return sqlite3_exec(other, "INSERT INTO t (name) VALUES ('other')", nullptr, nullptr, nullptr) == SQLITE_OK;
  };
  const auto count = [this] {
    Query.SetSQL("SELECT COUNT(*) FROM t");
    Query.Open();
    const std::int64_t rows = Query.FieldAsInteger(0);
    // With the query closed, any lock that remains belongs to the transaction and not to an
    // unfinished SELECT.
    Query.Close();
    return rows;
  };
  {
    const TSqlReadTransaction outer(Connection);
    EXPECT_EQ(count(), 1);
    { const TSqlReadTransaction inner(Connection); }
    // The inner transaction has ended by now; had it ended the outer one too, this write would
    // succeed.
    EXPECT_FALSE(otherWrites());
    EXPECT_EQ(count(), 1);
  }
  EXPECT_TRUE(otherWrites());
  try {
    const TSqlReadTransaction reading(Connection);
    EXPECT_EQ(count(), 2);
    // Opening this throws while the transaction is alive. Leaving the block destroys it, so the
    // write after the catch succeeds and makes the third row.
    Query.SetSQL("SELECT no_such_column FROM t");
    Query.Open();
  } catch (const TDbError&) {
  }
  EXPECT_TRUE(otherWrites());
  sqlite3_close(other);
  EXPECT_EQ(count(), 3);
}

// A read held from the connect on takes in what AfterConnect reads, lasts over the queries
// of several callers and their own read transactions, and gives the file back to writers
// when it ends; statements kept for their next use serve two queries of one text at once.
TEST_F(Sqldatabase, HeldReadLastsFromTheConnectUntilItEnds) {
  Exec("INSERT INTO t (name) VALUES ('a')");
  Exec("INSERT INTO t (name) VALUES ('b')");
  Connection.Close();
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(Connection.DatabasePath.c_str(), &other), SQLITE_OK);
  const auto otherWrites = [other] {
    return sqlite3_exec(other, "INSERT INTO t (name) VALUES ('other')", nullptr, nullptr, nullptr) == SQLITE_OK;
  };
  std::int64_t seenOnConnect = 0;
  Connection.AfterConnect = [&](TSqlConnection& connection) {
    TSqlQuery query(connection);
    seenOnConnect = ReadInteger(query, "SELECT COUNT(*) FROM t");
  };
  const std::string names = "SELECT name FROM t ORDER BY name";
  {
    const TSqlHeldRead held(Connection);
    EXPECT_EQ(seenOnConnect, 2);
    EXPECT_FALSE(otherWrites());
    { const TSqlReadTransaction inner(Connection); }
    EXPECT_FALSE(otherWrites());
    TSqlQuery second(Connection);
    for (int round = 0; round < 2; ++round) {
      Query.SetSQL(names);
      second.SetSQL(names);
      Query.Open();
      second.Open();
      std::string walked;
      for (; !Query.Eof(); Query.Next(), second.Next()) walked += Query.FieldAsString(0) + second.FieldAsString(0);
      EXPECT_EQ(walked, "aabb") << round;
      Query.Close();
      second.Close();
    }
    Connection.EndHeldRead();
    EXPECT_TRUE(otherWrites());
  }
  {
    const TSqlHeldRead held(Connection);
    EXPECT_EQ(ReadInteger(Query, "SELECT COUNT(*) FROM t"), 3);
    EXPECT_FALSE(otherWrites());
  }
  EXPECT_TRUE(otherWrites());
  sqlite3_close(other);
  EXPECT_EQ(ReadInteger(Query, "SELECT COUNT(*) FROM t"), 4);
}

TEST_F(Sqldatabase, BeforeConnectChoosesTheFileOnEveryConnect) {
  TSqlConnection connection;
  int connects = 0;
  // Runs before the file is opened, so a path set here is the one used. The count reaches 2: once
  // for the query that connects by itself, once for the Open after Close.
  connection.BeforeConnect = [&](TSqlConnection& sender) {
    ++connects;
    sender.DatabasePath = Dir / "chosen.db";
  };
  TSqlQuery query(connection);
  query.SetSQL("PRAGMA application_id");
  query.Open();  // connects by itself; the missing file is created empty
  EXPECT_EQ(query.FieldAsInteger(0), 0);
  EXPECT_TRUE(test::Exists(Dir / "chosen.db"));
  query.Close();
  connection.Close();
  EXPECT_FALSE(connection.Connected());
  connection.Open();
  EXPECT_EQ(connects, 2);

  // The folders no/such do not exist and opening makes only files, so the connect fails.
  connection.BeforeConnect = [&](TSqlConnection& sender) { sender.DatabasePath = Dir / "no/such/dir.db"; };
  connection.Close();
  EXPECT_THROW(connection.Open(), TDbError);
}

TEST(SqldatabaseErrors, CaughtErrorTextNamesTheKindOnly) {
  // Has no base class, so a handler for std::exception would miss it, as it would the thrown int.
  struct TNotStd {};
  const std::vector<std::pair<std::function<void()>, std::string>> cases = {
      {[] { throw TDbError("locked"); }, "DBX error occured."},
      {[] { throw std::invalid_argument("bad number"); }, "RTL error occured."},
      {[] { throw std::out_of_range("index"); }, "RTL error occured."},
      {[] { throw 42; }, "Unknown error occured."},
      {[] { throw TNotStd{}; }, "Unknown error occured."},
  };
  for (const auto& [raise, text] : cases) {
    try {
      raise();
      ADD_FAILURE() << "nothing thrown";
    } catch (...) {
      // CaughtErrorText takes no argument and works on the exception being handled, so it must be
      // called inside the catch block.
      EXPECT_EQ(CaughtErrorText(), text);
    }
  }
}

// A connection that may not follow links, or may only read, never makes a file: not the
// one a planted link names, nor a missing one.
TEST(SqldatabaseOpen, NoLinkFollowedAndNothingMadeWhenSoAsked) {
  test::TTempDir dir;
  const std::string named = dir / "named.db";
  std::filesystem::create_symlink(named, dir / "link.db");
  // The order of the cases matters: named.db must stay missing through the first two, and the
  // third makes it through the link.
  const struct {
    const char* Name;
    std::string Path;
    bool FollowLinks;
    bool OnlyRead;
    bool Made;
  } cases[] = {
      {"a link not to be followed", dir / "link.db", false, false, false},
      {"a missing file only to be read", dir / "named.db", true, true, false},
      {"a link to be followed", dir / "link.db", true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSqlConnection connection;
    connection.DatabasePath = c.Path;
    connection.FollowLinks = c.FollowLinks;
    connection.OnlyRead = c.OnlyRead;
    if (c.Made)
      EXPECT_NO_THROW(connection.Open());
    else
      EXPECT_THROW(connection.Open(), TDbError);
    EXPECT_EQ(test::Exists(named), c.Made);
  }
  // Only the file's own name counts: a link on the way to it is followed.
  std::filesystem::create_directory_symlink(dir.Path(), dir / "linked");
  TSqlConnection through;
  through.DatabasePath = dir / "linked/named.db";
  through.FollowLinks = false;
  EXPECT_NO_THROW(through.Open());
}

}  // namespace
}  // namespace qln
