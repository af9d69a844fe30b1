// The "Statistic" window on a real display (xvfb-run): its form, and a
// picture of it with the info lines of a short game.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>

#include <filesystem>

#include "app/engines/chessengine.h"
#include "app/engines/enginelog.h"
#include "enginetestkit.h"

namespace {

// One engine plays both sides for six plies at depth 5, which fills the log. The test then checks
// the window's form, saves a picture of it and hides it.
TEST(StatisticWindow, ShowsTheInfoLinesOfAGame) {
    TempProgramFolder pf;
    const std::string program =
        std::string(REDUDE_PROGRAM_DIR) + "/Engines/BrannicSloam/BrannicSloam";
    ASSERT_TRUE(std::filesystem::exists(program));
    std::filesystem::create_directories(pf.EnginesDir() + "/BrannicSloam");
    std::filesystem::create_symlink(program, pf.EnginesDir() + "/BrannicSloam/BrannicSloam");
    FakeHost host;
    host.statisticsDown = true;
    host.depth = 5;
    RegisterEngineFile(pf.EnginesDir() + "/BrannicSloam/BrannicSloam");
    ASSERT_EQ(Engines.size(), 1u);
    TChessEngine& e = *Engines[0];
    e.OnBestMove = EngineBestMove;
    // Both sides name engine index 0, the only one registered, so a single process answers for
    // White and Black.
    host.players[0] = host.players[1] = {true, 0};
    for (int ply = 0; ply < 6; ++ply) {
        if (!e.IsRunning()) e.Restart();
        e.SendPositionFEN(host.FEN());
        e.Go();
        // The next ply reads host.FEN() again, so the search must have ended first or the engine
        // would be sent the same position twice.
        ASSERT_TRUE(WaitUntil([&] { return !e.Thinking; }, 30000));
    }
    ASSERT_EQ(host.finishCalls, 6);

    // Fatal on null, because each check below goes through the pointer.
    ASSERT_NE(FCEngine, nullptr);
    EXPECT_TRUE(FCEngine->isVisible());
    EXPECT_EQ(FCEngine->windowTitle(), "Statistic");
    EXPECT_TRUE(FCEngine->windowFlags() & Qt::Tool);
    EXPECT_TRUE(FCEngine->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(FCEngine->size(), QSize(349, 258));
    EXPECT_EQ(FCEngine->findChild<QPushButton*>("btClear")->text(), "Clear list");
    auto* log = FCEngine->findChild<QPlainTextEdit*>("MLog");
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->isReadOnly());
    EXPECT_TRUE(log->toPlainText().contains("Brannic Sloam 20080620: info depth"));
    EXPECT_TRUE(log->toPlainText().contains("Brannic Sloam 20080620: bestmove"));

    FCEngine->activateWindow();
    // The condition never holds, so this is a plain 300 ms wait between activating the window and
    // taking its picture.
    WaitUntil([] { return false; }, 300);
    const std::string dir = std::string(REDUDE_TEST_OUTPUT_DIR) + "/screenshots";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(FCEngine->grab().save(QString::fromStdString(dir + "/engine_statistic.png")));

    // Up again: hidden.
    host.statisticsDown = false;
    // The window is hidden and not destroyed: FCEngine is still used after this call.
    UpdateEngineLogWindow();
    EXPECT_FALSE(FCEngine->isVisible());
}

}  // namespace
