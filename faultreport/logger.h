// The fault-report sender's own log: "<program>.log" beside its own program
// file (/proc/self/exe, whatever the first command-line element says),
// rewritten at each start, never through a link in its place. Entries are
// "STATUS INFO : @ <time> MSG : <message> IN : <place>", each followed by an
// empty line; the time of day is in the locale's long time format.
#pragma once

#include <cstdio>
#include <string>

class TLogger {
public:
    // ProgramFile: the program file's path (OwnProgramFile). An empty one, a
    // folder without write access or a log that cannot be made moves the log
    // to the writable data folder; when that fails too, nothing is logged.
    explicit TLogger(const std::string& programFile);
    ~TLogger();
    TLogger(const TLogger&) = delete;
    TLogger& operator=(const TLogger&) = delete;

    void Log(const std::string& message, const std::string& place);
    // The file written to; empty when none could be opened.
    const std::string& Path() const { return Path_; }

    std::string FileName;  // the program file's name without folder
    std::string Folder;    // its folder, with the trailing separator

private:
    bool Open(const std::string& path);

    std::FILE* File = nullptr;
    std::string Path_;
};

// The program's logger between the start and the end of main; null outside.
extern TLogger* Logger;

// Creates the global logger and writes "Starting Application"; at its end
// writes "Terminating Application" and frees it.
class TLoggerScope {
public:
    explicit TLoggerScope(const std::string& programFile);
    ~TLoggerScope();
    TLoggerScope(const TLoggerScope&) = delete;
    TLoggerScope& operator=(const TLoggerScope&) = delete;
};

// The running program's own file, from /proc/self/exe; empty when it cannot
// be read.
std::string OwnProgramFile();

// The current time of day in the locale's long time format ("%X" of the
// LC_TIME locale from the environment).
std::string LongTimeText();
