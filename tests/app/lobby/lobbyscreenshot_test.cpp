// "Open games" on an X display of its own (xvfb-run): two games listed at the
// loopback address, their pings answered through the seam, written as a
// screenshot into <build>/test-output/shell/.
#include "tests/app/lobby/lobby_fixture.h"

#include <QImage>

#include <filesystem>

#include "app/script/screenshot.h"

TEST_F(LobbyTest, ScreenshotOfTwoOpenGames) {
    UsePingSeam(&pings);
    StubHttp stub(
        {ListReply("Anna's game|127.0.0.1|2026-12-19 14:05:00#"
                   "Evening blitz|127.0.0.1|2026-12-19 20:30:00#")});
    SetLobbyURL(stub.BaseAddress());
    window = std::make_unique<TFQuery>();
    window->move(40, 40);
    window->show();
    ASSERT_TRUE(Pump([this] { return !window->HTTPThread && !window->PingThread; }));
    ASSERT_EQ(Cell(3, 1), "Ok");
    ASSERT_EQ(Cell(3, 2), "Ok");
    Pump([] { return false; }, 300);  // the window drawn on the display

    const std::filesystem::path folder = std::filesystem::path(REDUDE_TEST_OUTPUT_DIR) / "shell";
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "lobby_open_games.png").string();
    ASSERT_TRUE(SaveScreenshot(file));
    const QImage shot(QString::fromStdString(file));
    ASSERT_FALSE(shot.isNull());
    // The window's panel colour where the window stands, black elsewhere.
    const QPoint inside = window->mapToGlobal(QPoint(4, window->height() - 4));
    EXPECT_EQ(shot.pixelColor(inside), QColor(212, 208, 200));
    EXPECT_EQ(shot.pixelColor(shot.width() - 2, shot.height() - 2), QColor(0, 0, 0));
}
