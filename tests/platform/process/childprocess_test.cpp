/*
 * Checks TChildProcess against real programs, shell scripts for the most part, that the tests
 * write into a temporary folder. The fixture makes that folder and removes it again; a test starts
 * a program from it, takes its output through OnLine and its end through OnFinished, and then
 * looks at the state left behind. Waiting goes through WaitUntil, which keeps the Qt event loop
 * turning, while Alive asks /proc whether a pid is really gone. The last two tests form a pair:
 * the second starts this same test binary again to run the first in a process that dies.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/process/childprocess.h"

namespace fs = std::filesystem;

namespace {

// QCoreApplication keeps references to argc and argv, so both are static and outlive this call.
// The instance is made by the first test that needs it and shared by later ones, since a process
// may hold just one.
void EnsureApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "platform_process_tests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

// Tests the condition before any event is handled, then runs the loop in slices of about 5 ms
// until it holds or the time is up. With a condition that is never true it serves as a pause
// during which events are still delivered.
bool WaitUntil(const std::function<bool()>& done, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Running or stopped; a zombie that its new parent has not reaped yet counts
// as gone.
bool Alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The file reads "pid (name) state ...", and the name may itself hold spaces or brackets, so
    // the last ')' is the one to trust: in "42 (a) b) S 1" the state S stands two places after it.
    // A pid that is gone has no file, the text stays empty and the answer is false.
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

class ChildProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        const std::string base = std::string(REDUDE_TEST_OUTPUT_DIR) + "/process";
        fs::create_directories(base);
        std::string pattern = base + "/run-XXXXXX";
        // mkdtemp writes the unique name over the X's in place, so pattern is the real folder only
        // after this call. Unique names keep test processes running side by side apart.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Script(const std::string& name, const std::string& body, int mode = 0755) {
        const std::string path = dir_ + "/" + name;
        // The temporary stream is closed at the end of this statement. Linux refuses to execute a
        // file that is still open for writing, so the script must be closed before anyone starts
        // it.
        std::ofstream(path) << "#!/bin/sh\n" << body;
        ::chmod(path.c_str(), static_cast<mode_t>(mode));
        return path;
    }

    // Starts Program and collects its lines until it ends.
    std::vector<std::string> RunToEnd(TChildProcess& p, const std::string& program) {
        std::vector<std::string> lines;
        bool finished = false;
        p.OnLine = [&](const std::string& l) { lines.push_back(l); };
        p.OnFinished = [&] { finished = true; };
        // EXPECT rather than ASSERT, because the fatal macros need a function that returns void.
        EXPECT_TRUE(p.Start(program, dir_)) << p.LastError();
        EXPECT_TRUE(WaitUntil([&] { return finished; }, 10000));
        return lines;
    }

    std::string dir_;
};

TEST_F(ChildProcessTest, SplitsLinesAtLfDropsOneCrAndCutsLongLines) {
    const std::string big(100 * 1024, 'x');
    const std::string path =
        Script("lines",
               "printf 'one\\r\\ntwo\\n\\nthree\\r\\r\\n'\n"
               "head -c 102400 /dev/zero | tr '\\0' x\nprintf '\\nafter\\nlast'\n");
    TChildProcess p;
    const auto lines = RunToEnd(p, path);
    // The 102400 x's must give one cut line, with the excess dropped; handed on as further lines,
    // it would push the count past 7. Fatal, since the checks below index up to 6.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "one");
    EXPECT_EQ(lines[1], "two");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "three\r");
    EXPECT_EQ(lines[4], big.substr(0, TChildProcess::MaxLineLength));
    EXPECT_EQ(lines[5], "after");
    EXPECT_EQ(lines[6], "last");  // a last line without LF still counts
    EXPECT_FALSE(p.IsRunning());
    EXPECT_TRUE(WIFEXITED(p.ExitStatus()));
}

TEST_F(ChildProcessTest, RunsInTheWorkingFolderWithoutAShellAndLfOnlyInput) {
    // A name a shell would split and expand is taken as it stands.
    const std::string path =
        Script("odd name;$(touch pwned)", "pwd\nread a\nprintf '%s|' \"$a\" | od -c | head -1\n");
    fs::create_directories(dir_ + "/work");
    TChildProcess p;
    std::vector<std::string> lines;
    bool finished = false;
    p.OnLine = [&](const std::string& l) { lines.push_back(l); };
    p.OnFinished = [&] { finished = true; };
    ASSERT_TRUE(p.Start(path, dir_ + "/work")) << p.LastError();
    EXPECT_TRUE(p.WriteLine("uci"));
    ASSERT_TRUE(WaitUntil([&] { return finished; }, 10000));
    ASSERT_EQ(lines.size(), 2u);
    // Both sides are resolved first, as pwd may spell a path with symbolic links differently.
    EXPECT_EQ(fs::canonical(lines[0]), fs::canonical(dir_ + "/work"));
    // The script puts '|' straight after what it read and od shows every byte, so a CR sent before
    // the LF would appear between i and '|'.
    EXPECT_NE(lines[1].find("u   c   i   |"), std::string::npos) << lines[1];  // no CR
    EXPECT_FALSE(fs::exists(dir_ + "/pwned"));
    EXPECT_FALSE(fs::exists(dir_ + "/work/pwned"));
}

TEST_F(ChildProcessTest, RefusesWhatCannotRun) {
    struct Case {
        const char* what;
        std::string program;
        std::string folder;
    };
    const std::vector<Case> cases = {
        {"missing program", dir_ + "/nothing", dir_},
        {"not executable", Script("plain", "echo hi\n", 0644), dir_},
        {"a folder", dir_, dir_},
        {"missing working folder", Script("ok", "echo hi\n"), dir_ + "/gone"},
    };
    // Start itself has to report the failure, with no event loop run in between. The last case has
    // a program that can run, so its missing folder alone is to blame.
    for (const Case& c : cases) {
        TChildProcess p;
        EXPECT_FALSE(p.Start(c.program, c.folder)) << c.what;
        EXPECT_FALSE(p.LastError().empty()) << c.what;
        EXPECT_FALSE(p.IsRunning()) << c.what;
        EXPECT_FALSE(p.WriteLine("uci")) << c.what;
    }
}

TEST_F(ChildProcessTest, KillEndsTheWholeGroupAndReapsIt) {
    // The script leaves a grandchild in its group and reports its pid.
    const std::string path = Script("group", "sleep 300 &\necho $!\nexec sleep 300\n");
    TChildProcess p;
    std::vector<std::string> lines;
    bool finished = false;
    p.OnLine = [&](const std::string& l) { lines.push_back(l); };
    p.OnFinished = [&] { finished = true; };
    ASSERT_TRUE(p.Start(path, dir_));
    ASSERT_TRUE(WaitUntil([&] { return !lines.empty(); }, 5000));
    const pid_t leader = p.Pid();
    const pid_t grandchild = std::stoi(lines[0]);
    // The exec keeps the shell's pid, so the leader is now the second sleep, and the background
    // one is still in the group named after it.
    EXPECT_EQ(::getpgid(grandchild), leader);
    EXPECT_TRUE(p.IsRunning());
    p.Kill();
    EXPECT_FALSE(p.IsRunning());
    EXPECT_FALSE(Alive(leader));  // reaped: not even a zombie is left
    // The grandchild is not our child and cannot be reaped here; its new parent does that in its
    // own time, hence the wait.
    EXPECT_TRUE(WaitUntil([&] { return !Alive(grandchild); }, 5000));
    WaitUntil([] { return false; }, 50);
    EXPECT_FALSE(finished);  // a kill delivers nothing more
}

TEST_F(ChildProcessTest, AProgramThatEndsIsNoticedAndWritingToItFails) {
    const std::string path = Script("quits", "read a\nexit 3\n");
    TChildProcess p;
    bool finished = false;
    p.OnFinished = [&] { finished = true; };
    ASSERT_TRUE(p.Start(path, dir_));
    EXPECT_TRUE(p.WriteLine("go"));
    ASSERT_TRUE(WaitUntil([&] { return finished; }, 5000));
    EXPECT_FALSE(p.IsRunning());
    // ExitStatus holds the raw wait status, so the 3 must be unpacked with the macro.
    EXPECT_EQ(WEXITSTATUS(p.ExitStatus()), 3);
    EXPECT_FALSE(p.WriteLine("stop"));  // SIGPIPE is ignored: this returns
    EXPECT_FALSE(Alive(p.Pid()));
}

TEST_F(ChildProcessTest, AProgramThatClosesItsInputIsMarkedNotRunning) {
    const std::string path = Script("deaf", "exec 0<&-\nexec sleep 300\n");
    TChildProcess p;
    ASSERT_TRUE(p.Start(path, dir_));
    // Gives the shell time to close its input. The sleep it then becomes inherits that, so nobody
    // is left to read and a write fails although the process lives.
    WaitUntil([] { return false; }, 300);
    EXPECT_TRUE(p.IsRunning());
    EXPECT_FALSE(p.WriteLine("uci"));
    EXPECT_FALSE(p.IsRunning());
    const pid_t pid = p.Pid();
    // IsRunning is already false here while the sleep still exists, so Kill must not rely on it to
    // decide whether there is work to do.
    p.Kill();
    EXPECT_FALSE(Alive(pid));
}

TEST_F(ChildProcessTest, ACallbackMayKillOrRestartTheProcess) {
    const std::string path =
        Script("chatty", "i=0\nwhile [ $i -lt 1000 ]; do echo $i; i=$((i+1)); done\nsleep 300\n");
    TChildProcess p;
    int seen = 0;
    int restarts = 0;
    p.OnLine = [&](const std::string&) {
        ++seen;
        // The first run counts to 10 and is replaced from inside its own callback; the second adds
        // its 1000 lines, which makes 1010. The final sleep keeps that run alive until the Kill.
        if (seen == 10 && restarts++ == 0) {
            ASSERT_TRUE(p.Start(path, dir_));
        }
        if (seen == 1010) p.Kill();
    };
    ASSERT_TRUE(p.Start(path, dir_));
    ASSERT_TRUE(WaitUntil([&] { return seen >= 1010; }, 10000));
    WaitUntil([] { return false; }, 100);
    EXPECT_EQ(seen, 1010);  // the first run's rest was dropped, nothing after the kill
    EXPECT_FALSE(p.IsRunning());
}

// A program that writes without end, faster than its lines are handled: each
// window message hands out lines for a short while only, so that timers and
// other events still come, and the lines keep their order.
TEST_F(ChildProcessTest, AFloodNeverHoldsTheEventLoop) {
    const std::string path = Script("flood", "exec seq 1 100000000\n");
    TChildProcess p;
    long last = 0;
    bool inOrder = true;
    p.OnLine = [&](const std::string& l) {
        const long n = std::stol(l);
        inOrder = inOrder && n == last + 1;
        last = n;
        // A slow handler, as a log window is.
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
        // At 200 microseconds a line, two seconds handle at most about 10000 of the 100000000
        // lines, so the flood outlasts the measurement.
        while (std::chrono::steady_clock::now() < until) {
        }
    };
    ASSERT_TRUE(p.Start(path, dir_));
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    double longest = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
        const auto t0 = std::chrono::steady_clock::now();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Keeps the longest single pass through the event loop. A reader that went on until the
        // pipe was empty would hardly ever return here, as the writer keeps refilling it.
        longest = std::max(
            longest,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    p.Kill();
    EXPECT_TRUE(inOrder);
    EXPECT_GT(last, 100);
    EXPECT_GT(ticks, 5) << "timers fire during the flood";
    // The budget is a few milliseconds; the bound leaves room for a loaded machine.
    EXPECT_LT(longest, 1000.0);
}

TEST_F(ChildProcessTest, DestroyingTheObjectLeavesNoChild) {
    pid_t pid;
    {
        TChildProcess p;
        ASSERT_TRUE(p.Start(Script("sleeper", "exec sleep 300\n"), dir_));
        pid = p.Pid();
    }
    // Checked without waiting: the destructor must have ended and reaped the child before it
    // returned.
    EXPECT_FALSE(Alive(pid));
}

// Run by the next test as a program of its own: starts a child, tells its
// pid and ends at once, as a crashing game would.
TEST_F(ChildProcessTest, DeathOfTheParentHelper) {
    if (!std::getenv("REDUDE_PDEATH_HELPER")) GTEST_SKIP() << "run by ChildDiesWithItsParent";
    TChildProcess p;
    ASSERT_TRUE(p.Start(Script("orphan", "exec sleep 300\n"), dir_));
    std::printf("PID %d\n", static_cast<int>(p.Pid()));
    // _exit flushes no stdio buffers, so without this the pid could be lost in the pipe. It also
    // skips the destructor of p, so that cannot be what ends the child.
    std::fflush(stdout);
    ::_exit(0);
}

TEST_F(ChildProcessTest, ChildDiesWithItsParent) {
    char self[4096] = {};
    // readlink adds no terminating zero; the zeroed buffer and the byte held back provide it.
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    ::setenv("REDUDE_PDEATH_HELPER", "1", 1);
    ::setenv("GTEST_FILTER", "ChildProcessTest.DeathOfTheParentHelper", 1);
    TChildProcess parent;
    std::vector<std::string> lines;
    bool finished = false;
    parent.OnLine = [&](const std::string& l) { lines.push_back(l); };
    parent.OnFinished = [&] { finished = true; };
    // The child takes over the environment at Start, so both variables are removed right after it,
    // before a failed assertion can leave the test with them still set.
    const bool started = parent.Start(self, dir_);
    ::unsetenv("REDUDE_PDEATH_HELPER");
    ::unsetenv("GTEST_FILTER");
    ASSERT_TRUE(started) << parent.LastError();
    ASSERT_TRUE(WaitUntil([&] { return finished; }, 20000));
    pid_t orphan = 0;
    // The test framework prints lines of its own, so the pid is found by its prefix: "PID 42"
    // gives 42.
    for (const std::string& l : lines)
        if (l.rfind("PID ", 0) == 0) orphan = std::stoi(l.substr(4));
    ASSERT_GT(orphan, 0);
    EXPECT_TRUE(WaitUntil([&] { return !Alive(orphan); }, 5000));
}

}  // namespace
