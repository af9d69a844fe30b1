/*
 * Starts an engine as a child process and exchanges lines with it through a pair of pipes. send
 * writes to the child's input, while readLine polls its output into buf_ and cuts lines from
 * there; waitFor and waitExit both read through readLine, so all of them use up the same stream.
 * waitExit and kill end the conversation, and each closed descriptor or collected child is marked
 * with -1 so that it is not released twice.
 */
#include "engine_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef REDUDE_PROGRAM_DIR
#define REDUDE_PROGRAM_DIR "."
#endif

std::string enginePath(const std::string &name)
{
    return std::string(REDUDE_PROGRAM_DIR) + "/Engines/" + name + "/" + name;
}

EngineProcess::~EngineProcess() { kill(); }

bool EngineProcess::start(const std::string &path, const std::string &workdir)
{
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0) return false;
    if (pipe(from_child) != 0) {
        close(to_child[0]);
        close(to_child[1]);
        return false;
    }
    // Without a workdir the child runs in the program's own folder: "/a/b/c" gives "/a/b", and a
    // bare name gives ".".
    std::string dir = workdir;
    if (dir.empty()) {
        size_t slash = path.rfind('/');
        dir = slash == std::string::npos ? "." : path.substr(0, slash);
    }
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        dup2(to_child[0], 0);
        dup2(from_child[1], 1);
        // The duplicates on 0 and 1 stay open. The originals must go, above all the write end of
        // the input pipe, which would hide the end of input from the child.
        close(to_child[0]);
        close(to_child[1]);
        close(from_child[0]);
        close(from_child[1]);
        // _exit leaves without running the exit handlers or flushing the stdio buffers copied from
        // the test process.
        if (chdir(dir.c_str()) != 0) _exit(126);
        execl(path.c_str(), path.c_str(), (char *)nullptr);
        _exit(127);
    }
    close(to_child[0]);
    // Only the child's side may hold this write end, or the end of its output would never be seen.
    close(from_child[1]);
    in_ = to_child[1];
    out_ = from_child[0];
    pid_ = pid;
    // With the signal ignored, writing to an engine that has ended makes write fail, and send
    // returns instead of the test process dying.
    signal(SIGPIPE, SIG_IGN);
    return true;
}

void EngineProcess::send(const std::string &line)
{
    if (in_ < 0) return;
    std::string s = line + "\n";
    const char *p = s.data();
    size_t left = s.size();
    while (left > 0) {
        // A pipe may take only part of the text, so the loop goes on from the first byte not yet
        // written.
        ssize_t n = write(in_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        left -= size_t(n);
    }
}

bool EngineProcess::readLine(std::string &line, int timeout_ms)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // The buffer is searched before the clock is read, so a line that has already arrived is
        // returned even with a timeout of 0.
        size_t nl = buf_.find('\n');
        if (nl != std::string::npos) {
            line = buf_.substr(0, nl);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            buf_.erase(0, nl + 1);
            return true;
        }
        // Nothing more can come, so text left without a line break is given out as the last line,
        // and the next call returns false.
        if (eof_ || out_ < 0) {
            if (buf_.empty()) return false;
            line = buf_;
            buf_.clear();
            return true;
        }
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                           deadline - std::chrono::steady_clock::now())
                           .count());
        if (left <= 0) return false;
        pollfd p = {out_, POLLIN, 0};
        int r = poll(&p, 1, left);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        char tmp[4096];
        ssize_t n = read(out_, tmp, sizeof tmp);
        // This does not return yet: the next round hands out what is left in the buffer.
        if (n <= 0) eof_ = true;
        else buf_.append(tmp, size_t(n));
    }
}

bool EngineProcess::waitFor(const std::string &prefix, int timeout_ms, std::vector<std::string> *seen,
                            std::string *match)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                           deadline - std::chrono::steady_clock::now())
                           .count());
        if (left <= 0) return false;
        std::string line;
        // Each read gets just the time that remains, so a stream of other lines cannot stretch the
        // wait beyond timeout_ms.
        if (!readLine(line, left)) return false;
        if (seen) seen->push_back(line);
        if (line.compare(0, prefix.size(), prefix) == 0) {
            if (match) *match = line;
            return true;
        }
    }
}

int EngineProcess::waitExit(int timeout_ms)
{
    if (in_ >= 0) {
        close(in_);
        in_ = -1;
    }
    if (pid_ <= 0) return -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        int st = 0;
        pid_t r = waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            pid_ = -1;
            // A normal exit gives the child's own code; a crash by SIGSEGV (11) gives 139.
            return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        }
        // Drain output so the child never blocks on a full pipe.
        std::string line;
        // The short limit brings the loop back to waitpid about every 10 ms while the child is
        // quiet. Lines read here are dropped, so wanted output has to be read before waitExit.
        readLine(line, 10);
    }
    // After a timeout the child is ended here, so -1 also means that it no longer runs.
    kill();
    return -1;
}

void EngineProcess::kill()
{
    if (in_ >= 0) {
        close(in_);
        in_ = -1;
    }
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        // SIGKILL cannot be caught, so this wait is expected to be short, and it keeps the child
        // from staying a zombie.
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    if (out_ >= 0) {
        close(out_);
        out_ = -1;
    }
}
