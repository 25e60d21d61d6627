#pragma once
// Reading steps shared by the profile processor and the three rule objects.

#include <string>

#include "platform/Sqldatabase.h"

namespace qln {

// The profile's PTname, or "" when there is no such row. Leaves the query closed.
std::string ReadProfileName(TSqlQuery& query, int profileId);

// Closes the query, sets `sql` and opens it: true when a first row came back.
bool OpenFirstRow(TSqlQuery& query, const std::string& sql);

}  // namespace qln
