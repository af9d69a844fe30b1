/*
 * Runs a child program with its standard input and output joined to two pipes, so that a test can
 * talk to it line by line. Output gathers in one buffer: fill adds at most one chunk per call,
 * readLine cuts lines from it, and readUntil and silentFor build on readLine. A start has to
 * succeed before the other calls have a child to work on. The process id and both pipe ends go
 * back to -1 once given up, which makes a repeated kill or closeInput harmless.
 */
#include "engine_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#ifndef REDUDE_PROGRAM_DIR
#define REDUDE_PROGRAM_DIR "."
#endif

std::string engineFolder(const std::string& name) {
    return std::string(REDUDE_PROGRAM_DIR) + "/Engines/" + name;
}

std::string enginePath(const std::string& name) {
    return engineFolder(name) + "/" + name;
}

bool startsWith(const std::string& s, const std::string& prefix) {
    // compare cuts the range to the length of s, so a shorter s is merely unequal: "id" does not
    // start with "id name".
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The steady clock keeps deadlines right when the system time is changed.
static long long nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

EngineProcess::EngineProcess(const std::string& program, const std::string& workdir) {
    start(program, workdir);
}

EngineProcess::~EngineProcess() {
    // The child has to be gone before its folder is removed, or it could still write there. The
    // error_code form keeps a failed removal from throwing out of the destructor.
    kill();
    if (!tempFolder_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(tempFolder_, ec);
    }
}

bool EngineProcess::start(const std::string& program, const std::string& workdir) {
    kill();
    // Leftover lines and the end mark of an earlier child must not pass for the new one's.
    buffer_.clear();
    eof_ = false;
    folder_ = workdir;
    if (folder_.empty()) {
        // Made once per object, so a later start without workdir finds the files of the earlier
        // run. mkdtemp writes the final name over the X's in tmpl.
        if (tempFolder_.empty()) {
            const char* tmp = std::getenv("TMPDIR");
            std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/engine-test-XXXXXX";
            if (!mkdtemp(tmpl.data())) return false;
            tempFolder_ = tmpl;
        }
        folder_ = tempFolder_;
    }
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0) return false;
    if (pipe(fromChild) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        return false;
    }
    signal(SIGPIPE, SIG_IGN);
    pid_t pid = fork();
    if (pid < 0) {
        for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) close(fd);
        return false;
    }
    if (pid == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        // If the child kept the write end of its own input pipe, it would never see the end of its
        // input.
        for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) close(fd);
        if (chdir(folder_.c_str()) != 0) _exit(126);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        // start has returned true by now, so a program that cannot run shows only as exit code 127
        // from waitExit, and a folder that cannot be entered as 126.
        _exit(127);
    }
    close(toChild[0]);
    // While the parent held this write end, read would never report the end of the output.
    close(fromChild[1]);
    in_ = toChild[1];
    out_ = fromChild[0];
    pid_ = pid;
    return true;
}

void EngineProcess::send(const std::string& line) {
    if (in_ < 0) return;
    std::string s = line + "\n";
    const char* p = s.data();
    size_t left = s.size();
    while (left > 0) {
        ssize_t n = write(in_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        left -= size_t(n);
    }
}

void EngineProcess::closeInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
}

bool EngineProcess::fill(int timeoutMs) {
    if (eof_ || out_ < 0) return false;
    pollfd p{out_, POLLIN, 0};
    // poll takes a negative timeout as no limit, so it is raised to 0.
    int r = poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs);
    // True without new bytes only sends the caller round its loop, where the deadline is checked
    // again.
    if (r < 0 && errno == EINTR) return true;
    if (r <= 0) return false;
    char chunk[4096];
    ssize_t n = read(out_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) {
        eof_ = true;
        return false;
    }
    buffer_.append(chunk, size_t(n));
    return true;
}

bool EngineProcess::readLine(std::string& line, int timeoutMs) {
    long long deadline = nowMs() + timeoutMs;
    for (;;) {
        size_t nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            line = buffer_.substr(0, nl);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            buffer_.erase(0, nl + 1);
            return true;
        }
        // Once the output has ended, a last line without a line break is still handed out.
        if (eof_ && !buffer_.empty()) {
            line.swap(buffer_);
            buffer_.clear();
            return true;
        }
        long long left = deadline - nowMs();
        if (left <= 0 || eof_ || out_ < 0) return false;
        fill(int(left));
    }
}

bool EngineProcess::readUntil(const std::string& prefix, std::vector<std::string>* lines,
                              int timeoutMs, std::string* match) {
    long long deadline = nowMs() + timeoutMs;
    std::string l;
    for (;;) {
        // One deadline covers all lines: with a limit of 10000 and 3000 ms used, the next readLine
        // gets 7000.
        long long left = deadline - nowMs();
        if (left <= 0 || !readLine(l, int(left))) return false;
        if (lines) lines->push_back(l);
        if (startsWith(l, prefix)) {
            if (match) *match = l;
            return true;
        }
    }
}

bool EngineProcess::silentFor(int timeoutMs) {
    std::string l;
    if (buffer_.find('\n') != std::string::npos) return false;
    // The end of the output counts as silence too, and then the call returns before the time is
    // up.
    if (!readLine(l, timeoutMs)) return true;
    buffer_.insert(0, l + "\n");  // keep the line for the next read
    return false;
}

int EngineProcess::waitExit(int timeoutMs) {
    closeInput();
    if (pid_ <= 0) return -1;
    long long deadline = nowMs() + timeoutMs;
    while (nowMs() < deadline) {
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            pid_ = -1;
            // A child ended by a signal gives 128 plus its number, so SIGKILL (9) gives 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        // Keep reading, so the child never blocks on a full pipe.
        if (!fill(5)) usleep(2000);
    }
    // The child is left running and pid_ kept, so the caller can wait again or kill it.
    return -1;
}

void EngineProcess::kill() {
    closeInput();
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        // Collects the killed child, which would otherwise stay as a zombie.
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    if (out_ >= 0) close(out_);
    out_ = -1;
}

std::string EngineProcess::fileText(const std::string& name) const {
    std::ifstream f(folder_ + "/" + name);
    if (!f) return std::string();
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}
