// Where the program writes its data (pictures, saved games): a folder below
// the program folder while that is writable, else the same folder below the
// user's data folder, $XDG_DATA_HOME/Quendal/ (~/.local/share/Quendal/).
#pragma once

#include <string>

// The folder, created when missing; the program folder's when it exists (or
// can be made) and is writable. A folder whose owner took its write right
// away counts as read-only also for the superuser.
std::string WritableDataFolder(const std::string& name);

// $XDG_DATA_HOME/Quendal (or ~/.local/share/Quendal), not created.
std::string UserDataFolder();
