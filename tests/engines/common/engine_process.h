// A UCI engine run as a child process over pipes. Every read has a time
// bound, and the child is killed when the object goes away, so a broken
// engine never hangs a test.
#ifndef ENGINES_TEST_ENGINE_PROCESS_H
#define ENGINES_TEST_ENGINE_PROCESS_H

#include <string>
#include <vector>

#include <sys/types.h>

class EngineProcess {
public:
    EngineProcess() = default;
    // Starts the program at once (see start).
    explicit EngineProcess(const std::string& program, const std::string& workdir = "");
    ~EngineProcess();
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    // Starts the program with workdir as its working folder; without one, in
    // a fresh temporary folder that goes away with the object. A running
    // child is killed first.
    bool start(const std::string& program, const std::string& workdir = "");
    bool started() const { return pid_ > 0; }
    void send(const std::string& line);  // adds the line break
    void closeInput();
    // One line without its line break; false on timeout or end of output.
    bool readLine(std::string& line, int timeoutMs = 10000);
    // Reads lines up to and including the first that starts with prefix;
    // each goes to lines, the matching one also to match.
    bool readUntil(const std::string& prefix, std::vector<std::string>* lines = nullptr,
                   int timeoutMs = 10000, std::string* match = nullptr);
    // True when no line arrives within timeoutMs.
    bool silentFor(int timeoutMs);
    // Closes the input and waits for the child to end; its exit code, or -1
    // on timeout. Output that comes meanwhile stays readable.
    int waitExit(int timeoutMs = 10000);
    void kill();

    // The working folder and the text of a file in it ("" when missing).
    const std::string& folder() const { return folder_; }
    std::string fileText(const std::string& name) const;

private:
    bool fill(int timeoutMs);  // one read into buffer_; false on timeout or end

    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    bool eof_ = false;
    std::string buffer_;
    std::string folder_;
    std::string tempFolder_;  // removed with the object
};

// The executable of an engine in the program folder, and its folder.
std::string enginePath(const std::string& name);
std::string engineFolder(const std::string& name);

bool startsWith(const std::string& s, const std::string& prefix);

#endif
