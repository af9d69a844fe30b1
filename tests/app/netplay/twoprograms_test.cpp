// Two redude programs play one game over TCP on 127.0.0.1, each on a display
// of its own from xvfb-run, with its own program, settings and data folders,
// the same port and one stub lobby service. Both are driven by scripts that
// signal each other through files: A hosts, B joins through "Open games";
// they play ten half-moves, change colours, start a new game and chat; B
// leaves, A waits again, B joins again and A stops hosting.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/stubhttp.h"

namespace fs = std::filesystem;

namespace {

// A port that nothing listens on now (the system's choice).
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // The braces zero the address, so sin_port stays 0 and bind lets the kernel pick an unused
    // port.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    int port = 0;
    // getsockname runs only after a successful bind and reads back the port that was picked, in
    // network byte order. If either call fails, port keeps its 0, which the test rejects before it
    // starts a program.
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        port = ntohs(a.sin_port);
    // Closing gives the port up again, so that program A can listen on it.
    close(fd);
    return port;
}

// A file that cannot be opened gives an empty string, not an error. Two missing dumps would
// therefore compare equal; the test also looks for real content in A's copy, and that is what
// catches a dump that was never written.
std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The quotes keep a path with blanks together as one argument of a script command. Nothing inside
// the path is escaped, so it must not contain a double quote itself.
std::string Quoted(const fs::path& p) {
    return "\"" + p.string() + "\"";
}

// One program with its folders, started under xvfb-run.
class TProgram {
public:
    // Lays out the folders and settings but starts nothing. Root has to be fresh: fs::copy is
    // called without an overwrite option and throws when a file is already there. A data folder
    // that the build does not have is skipped.
    TProgram(const fs::path& root, const std::string& lobby, int port) : Root(root) {
        fs::create_directories(Root / "program");
        for (const char* folder : {"Shell", "Textures", "Help"}) {
            const fs::path from = fs::path(REDUDE_PROGRAM_DIR) / folder;
            if (fs::exists(from))
                fs::copy(from, Root / "program" / folder, fs::copy_options::recursive);
        }
        // Start points XDG_CONFIG_HOME at Root / "config", so the file has to lie below it. The
        // temporary stream closes at the end of its statement, which puts the whole file on disk
        // before the program can read it.
        fs::create_directories(Root / "config" / "Quendal");
        std::ofstream(Root / "config" / "Quendal" / "HKEY_CURRENT_USER.ini")
            << "[Software\\Quendal]\nLobbyURL=" << lobby << "\nNetPort=" << port << "\n\n";
    }

    // Writes the script, starts the program and returns without waiting, so that both programs can
    // run side by side; Finish collects the result. The environment begins as a copy of the test's
    // own, which keeps PATH and the like, and only the entries below are replaced.
    void Start(const std::string& script) {
        const fs::path file = Root / "script.txt";
        std::ofstream(file) << script;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("XDG_CONFIG_HOME", QString::fromStdString((Root / "config").string()));
        e.insert("XDG_DATA_HOME", QString::fromStdString((Root / "data").string()));
        e.insert("QT_QPA_PLATFORM", "xcb");
        // The 2D view: the game's messages show in its label, which a script reads.
        e.insert("MESA_GL_VERSION_OVERRIDE", "3.0");
        e.insert("no_proxy", "127.0.0.1");
        e.insert("NO_PROXY", "127.0.0.1");
        process.setProcessEnvironment(e);
        // Output goes to files, not pipes, so nobody has to read it while the program runs and
        // Errors can quote it afterwards.
        process.setStandardOutputFile(QString::fromStdString((Root / "stdout.txt").string()));
        process.setStandardErrorFile(QString::fromStdString((Root / "stderr.txt").string()));
        // With -a each xvfb-run looks for a free display number, which lets two of them run at
        // once. The screen size given here is the one that the screenshots are checked against at
        // the end of the test.
        process.start("xvfb-run", {"-a", "-s", "-screen 0 1280x1024x24",
                                   QString(REDUDE_PROGRAM_DIR) + "/redude", "--program-folder",
                                   QString::fromStdString((Root / "program").string()), "--script",
                                   QString::fromStdString(file.string())});
    }

    // The exit code, -1 when it did not end in time.
    int Finish(int ms) {
        // waitForFinished returns false when the time is up. The second wait after kill lets
        // QProcess take note of the end before the caller goes on.
        if (!process.waitForFinished(ms)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        // A crash gives -1 as well, since exitCode means something only after a normal exit. The
        // caller thus has to compare with 0 alone.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    std::string Errors() const { return Read(Root / "stderr.txt"); }

    fs::path Root;
    QProcess process;
};

// "command -v" is built into the shell, hence the sh. It exits with 0 when xvfb-run is found;
// QProcess::execute gives a negative number when sh itself cannot run, so that counts as "no" too.
bool CanRunXvfb() {
    return QProcess::execute("sh", {"-c", "command -v xvfb-run >/dev/null"}) == 0;
}

TEST(TwoPrograms, HostAndJoinPlayChatLeaveAndStop) {
    if (!CanRunXvfb()) GTEST_SKIP() << "needs xvfb-run";
    const fs::path root = fs::path(REDUDE_TEST_OUTPUT_DIR) / "netplay" / "TwoPrograms";
    // Files from an earlier run must go: an old marker in sync would let a wait-file pass at once
    // and break the order between the two scripts, and old dumps could stand in for new ones.
    // TProgram's copying needs empty folders as well.
    fs::remove_all(root);
    const fs::path sync = root / "sync";
    fs::create_directories(sync);
    StubHttp stub({{"/queryusr.php", "200:Testgame|127.0.0.1|2024-05-01 18:30:00#"},
                   {"/addusr.php", "200:127.0.0.1|77"},
                   {"/delusr.php", "200:"},
                   {"/logerr.php", "200:"}});
    const int port = FreePort();
    ASSERT_GT(port, 0);
    TProgram a(root / "A", stub.BaseAddress(), port);
    TProgram b(root / "B", stub.BaseAddress(), port);
    const fs::path shots = fs::path(REDUDE_TEST_OUTPUT_DIR) / "shell";
    fs::create_directories(shots);

    // A hosts and plays Black (its side label is not white); B plays White.
    const std::string hostScript =
        "type edNTNick Testgame\n"
        "click bOptionen\n"
        "click btNTStart\n"
        "expect-down btNTStart yes\n"
        "wait-contains lbNetworkgame \"Waiting for connection...\" 5000\n"
        "sleep 300\n"
        "screenshot " +
        Quoted(shots / "netplay_host_waiting.png") +
        "\n"
        "click btOptionsClose\n"
        "touch " +
        Quoted(sync / "a-hosting") +
        "\n"
        "wait lbNetworkgame Connected 60000\n"
        "move e7e5\n"
        "move b8c6\n"
        "move a7a6\n"
        "move g8f6\n"
        // Black's clock runs two seconds before Black's last move.
        "wait-plies 9 30000\n"
        "sleep 2000\n"
        "move f8e7\n"
        "wait-plies 10 30000\n"
        "sleep 300\n"
        "dump-pgn " +
        Quoted(root / "A" / "ten.pgn") +
        "\n"
        "dump-text pTSchwarz " +
        Quoted(root / "A" / "black-clock.txt") +
        "\n"
        // B takes White's list away from itself: A now plays White.
        "wait-enabled cbOptWhitePlayer yes 60000\n"
        "wait-enabled cbOptBlackPlayer no 5000\n"
        "answer yes\n"
        "click btNeu\n"
        "move e2e4\n"
        "wait-plies 2 30000\n"
        "key FMain c\n"
        "wait-visible FChat yes 5000\n"
        "type edNachricht \"Hello from A\"\n"
        "key edNachricht Return\n"
        "wait-contains RdChat \"Hi from B\" 30000\n"
        "expect-line-colours RdChat FF0000,0000FF\n"
        "sleep 500\n"  // the windows repainted
        "screenshot " +
        Quoted(shots / "netplay_host_chat.png") +
        "\n"
        "dump-pgn " +
        Quoted(root / "A" / "new.pgn") +
        "\n"
        "touch " +
        Quoted(sync / "a-chatted") +
        "\n"
        // B leaves: A waits again and is announced again.
        "wait lb2DMessage \"Connection terminated\" 30000\n"
        "wait-contains lbNetworkgame \"Waiting for connection...\" 5000\n"
        "expect-down btNTStart yes\n"
        "touch " +
        Quoted(sync / "a-waiting") +
        "\n"
        // B joins again; A stops hosting once B has seen the connection.
        "wait lbNetworkgame Connected 60000\n"
        "wait-file " +
        Quoted(sync / "b-rejoined") +
        " 60000\n"
        "click bOptionen\n"
        "answer yes\n"
        "click btNTStart\n"
        "wait lbNetworkgame \"Not started\" 5000\n"
        "expect-down btNTStart no\n"
        "touch " +
        Quoted(sync / "a-stopped") +
        "\n"
        "quit\n";
    // The markers pass control back and forth: after a-hosting B joins, after a-chatted it leaves,
    // after a-waiting it joins again, after b-rejoined A stops hosting, and after a-stopped B
    // quits. Each marker is touched only once its script has checked the state it stands for, so a
    // new step belongs before the touch that announces it. B's five moves and A's five make the
    // ten half-moves that both scripts wait for.
    const std::string joinScript = "wait-file " + Quoted(sync / "a-hosting") +
                                   " 60000\n"
                                   "click bOptionen\n"
                                   "click btNTConnect\n"
                                   "wait-visible FQuery yes 5000\n"
                                   "wait-contains edIPAdresse 127.0.0.1 15000\n"
                                   "click gActiveUser 1\n"
                                   "click bConnect\n"
                                   "wait lbNetworkgame Connected 15000\n"
                                   // The host's colour has come: Black is the opponent's.
                                   "wait-enabled cbOptBlackPlayer no 15000\n"
                                   "click btOptionsClose\n"
                                   "move e2e4\n"
                                   "move g1f3\n"
                                   "move f1b5\n"
                                   "move b5a4\n"
                                   "move e1g1\n"
                                   "wait-plies 10 30000\n"
                                   "sleep 300\n"
                                   "dump-pgn " +
                                   Quoted(root / "B" / "ten.pgn") +
                                   "\n"
                                   "dump-text pTSchwarz " +
                                   Quoted(root / "B" / "black-clock.txt") +
                                   "\n"
                                   // White's move: B changes sides through the label and the panel.
                                   "click bOptionen\n"
                                   "click lbNetworkgame\n"
                                   "click btOptionsClose\n"
                                   "expect-enabled cbOptWhitePlayer no\n"
                                   "move e7e5\n"
                                   "wait-contains RdChat \"Hello from A\" 30000\n"
                                   "type edNachricht \"Hi from B\"\n"
                                   "key edNachricht Return\n"
                                   "expect-line-colours RdChat 0000FF,FF0000\n"
                                   "sleep 500\n"  // the windows repainted
                                   "screenshot " +
                                   Quoted(shots / "netplay_join_chat.png") +
                                   "\n"
                                   "dump-pgn " +
                                   Quoted(root / "B" / "new.pgn") +
                                   "\n"
                                   "wait-file " +
                                   Quoted(sync / "a-chatted") +
                                   " 30000\n"
                                   "click bOptionen\n"
                                   "answer yes\n"
                                   "click btNTConnect\n"
                                   "wait lbNetworkgame \"Not started\" 5000\n"
                                   "expect-down btNTConnect no\n"
                                   "wait-file " +
                                   Quoted(sync / "a-waiting") +
                                   " 30000\n"
                                   "click btNTConnect\n"
                                   "wait-visible FQuery yes 5000\n"
                                   "wait-contains edIPAdresse 127.0.0.1 15000\n"
                                   "click gActiveUser 1\n"
                                   "click bConnect\n"
                                   "wait lbNetworkgame Connected 15000\n"
                                   "touch " +
                                   Quoted(sync / "b-rejoined") +
                                   "\n"
                                   "wait lb2DMessage \"Connection terminated\" 60000\n"
                                   "wait lbNetworkgame \"Not started\" 5000\n"
                                   "expect-down btNTConnect no\n"
                                   "wait-file " +
                                   Quoted(sync / "a-stopped") +
                                   " 30000\n"
                                   "quit\n";
    // The order of these two calls does not matter, as B's script first waits for A's marker.
    a.Start(hostScript);
    b.Start(joinScript);
    // The waits run one after the other. A's limit covers the whole session; B then has 30 seconds
    // left, enough for its last checks, since A quits right after touching a-stopped.
    const int aExit = a.Finish(240000);
    const int bExit = b.Finish(30000);
    // Both error texts are shown because the scripts wait for each other: when one stops early,
    // the other fails with a timeout that does not tell the cause.
    ASSERT_EQ(aExit, 0) << a.Errors() << "\n---- B:\n" << b.Errors();
    ASSERT_EQ(bExit, 0) << b.Errors() << "\n---- A:\n" << a.Errors();

    // The same game on both sides, after ten half-moves and after the new one.
    const std::string ten = Read(root / "A" / "ten.pgn");
    // Castling e1g1 and the reply f8e7 are half-moves nine and ten, so this text shows that the
    // game reached its end on A. The comparison after it extends that to B.
    EXPECT_NE(ten.find("5.O-O Be7"), std::string::npos) << ten;
    EXPECT_EQ(ten, Read(root / "B" / "ten.pgn"));
    const std::string fresh = Read(root / "A" / "new.pgn");
    // The new game has only e2e4 from A and e7e5 from B. Nf3 was White's second move in the first
    // game, so finding it here would mean that old moves were kept.
    EXPECT_NE(fresh.find("1.e4 e5"), std::string::npos) << fresh;
    EXPECT_EQ(fresh.find("Nf3"), std::string::npos) << fresh;
    EXPECT_EQ(fresh, Read(root / "B" / "new.pgn"));
    // Black's clock came with Black's last move: both show A's time.
    const std::string clock = Read(root / "A" / "black-clock.txt");
    // Comparing as text works because the clock has a fixed width with leading zeros: "00:00:03"
    // passes and "00:00:01" fails. The lower bound comes from A's two-second sleep before f8e7. An
    // empty dump sorts below it and fails too.
    EXPECT_GE(clock, "00:00:02");
    EXPECT_EQ(clock, Read(root / "B" / "black-clock.txt"));

    // The lobby heard of every step.
    const std::vector<std::string> lines = stub.RequestLines();
    // Holds the whole request log for the failure messages.
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    // Gives the index of the first request at or after "from" that contains the text, or
    // lines.size() when there is none. A failed search passed on as the next start makes that
    // search fail too, since its loop never runs.
    const auto at = [&](const std::string& what, std::size_t from = 0) {
        for (std::size_t i = from; i < lines.size(); ++i)
            if (lines[i].find(what) != std::string::npos) return i;
        return lines.size();
    };
    // Each search starts from an earlier hit, so the indexes prove the order as well as the
    // presence. The blank after UID=77 ends the number, so that 770 would not match. The removal
    // and the log entry may come in either order; the second announcement has to follow the later
    // of them, hence max and the + 1.
    const std::size_t announce = at("GET /addusr.php?nick=Testgame");
    const std::size_t list = at("GET /queryusr.php", announce);
    const std::size_t removed = at("GET /delusr.php?UID=77 ", list);
    const std::size_t logged = at("GET /logerr.php?error=Verbindung+hergestellt", list);
    const std::size_t again = at("GET /addusr.php?nick=Testgame", std::max(removed, logged) + 1);
    // lines.size() is the "not found" result, so being below it means that the request was made.
    EXPECT_LT(announce, lines.size()) << all;
    EXPECT_LT(list, lines.size()) << all;
    EXPECT_LT(removed, lines.size()) << all;
    EXPECT_LT(logged, lines.size()) << all;
    EXPECT_LT(again, lines.size()) << all;

    for (const char* shot :
         {"netplay_host_waiting.png", "netplay_host_chat.png", "netplay_join_chat.png"}) {
        // A missing or unreadable picture loads as a null image of size 0 by 0 and fails the same
        // check.
        const QImage image(QString::fromStdString((shots / shot).string()));
        EXPECT_EQ(image.size(), QSize(1280, 1024)) << shot;
    }
}

}  // namespace
