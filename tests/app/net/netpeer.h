// Starts tests/tools/net_peer.py with a script of steps for one test, in a
// temporary folder of its own, and stops it again.
#pragma once

#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/tools/pythontool.h"

// Runs a Python peer process for as long as the object lives. The constructor writes the script to
// a fresh folder, builds the argument list and spawns the child with its output piped. In
// listening mode it then blocks until the child has reported its port, so Port() is valid once
// construction is done; in connecting mode Port() stays 0. The log file is the way back to the
// test: Log() reads it anew on each call, so a test can call it repeatedly while the child is
// still writing.
class TNetPeer {
public:
    // Connect: to 127.0.0.1:port; port 0: listens and Port() tells where.
    TNetPeer(int port, const std::string& scriptJson) {
        // mkdtemp overwrites the six X in place, so the pattern has to be a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "netpeer-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("peer: no temporary folder");
        Dir = pattern;
        LogFile = Dir + "/peer.log";
        const std::string script = Dir + "/script.json";
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before the child starts.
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
        const int out = testtools::SpawnWithPipedOutput(args, Pid, "peer");
        if (port == 0) {
            const std::string line = testtools::ReadFirstLine(out);
            if (line.rfind("PORT ", 0) != 0) {
                close(out);
                throw std::runtime_error("peer: no port: " + line);
            }
            // "PORT 40123" leaves "40123" after its first five characters.
            Port_ = std::stoi(line.substr(5));
        }
        close(out);
    }
    ~TNetPeer() {
        if (Pid > 0) {
            kill(Pid, SIGTERM);
            // Reaps the child before its folder goes, so it cannot write there any more.
            waitpid(Pid, nullptr, 0);
        }
        std::error_code ignored;
        // The error_code overload reports file system errors without throwing, which a destructor
        // must not do.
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
