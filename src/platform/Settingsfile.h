#pragma once
// Where the settings database lives. A qln.dat beside the executable wins: the portable
// layout of build trees, tests and copies on a stick. Otherwise every user keeps one of
// their own, $XDG_DATA_HOME/quillon/qln.dat, made on first start as a copy of the empty
// database the installation delivers (share/quillon/qln.dat beside the bin directory).

#include <string>

namespace qln {

// The settings database in use. Only looks: the per-user file may not exist yet.
// Everything that opens the database, or names it in a message, asks here.
std::string SettingsDatabasePath();

// The per-user database below `xdgDataHome` (may be null). An XDG_DATA_HOME that is unset,
// empty or not absolute counts as `home`/.local/share; empty when `home` is not absolute.
std::string PerUserDatabasePath(const char* xdgDataHome, const std::string& home);

// The empty database delivered with the installation whose executable lies in
// `executableDirectory` (with its trailing "/").
std::string DeliveredDatabasePath(const std::string& executableDirectory);

// Makes sure the settings database in use exists. A missing per-user file becomes a copy of
// the delivered database, its directories made with mode 0700; an existing file is never
// replaced, whatever it holds. False with a one-line message that names the path.
bool PrepareSettingsDatabase(std::string& message);

}  // namespace qln
