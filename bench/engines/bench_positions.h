// The bench signature's fixed positions and the signature line shared by the
// engines' bench programs.
#ifndef BENCH_ENGINES_BENCH_POSITIONS_H
#define BENCH_ENGINES_BENCH_POSITIONS_H

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

// FEN lines of a positions file; '#' lines and empty lines are skipped.
inline std::vector<std::string> readBenchPositions(const char* path) {
    std::vector<std::string> fens;
    FILE* f = std::fopen(path, "r");
    if (!f) return fens;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        size_t n = std::strlen(line);
        while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r' || line[n - 1] == ' '))
            line[--n] = 0;
        if (n > 0 && line[0] != '#') fens.emplace_back(line);
    }
    std::fclose(f);
    return fens;
}

// The searches poll standard input: an open pipe that never delivers keeps
// them from reading a closed input as "quit".
inline void benchQuietInput() {
    int p[2];
    if (pipe(p) == 0) dup2(p[0], 0);
}

// The searches print their info lines: while one runs, standard output goes
// to /dev/null; between searches it is the bench's own again.
class BenchSilence {
public:
    BenchSilence() {
        std::fflush(stdout);
        saved_ = dup(1);
        FILE* sink = std::fopen("/dev/null", "w");
        if (sink) {
            dup2(fileno(sink), 1);
            std::fclose(sink);
        }
    }
    ~BenchSilence() {
        std::fflush(stdout);
        if (saved_ >= 0) {
            dup2(saved_, 1);
            close(saved_);
        }
    }
    BenchSilence(const BenchSilence&) = delete;
    BenchSilence& operator=(const BenchSilence&) = delete;

private:
    int saved_ = -1;
};

// The last line: "<name>: <nodes> nodes, <nps> nps, signature <nodes>".
inline void printBenchSignature(const char* name, unsigned long long nodes, double seconds) {
    unsigned long long nps = seconds > 0 ? (unsigned long long)(double(nodes) / seconds) : 0ULL;
    std::printf("%s: %llu nodes, %llu nps, signature %llu\n", name, nodes, nps, nodes);
}

#endif
