// The program redude run by its command line: a scripted game against the
// built-in player, the exit codes of bad scripts and of an 8-bit screen, a
// session's settings and the next start (offscreen), and, each on a display
// of its own from xvfb-run, screenshots of the splash, of the 2D view with the
// control panel, of a 3D frame, of the promotion dialog over the board, of the
// help window, of the windowed main window, of the files panel with three
// saved games, of PGN mode with a game list and of the set-up panel.
#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct TRun {
    int ExitCode = -1;
    std::string Errors;
};

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::path(REDUDE_TEST_OUTPUT_DIR) / "shell" /
               (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(root);
        fs::create_directories(root / "program");
    }

    // The shell's pictures in the temporary program folder, as the build
    // lays them out.
    void CopyPictures() {
        for (const char* folder : {"Shell", "Textures", "Help"}) {
            const fs::path from = fs::path(REDUDE_PROGRAM_DIR) / folder;
            if (fs::exists(from))
                fs::copy(from, root / "program" / folder, fs::copy_options::recursive);
        }
    }

    TRun Run(const std::string& script, const std::vector<std::string>& extraArgs = {},
             const std::map<std::string, std::string>& env = {}, bool offscreen = true) {
        const fs::path scriptFile = root / "script.txt";
        std::ofstream(scriptFile) << script;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("XDG_CONFIG_HOME", QString::fromStdString((root / "config").string()));
        e.insert("XDG_DATA_HOME", QString::fromStdString((root / "data").string()));
        if (offscreen) {
            // No display either: no OpenGL context, the 2D view.
            e.insert("QT_QPA_PLATFORM", "offscreen");
            e.remove("DISPLAY");
        }
        for (const auto& [key, value] : env)
            e.insert(QString::fromStdString(key), QString::fromStdString(value));
        QStringList args = {"--program-folder", QString::fromStdString((root / "program").string()),
                            "--script", QString::fromStdString(scriptFile.string())};
        for (const std::string& a : extraArgs) args << QString::fromStdString(a);
        QProcess p;
        p.setProcessEnvironment(e);
        const QString program = QString(REDUDE_PROGRAM_DIR) + "/redude";
        if (offscreen) {
            p.start(program, args);
        } else {
            // A display of its own: a screenshot shows this program only, also
            // while other tests run.
            args.prepend(program);
            args.prepend("-screen 0 1280x1024x24");
            args.prepend("-s");
            args.prepend("-a");
            p.start("xvfb-run", args);
        }
        TRun run;
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            run.Errors = "timed out";
            return run;
        }
        run.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        run.Errors = p.readAllStandardError().toStdString();
        return run;
    }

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

    fs::path SettingsFile() const { return root / "config" / "Quendal" / "HKEY_CURRENT_USER.ini"; }

    // xvfb-run is there (scripts/setup.sh installs it).
    static bool CanRunXvfb() {
        return QProcess::execute("sh", {"-c", "command -v xvfb-run >/dev/null"}) == 0;
    }

    fs::path root;
};

TEST_F(ProgramTest, AScriptedGameAgainstTheBuiltInPlayerGetsItsReplies) {
    const fs::path pgn = root / "game.pgn";
    const TRun run =
        Run("# two moves of White, each answered\n"
            "move e2e4\n"
            "wait-plies 2 30000\n"
            "move d2d4\n"
            "wait-plies 4 30000\n"
            "expect-visible p2D yes\n"
            "dump-pgn \"" +
            pgn.string() +
            "\"\n"
            "quit\n");
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const std::string text = Read(pgn);
    EXPECT_NE(text.find("1.e4 "), std::string::npos) << text;
    EXPECT_NE(text.find("2.d4 "), std::string::npos) << text;
    EXPECT_NE(text.find("[Result \"*\"]"), std::string::npos) << text;
}

TEST_F(ProgramTest, BadScriptsAndBadLinesEndTheProgramWithTheirCodes) {
    struct TRow {
        const char* Script;
        int ExitCode;
        const char* Says;
    };
    const TRow rows[] = {
        {"click NoSuchButton\nquit\n", 3, "script line 1: no object NoSuchButton"},
        {"sleep 10\nexpect pTWeiss 01:00:00\nquit\n", 3,
         "script line 2: expect: pTWeiss shows \"00:00:00\""},
        {"move e2e5\nquit\n", 3, "move: e2e5 was refused"},
        {"wait-plies 2 200\nquit\n", 3, "wait-plies: 0 of 2"},
        {"jump FMain\n", 2, "unknown command jump"},
        {"type Edit1 \"open\n", 2, "unclosed quote"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Script);
        const TRun run = Run(row.Script);
        EXPECT_EQ(run.ExitCode, row.ExitCode);
        EXPECT_NE(run.Errors.find(row.Says), std::string::npos) << run.Errors;
    }
}

TEST_F(ProgramTest, AnEightBitScreenEndsTheProgramBeforeAnySetting) {
    // Without settings nothing is made; settings of an earlier run stay as they were.
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "earlier settings" : "no settings");
        fs::remove_all(root / "config");
        const std::string before = "[Software\\Quendal]\nScale=120\nExceptFireWall=0\n\n";
        if (earlier) Write(SettingsFile(), before);
        const TRun run = Run("quit\n", {}, {{"REDUDE_TEST_SCREEN_DEPTH", "8"}});
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_NE(run.Errors.find("8-bit (256 Farben)"), std::string::npos) << run.Errors;
        if (earlier)
            EXPECT_EQ(Read(SettingsFile()), before);
        else
            EXPECT_FALSE(fs::exists(root / "config"));
    }
}

// Closing as a user does: the question answered No goes on, Yes ends the
// program; the settings file then holds the changed values, the values
// entered by hand survive, and the next start shows what was saved.
TEST_F(ProgramTest, ASessionEndsWithItsSettingsAndTheNextStartReadsThem) {
    Write(SettingsFile(),
          "[Software\\Quendal]\nLobbyURL=http://127.0.0.1:9/lobby/\nNetPort=20100\n\n");
    const std::string golden =
        Read(fs::path(REDUDE_SOURCE_DIR) / "tests/app/shell/golden/settings_session.ini");
    const TRun first =
        Run("click cbDarstellungBrett 5\n"
            "click btSchatten\n"
            "click btMirrorBrett\n"
            "answer no\n"
            "click bExit\n"
            "sleep 200\n"
            "expect-visible FMain yes\n"
            "answer yes\n"
            "click bExit\n");
    ASSERT_EQ(first.ExitCode, 0) << first.Errors;
    EXPECT_EQ(Read(SettingsFile()), golden);

    const TRun second =
        Run("expect cbDarstellungBrett \"Marmor Royal\"\n"
            "answer yes\n"
            "click bExit\n");
    ASSERT_EQ(second.ExitCode, 0) << second.Errors;
    EXPECT_EQ(Read(SettingsFile()), golden);
}

// Screenshots: each on a display of its own from xvfb-run (1280 x 1024 x 24).
bool Differs(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue()) >
           60;
}

TEST_F(ProgramTest, ScreenshotOfTheSplash) {
    if (!CanRunXvfb()) GTEST_SKIP() << "needs xvfb-run";
    CopyPictures();
    const fs::path shot = root / "splash.png";
    const TRun run =
        Run("sleep 300\nquit\n", {"--screenshot", shot.string(), "--after", "300"}, {}, false);
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const QImage image(QString::fromStdString(shot.string()));
    ASSERT_FALSE(image.isNull());
    // The splash in the middle of the screen: its picture, not the black view.
    const QPoint centre(image.width() / 2, image.height() / 2 - 150);
    EXPECT_TRUE(Differs(image.pixelColor(centre), QColor(0, 0, 0)));
}

TEST_F(ProgramTest, ScreenshotOfThe2DViewWithTheControlPanel) {
    if (!CanRunXvfb()) GTEST_SKIP() << "needs xvfb-run";
    CopyPictures();
    const fs::path start = root / "view2d.png", played = root / "view2d-played.png";
    // Without an OpenGL 3.3 core profile the program falls back to the 2D view.
    const TRun run =
        Run("expect-visible p2D yes\n"
            "screenshot \"" +
                start.string() +
                "\"\n"
                "move e2e4\n"
                "wait-plies 2 30000\n"
                "screenshot \"" +
                played.string() +
                "\"\n"
                "quit\n",
            {}, {{"MESA_GL_VERSION_OVERRIDE", "3.0"}}, false);
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const QImage image(QString::fromStdString(played.string()));
    ASSERT_FALSE(image.isNull());
    // Light and dark squares of the board along a rank, and the control
    // panel's colour. The board shows the design's square pictures where the
    // build made them (not in the sanitizer build), else its own colours.
    struct TSquares {
        int From, To, Light, DarkLow, DarkHigh;
    };
    const bool designPictures =
        fs::exists(fs::path(REDUDE_PROGRAM_DIR) / "Textures" / "whiteQz.jpg");
    const TSquares squares = designPictures ? TSquares{300, 800, 200, 40, 160}
                                            : TSquares{200, 900, 230, 150, 210};
    bool light = false, dark = false;
    for (int x = squares.From; x < squares.To; x += 7) {
        const QColor c = image.pixelColor(x, image.height() / 2);
        light |= c.lightness() > squares.Light;
        dark |= c.lightness() > squares.DarkLow && c.lightness() < squares.DarkHigh;
    }
    EXPECT_TRUE(light && dark);
    EXPECT_FALSE(
        Differs(image.pixelColor(image.width() - 80, image.height() - 200), QColor(58, 74, 96)));
}

TEST_F(ProgramTest, ScreenshotOfA3DFrame) {
    if (!CanRunXvfb()) GTEST_SKIP() << "needs xvfb-run";
    CopyPictures();
    const fs::path shot = root / "view3d.png";
    const TRun run =
        Run("sleep 500\n"
            "expect-visible pOut yes\n"
            "screenshot \"" +
                shot.string() +
                "\"\n"
                "quit\n",
            {}, {}, false);
    if (run.ExitCode == 3 && run.Errors.find("expect-visible: pOut") != std::string::npos)
        GTEST_SKIP() << "no OpenGL 3.3 device on this display";
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    EXPECT_FALSE(QImage(QString::fromStdString(shot.string())).isNull());
}

TEST_F(ProgramTest, ScreenshotOfThePromotionDialogOverTheBoard) {
    if (!CanRunXvfb()) GTEST_SKIP() << "needs xvfb-run";
    CopyPictures();
    const fs::path shot = root / "promotion.png", pgn = root / "promoted.pgn";
    // Both sides here; White's a-pawn walks to b7 and takes on a8.
    const TRun run =
        Run("players human human\n"
            "move a2a4\nmove b7b5\nmove a4b5\nmove a7a6\nmove b5a6\nmove c8b7\nmove a6b7\n"
            "move b8c6\n"
            "promotion-dialog\n"
            "later move b7a8\n"
            "wait-visible FWandleUm yes 5000\n"
            "expect-visible SpeedButton1 yes\n"
            "expect-visible SpeedButton5 no\n"
            "sleep 300\n"
            "screenshot \"" +
                shot.string() +
                "\"\n"
                "click SpeedButton4\n"
                "wait-plies 9 5000\n"
                "dump-pgn \"" +
                pgn.string() +
                "\"\n"
                "quit\n",
            {}, {{"MESA_GL_VERSION_OVERRIDE", "3.0"}}, false);
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    EXPECT_NE(Read(pgn).find("5.bxa8=N"), std::string::npos) << Read(pgn);
    const QImage image(QString::fromStdString(shot.string()));
    ASSERT_FALSE(image.isNull());
    // The dialog in the middle of the screen: its background between the
    // buttons.
    const QColor between = image.pixelColor(image.width() / 2 - 115 + 60, image.height() / 2);
    EXPECT_FALSE(Differs(between, QColor(74, 92, 118)))
        << between.red() << "," << between.green() << "," << between.blue();
}

TEST_F(ProgramTest, ScreenshotOfTheHelpWindowOnItsContents) {
    if (!CanRunXvfb()) GTEST_SKIP() << "needs xvfb-run";
    CopyPictures();
    const fs::path shot = root / "help.png";
    const TRun run =
        Run("later click btHelp\n"
            "wait-visible FHelp yes 5000\n"
            "sleep 300\n"
            "screenshot \"" +
                shot.string() +
                "\"\n"
                "key FHelp Escape\n"
                "wait-visible FHelp no 5000\n"
                "quit\n",
            {}, {{"MESA_GL_VERSION_OVERRIDE", "3.0"}}, false);
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const QImage image(QString::fromStdString(shot.string()));
    ASSERT_FALSE(image.isNull());
    // The tool bar across the top in its blue, the page in white below.
    EXPECT_FALSE(Differs(image.pixelColor(image.width() / 2, 19), QColor(0x00, 0x8F, 0xD5)));
    EXPECT_FALSE(
        Differs(image.pixelColor(image.width() - 20, image.height() - 20), QColor(255, 255, 255)));
}

TEST_F(ProgramTest, ScreenshotOfTheMainWindowInWindowedMode) {
    if (!CanRunXvfb()) GTEST_SKIP() << "needs xvfb-run";
    CopyPictures();
    const fs::path full = root / "fullscreen.png", windowed = root / "windowed.png";
    const TRun run =
        Run("sleep 300\n"
            "screenshot \"" +
                full.string() +
                "\"\n"
                "click btWindowed\n"
                "sleep 500\n"
                "expect-visible FMain yes\n"
                "screenshot \"" +
                windowed.string() +
                "\"\n"
                "quit\n",
            {}, {{"MESA_GL_VERSION_OVERRIDE", "3.0"}}, false);
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const QImage a(QString::fromStdString(full.string()));
    const QImage b(QString::fromStdString(windowed.string()));
    ASSERT_FALSE(a.isNull());
    ASSERT_FALSE(b.isNull());
    // Full screen: the window reaches the corner. Windowed: three quarters
    // of the screen in its middle, the screen's own black around it, and
    // the control panel at the window's right edge.
    const QColor panel(58, 74, 96);
    EXPECT_FALSE(Differs(a.pixelColor(a.width() - 80, a.height() - 200), panel));
    EXPECT_FALSE(Differs(b.pixelColor(4, 4), QColor(0, 0, 0)));
    const int belowButtons = b.height() * 7 / 8 - 150;
    EXPECT_FALSE(Differs(b.pixelColor(b.width() * 7 / 8 - 60, belowButtons), panel));
    EXPECT_TRUE(Differs(b.pixelColor(b.width() - 60, belowButtons), panel));
}

TEST_F(ProgramTest, ScreenshotOfTheFilesPanelWithThreeSavedGames) {
    if (!CanRunXvfb()) GTEST_SKIP() << "needs xvfb-run";
    CopyPictures();
    const fs::path shot = root / "files.png";
    std::string script = "move e2e4\nwait-plies 2 30000\n";
    for (const char* name : {"Erste", "Zweite", "Dritte"})
        // Each name and comment typed over the last ones.
        script += std::string("click btFile\nkey Edit1 Ctrl+A\ntype Edit1 ") + name +
                  "\nkey Edit2 Ctrl+A\ntype Edit2 \"Partie " + name +
                  "\"\nclick btSave\nexpect-visible pFile no\n";
    script += "click btFile\nexpect-visible pFile yes\nsleep 300\nscreenshot \"" + shot.string() +
              "\"\nquit\n";
    const TRun run = Run(script, {}, {{"MESA_GL_VERSION_OVERRIDE", "3.0"}}, false);
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    for (const char* name : {"Erste", "Zweite", "Dritte"})
        EXPECT_TRUE(fs::exists(root / "program" / (std::string(name) + ".sav"))) << name;
    EXPECT_FALSE(fs::exists(root / "program" / "ErsteZweite.sav"));
    EXPECT_FALSE(QImage(QString::fromStdString(shot.string())).isNull());
}

TEST_F(ProgramTest, ScreenshotOfThePGNModeWithAGameList) {
    if (!CanRunXvfb()) GTEST_SKIP() << "needs xvfb-run";
    CopyPictures();
    std::string games;
    const char* players[][2] = {{"Anna", "Bert"}, {"Carla", "Dirk"}, {"Eva", "Fritz"}};
    int year = 1990;
    for (const auto& p : players)
        games += std::string("[Event \"Vereinsturnier\"]\n[Site \"Bern\"]\n[Date \"") +
                 std::to_string(year++) + ".05.01\"]\n[White \"" + p[0] + "\"]\n[Black \"" + p[1] +
                 "\"]\n[Result \"1-0\"]\n\n1.e4 e5 2.Qh5 Nc6 3.Bc4 Nf6 4.Qxf7# 1-0\n\n";
    Write(root / "program" / "turnier.pgn", games);
    const fs::path shot = root / "pgn.png";
    const TRun run =
        Run("click btFile\nclick btPGN\nclick lbFiles 0\nclick btLoad\n"
            "expect-visible PGN yes\nsleep 300\nscreenshot \"" +
                shot.string() + "\"\nquit\n",
            {}, {{"MESA_GL_VERSION_OVERRIDE", "3.0"}}, false);
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    EXPECT_FALSE(QImage(QString::fromStdString(shot.string())).isNull());
}

TEST_F(ProgramTest, ScreenshotOfTheSetUpPanel) {
    if (!CanRunXvfb()) GTEST_SKIP() << "needs xvfb-run";
    CopyPictures();
    const fs::path shot = root / "setup.png";
    const TRun run =
        Run("click bSetPos\nexpect-visible pSetFigures yes\nclick bSetWK\n"
            "click Brett2D\nclick bSetSD\nexpect-down bSetSD yes\nsleep 300\n"
            "screenshot \"" +
                shot.string() + "\"\nquit\n",
            {}, {{"MESA_GL_VERSION_OVERRIDE", "3.0"}}, false);
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    EXPECT_FALSE(QImage(QString::fromStdString(shot.string())).isNull());
}

}  // namespace
