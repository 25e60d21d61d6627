// Profiles as text without a database: random documents give their values back, and
// every fault of a hostile document is named where it stands, with its value.

#include "store/Profiledocument.h"

#include <string>

#include "engine/rules/Rulepattern.h"
#include "gtest/gtest.h"
#include "support/Randomprofile.h"

namespace qln::test {
namespace {

TEST(Profiledocument, RandomDocumentsReadBackAsWrittenInTheSameText) {
  TRandomProfiles random(27);
  for (int n = 0; n < 400; ++n) {
    SCOPED_TRACE(n);
    const TProfileDocument document = random.Document();
    std::string text, again, error;
    // A random document must be one that the format can hold, so a refusal to write is a failure
    // here and prints its reason.
    ASSERT_TRUE(WriteProfileDocument(document, text, error)) << error;
    TProfileDocument read;
    TDocumentError fault;
    // PatternProblem is handed in as the judge of patterns, so a random expression has to be valid
    // as well. On failure the place, the message and the whole text are printed, as the text is
    // needed to repeat the case.
    ASSERT_TRUE(ReadProfileDocument(text, read, fault, PatternProblem))
        << fault.Line << ":" << fault.Column << " " << fault.Message << "\n"
        << text;
    EXPECT_EQ(read, document) << text;
    ASSERT_TRUE(WriteProfileDocument(read, again, error));
    // Equal documents alone would not show a text that changes from one writing to the next.
    // Writing what was read must give the same bytes.
    EXPECT_EQ(again, text);
  }
}

TEST(Profiledocument, BeginsWithItsFormatAndNamesNamedValues) {
  TProfileDocument document;
  document.Profiles.resize(1);
  TProfileSettings& settings = document.Profiles[0].Settings;
  settings.Name = "Web pages";
  settings.Rows = {NewSourceTarget()};
  // The range is set along with the triggers because the reader refuses triggers without a range.
  settings.Range = NewRange();
  settings.Triggers.fill(NewTrigger());
  settings.Action = {.ACTpattern = u"foo", .ACTreplace = u"FOO", .ACTindex = ActReplacePattern};
  std::string text, error;
  ASSERT_TRUE(WriteProfileDocument(document, text, error));
  // The format line has to come before everything else in the text.
  EXPECT_TRUE(text.starts_with("format = 1\n")) << text;
  for (const char* line :
       {"action = \"replace pattern\"\n", "coding = \"UTF-8\"\n", "kind = \"file\"\n", "pattern-mode = \"contain\"\n",
        "length-mode = \"longer\"\n", "trigger-b-mode = \"after\"\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

// Every pattern key K has K-ignore-case, K-whole-word and K-regex, and the action
// every-match: written only when on, so a document of literal patterns is as it was.
TEST(Profiledocument, PatternSettingsAreWrittenOnlyWhenOn) {
  TProfileDocument document;
  document.Profiles.resize(1);
  TProfileSettings& settings = document.Profiles[0].Settings;
  settings.Name = "P";
  settings.Range = NewRange();
  settings.Triggers.fill(NewTrigger());
  settings.Selection = NewSelection();
  // The pattern looks like an expression but its flag is off. How a pattern looks must not decide
  // anything, so no "-regex" key may appear in the plain text.
  settings.Action = {.ACTpattern = u"(\\w+)", .ACTreplace = u"<$1>", .ACTindex = ActReplacePattern};
  std::string plain, text, error;
  ASSERT_TRUE(WriteProfileDocument(document, plain, error));
  EXPECT_EQ(plain.find("-regex"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("every-match"), std::string::npos) << plain;
  // Each setting is turned on at a different pattern, so that a key written under the wrong
  // pattern's name is noticed. The action's every-match has a key without a prefix.
  settings.Triggers[TriggerC].TRGflags.WholeWord = 1;
  settings.Selection.SELcontainFlags.IgnoreCase = 1;
  settings.Selection.SELendFlags.Regex = 1;
  settings.Action.ACTflags.Regex = 1;
  settings.Action.ACTeveryMatch = 1;
  ASSERT_TRUE(WriteProfileDocument(document, text, error));
  for (const char* line :
       {"[profile.triggers.C]\nlength = 0\nlength-mode = \"longer\"\npattern = \"\"\n"
        "pattern-mode = \"contain\"\npattern-whole-word = true\n",
        "contain-ignore-case = true\n", "end-regex = true\n", "every-match = true\n", "pattern-regex = true\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  // Case is ignored for "contain" alone, and its key "contain-ignore-case" does not include the
  // text searched for here. A hit would mean that a trigger or the action wrote a setting that is
  // off.
  EXPECT_EQ(text.find("pattern-ignore-case"), std::string::npos);
  TProfileDocument read;
  TDocumentError fault;
  ASSERT_TRUE(ReadProfileDocument(text, read, fault, PatternProblem)) << fault.Message;
  // Flags left out of the text must come back as off, or the documents would differ.
  EXPECT_EQ(read, document);
}

TEST(Profiledocument, AValueWithoutANameIsNotWritten) {
  TProfileDocument document;
  document.Profiles.resize(1);
  document.Profiles[0].Settings.Name = "Odd";
  // The format writes actions by name, so a number without one makes the writing fail. The message
  // gives the profile and the number, so that the odd value can be found.
  document.Profiles[0].Settings.Action.ACTindex = 25;
  std::string text, error;
  EXPECT_FALSE(WriteProfileDocument(document, text, error));
  EXPECT_EQ(error, "profile 'Odd': action 25 has no name in the format");
}

TEST(Profiledocument, TextsReadInEveryFormTomlHas) {
  // The pattern is in a literal string, where TOML leaves the backslash alone, so it stays a,
  // backslash, b. The replacement is in a basic string: the backslash at the line's end swallows
  // the break and the blanks after it. The first two accented letters are plain UTF-8 bytes, both
  // the same letter, and the last character is a TOML escape.
  const std::string text = "format = 1\n[[profile]]\nname = 'P'\n[profile.action]\naction = 'replace pattern'\n"
                           "pattern = '''a\\b'''\nreplacement = \"\"\"x\\\n   \u00E9\xC3\xA9\\U0001F600\"\"\"\n";
  TProfileDocument document;
  TDocumentError error;
  ASSERT_TRUE(ReadProfileDocument(text, document, error, PatternProblem)) << error.Message;
  EXPECT_EQ(document.Profiles[0].Settings.Action.ACTpattern, u"a\\b");
  // The last character lies beyond 16 bits and so takes two units of the UTF-16 text.
  EXPECT_EQ(document.Profiles[0].Settings.Action.ACTreplace, u"x\u00E9\u00E9\U0001F600");
}

// A directory row's source names a folder: with or without its final "/", it is kept with
// one (the window adds it always); a file row's source and an empty one stay as written.
TEST(Profiledocument, DirectorySourcesAreKeptWithTheirFinalSlash) {
  const struct {
    const char* Kind;
    const char* Source;
    const char* Kept;
  } cases[] = {
      {"directory", "/srv/site", "/srv/site/"},
      {"directory tree", "/srv/site", "/srv/site/"},
      {"directory tree", "/srv/site/", "/srv/site/"},
      {"file", "/srv/site", "/srv/site"},
      {"directory tree", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Kind) + " " + c.Source);
    const std::string text = std::string("format = 1\n[[profile]]\nname = 'P'\n[[profile.rows]]\nkind = '") + c.Kind +
                             "'\nsource = '" + c.Source + "'\n";
    TProfileDocument document;
    TDocumentError error;
    ASSERT_TRUE(ReadProfileDocument(text, document, error, PatternProblem)) << error.Message;
    // A slash is added just where it is missing, so "/srv/site/" does not become "/srv/site//".
    // The empty source has to stay empty, since with a slash it would name the root directory.
    EXPECT_EQ(document.Profiles[0].Settings.Rows[0].SATsource, c.Kept);
  }
}

// A document, and where and how reading it fails.
struct THostile {
  std::string Text;
  // Both count from 1. A wrong value is named where the value begins: in "from-line = '3'" the
  // quote is column 13. An unknown key is named where the key begins, and a wrong list element at
  // that element. Both are 0 when the document is too large, a fault that has no place in the
  // text.
  int Line, Column;
  // The full text is compared. Messages that begin "Error while parsing" come from the TOML
  // parser, so another release of that library may word them differently; the others are the
  // reader's own.
  std::string Message;
};

TEST(Profiledocument, HostileDocumentsAreRefusedNamingPlaceAndValue) {
  const std::string head = "format = 1\n[[profile]]\nname = 'P'\n";
  // One key of 100001 parts, which would mean as many nested tables. It is refused by its count of
  // dots, with the reader's own message, and not by the parser.
  const std::string deep = "x" + [] {
    std::string dots;
    for (int n = 0; n < 100000; ++n) dots += ".x";
    return dots;
  }() + " = 1\n";
  // Several cases stand just past a limit. 2147483648 is one more than the largest line number,
  // and the long name has 31 characters where 30 are allowed. Of the 300 brackets the first is at
  // column 11, so the 257th, one deeper than the 256 permitted, is at 267. The case filled with
  // "#" exceeds the size limit by its 11 characters of format line.
  const THostile cases[] = {
      {"", 1, 1, "the document does not say its format (format = 1)"},
      {"format = 2\n[[profile]]\nname = 'P'\n", 1, 10, "format = 2: this qln reads format 1"},
      {"format = 1\n", 1, 1, "the document holds neither a batch nor a profile"},
      {"format = 1\nformat = 1\n", 2, 10,
       "Error while parsing key-value pair: cannot redefine existing integer 'format'"},
      {head + "colour = 'red'\n", 4, 1, "unknown key 'colour' in a profile"},
      {head + "[profile.range]\nfrom-lines = 1\n", 5, 1, "unknown key 'from-lines' in the range"},
      {head + "[profile.range]\nfrom-line = '3'\n", 5, 13, "from-line = \"3\": not a whole number"},
      {head + "[profile.range]\nfrom-line = 1.5\n", 5, 13, "from-line = 1.5: not a whole number"},
      {head + "[profile.range]\nfrom-line = -1\n", 5, 13, "from-line = -1: not a whole number from 0 to 2147483647"},
      {head + "[profile.range]\nto-line = 2147483648\n", 5, 11,
       "to-line = 2147483648: not a whole number from 0 to 2147483647"},
      {head + "[profile.range]\nfull = 1\n", 5, 8, "full = 1: not true or false"},
      {head + "[profile.range]\nlines = true\nuse-to-line = true\nfrom-line = 5\nto-line = 3\n", 8, 11,
       "to-line = 3: to-line 3 is before from-line 5"},
      {head + "[profile.range]\ntrigger-b-mode = 'before'\n", 5, 18,
       "trigger-b-mode = \"before\": not one of 'after', 'including', 'only'"},
      {head + "[profile.triggers.E]\n", 4, 19, "unknown key 'E' in the triggers"},
      {head + "[profile.triggers.A]\n", 4, 1, "triggers without a range"},
      {head + "[[profile.rows]]\ncoding = 'UTF-9'\n", 5, 10,
       "coding = \"UTF-9\": not one of 'ANSI', 'UTF-8', 'UTF-16 LE', 'UTF-16 BE'"},
      {head + "[[profile.rows]]\nsource = \"/a\\u0000b\"\n", 5, 10, "source = \"/a\\u0000b\": holds a NUL character"},
      {head + "[[profile.rows]]\nfilter = 'a/*.html'\n", 5, 10,
       "filter = \"a/*.html\": a filter holds none of \" ' \\ / < > : |"},
      {head + "rows = 'none'\n", 4, 8, "rows = \"none\": not a list of rows"},
      {head + "[[profile.rows]]\nkind = 'directory'\nexclude = 'build/'\n", 6, 11,
       "exclude = \"build/\": not a list of wildcards"},
      {head + "[[profile.rows]]\nkind = 'directory'\nexclude = ['a', '']\n", 6, 17,
       "exclude = \"\": an exclude is a wildcard of one line, not empty"},
      {head + "[[profile.rows]]\nkind = 'directory'\nexclude = [\"a\\nb\"]\n", 6, 12,
       "exclude = \"a\\nb\": an exclude is a wildcard of one line, not empty"},
      {head + "[[profile.rows]]\nkind = 'directory tree'\nhidden = 1\n", 6, 10, "hidden = 1: not true or false"},
      {head + "[[profile.rows]]\nignore-files = true\n", 5, 16, "ignore-files = true: only a directory row has it"},
      {head + "[profile.action]\naction = 'replace pattern'\npattern = 'x'\n", 5, 10,
       "action = \"replace pattern\": needs a replacement"},
      {head + "[profile.action]\naction = 'remove between positions'\nuse-position-1 = true\n", 5, 10,
       "action = \"remove between positions\": needs position 2"},
      {head + "[profile.action]\nuse-position-1 = true\nposition-1 = 9\nuse-position-2 = true\nposition-2 = 8\n", 8, 14,
       "position-2 = 8: position-2 8 is before position-1 9"},
      {"format = 1\n[[profile]]\nname = 'it''s'\n", 3, 12,
       "Error while parsing key-value pair: expected a comment or whitespace, saw '''"},
      {"format = 1\n[[profile]]\nname = \"it's\"\n", 3, 8,
       "name = \"it's\": a name is 1 to 30 characters without \" ' \\ or a control character, and does not begin "
       "with a blank"},
      {"format = 1\n[[profile]]\nname = ' P'\n", 3, 8,
       "name = \" P\": a name is 1 to 30 characters without \" ' \\ or a control character, and does not begin with a "
       "blank"},
      {"format = 1\n[[profile]]\nname = 'abcdefghijabcdefghijabcdefghijX'\n", 3, 8,
       "name = \"abcdefghijabcdefghijabcdefghijX\": a name is 1 to 30 characters without \" ' \\ or a control "
       "character, and does not begin with a blank"},
      {"format = 1\n[[profile]]\nrows = []\n", 2, 1, "a profile without a name"},
      {head + "[[profile]]\nname = 'P'\n", 5, 8, "name = \"P\": a profile of this name stands earlier in the document"},
      {"format = 1\n[batch]\nname = 'B'\nprofiles = ['P', 'Q']\n" + head.substr(11), 4, 18,
       "profiles = \"Q\": no profile of this name in the document"},
      {"format = 1\n[batch]\nname = 'B'\nprofiles = [1]\n", 4, 13, "profiles = 1: not a text in quotes"},
      {"format = 1\nbatch = 'B'\n", 2, 9, "batch = \"B\": not a table"},
      {"format = 1\nprofile = " + std::string(300, '[') + "\n", 2, 267,
       "Error while parsing value: exceeded maximum nested value depth of 256 (TOML_MAX_NESTED_VALUES)"},
      {"format = 1\n" + deep, 2, 1, "more than 16 dots in one line"},
      {"format = 1\nk = 2026-01-04t:\n", 2, 16, "Error while parsing time: expected 2-digit hour, saw ':'"},
      {"format = 1\n-\xEF\xB3\xBF = 1\n", 2, 2, "Error while parsing key-value pair: expected '=', saw '\xEF\xB3\xBF'"},
      {"format = 1\n" + std::string(ProfileDocumentLimit, '#'), 0, 0, "the document is larger than 16 MiB"},
      {head + "[profile.selection]\ncontain = 'a(b'\ncontain-regex = true\n", 5, 11,
       "contain = \"a(b\": not a valid regular expression: missing closing parenthesis at 3"},
      {head + "[profile.range]\n[profile.triggers.B]\npattern = '[z-a]'\npattern-regex = true\n", 6, 11,
       "pattern = \"[z-a]\": not a valid regular expression: range out of order in character class at 3"},
      {head + "[profile.action]\naction = 'replace pattern'\npattern = '(x)'\nreplacement = '$2'\n"
              "pattern-regex = true\n",
       7, 15, "replacement = \"$2\": not a valid replacement for the regular expression: unknown substring at 2"},
      {head + "[profile.action]\npattern-regex = 'yes'\n", 5, 17, "pattern-regex = \"yes\": not true or false"},
      {head + "[profile.action]\nevery-match = 1\n", 5, 15, "every-match = 1: not true or false"},
  };
  for (const THostile& c : cases) {
    // Cut short because some texts are huge, one of them over 16 MiB, and would fill the output of
    // a failing case.
    SCOPED_TRACE(c.Text.substr(0, 200));
    // Made anew for each case, so nothing left by an earlier refusal can make a later one look
    // right.
    TProfileDocument document;
    TDocumentError error;
    EXPECT_FALSE(ReadProfileDocument(c.Text, document, error, PatternProblem));
    EXPECT_EQ(error.Message, c.Message);
    // Line and column are checked apart from the message, as a right message at a wrong place
    // would send the reader of a long document to the wrong line.
    EXPECT_EQ(error.Line, c.Line);
    EXPECT_EQ(error.Column, c.Column);
  }
}

}  // namespace
}  // namespace qln::test
