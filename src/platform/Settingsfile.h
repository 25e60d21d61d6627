#pragma once
// Where the settings database lives. A qln.dat beside the executable wins: the portable
// layout of build trees, tests and copies on a stick. Otherwise every user keeps one of
// their own, $XDG_DATA_HOME/quillon/qln.dat, made on first start as a copy of the empty
// database the installation delivers (share/quillon/qln.dat beside the bin directory).

#include <functional>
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

// Why the file at a path is no settings database ("" when it is one).
using TDatabaseCheck = std::function<std::string(const std::string& path)>;

// Makes sure the settings database in use exists. A missing per-user file becomes a copy of
// the delivered database, once `deliveredCheck` (when given) found it sound, its
// directories made with mode 0700; an existing file is never replaced, whatever it holds.
// The per-user file is refused where another user could change what it holds: where a
// directory on the way to it (as written, or where a link on the way leads) belongs to
// another user than the user or root, or others may write to it (a sticky directory of
// root's, such as /tmp, excepted), where such a link belongs to another user, and where
// the file is a link that is not the user's own. False with a one-line message that
// names the path (and the reason).
bool PrepareSettingsDatabase(std::string& message, const TDatabaseCheck& deliveredCheck = {});

// The directory of the run history (with its "/"): history/ beside the executable in the
// portable layout (a qln.dat there) where that folder can be written, else the user's own
// below `XDG_STATE_HOME` (the history is the user's, not the installation's). `why`, when
// given, gets why the portable layout's is not used ("" where it is, or where there is none).
std::string HistoryDirectoryPath(std::string* why = nullptr);

// The per-user history directory below `xdgStateHome` (may be null), as PerUserDatabasePath
// finds the database: $XDG_STATE_HOME/quillon/history/, by default
// `home`/.local/state/quillon/history/; empty when `home` is not absolute.
std::string PerUserHistoryPath(const char* xdgStateHome, const std::string& home);

// Makes the history directory `directory` and the missing ones on the way to it (mode 0700),
// and refuses it under the rules that keep the settings database the user's own. The
// history directory, and its folder where that is quillon/ (the folders qln makes for it),
// are also refused where others may read or enter them, unless such a one is the user's own
// and empty: it is made 0700. False with a one-line message that names the path and the
// reason.
bool PrepareHistoryDirectory(const std::string& directory, std::string& message);

// The window's own state (its size, whether it is maximised), never in the settings
// database: $XDG_CONFIG_HOME/quillon/window.conf, by default
// `home`/.config/quillon/window.conf; empty when `home` is not absolute.
std::string WindowStatePath();
std::string PerUserWindowStatePath(const char* xdgConfigHome, const std::string& home);
// Makes the directory of the window state file `path` as PrepareHistoryDirectory makes its own.
bool PrepareWindowStateDirectory(const std::string& path, std::string& message);

// Whether the settings database at `path` is opened through a link: only one of the
// user's own is followed.
bool FollowSettingsLink(const std::string& path);

}  // namespace qln
