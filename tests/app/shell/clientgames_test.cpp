// Games of real UCI programs through redude's main window, offscreen in the 2D
// view and driven by scripts that choose the players in the options panel:
// each move is legal (the PGN is replayed by the notation), the clocks run and
// no engine outlives the program. A fake engine that hangs on "go" gives its
// side to the human. Under xvfb-run, the panel open over the board in 2D and
// in 3D with the list of scenes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "chess/notation/notation.h"
#include "chess/notation/notationtree.h"

namespace fs = std::filesystem;

namespace {

struct TRun {
    int ExitCode = -1;
    std::string Errors;
};

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Our engines from the build's program folder, Debian's stockfish.
struct TClient {
    const char* Folder;
    std::string Program;
    const char* Name;  // its "id name", the player list's item
};

TClient Client(const std::string& folder) {
    const std::string built = std::string(REDUDE_PROGRAM_DIR) + "/Engines/";
    if (folder == "stockfish") return {"stockfish", "/usr/games/stockfish", "Stockfish 15.1"};
    if (folder == "BrannicSloam")
        return {"BrannicSloam", built + "BrannicSloam/BrannicSloam", "Brannic Sloam 20080620"};
    if (folder == "sloam065e37")
        return {"sloam065e37", built + "sloam065e37/sloam065e37", "Brannic Sloam 0.065e37"};
    return {"sloam065e35", built + "sloam065e35/sloam065e35", "Brannic Sloam 0.065e35"};
}

// Processes whose command line names a path below Root.
std::vector<std::string> ProcessesUnder(const fs::path& root) {
    std::vector<std::string> found;
    const std::string needle = root.string();
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string cmdline = Read(entry.path() / "cmdline");
        if (cmdline.find(needle) != std::string::npos && cmdline.find("redude") == std::string::npos)
            found.push_back(pid + ": " + cmdline.substr(0, cmdline.find('\0')));
    }
    return found;
}

// The half-moves of a PGN text's move text, and whether the notation reads
// every one of them through the chess rules.
struct TReplay {
    int Written = 0, Read = 0;
    std::vector<std::string> Errors;
};

TReplay Replay(const std::string& pgn) {
    TReplay r;
    std::istringstream lines(pgn);
    std::string line, moves;
    while (std::getline(lines, line))
        if (!line.empty() && line[0] != '[') moves += line + " ";
    std::istringstream words(moves);
    std::string word;
    for (bool comment = false; words >> word;) {
        if (word.front() == '{') comment = true;
        if (comment) {
            comment = word.back() != '}';
            continue;
        }
        const std::size_t dot = word.rfind('.');
        if (dot != std::string::npos) word = word.substr(dot + 1);
        if (word.empty() || word == "*" || word == "1-0" || word == "0-1" || word == "1/2-1/2")
            continue;
        ++r.Written;
    }
    TNotation n;
    n.OnError = [&r](TNotation*, const QString& m) { r.Errors.push_back(m.toStdString()); };
    n.LoadPGN(QString::fromStdString(pgn));
    const TVariante* root = n.RootLine();
    for (const TBaum* node = root ? root->first : nullptr; node; node = node->next) ++r.Read;
    return r;
}

class ClientGamesTest : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "clientgames";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::path(REDUDE_TEST_OUTPUT_DIR) / "shell" /
               (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(root);
        fs::create_directories(root / "program" / "Engines");
    }

    // Engines/<folder>/ gets links to the program and the files beside it
    // (the books); False when the program is missing.
    bool Link(const TClient& c) {
        if (!fs::exists(c.Program)) return false;
        const fs::path into = root / "program" / "Engines" / c.Folder;
        fs::create_directories(into);
        const fs::path program(c.Program);
        if (program.parent_path().filename() == c.Folder) {
            for (const auto& f : fs::directory_iterator(program.parent_path()))
                if (f.is_regular_file()) fs::create_symlink(f.path(), into / f.path().filename());
        } else {
            fs::create_symlink(program, into / program.filename());
        }
        return true;
    }

    void Setting(const std::string& key, const std::string& value) {
        std::ofstream(root / "config" / "Quendal" / "HKEY_CURRENT_USER.ini", std::ios::app)
            << key << "=" << value << "\n";
    }

    TRun Run(const std::string& script, bool offscreen = true, int ms = 280000) {
        std::ofstream(root / "script.txt") << script;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("XDG_CONFIG_HOME", QString::fromStdString((root / "config").string()));
        e.insert("XDG_DATA_HOME", QString::fromStdString((root / "data").string()));
        QStringList args = {"--program-folder", QString::fromStdString((root / "program").string()),
                            "--script", QString::fromStdString((root / "script.txt").string())};
        const QString program = QString(REDUDE_PROGRAM_DIR) + "/redude";
        QProcess p;
        if (offscreen) {
            e.insert("QT_QPA_PLATFORM", "offscreen");
            e.remove("DISPLAY");
            p.setProcessEnvironment(e);
            p.start(program, args);
        } else {
            // A display of its own: the screenshot shows this program only.
            e.insert("QT_QPA_PLATFORM", "xcb");
            args = QStringList{"-a", "-s", "-screen 0 1280x1024x24", program} + args;
            p.setProcessEnvironment(e);
            p.start("xvfb-run", args);
        }
        TRun run;
        if (!p.waitForFinished(ms)) {
            p.kill();
            p.waitForFinished();
            run.Errors = "timed out";
            return run;
        }
        run.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        run.Errors = p.readAllStandardError().toStdString();
        return run;
    }

    fs::path root;
};

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// A game of White's and Black's program at level 2 until it ends or 80
// half-moves are played.
void PlayGame(ClientGamesTest& t, const char* whiteFolder, const char* blackFolder) {
    const TClient white = Client(whiteFolder), black = Client(blackFolder);
    if (!t.Link(white) || !t.Link(black))
        GTEST_SKIP() << "a program is missing (scripts/setup.sh installs stockfish)";
    const fs::path pgn = t.root / "game.pgn";
    const TRun run = t.Run("click bOptionen\n"
                           "option cbOptWhitePlayer " + Quoted(white.Name) + "\n"
                           "option cbStrengthWhite 1\n"
                           "option cbOptBlackPlayer " + Quoted(black.Name) + "\n"
                           "option cbStrengthBlack 1\n"
                           "click btOptionsClose\n"
                           "wait-game 80 240000\n"
                           "click btStop\n"
                           "expect-visible p2D yes\n"
                           "dump-pgn " + Quoted(pgn.string()) + "\n"
                           "expect-not pTWeiss 00:00:00\n"
                           "expect-not pTSchwarz 00:00:00\n"
                           "quit\n");
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const TReplay replay = Replay(Read(pgn));
    EXPECT_TRUE(replay.Errors.empty()) << replay.Errors[0];
    EXPECT_GE(replay.Written, 10) << Read(pgn);
    EXPECT_EQ(replay.Read, replay.Written) << Read(pgn);
    // Taken once: a second look could find a list that emptied meanwhile.
    EXPECT_EQ(ProcessesUnder(t.root), std::vector<std::string>{});
}

TEST_F(ClientGamesTest, StockfishAgainstBrannicSloam) {
    PlayGame(*this, "stockfish", "BrannicSloam");
}

TEST_F(ClientGamesTest, Sloam065e37AgainstSloam065e35) {
    PlayGame(*this, "sloam065e37", "sloam065e35");
}

TEST_F(ClientGamesTest, AnEngineThatHangsOnGoGivesItsSideToTheHuman) {
    const fs::path fake = root / "program" / "Engines" / "hang" / "hang";
    fs::create_directories(fake.parent_path());
    fs::copy_file(fs::path(REDUDE_SOURCE_DIR) / "tests" / "tools" / "fake_uci.py", fake);
    fs::permissions(fake, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    Write(fake.string() + ".cfg", "mode=hang\nname=Hanger\n");
    Write(root / "config" / "Quendal" / "HKEY_CURRENT_USER.ini", "[Software\\Quendal]\n");
    Setting("EngineThinkLimit", "2");
    const fs::path pgn = root / "game.pgn";
    const TRun run = Run("click bOptionen\n"
                         "option cbOptBlackPlayer Hanger\n"
                         "click btOptionsClose\n"
                         "move e2e4\n"
                         "wait-plies 1 10000\n"
                         "wait lb2DMessage \"Hanger has stopped\" 20000\n"
                         "move d7d5\n"
                         "wait-plies 2 10000\n"
                         "dump-pgn " + Quoted(pgn.string()) + "\n"
                         "quit\n",
                         true, 120000);
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    EXPECT_NE(Read(pgn).find("1.e4 d5"), std::string::npos) << Read(pgn);
    EXPECT_EQ(ProcessesUnder(root), std::vector<std::string>{});
}

// xvfb-run is there (scripts/setup.sh installs it).
bool CanRunXvfb() {
    return QProcess::execute("sh", {"-c", "command -v xvfb-run >/dev/null"}) == 0;
}

TEST_F(ClientGamesTest, ScreenshotsOfTheOptionsPanelOverTheBoardWithTheScenes) {
    if (!CanRunXvfb()) GTEST_SKIP() << "needs xvfb-run";
    // The build's data folders, so that the scenes have their models.
    for (const auto& entry : fs::directory_iterator(REDUDE_PROGRAM_DIR))
        if (entry.is_directory() && entry.path().filename() != "Engines")
            fs::create_directory_symlink(entry.path(), root / "program" / entry.path().filename());
    // The program starts in 3D where the display has OpenGL 3.3; scene item 0
    // is the 2D board.
    const fs::path shot3d = root / "options3d.png", shot2d = root / "options2d.png";
    const TRun run = Run("sleep 500\n"
                         "click bOptionen\n"
                         "sleep 1500\n"
                         "key cbBack Alt+Down\n"
                         "sleep 300\n"
                         "screenshot " + Quoted(shot3d.string()) + "\n"
                         "key cbBack Escape\n"
                         "option cbBack 0\n"
                         "expect-visible p2D yes\n"
                         "key cbBack Alt+Down\n"
                         "sleep 300\n"
                         "screenshot " + Quoted(shot2d.string()) + "\n"
                         "key cbBack Escape\n"
                         "quit\n",
                         false, 120000);
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    for (const fs::path& shot : {shot3d, shot2d}) {
        const QImage image(QString::fromStdString(shot.string()));
        ASSERT_FALSE(image.isNull()) << shot;
        // The panel's face inside its top left corner, centred left of the
        // control panel: over the 3D view too.
        const int left = (image.width() - 166 - 560) / 2, top = (image.height() - 476) / 2;
        const QColor face = image.pixelColor(left + 4, top + 4);
        EXPECT_LT(std::abs(face.red() - 212) + std::abs(face.green() - 208) +
                      std::abs(face.blue() - 200),
                  30)
            << shot << ": " << face.name().toStdString();
    }
}

}  // namespace
