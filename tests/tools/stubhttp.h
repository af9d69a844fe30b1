// Starts tests/tools/stub_http.py for one test and stops it again: each test
// has its own server on its own port, so ctest -j stays safe.
#pragma once

#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/tools/pythontool.h"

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
        const int out = testtools::SpawnWithPipedOutput(args, Pid, "stub");
        const std::string line = testtools::ReadFirstLine(out);
        close(out);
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
