// Starts tests/tools/stub_http.py for one test and stops it again: each test
// has its own server on its own port, so ctest -j stays safe.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

class StubHttp {
public:
    // Routes as (path, spec) pairs; see stub_http.py for the specs.
    explicit StubHttp(std::initializer_list<std::pair<std::string, std::string>> routes) {
        std::string pattern = (std::filesystem::temp_directory_path() / "stubhttp-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("stub: no temporary folder");
        Dir = pattern;
        LogFile = Dir + "/requests.log";
        std::vector<std::string> args = {"python3", REDUDE_SOURCE_DIR "/tests/tools/stub_http.py",
                                         "--log", LogFile};
        for (const auto& [path, spec] : routes) {
            args.push_back("--route");
            args.push_back(path);
            args.push_back(spec);
        }
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("stub: no pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        const int rc = posix_spawnp(&Pid, "python3", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            throw std::runtime_error("stub: python3 could not be started");
        }
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (line.find('\n') == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) continue;
            char c[64];
            const ssize_t n = read(fds[0], c, sizeof c);
            if (n <= 0) break;
            line.append(c, std::size_t(n));
        }
        close(fds[0]);
        if (line.rfind("PORT ", 0) != 0) {
            Stop();
            throw std::runtime_error("stub: no port announced");
        }
        Port = std::atoi(line.c_str() + 5);
    }

    ~StubHttp() {
        Stop();
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }

    StubHttp(const StubHttp&) = delete;
    StubHttp& operator=(const StubHttp&) = delete;

    // "http://127.0.0.1:<port>/"
    std::string BaseAddress() const { return "http://127.0.0.1:" + std::to_string(Port) + "/"; }

    // Every request so far: request line, headers, an empty line.
    std::string Requests() const {
        std::ifstream in(LogFile, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The request lines only, in order.
    std::vector<std::string> RequestLines() const {
        std::vector<std::string> lines;
        std::istringstream in(Requests());
        std::string line;
        bool first = true;
        while (std::getline(in, line)) {
            if (line.empty()) {
                first = true;
            } else if (first) {
                lines.push_back(line);
                first = false;
            }
        }
        return lines;
    }

    void Stop() {
        if (Pid <= 0) return;
        kill(Pid, SIGTERM);
        int status = 0;
        waitpid(Pid, &status, 0);
        Pid = -1;
    }

    int Port = 0;

private:
    pid_t Pid = -1;
    std::string Dir;
    std::string LogFile;
};
