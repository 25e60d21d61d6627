#pragma once
// Whether a file is a settings database: the two header values the delivered file carries.

#include <string>

#include "platform/Sqldatabase.h"

namespace qln {

// Why the database open on `query` is no settings database (IncorrectIdentificationText or
// IncorrectVersionText); empty when it is one. A database error is thrown.
std::string IdentityProblem(TSqlQuery& query);

// The same for the file at `path`, opened only to read; where SQLite
// cannot read it as a database, its reason.
std::string FileIdentityProblem(const std::string& path);

}  // namespace qln
