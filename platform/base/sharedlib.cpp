/*
 * Finds one of the program's modules by file name, trying the executable's folder first, and loads
 * it by full path.
 */
#include "platform/base/sharedlib.h"

#include <filesystem>

#include "platform/base/paths.h"

#ifndef REDUDE_PROGRAM_FOLDER
#define REDUDE_PROGRAM_FOLDER ""
#endif

std::string ProgramModulePath(const char* fileName) {
    namespace fs = std::filesystem;
    for (const std::string& folder : {ProgramDir(), std::string(REDUDE_PROGRAM_FOLDER)}) {
        // Skips a program folder that couldn't be read and a build folder that wasn't defined.
        if (folder.empty()) continue;
        const fs::path module = fs::path(folder) / fileName;
        std::error_code ec;
        if (fs::is_regular_file(module, ec)) return module.string();
    }
    return "";
}

void* OpenProgramModule(const char* fileName) {
    const std::string path = ProgramModulePath(fileName);
    return path.empty() ? nullptr : OpenSharedLibrary(path.c_str());
}
