#pragma once
// What makes a file qln.dat: its two header values, which the delivered file carries and
// the program only checks, the nine tables, in the order they are created (a table
// before the tables that refer to it), and the indexes that find a batch's or a profile's
// rows without reading whole tables.

#include <cstdint>

namespace qln {

inline constexpr std::int64_t DatabaseApplicationId = 0x5A565430;  // "ZVT0"
inline constexpr std::int64_t DatabaseUserVersion = 1;
inline constexpr const char* IncorrectIdentificationText = "Incorrect database identification.";
inline constexpr const char* IncorrectVersionText = "Incorrect database version.";

inline constexpr const char* CreateTableStatements[] = {
    "CREATE TABLE IF NOT EXISTS `batchtypes` ("
    "`BTID` INTEGER PRIMARY KEY AUTOINCREMENT, "
    "`BTname` TEXT)",

    "CREATE TABLE IF NOT EXISTS `profiletypes` ("
    "`PTID` INTEGER PRIMARY KEY AUTOINCREMENT, "
    "`PTname` TEXT)",

    "CREATE TABLE IF NOT EXISTS `recentbat` ("
    "`RBID` INTEGER PRIMARY KEY AUTOINCREMENT, "
    "`RBbatchID` INTEGER REFERENCES `batchtypes`(`BTID`), "
    "`RBorder` INTEGER)",

    "CREATE TABLE IF NOT EXISTS `batches` ("
    "`BATID` INTEGER PRIMARY KEY AUTOINCREMENT, "
    "`BATbatchID` INTEGER REFERENCES `batchtypes`(`BTID`), "
    "`BATprofileID` INTEGER REFERENCES `profiletypes`(`PTID`), "
    "`BATorder` INTEGER)",

    "CREATE TABLE IF NOT EXISTS `sourcetargets` ("
    "`SATID` INTEGER PRIMARY KEY AUTOINCREMENT, "
    "`SATprofileID` INTEGER REFERENCES `profiletypes`(`PTID`), "
    "`SATisDir` INTEGER DEFAULT 0, "
    "`SATsource` TEXT DEFAULT '', "
    "`SATfilter` TEXT DEFAULT '*.html', "
    "`SATcoding` INTEGER DEFAULT 1, "
    "`SATsame` INTEGER DEFAULT 0, "
    "`SATtarget` TEXT DEFAULT '', "
    "`SATaddPre` INTEGER DEFAULT 0, "
    "`SATpreName` TEXT DEFAULT '', "
    "`SATaddPost` INTEGER DEFAULT 0, "
    "`SATpostName` TEXT DEFAULT '', "
    "`SATorder` INTEGER DEFAULT 1)",

    "CREATE TABLE IF NOT EXISTS `triggers` ("
    "`TRGID` INTEGER PRIMARY KEY AUTOINCREMENT, "
    "`TRGprofileID` INTEGER REFERENCES `profiletypes`(`PTID`), "
    "`TRGusePattern` INTEGER DEFAULT 0, "
    "`TRGpattern` TEXT DEFAULT '', "
    "`TRGpatternMode` INTEGER DEFAULT 2, "
    "`TRGuseLength` INTEGER DEFAULT 0, "
    "`TRGlength` INTEGER DEFAULT 0, "
    "`TRGlengthMode` INTEGER DEFAULT 2)",

    "CREATE TABLE IF NOT EXISTS `selections` ("
    "`SELID` INTEGER PRIMARY KEY AUTOINCREMENT, "
    "`SELprofileID` INTEGER REFERENCES `profiletypes`(`PTID`), "
    "`SELallLines` INTEGER DEFAULT 1, "
    "`SELuseSame` INTEGER DEFAULT 0, "
    "`SELsamePtrn` TEXT DEFAULT '', "
    "`SELuseStart` INTEGER DEFAULT 0, "
    "`SELstartPtrn` TEXT DEFAULT '', "
    "`SELuseContain` INTEGER DEFAULT 0, "
    "`SELcontainPtrn` TEXT DEFAULT '', "
    "`SELuseEnd` INTEGER DEFAULT 0, "
    "`SELendPtrn` TEXT DEFAULT '', "
    "`SELuseLength` INTEGER DEFAULT 0, "
    "`SELlength` INTEGER DEFAULT 0, "
    "`SELlengthMode` INTEGER DEFAULT 2)",

    "CREATE TABLE IF NOT EXISTS `actions` ("
    "`ACTID` INTEGER PRIMARY KEY AUTOINCREMENT, "
    "`ACTprofileID` INTEGER REFERENCES `profiletypes`(`PTID`), "
    "`ACTpattern` TEXT DEFAULT '', "
    "`ACTreplace` TEXT DEFAULT '', "
    "`ACTpos1zero` INTEGER DEFAULT 0, "
    "`ACTpos1` INTEGER DEFAULT 0, "
    "`ACTpos2zero` INTEGER DEFAULT 0, "
    "`ACTpos2` INTEGER DEFAULT 0, "
    "`ACTindex` INTEGER DEFAULT 2)",

    "CREATE TABLE IF NOT EXISTS `ranges` ("
    "`RNGID` INTEGER PRIMARY KEY AUTOINCREMENT, "
    "`RNGprofileID` INTEGER REFERENCES `profiletypes`(`PTID`), "
    "`RNGfull` INTEGER DEFAULT 1, "
    "`RNGlines` INTEGER DEFAULT 0, "
    "`RNGuseTo` INTEGER DEFAULT 0, "
    "`RNGfromLine` INTEGER DEFAULT 0, "
    "`RNGtoLine` INTEGER DEFAULT 0, "
    "`RNGuseTa` INTEGER DEFAULT 0, "
    "`RNGtaID` INTEGER REFERENCES `triggers`(`TRGID`), "
    "`RNGtaFrom` INTEGER DEFAULT 0, "
    "`RNGtaInRange` INTEGER DEFAULT 0, "
    "`RNGuseTb` INTEGER DEFAULT 0, "
    "`RNGtbID` INTEGER REFERENCES `triggers`(`TRGID`), "
    "`RNGtbMode` INTEGER DEFAULT 0, "
    "`RNGtrgLines` INTEGER DEFAULT 0, "
    "`RNGuseTc` INTEGER DEFAULT 0, "
    "`RNGtcID` INTEGER REFERENCES `triggers`(`TRGID`), "
    "`RNGtcInRange` INTEGER DEFAULT 0, "
    "`RNGuseTd` INTEGER DEFAULT 0, "
    "`RNGtdID` INTEGER REFERENCES `triggers`(`TRGID`), "
    "`RNGtdMode` INTEGER DEFAULT 0, "
    "`RNGmulti` INTEGER DEFAULT 0)",
};

// The range columns that name the triggers A, B, C, D.
inline constexpr const char* RangeTriggerColumns[] = {"RNGtaID", "RNGtbID", "RNGtcID", "RNGtdID"};

// An index on one column. The tables themselves stay as they always were, so any program
// that reads a settings file still reads it.
struct TSchemaIndex {
  const char* Name;
  const char* Table;
  const char* Column;
};

// Every column that rows are looked up by: their owner's key, and the names that runs are
// started by. The pattern settings' table (Patternsettings.h) is made where its index is.
inline constexpr TSchemaIndex SchemaIndexes[] = {
    {"batchtypes_BTname", "batchtypes", "BTname"},
    {"profiletypes_PTname", "profiletypes", "PTname"},
    {"recentbat_RBbatchID", "recentbat", "RBbatchID"},
    {"batches_BATbatchID", "batches", "BATbatchID"},
    {"batches_BATprofileID", "batches", "BATprofileID"},
    {"sourcetargets_SATprofileID", "sourcetargets", "SATprofileID"},
    {"triggers_TRGprofileID", "triggers", "TRGprofileID"},
    {"selections_SELprofileID", "selections", "SELprofileID"},
    {"actions_ACTprofileID", "actions", "ACTprofileID"},
    {"ranges_RNGprofileID", "ranges", "RNGprofileID"},
    {"sourcerules_SRLrowID", "sourcerules", "SRLrowID"},
    {"patterns_PATprofileID", "patterns", "PATprofileID"},
};

}  // namespace qln
