// The bench signature of each engine build: its bench program searches the
// fixed positions at a small depth, and the node total must equal the number
// stored beside the test. A change of the search tree shows here at once; a
// change meant to alter the tree updates the stored number with it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

struct Expected {
    std::string program;
    int depth = 0;
    unsigned long long signature = 0;
};

// Lines "<bench program> <depth> <signature>"; '#' starts a comment line.
std::vector<Expected> readExpected(const char* path) {
    std::vector<Expected> list;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Expected e;
        if (fields >> e.program >> e.depth >> e.signature) list.push_back(e);
    }
    return list;
}

// Runs the program and returns its output; the exit status goes to *status.
std::string runProgram(const std::string& command, int* status) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) {
        *status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    *status = pclose(p);
    return out;
}

std::string lastLine(const std::string& text) {
    size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos) return "";
    size_t start = text.rfind('\n', end);
    start = start == std::string::npos ? 0 : start + 1;
    return text.substr(start, end + 1 - start);
}

}  // namespace

// SIGNATURE_SUITE names the engine, so that each test folder has its own case.
TEST(SIGNATURE_SUITE, EveryBuildSearchesTheStoredTree) {
    std::vector<Expected> expected = readExpected(SIGNATURE_FILE);
    ASSERT_FALSE(expected.empty()) << SIGNATURE_FILE;
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.program);
        int status = 0;
        std::string out = runProgram(std::string(BENCH_DIR) + "/" + e.program + " " +
                                         std::to_string(e.depth) + " </dev/null 2>&1",
                                     &status);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
        std::string line = lastLine(out);
        char name[64];
        unsigned long long nodes = 0, nps = 0, signature = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%63[^:]: %llu nodes, %llu nps, signature %llu", name,
                              &nodes, &nps, &signature),
                  4)
            << line;
        EXPECT_EQ(nodes, signature) << line;
        EXPECT_EQ(signature, e.signature)
            << "the search tree at depth " << e.depth << " changed: " << line;
    }
}
