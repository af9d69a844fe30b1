// The lobby service's requests as the stub receives them, the service not set
// up, the announce reply, the time of the created field, and the main window
// told of the host chosen when the lobby closes.
#include "tests/app/lobby/lobby_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "app/lobby/lobbylist.h"
#include "app/shellhooks.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

// The request block of each request line: the line and its headers.
std::vector<std::string> Blocks(const std::string& log) {
    // A block grows line by line and is stored only at the empty line that ends its headers, so
    // text without that end is left out.
    std::vector<std::string> blocks;
    std::string block;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            // The newline is put back after each line, the last one included, so a caller can
            // search for a whole header as "\nName: value\n".
            block += line + "\n";
        } else if (!block.empty()) {
            blocks.push_back(block);
            block.clear();
        }
    }
    return blocks;
}

}  // namespace

// The cases run in order against one stub, and the order matters: the announce is answered with id
// 77, and the removal after it must send UID=77.
TEST_F(LobbyTest, EachRequestArrivesWithItsPathKeysAndContentType) {
    StubHttp stub({{"/queryusr.php", "200:"},
                   {"/addusr.php", "200:1.2.3.4|77"},
                   {"/delusr.php", "200:"},
                   {"/logerr.php", "200:"}});
    SetLobbyURL(stub.BaseAddress());
    // The expected lines also fix the encoding. In "my game & #1" blanks become +, & becomes %26
    // and # becomes %23, as a bare & would start a new key. The apostrophe of "it's" is sent as a
    // blank, giving it+s.
    const struct {
        std::function<void()> request;
        const char* line;
    } cases[] = {
        {[] { RunLobbyRequest(LobbyListRequest()); }, "GET /queryusr.php?game=Quendal HTTP/1.1"},
        {[] { AddLobbyEntry("my game & #1"); },
         "GET /addusr.php?nick=my+game+%26+%231&lang=e&game=Quendal&version=4.31 HTTP/1.1"},
        {[] { DeleteLobbyEntry(); }, "GET /delusr.php?UID=77 HTTP/1.1"},
        {[] { LogLobbyError("it's"); },
         "GET /logerr.php?error=it+s&lang=e&game=Quendal&version=4.31 HTTP/1.1"},
    };
    for (const auto& c : cases) c.request();
    const std::vector<std::string> blocks = Blocks(stub.Requests());
    // Fatal on a mismatch, because the loop uses the block's index to read cases.
    ASSERT_EQ(blocks.size(), std::size(cases));
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].substr(0, blocks[i].find('\n')), cases[i].line);
        EXPECT_NE(blocks[i].find("\nContent-Type: application/x-www-form-urlencoded\n"),
                  std::string::npos)
            << blocks[i];
    }
}

// The stub has good replies ready, but its address is never passed to SetLobbyURL. Empty results
// therefore come from the missing set-up and not from a failed request.
TEST_F(LobbyTest, WithoutAServiceNothingIsSentAndTheWindowSaysSo) {
    StubHttp stub({ListReply("a|127.0.0.1|2026-12-19 10:00#"), {"/addusr.php", "200:1.2.3.4|77"}});
    {
        // The inner scope gives the lock back before the calls below, which work with the same id.
        std::lock_guard guard(LobbyLock());
        LobbyUID = "12";
    }
    EXPECT_EQ(AddLobbyEntry("game"), "");
    // The id 12 from before is gone although no request was made: an announce that fails leaves no
    // old id behind.
    EXPECT_EQ(CurrentLobbyUID(), "");
    DeleteLobbyEntry();
    LogLobbyError("text");
    EXPECT_EQ(RunLobbyRequest(LobbyListRequest()), "");
    window = std::make_unique<TFQuery>();
    window->show();
    window->bQuery->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->HTTPThread);
    EXPECT_TRUE(window->lbStatus->isVisibleTo(window.get()));
    EXPECT_EQ(window->lbStatus->text().toStdString(), LobbyNotSetUpText);
    // Two rows mean no games: the headings and one blank row are there in any case.
    EXPECT_EQ(window->gActiveUser->rowCount(), 2);
    EXPECT_EQ(stub.Requests(), "");
    // The address can still be typed and chosen.
    window->edIPAdresse->setText("192.168.1.20");
    window->bConnect->click();
    EXPECT_EQ(LobbyChosenHost, "192.168.1.20");
}

// The part before the first | is the address and the next part is the id; a third part is ignored.
// Without a separator, or with a status other than 200, both come out empty.
TEST_F(LobbyTest, TheAnnounceReplyGivesTheAddressAndTheId) {
    const struct {
        std::string route;
        std::string address;
        std::string uid;
    } cases[] = {
        {"200:1.2.3.4|77", "1.2.3.4", "77"},
        {"200:1.2.3.4|77|more", "1.2.3.4", "77"},
        {"200:no separator", "", ""},
        {"200:", "", ""},
        {"500:1.2.3.4|77", "", ""},
        {"200:-c 9 x|78", "", "78"},  // no host name: the id still removes the game
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        StubHttp stub({{"/addusr.php", c.route}});
        SetLobbyURL(stub.BaseAddress());
        {
            std::lock_guard guard(LobbyLock());
            // A leftover id makes the empty cases count: they pass only if the announce clears it.
            LobbyUID = "old";
        }
        EXPECT_EQ(AddLobbyEntry("game"), c.address);
        EXPECT_EQ(CurrentLobbyUID(), c.uid);
    }
}

// The announce is synchronous, yet the 20 ms timer must fire while it waits. About 50 ticks fit
// into the 1000 ms time-out; a wait that blocked the main thread would leave the count at 0.
TEST_F(LobbyTest, AStalledAnnounceOnTheMainThreadKeepsHandlingEvents) {
    LobbyTimeoutMs = 1000;
    StubHttp stub({{"/addusr.php", "stall:30"}});
    SetLobbyURL(stub.BaseAddress());
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    {
        std::lock_guard guard(LobbyLock());
        LobbyUID = "5";
    }
    EXPECT_EQ(AddLobbyEntry("game"), "");
    EXPECT_GT(ticks, 5);
    EXPECT_EQ(CurrentLobbyUID(), "");
}

// A valid time is shown on the 12-hour clock with a two-digit hour, so 00:30 gives 12:30 AM and
// 9:07 gives 09:07 AM. Blanks around it are dropped. Anything else comes back unchanged: hour 24,
// minute 60, one-digit minutes or seconds, a sign or a fourth part.
TEST(LobbyList, CreatedTimes) {
    const std::pair<const char*, const char*> cases[] = {
        {"14:05:00", "02:05 PM"},
        {"00:30", "12:30 AM"},
        {"12:00", "12:00 PM"},
        {"9:07", "09:07 AM"},
        {" 23:59 ", "11:59 PM"},
        {"24:00", "24:00"},
        {"10:60", "10:60"},
        {"10:5", "10:5"},
        {"10:05:7", "10:05:7"},
        {"late", "late"},
        {"", ""},
        {"1:2:3:4", "1:2:3:4"},
        {"+1:05", "+1:05"},
    };
    for (const auto& [created, shown] : cases)
        EXPECT_EQ(CreatedTimeText(created), shown) << created;
}

// The main window hears of the lobby's close and hands the chosen host on.
class LobbyMainWindowTest : public ShellTest {};

TEST_F(LobbyMainWindowTest, ClosingRecordsTheChosenHostOnly) {
    ASSERT_TRUE(StartUp());
    std::vector<std::string> requested;
    ShellHooks().LobbyConnectRequest = [&](const std::string& host) { requested.push_back(host); };
    StubHttp stub({ListReply("a|127.0.0.1|2026-12-19 10:00#b|10.0.0.9|2026-12-19 10:00#")});
    SetLobbyURL(stub.BaseAddress());
    // Declared before the lobby window so that it is destroyed after it: the ping thread writes to
    // this log.
    TPingLog pings;
    UsePingSeam(&pings);
    TFQuery lobby(MainWindowHandle);

    lobby.show();
    ASSERT_TRUE(Pump([&] { return !lobby.HTTPThread; }));
    lobby.close();
    // Gives a report posted by the close the chance to arrive, so that the empty list below means
    // something.
    QCoreApplication::processEvents();
    EXPECT_TRUE(requested.empty());

    lobby.show();
    ASSERT_TRUE(Pump([&] { return !lobby.HTTPThread; }));
    QTableWidget& grid = *lobby.gActiveUser;
    // Row 0 holds the headings, so row 2 is the second game, b at 10.0.0.9. The clicks go to the
    // viewport, which is where an item view takes its mouse events.
    const QRect cell = grid.visualItemRect(grid.item(2, 0));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_FALSE(lobby.isVisible());
    EXPECT_EQ(LobbyChosenHost, "10.0.0.9");
    // The report may come through the event loop after the close, so it is waited for.
    EXPECT_TRUE(Pump([&] { return !requested.empty(); }, 2000));
    EXPECT_EQ(requested, std::vector<std::string>{"10.0.0.9"});
    // This fixture is not LobbyTest, whose Reset would do this. The ping factory keeps a pointer
    // to the local log and must not stay installed after the test.
    SetLobbyURL("");
    ResetLobbyPingFactory();
}
