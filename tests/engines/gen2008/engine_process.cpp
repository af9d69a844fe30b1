/*
 * Runs the engine as a child process in a temporary folder of its own, with its input and output
 * on pipes. The constructor starts it, and the destructor kills it if it was not yet reaped and
 * deletes the folder. The reading methods share buffer_, which keeps what arrived after the last
 * returned line for the next call. Waits are bounded by a deadline in milliseconds.
 */
#include "engine_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#ifndef BRANNIC_PROGRAM
#define BRANNIC_PROGRAM REDUDE_PROGRAM_DIR "/Engines/BrannicSloam/BrannicSloam"
#endif

bool startsWith(const std::string &s, const std::string &prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// A steady clock, so setting the system time cannot stretch or cut a timeout.
static long long nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

EngineProcess::EngineProcess()
{
    char tmpl[] = "/tmp/brannic-test-XXXXXX";
    if (!mkdtemp(tmpl))
        return;
    folder_ = tmpl;
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0)
        return;
    // Writing to a child that has ended then fails in send instead of killing the test process.
    signal(SIGPIPE, SIG_IGN);
    pid_ = fork();
    if (pid_ == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        close(toChild[0]);
        // If the child kept this writing end, it would never see the end of its own input.
        close(toChild[1]);
        close(fromChild[0]);
        close(fromChild[1]);
        if (chdir(folder_.c_str()) != 0)
            _exit(126);
        execl(BRANNIC_PROGRAM, "BrannicSloam", static_cast<char *>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers copied from the test
        // process.
        _exit(127);
    }
    close(toChild[0]);
    // With the parent's copy closed, read reports the end of output once the child is gone.
    close(fromChild[1]);
    in_ = toChild[1];
    out_ = fromChild[0];
}

EngineProcess::~EngineProcess()
{
    if (in_ >= 0)
        close(in_);
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0)
        close(out_);
    if (!folder_.empty()) {
        std::string cmd = "rm -rf '" + folder_ + "'";
        if (std::system(cmd.c_str()) != 0) {
        }
    }
}

void EngineProcess::send(const std::string &line)
{
    if (in_ < 0)
        return;
    std::string l = line + "\n";
    const char *p = l.data();
    size_t n = l.size();
    // write may take only part of a long line, so the rest is sent in further rounds.
    while (n > 0) {
        ssize_t w = write(in_, p, n);
        if (w <= 0)
            return;
        p += w;
        n -= size_t(w);
    }
}

void EngineProcess::closeInput()
{
    if (in_ >= 0)
        close(in_);
    // Makes later sends do nothing and keeps the destructor from closing the descriptor twice.
    in_ = -1;
}

bool EngineProcess::readLine(std::string *line, int timeoutMs)
{
    long long deadline = nowMs() + timeoutMs;
    for (;;) {
        // Buffered lines come first, so they are still delivered after the child has ended.
        size_t nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            *line = buffer_.substr(0, nl);
            if (!line->empty() && line->back() == '\r')
                line->pop_back();
            buffer_.erase(0, nl + 1);
            return true;
        }
        long long left = deadline - nowMs();
        if (left <= 0 || out_ < 0)
            return false;
        pollfd p{out_, POLLIN, 0};
        int r = poll(&p, 1, int(left));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        char chunk[4096];
        ssize_t n = read(out_, chunk, sizeof chunk);
        if (n <= 0)
            return false;
        buffer_.append(chunk, size_t(n));
    }
}

bool EngineProcess::readUntil(const std::string &prefix, std::vector<std::string> *lines, int timeoutMs)
{
    long long deadline = nowMs() + timeoutMs;
    std::string l;
    while (true) {
        // One deadline covers all lines: with 1000 ms given and 300 used, the next read gets 700.
        long long left = deadline - nowMs();
        if (left <= 0 || !readLine(&l, int(left)))
            return false;
        if (lines)
            lines->push_back(l);
        if (startsWith(l, prefix))
            return true;
    }
}

bool EngineProcess::silentFor(int timeoutMs)
{
    std::string l;
    if (buffer_.find('\n') != std::string::npos)
        return false;
    return !readLine(&l, timeoutMs);
}

int EngineProcess::waitExit(int timeoutMs)
{
    if (pid_ <= 0)
        return -1;
    long long deadline = nowMs() + timeoutMs;
    while (nowMs() < deadline) {
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            exited_ = true;
            // A death by signal is told apart from a normal exit: SIGKILL, 9, gives 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        usleep(5000);
    }
    return -1;
}

std::string EngineProcess::fileText(const std::string &name) const
{
    std::ifstream f(folder_ + "/" + name);
    if (!f)
        return std::string();
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}
