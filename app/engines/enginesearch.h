// The search of the engine folder. In place of "every program without an
// icon" a candidate is a regular file, or a link to one, that the user may
// execute and that starts with the ELF magic or "#!". Hidden entries and
// names ending in .so, .log, .txt, .bmp, .ini, .dll or .exe are skipped,
// links to folders are not followed, and the walk goes at most 8 folders
// deep. Each folder's names are taken in bytewise order (a file system's own
// order is not stable), its sub-folders before its files, depth first.
#pragma once

#include <string>
#include <vector>

// The full paths found by SearchEngines; the start-up registers each and
// then empties it.
extern std::vector<std::string> EngineFiles;

// Appends the candidates below ProgramFolder + Folder ("Engines\") to
// EngineFiles.
void SearchEngines(const std::string& folder);

// The test each found file passes (Path names the file, on disk).
bool IsEngineCandidate(const std::string& path);
