// Unattended runs of the installed qln whose profiles change lines: range by triggers,
// selection, action, over real-looking files in several codings.

#include <filesystem>
#include <string>

#include "gtest/gtest.h"
#include "platform/Codepage.h"
#include "support/Testsupport.h"

namespace qln {
namespace {

using test::ReadFile;
using test::WriteFile;
namespace fs = std::filesystem;

// Returns the raw bytes to write to or compare with a file. No byte order mark is added here: a
// caller that wants one starts its text with the UTF-8 mark EF BB BF, as the settings text does.
std::string Utf16LE(const std::string& utf8) {
  std::string bytes;
  EncodeUtf16(Utf8ToUtf16(utf8), false, bytes);
  return bytes;
}

// Log lines, each ended by CR LF as in the log file.
std::string LogText(std::initializer_list<std::string> lines) {
  std::string text;
  // An entry may itself hold a CR LF, as the SOURCE and TARGET pairs do; it then stands for two
  // lines of the log.
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// GoogleTest builds a new fixture for each test, so each has its own temporary folder, database
// and installed program. A test writes its input files, sets up profiles as database rows, starts
// the program through Run, and then compares the output files and the log.
class LinerulesRun : public testing::Test {
 protected:
  void SetUp() override {
    test::MakeDatabaseWithTables(Db);
    // The out folder has to be there before the run, because a target in a folder that does not
    // exist is an error to qln.
    for (const char* dir : {"site", "conf", "out"}) fs::create_directory(Dir / dir);
    Qln = test::InstallQln(Dir.Path());
  }
  void Sql(const std::string& sql) { test::ExecSql(Db, sql); }
  // Runs qln with the log file run.log, which says `said` on standard error; the exit status.
  int Run(const std::string& nameSwitch, const std::string& said = "") {
    // The name switch is one argument and no shell splits it, so a profile name with a space needs
    // no quotes. The division binds tighter than the plus, so the log path is built before "/l:"
    // is put in front.
    const test::TRunResult result = test::RunProgram(Qln, {nameSwitch, "/l:" + Dir / "run.log"});
    // EXPECT rather than ASSERT: ASSERT returns without a value, which a function returning int
    // cannot do.
    EXPECT_EQ(result.Stderr, said);
    return result.ExitStatus;
  }
  // Builds a WHERE condition that reaches a trigger through the profile's ranges row, whose given
  // column holds the trigger's id.
  std::string Trigger(int profileId, const char* column) {
    return "TRGID = (SELECT " + std::string(column) + " FROM ranges WHERE RNGprofileID = " + std::to_string(profileId) +
           ")";
  }

  test::TTempDir Dir;
  // Initialized from Dir, so it must stay declared after it.
  std::string Db = Dir / "qln.dat";
  std::string Qln;
};

// In every *.html file, the first "http:" of each line between the line holding "<head>"
// and the line holding "</head>" becomes "https:". In a UTF-16 LE file with a byte order
// mark, a line "enabled=1" is put after every line that starts with "[section]".
TEST_F(LinerulesRun, BatchOfTwoProfilesRewritesTheTree) {
  // The script line holds "http:" twice, to show that one replacement is made per line; the link
  // in the body lies outside the range and must stay.
  const std::string index =
      "<!DOCTYPE html>\r\n"
      "<html>\r\n"
      "<head>\r\n"
      "  <link rel=\"stylesheet\" href=\"http://cdn.example.com/site.css\">\r\n"
      "  <script src=\"http://cdn.example.com/a.js\"></script><script src=\"http://cdn.example.com/b.js\"></script>\r\n"
      "  <title>Home</title>\r\n"
      "</head>\r\n"
      "<body>\r\n"
      "  <a href=\"http://example.com/\">Example</a>\r\n"
      "</body>\r\n"
      "</html>\r\n";
  // The literal is broken after \x9C because a hex escape takes in every hex digit that follows,
  // and the "be" of "ber" would be read as part of it. The lines end in LF and the last has no
  // end, unlike in index.html.
  const std::string about = "\xEF\xBB\xBF<html>\n"
                            "<head><meta charset=\"utf-8\"><base href=\"http://example.com/\">\n"
                            "<link href=\"http://fonts.example.com/\xC3\x9C"
                            "ber.css\">\n"
                            "<!-- http: and again http: -->\n"
                            "</head>\n"
                            "<body>Caf\xC3\xA9 http://example.com/</body>\n"
                            "</html>";
  // Its content would fit the range and the selection, so only the *.html filter keeps it out.
  const std::string notes = "<head>\nhttp://example.com/\n</head>\n";
  const std::string settings = Utf16LE(
      "\xEF\xBB\xBF[general]\r\nname=\xCE\xA9mega\r\n[section]\r\nkey=1\r\n[section] two\r\n[other]\r\n[section]");
  WriteFile(Dir / "site/index.html", index);
  WriteFile(Dir / "site/about.html", about);
  WriteFile(Dir / "site/notes.txt", notes);
  WriteFile(Dir / "conf/settings.ini", settings);

  const int links = test::AddCopyProfile(Db, "Secure links");
  test::AddSourceTarget(
      Db, links,
      {.IsDir = true, .Source = Dir / "site/", .Filter = "*.html", .Coding = CodingUtf8, .Target = Dir / "out/"});
  const std::string linksId = std::to_string(links);
  // These statements change rows that AddCopyProfile must already have made: an UPDATE that
  // matches no row succeeds without a word.
  Sql("UPDATE ranges SET RNGfull = 0, RNGuseTa = 1, RNGtaFrom = 1, RNGuseTc = 1, RNGmulti = 1 "
      "WHERE RNGprofileID = " +
      linksId +
      ";"
      "UPDATE triggers SET TRGusePattern = 1, TRGpattern = '<head>', TRGpatternMode = 2 WHERE " +
      Trigger(links, "RNGtaID") +
      ";"
      "UPDATE triggers SET TRGusePattern = 1, TRGpattern = '</head>', TRGpatternMode = 2 WHERE " +
      Trigger(links, "RNGtcID") +
      ";"
      "UPDATE selections SET SELallLines = 0, SELuseContain = 1, SELcontainPtrn = 'http:' "
      "WHERE SELprofileID = " +
      linksId +
      ";"
      "UPDATE actions SET ACTindex = 19, ACTpattern = 'http:', ACTreplace = 'https:' "
      "WHERE ACTprofileID = " +
      linksId);

  const int sections = test::AddCopyProfile(Db, "Sections");
  // The suffix goes before the extension, so settings.ini is written as settings_new.ini.
  test::AddSourceTarget(Db, sections,
                        {.Source = Dir / "conf/settings.ini",
                         .Coding = CodingUtf16LE,
                         .Target = Dir / "out/settings.ini",
                         .AddPost = true,
                         .PostName = "_new"});
  const std::string sectionsId = std::to_string(sections);
  // The range is left as the profile was created, which takes in the whole file: the log counts 7
  // of 7 lines in range.
  Sql("UPDATE selections SET SELallLines = 0, SELuseStart = 1, SELstartPtrn = '[section]' "
      "WHERE SELprofileID = " +
      sectionsId +
      ";"
      "UPDATE actions SET ACTindex = 3, ACTreplace = 'enabled=1' WHERE ACTprofileID = " +
      sectionsId);
  test::AddBatch(Db, "Nightly", {links, sections});

  EXPECT_EQ(Run("/b:Nightly"), 0);

  EXPECT_EQ(ReadFile(Dir / "out/index.html"),
            "<!DOCTYPE html>\r\n"
            "<html>\r\n"
            "<head>\r\n"
            "  <link rel=\"stylesheet\" href=\"https://cdn.example.com/site.css\">\r\n"
            "  <script src=\"https://cdn.example.com/a.js\"></script><script src=\"http://cdn.example.com/b.js\">"
            "</script>\r\n"
            "  <title>Home</title>\r\n"
            "</head>\r\n"
            "<body>\r\n"
            "  <a href=\"http://example.com/\">Example</a>\r\n"
            "</body>\r\n"
            "</html>\r\n");
  // The base link keeps "http:" because it is on the line with "<head>", which is itself outside
  // the range. That leaves 2 lines in range, and in the second only the first "http:" changes.
  EXPECT_EQ(ReadFile(Dir / "out/about.html"), "\xEF\xBB\xBF<html>\n"
                                              "<head><meta charset=\"utf-8\"><base href=\"http://example.com/\">\n"
                                              "<link href=\"https://fonts.example.com/\xC3\x9C"
                                              "ber.css\">\n"
                                              "<!-- https: and again http: -->\n"
                                              "</head>\n"
                                              "<body>Caf\xC3\xA9 http://example.com/</body>\n"
                                              "</html>");
  // The last line had no line end: it is ended before the new line.
  EXPECT_EQ(ReadFile(Dir / "out/settings_new.ini"),
            Utf16LE("\xEF\xBB\xBF[general]\r\nname=\xCE\xA9mega\r\n[section]\r\nenabled=1\r\nkey=1\r\n"
                    "[section] two\r\nenabled=1\r\n[other]\r\n[section]\r\nenabled=1\r\n"));
  EXPECT_FALSE(test::Exists(Dir / "out/notes.txt"));
  EXPECT_EQ(ReadFile(Dir / "site/index.html"), index);
  EXPECT_EQ(ReadFile(Dir / "conf/settings.ini"), settings);

  // The files are expected in name order, about.html first, though index.html was written first.
  // Lines in file counts the source: 7 for settings.ini, though its output has 10 after three
  // insertions.
  EXPECT_EQ(ReadFile(Dir / "run.log"),
            LogText({"Open Batch", "Open profile: Secure links",
                     "SOURCE: " + Dir / "site/about.html" + "\r\nTARGET: " + Dir / "out/about.html",
                     "Lines in file: 7,  Lines in range: 2,  Selected: 2,  Modified: 2",
                     "SOURCE: " + Dir / "site/index.html" + "\r\nTARGET: " + Dir / "out/index.html",
                     "Lines in file: 11,  Lines in range: 3,  Selected: 2,  Modified: 2", "Close profile: Secure links",
                     "Open profile: Sections",
                     "SOURCE: " + Dir / "conf/settings.ini" + "\r\nTARGET: " + Dir / "out/settings_new.ini",
                     "Lines in file: 7,  Lines in range: 7,  Selected: 3,  Modified: 3", "Close profile: Sections"}));
}

TEST_F(LinerulesRun, MissingSelectionStopsTheProfile) {
  WriteFile(Dir / "site/index.html", "<head>\r\n");
  const int id = test::AddCopyProfile(Db, "No selection");
  test::AddSourceTarget(Db, id, {.Source = Dir / "site/index.html", .Target = Dir / "out/index.html"});
  // The profile itself remains, so its name is still found and the run fails on the missing row
  // instead.
  Sql("DELETE FROM selections WHERE SELprofileID = " + std::to_string(id));

  EXPECT_EQ(Run("/p:No selection", "qln: No selection: Error: Selection parameters are empty. Profile: No selection\n"),
            1);
  // This is the whole log: the run stops before any "Open profile" line, and the log lacks the
  // program and profile prefix that standard error has.
  EXPECT_EQ(ReadFile(Dir / "run.log"), LogText({"Error: Selection parameters are empty. Profile: No selection"}));
  EXPECT_FALSE(test::Exists(Dir / "out/index.html"));
}

}  // namespace
}  // namespace qln
