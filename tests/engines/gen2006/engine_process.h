// A UCI engine run as a child process over pipes, with every read bounded in time.
#ifndef GEN2006_TEST_ENGINE_PROCESS_H
#define GEN2006_TEST_ENGINE_PROCESS_H

#include <string>
#include <vector>

#include <sys/types.h>

class EngineProcess {
public:
    EngineProcess() = default;
    ~EngineProcess();
    EngineProcess(const EngineProcess &) = delete;
    EngineProcess &operator=(const EngineProcess &) = delete;

    // Starts the program in its own folder (or workdir when given).
    bool start(const std::string &path, const std::string &workdir = "");
    void send(const std::string &line);
    // One line without its line end; false when none came within the time.
    bool readLine(std::string &line, int timeout_ms);
    // Reads until a line that begins with prefix; every line read goes to seen.
    bool waitFor(const std::string &prefix, int timeout_ms, std::vector<std::string> *seen = nullptr,
                 std::string *match = nullptr);
    // Closes input and waits for the exit; returns the exit code, or -1 on a timeout.
    int waitExit(int timeout_ms);
    void kill();
    bool running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buf_;
    bool eof_ = false;
};

// The executable of an engine in the program folder.
std::string enginePath(const std::string &name);

#endif
