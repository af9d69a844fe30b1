// The fault-report sender's own log: "<program>.log" beside the program file
// it was started by, rewritten at each start. Entries are
// "STATUS INFO : @ <time> MSG : <message> IN : <place>", each followed by an
// empty line; the time of day is in the locale's long time format.
#pragma once

#include <cstdio>
#include <string>

class TLogger {
public:
    // ProgramPath: the program's first command-line element. A folder without
    // write access (or a log that cannot be made) moves the log to the
    // writable data folder; when that fails too, nothing is logged.
    explicit TLogger(const std::string& programPath);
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
    explicit TLoggerScope(const std::string& programPath);
    ~TLoggerScope();
    TLoggerScope(const TLoggerScope&) = delete;
    TLoggerScope& operator=(const TLoggerScope&) = delete;
};

// The current time of day in the locale's long time format ("%X" of the
// LC_TIME locale from the environment).
std::string LongTimeText();
