// The files panel's list: one entry per line of lbFiles, in the same order,
// and the folder of the saved games and PGN files it lists.
#pragma once

#include <QDateTime>

#include <string>
#include <vector>

struct TFileInfo {
    std::string Name;  // with its extension, no folder
    std::string Comment;
    QDateTime Date;  // last modified
};

extern std::vector<TFileInfo> FileList;

// The writable data folder itself: the program folder while it is writable,
// else $XDG_DATA_HOME/Quendal. No trailing "/".
std::string SavedGamesFolder();
