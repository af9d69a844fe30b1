// The test driver of "--script FILE": one command a line ("#" starts a
// comment line, words are split at blanks, "..." keeps blanks in a word),
// run from a timer inside the process once the game loop runs. A command
// either finishes at once or asks to be tried again at the next tick (the
// waits) until it holds or its time is up. A failed command writes
// "redude: script line N: ..." to standard error and ends the program with
// exit code 3. While a script runs, notices are written to standard error
// and questions take the answers the script queued ("answer"), so nothing
// waits on a modal window.
//
// The commands are the rows of one table, ScriptCommands()
// (scriptcommands.cpp); a panel that needs its own adds rows there.
#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/services.h"

class QWidget;
class TScriptDriver;

struct TScriptLine {
    int Number = 0;
    std::vector<std::string> Words;
};

enum class TStep { Done, Again, Failed };

struct TScriptCommand {
    const char* Name;
    const char* Usage;
    int MinArgs, MaxArgs;
    // Args without the command's name; on Failed, driver.Fail was called.
    TStep (*Run)(TScriptDriver& driver, const std::vector<std::string>& args);
};

std::vector<TScriptCommand>& ScriptCommands();

// The words of one line; an unclosed quote is an error (false).
bool SplitScriptLine(const std::string& line, std::vector<std::string>& words);

class TScriptDriver : public QObject {
public:
    // Nothing when the file cannot be read or names an unknown command.
    static std::optional<std::vector<TScriptLine>> Load(const std::string& fileName,
                                                        std::string& error);
    explicit TScriptDriver(std::vector<TScriptLine> lines);
    ~TScriptDriver() override;

    // Starts the timer; commands run once the game loop runs.
    void Start();
    bool Finished() const { return next_ >= lines_.size(); }
    int ExitCode() const { return exitCode_; }

    // ---- For the commands ----
    // The widget of that object name in any window (or a window itself).
    QWidget* FindObject(const std::string& name);
    TStep Fail(const std::string& message);
    // Milliseconds since the current command began.
    int ElapsedMs() const;
    TScriptedServices& Recorded() { return services_; }

private:
    void Tick();

    std::vector<TScriptLine> lines_;
    std::size_t next_ = 0;
    bool started_ = false;  // the current command has begun
    std::chrono::steady_clock::time_point stepStart_;
    bool busy_ = false;
    int exitCode_ = 0;
    QTimer timer_;
    TScriptedServices services_;
};

// The running driver, null without a script.
TScriptDriver* ActiveScript();
