#pragma once
// The special folders of the desktop (XDG base and user directories), the
// running program's own path, and the names of the user and the computer.
// Every folder text ends with '/'.
#include <string>

namespace korvane::platform {

// The user's documents folder: $XDG_DOCUMENTS_DIR, else XDG_DOCUMENTS_DIR from
// the user-dirs setting (~/.config/user-dirs.dirs), else $HOME/Documents/,
// created when missing.
std::string documentsFolder();
// Per-user application data: $XDG_DATA_HOME, else $HOME/.local/share/.
std::string localAppDataFolder();
// Per-user state that outlives a run (holds the program log): $XDG_STATE_HOME,
// else $HOME/.local/state/.
std::string commonAppDataFolder();
// Temporary files: $TMPDIR, else the system's temporary folder.
std::string tempFolder();
// Full path of the running executable; empty when it cannot be read.
std::string programPath();
// The folder holding the running executable.
std::string programFolder();
// The login name of the user running the program.
std::string userName();
// The host name of this computer.
std::string computerName();

} // namespace korvane::platform
