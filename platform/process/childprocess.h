// A child program with its standard input and output as pipes, in place of
// the console-redirecting process component the game used for its engines.
//
// The program is run directly (fork and exec, no shell), so its file name is
// never interpreted. It gets its own process group and dies with us
// (PR_SET_PDEATHSIG); Kill closes its input and kills the whole group with
// SIGKILL, and every child is reaped. Standard error goes to /dev/null.
//
// A reader thread splits the output at LF (a trailing CR dropped; a line
// longer than MaxLineLength is cut there and the rest of it dropped, with a
// debug message) and hands the lines to the GUI thread as window messages,
// where OnLine sees them in order, DeliverBudgetMs' worth per message. When
// the program has ended and its last line was delivered, OnFinished runs
// once; a Kill delivers nothing more.
// Writing to a program that has gone fails (SIGPIPE is ignored) and marks the
// process as not running.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class TChildProcess {
public:
    static constexpr std::size_t MaxLineLength = 64 * 1024;

    TChildProcess();
    // Kills a running program.
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    // Runs Program (a path, taken as it stands) in WorkingFolder. A process
    // that still runs is killed first. False, with LastError set, when the
    // program cannot be run (missing, not executable, bad folder, no exec).
    bool Start(const std::string& program, const std::string& workingFolder);
    bool IsRunning() const;
    // Writes Text and one LF. False when the program is not running, has
    // closed its input, or does not read it within WriteTimeoutMs.
    bool WriteLine(std::string_view text);
    // Closes the program's input, kills its process group and reaps it.
    // Lines not yet delivered are dropped; OnFinished is not called.
    void Kill();

    pid_t Pid() const { return pid_; }
    // Exit status of the last run as waitpid gives it; -1 while unknown.
    int ExitStatus() const;
    const std::string& LastError() const { return lastError_; }

    // Both run on the GUI thread. They may Kill, Start again or destroy the
    // process object.
    std::function<void(const std::string& line)> OnLine;
    std::function<void()> OnFinished;

    static constexpr int WriteTimeoutMs = 2000;
    // How long one window message hands out lines; the rest follows with the
    // next message, in order.
    static constexpr int DeliverBudgetMs = 10;

private:
    struct Run;
    void Reap();

    std::shared_ptr<Run> run_;
    pid_t pid_ = -1;
    std::string lastError_;
};
