// Paths as the system's code writes them ("Textures\wood.jpg") found on Linux:
// backslashes become '/', and every component is matched case-insensitively
// against what is on disk. Also the program folder, taken from the running
// executable, and the few file-name helpers the code calls.
#pragma once

#include <string>
#include <string_view>

// Folder of the running executable (from /proc/self/exe), without a trailing
// separator. Empty when it cannot be read.
std::string ProgramDir();

// Backslashes to '/', runs of separators collapsed (a leading one kept).
std::string NormalizeSeparators(std::string_view path);

// The on-disk path that Path names: the converted path when it exists as
// written, else each component matched case-insensitively (an exact match
// wins; otherwise the first match in name order). Components that match
// nothing are kept as written, so the result can be used to create a file.
// Relative paths are taken from the current folder.
std::string ResolvePath(std::string_view path);

// Existence tests through the resolver.
bool FileExists(std::string_view path);       // a regular file
bool DirectoryExists(std::string_view path);  // a folder

// File-name parts; both '\' and '/' count as separators.
std::string ExtractFilePath(std::string_view path);  // up to and including the last separator
std::string ExtractFileName(std::string_view path);  // after the last separator
std::string ExtractFileExt(std::string_view path);   // ".ext" including the dot, or ""
std::string ChangeFileExt(std::string_view path, std::string_view ext);
