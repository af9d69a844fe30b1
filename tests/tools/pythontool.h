// Starts one of the python3 tools of tests/tools with its standard output on
// a pipe, and reads the first line a listening tool prints ("PORT <n>").
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace testtools {

// Runs Args (python3 first); Pid gets the child. The pipe's reading end is
// returned; What names the tool in the error thrown when it cannot start.
inline int SpawnWithPipedOutput(std::vector<std::string> args, pid_t& pid,
                                const std::string& what) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(what + ": no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        throw std::runtime_error(what + ": " + args[0] + " could not be started");
    }
    return fds[0];
}

// What came on Fd up to the first line end, waiting at most 15 s.
inline std::string ReadFirstLine(int fd) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        char c[64];
        const ssize_t n = read(fd, c, sizeof c);
        if (n <= 0) break;
        line.append(c, std::size_t(n));
    }
    return line;
}

}  // namespace testtools
