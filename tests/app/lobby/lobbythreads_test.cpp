// The lobby window with its request and ping threads against a stub service:
// the list replies, the pings through the seam, a stalled service, closing
// while a ping stalls, a new list while the last one is pinged, and the
// synchronous requests from several threads at once. These tests also run
// over the lobby's sources built with ThreadSanitizer.
#include "tests/app/lobby/lobby_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace {

// One reply of the service and what the window must show for it. The rows leave out the headings
// and the blank last row.
struct ListCase {
    const char* what;
    std::string reply;
    std::vector<std::vector<std::string>> rows;  // Game, created, IP, Ping of each game
    std::string address;                         // edIPAdresse afterwards
    // Whether a ping thread is expected; it is false where the reply gives no usable row.
    bool pings;
};

}  // namespace

// A row counts only when # ends it, it has three fields and its address looks like a host. In the
// fourth case x has two fields, y's address starts with a dash and z's holds a semicolon, so only
// ok is left. Its ping shows "-" because the seam resolves no names.
TEST_F(LobbyTest, ListRepliesFillTheGrid) {
    const ListCase cases[] = {
        {"two games",
         "Anna's game|127.0.0.1|2026-12-19 14:05:00#Bert|10.0.0.7|2026-12-19 09:30#",
         {{"Anna's game", "02:05 PM", "127.0.0.1", "Ok"}, {"Bert", "09:30 AM", "10.0.0.7", "Ok"}},
         "127.0.0.1",
         true},
        {"an empty reply", "", {}, "", false},
        {"no #", "Anna|127.0.0.1|2026-12-19 14:05:00", {}, "", false},
        {"short rows and bad addresses skipped",
         "x|127.0.0.1#y|-c 9 x|2026-12-19 10:00#z|a;b|2026-12-19 10:00#"
         "ok|host-1.lan|2026-12-19 23:59:59#",
         {{"ok", "11:59 PM", "host-1.lan", "-"}},
         "host-1.lan",
         true},
        {"a created field that is no time",
         "g|127.0.0.1|2026-12-19 late#h|127.0.0.1|short#",
         {{"g", "late", "127.0.0.1", "Ok"}, {"h", "", "127.0.0.1", "Ok"}},
         "127.0.0.1",
         true},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is shared by all cases, so the count starts again for each one.
        pings.Threads = 0;
        UsePingSeam(&pings);
        StubHttp stub({ListReply(c.reply)});
        ShowWith(stub);
        EXPECT_EQ(stub.RequestLines(),
                  std::vector<std::string>{"GET /queryusr.php?game=Quendal HTTP/1.1"});
        // The headings stand above the games and a blank row below them, so two games give four
        // rows.
        ASSERT_EQ(window->gActiveUser->rowCount(), int(c.rows.size()) + 2);
        EXPECT_EQ(Cell(0, 0), "Game");
        EXPECT_EQ(Cell(2, 0), " IP-Adress");
        // One thread pings the whole list: the count is 1 for two games as well, and 0 when
        // nothing is listed.
        EXPECT_EQ(pings.Threads, c.pings ? 1 : 0);
        if (c.pings) {
            EXPECT_TRUE(Pump([&] { return !window->PingThread; }));
            EXPECT_EQ(pings.LastTimeoutMs, 1500);
        }
        for (std::size_t r = 0; r < c.rows.size(); ++r)
            for (int col = 0; col < 4; ++col)
                EXPECT_EQ(Cell(col, int(r) + 1), c.rows[r][std::size_t(col)]) << r << "," << col;
        for (int col = 0; col < 4; ++col) EXPECT_EQ(Cell(col, int(c.rows.size()) + 1), "");
        EXPECT_EQ(window->edIPAdresse->text().toStdString(), c.address);
        EXPECT_EQ(window->lbStatus->isVisibleTo(window.get()), c.rows.empty());
        if (c.rows.empty()) {
            EXPECT_EQ(window->lbStatus->text().toStdString(), LobbyNoGamesText);
        }
        // The window goes before this case's stub does, and the next case starts with a new one.
        window.reset();
    }
}

// Paint events reach the label only while the main thread handles events, so their count shows
// whether the window stays alive during the stalled request.
TEST_F(LobbyTest, AStalledServiceGivesNoGamesWithinTheTimeOutWhileTheWindowPaints) {
    LobbyTimeoutMs = 1000;
    StubHttp stub({{"/queryusr.php", "stall:30"}});
    SetLobbyURL(stub.BaseAddress());
    window = std::make_unique<TFQuery>();
    int paints = 0;
    struct Counter : QObject {
        int* n;
        explicit Counter(int* c) : n(c) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++*n;
            // False passes the event on, so the label is still painted as usual.
            return false;
        }
    } counter(&paints);
    window->lbStatus->installEventFilter(&counter);
    // Nothing on the label changes during the wait, so a repaint is asked for every 50 ms. That
    // allows about 20 in the 1000 ms time-out, of which more than 3 must arrive.
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, window.get(), [&] { window->lbStatus->update(); });
    repaint.start(50);
    window->show();
    EXPECT_EQ(window->lbStatus->text().toStdString(), "Looking for open games....");
    const int before = paints;
    ASSERT_TRUE(Pump([this] { return !window->HTTPThread; }, 8000));
    EXPECT_GT(paints, before + 3);
    EXPECT_EQ(window->lbStatus->text().toStdString(), LobbyNoGamesText);
    EXPECT_EQ(window->gActiveUser->rowCount(), 2);
    EXPECT_FALSE(window->PingThread);
    // The counter is a local, while the window lives on until TearDown.
    window->lbStatus->removeEventFilter(&counter);
}

// Three silent hosts at 1500 ms each would take 4.5 s. Closing may wait for the echo under way but
// must not start the next, which keeps it under two seconds.
TEST_F(LobbyTest, ClosingWhileAPingStallsStopsThePingThreadWithinTwoSeconds) {
    UsePingSeam(&pings, StallForTimeOut);
    StubHttp stub(
        {ListReply("a|10.0.0.1|2026-12-19 10:00#b|10.0.0.2|2026-12-19 10:00#"
                   "c|10.0.0.3|2026-12-19 10:00#")});
    ShowWith(stub);
    ASSERT_TRUE(window->PingThread);
    // Closing before the first echo has begun would not test the stalled case.
    ASSERT_TRUE(Pump([&] { return pings.Echoes > 0; }));
    const auto start = std::chrono::steady_clock::now();
    window->close();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(2));
    // No events are handled after close(), so the thread must have been ended inside it.
    EXPECT_FALSE(window->PingThread);
    EXPECT_EQ(pings.Echoes, 1);
    EXPECT_EQ(Cell(3, 1), "");
}

// Each click is made without waiting for the pings of the list before, so a new list normally
// meets a ping thread still at work.
TEST_F(LobbyTest, ANewListWhileTheLastIsPingedStopsThoseFirst) {
    UsePingSeam(&pings, 10);  // a list takes 400 ms to ping
    std::string body;
    for (int i = 1; i <= 40; ++i) body += "g" + std::to_string(i) + "|127.0.0.1|2026-12-19 10:00#";
    StubHttp stub({ListReply(body)});
    ShowWith(stub);
    for (int round = 0; round < 3; ++round) {
        window->bQuery->click();
        ASSERT_TRUE(Pump([this] { return !window->HTTPThread; }));
    }
    ASSERT_TRUE(Pump([this] { return !window->PingThread; }));
    // 40 games, the headings and the blank row: each list replaces the one before.
    ASSERT_EQ(window->gActiveUser->rowCount(), 42);
    for (int row = 1; row <= 40; ++row) EXPECT_EQ(Cell(3, row), "Ok") << row;
    // The ping list is shared with the ping thread and is read under the lock. Four lists were
    // fetched, so entries left over from earlier ones would push the size above 40.
    std::lock_guard guard(LobbyLock());
    EXPECT_EQ(PingList.size(), 40u);
}

// The factory throws whenever a ping thread's TICMP is asked for. The list is fetched twice, on
// show and on the click, but the message may appear once only, and the games are still listed.
TEST_F(LobbyTest, WithoutAWayOfPingingTheErrorIsShownOnceAndTheColumnStaysEmpty) {
    std::vector<std::string> shown;
    SetMessageBoxHandler([&](std::string_view text) { shown.emplace_back(text); });
    LobbyPingFactory() = []() -> std::unique_ptr<TICMP> {
        throw TICMPException("Unable to get ping handle");
    };
    StubHttp stub({ListReply("a|127.0.0.1|2026-12-19 10:00#")});
    ShowWith(stub);
    window->bQuery->click();
    ASSERT_TRUE(Pump([this] { return !window->HTTPThread; }));
    EXPECT_EQ(shown, std::vector<std::string>{"Unable to get ping handle"});
    EXPECT_EQ(Cell(0, 1), "a");
    EXPECT_EQ(Cell(3, 1), "");
    EXPECT_EQ(window->edIPAdresse->text().toStdString(), "127.0.0.1");
    EXPECT_FALSE(window->lbStatus->isVisibleTo(window.get()));
}

// No seam is installed here, so the factory restored by Reset does the pinging. A message box
// means that this system offers no way to ping, and the test is skipped.
TEST_F(LobbyTest, TheLoopbackAnswersTheRealPing) {
    std::vector<std::string> shown;
    SetMessageBoxHandler([&](std::string_view text) { shown.emplace_back(text); });
    StubHttp stub({ListReply("a|127.0.0.1|2026-12-19 10:00#")});
    ShowWith(stub);
    if (!shown.empty()) GTEST_SKIP() << "no way of pinging here: " << shown[0];
    ASSERT_TRUE(Pump([this] { return !window->PingThread; }));
    EXPECT_EQ(Cell(3, 1), "Ok");
}

// Threads 0 and 2 announce and remove a game, 1 and 3 log a text, while the main thread announces
// and fetches the list.
TEST_F(LobbyTest, SynchronousRequestsFromSeveralThreadsAtOnce) {
    StubHttp stub({{"/addusr.php", "200:1.2.3.4|77"},
                   {"/delusr.php", "200:"},
                   {"/logerr.php", "200:"},
                   ListReply("a|127.0.0.1|2026-12-19 10:00#")});
    UsePingSeam(&pings);
    ShowWith(stub);
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            if (t % 2 == 0) {
                EXPECT_EQ(AddLobbyEntry("game " + std::to_string(t)), "1.2.3.4");
                DeleteLobbyEntry();
            } else {
                LogLobbyError("connected " + std::to_string(t));
            }
            ++done;
        });
    // The main thread's own request keeps the window going meanwhile.
    EXPECT_EQ(AddLobbyEntry("host"), "1.2.3.4");
    window->bQuery->click();
    // The main thread handles events until all is done and joins only then; joining first would
    // stop the window's own work.
    EXPECT_TRUE(Pump([&] { return done == 4 && !window->HTTPThread && !window->PingThread; }));
    for (auto& t : threads) t.join();
    // Each announce is answered with the same id, so it does not matter which came last.
    EXPECT_EQ(CurrentLobbyUID(), "77");
    // Lists: on show and on the click. Announces: threads 0 and 2 and the main thread. Removes:
    // threads 0 and 2. Logs: threads 1 and 3. That makes nine, so a request lost or sent twice
    // shows up.
    EXPECT_EQ(stub.RequestLines().size(), 2u + 3u + 2u + 2u);  // lists, announces, removes, logs
}
