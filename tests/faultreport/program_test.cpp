// The program itself, copied into a temporary folder and started with a
// first argument that names another folder: its log beside its own file,
// rewritten at each start, never where the argument points nor through a
// link in its place.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool CatchesSigterm(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tressick-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Home = pattern;
        fs::create_directories(Home / "bin");
        fs::create_directories(Home / "elsewhere");
        fs::copy_file(REDUDE_PROGRAM_DIR "/tressick", Home / "bin" / "tressick");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(Home, ec);
    }

    // Starts the program, lets it come up and ends it as a session would.
    int Run() {
        const std::string program = (Home / "bin" / "tressick").string();
        std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen",
                                        "LC_ALL=C",
                                        "XDG_CONFIG_HOME=" + (Home / "config").string(),
                                        "XDG_DATA_HOME=" + (Home / "data").string(),
                                        "XDG_RUNTIME_DIR=" + Home.string(),
                                        "HOME=" + Home.string()};
        if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        // The first argument names a folder the program does not live in.
        std::string first = (Home / "elsewhere" / "tressick").string();
        char* argv[] = {first.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!CatchesSigterm(pid) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    fs::path Home;
};

// Exactly the two entries of one run, each followed by an empty line.
const std::regex kOneRun(
    "STATUS INFO : @ \\d\\d:\\d\\d:\\d\\d MSG : Starting Application IN : Initialization\r\n\r\n"
    "STATUS INFO : @ \\d\\d:\\d\\d:\\d\\d MSG : Terminating Application IN : Finalization"
    "\r\n\r\n");

}  // namespace

TEST_F(ProgramTest, TheLogHoldsTheSecondRunOnly) {
    const fs::path log = Home / "bin" / "tressick.log";
    ASSERT_EQ(Run(), 0);
    EXPECT_TRUE(std::regex_match(ReadFile(log), kOneRun)) << ReadFile(log);
    std::ofstream(log, std::ios::app) << "left from the first run\r\n";
    ASSERT_EQ(Run(), 0);
    EXPECT_TRUE(std::regex_match(ReadFile(log), kOneRun)) << ReadFile(log);
    EXPECT_TRUE(fs::is_empty(Home / "elsewhere"));
    // The remembered fields' key was written when the form went.
    EXPECT_NE(ReadFile(Home / "config" / "Quendal" / "HKEY_CURRENT_USER.ini")
                  .find("[Software\\Faultpost]"),
              std::string::npos);
}

TEST_F(ProgramTest, AnUnwritableLogGoesToTheDataFolder) {
    // In the log's place a folder (no one can open it for writing, root
    // neither) or a link to a file elsewhere (never written through).
    const fs::path target = Home / "elsewhere" / "precious";
    std::ofstream(target) << "kept";
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link" : "a folder");
        const fs::path log = Home / "bin" / "tressick.log";
        fs::remove_all(log);
        if (link)
            fs::create_symlink(target, log);
        else
            fs::create_directory(log);
        ASSERT_EQ(Run(), 0);
        const fs::path moved = Home / "data" / "Quendal" / "tressick.log";
        EXPECT_TRUE(std::regex_match(ReadFile(moved), kOneRun)) << ReadFile(moved);
        EXPECT_EQ(ReadFile(target), "kept");
    }
}
