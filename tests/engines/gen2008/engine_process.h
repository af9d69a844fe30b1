// Runs the built engine as a child process over pipes, in a temporary
// working folder. Every read has a time bound, and the child is killed
// when the test object goes away, so a broken engine never hangs a test.
#ifndef GEN2008_TEST_ENGINE_PROCESS_H
#define GEN2008_TEST_ENGINE_PROCESS_H

#include <string>
#include <vector>

class EngineProcess {
public:
    EngineProcess();
    ~EngineProcess();
    EngineProcess(const EngineProcess &) = delete;
    EngineProcess &operator=(const EngineProcess &) = delete;

    bool started() const { return pid_ > 0; }
    void send(const std::string &line); // adds the line break
    void closeInput();
    // One line without its line break; false on timeout or end of output.
    bool readLine(std::string *line, int timeoutMs = 10000);
    // Lines up to and including the first that starts with prefix.
    bool readUntil(const std::string &prefix, std::vector<std::string> *lines, int timeoutMs = 10000);
    // Waits for the child to end; its exit code, or -1 on timeout.
    int waitExit(int timeoutMs = 10000);
    // Nonzero when no line arrives within timeoutMs.
    bool silentFor(int timeoutMs);
    const std::string &folder() const { return folder_; }
    std::string fileText(const std::string &name) const;

private:
    int pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    bool exited_ = false;
    std::string buffer_;
    std::string folder_;
};

bool startsWith(const std::string &s, const std::string &prefix);

#endif
