// Starts tests/tools/net_peer.py with a script of steps for one test, in a
// temporary folder of its own, and stops it again.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

class TNetPeer {
public:
    // Connect: to 127.0.0.1:port; port 0: listens and Port() tells where.
    TNetPeer(int port, const std::string& scriptJson) {
        std::string pattern = (std::filesystem::temp_directory_path() / "netpeer-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("peer: no temporary folder");
        Dir = pattern;
        LogFile = Dir + "/peer.log";
        const std::string script = Dir + "/script.json";
        std::ofstream(script) << scriptJson;
        std::vector<std::string> args = {"python3", REDUDE_SOURCE_DIR "/tests/tools/net_peer.py"};
        if (port > 0) {
            args.push_back("--connect");
            args.push_back(std::to_string(port));
        } else {
            args.push_back("--listen");
        }
        args.push_back(script);
        args.push_back(LogFile);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("peer: no pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        const int rc = posix_spawnp(&Pid, "python3", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            throw std::runtime_error("peer: python3 could not be started");
        }
        if (port == 0) {
            std::string line;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
            while (line.find('\n') == std::string::npos &&
                   std::chrono::steady_clock::now() < deadline) {
                pollfd p{fds[0], POLLIN, 0};
                if (poll(&p, 1, 200) <= 0) continue;
                char c;
                if (read(fds[0], &c, 1) != 1) break;
                line += c;
            }
            if (line.rfind("PORT ", 0) != 0) {
                close(fds[0]);
                throw std::runtime_error("peer: no port: " + line);
            }
            Port_ = std::stoi(line.substr(5));
        }
        close(fds[0]);
    }
    ~TNetPeer() {
        if (Pid > 0) {
            kill(Pid, SIGTERM);
            waitpid(Pid, nullptr, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(Dir, ignored);
    }
    TNetPeer(const TNetPeer&) = delete;
    TNetPeer& operator=(const TNetPeer&) = delete;

    int Port() const { return Port_; }
    // The peer's log lines so far.
    std::vector<std::string> Log() const {
        std::ifstream in(LogFile);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    bool Logged(const std::string& line) const {
        for (const std::string& l : Log())
            if (l == line) return true;
        return false;
    }

private:
    pid_t Pid = 0;
    int Port_ = 0;
    std::string Dir, LogFile;
};
