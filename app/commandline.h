// The command line of redude: --program-folder DIR, --screenshot FILE.png
// --after MS, --script FILE.
#pragma once

#include <string>
#include <vector>

struct TCommandLine {
    std::string ProgramFolder;
    std::string Screenshot;
    int ScreenshotAfter = 0;  // milliseconds after the start
    std::string Script;
    std::string Error;  // not empty: the line could not be read
};

// The arguments after the program's name, Qt's own already taken out.
TCommandLine ParseCommandLine(const std::vector<std::string>& args);
std::string CommandLineUsage();
