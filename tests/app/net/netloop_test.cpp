// The shell's network objects in one process on loopback: its TCP client
// joined to its own TCP server, the test standing in for the game loop (it
// takes each queued line into the hand-over and clears it) and for the main
// window (its message window records the connection states). Lines written
// by the client arrive at the host, lines the host sends arrive at the
// joining side: both share the one inbound queue. These tests also run over
// the network sources built with ThreadSanitizer.
#include <gtest/gtest.h>

#include <QApplication>

#include <array>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/net/clientthread.h"
#include "app/lobby/lobbyclient.h"
#include "app/net/nethandover.h"
#include "app/net/netgame.h"
#include "app/net/netlimits.h"
#include "app/net/netline.h"
#include "app/net/netsend.h"
#include "engine3d/core/geometry.h"
#include "platform/base/messages.h"
#include "platform/net/tcpclient.h"
#include "platform/net/tcpserver.h"
#include "tests/tools/stubhttp.h"

namespace {

// What the game loop found in the hand-over.
struct TTaken {
    int Event = NetEventNone;
    TNetMove Move;
    bool HasClock = false;
    std::array<int, 3> Clock{0, 0, 0};
    std::string Text;
    int Colour = -1;
    bool operator==(const TTaken& o) const {
        return Event == o.Event && Move.From == o.Move.From && Move.To == o.Move.To &&
               Move.Promotion == o.Move.Promotion && HasClock == o.HasClock && Clock == o.Clock &&
               Text == o.Text && Colour == o.Colour;
    }
};

void PrintTo(const TTaken& t, std::ostream* out) {
    *out << "event " << t.Event << " move " << t.Move.From << "," << t.Move.To << ","
         << t.Move.Promotion << (t.HasClock ? " clock " : " no clock ") << t.Clock[0] << ":"
         << t.Clock[1] << ":" << t.Clock[2] << " text \"" << t.Text << "\" colour " << t.Colour;
}

// A widgets application, as the shell's tests in the same program need.
void EnsureWidgetsApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "app_net_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

class NetLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureWidgetsApplication();
        CreateGameLock();
        ResetNetEvent();
        ClearNetLines();
        TakeNetDisconnectReason();
        window = CreateMessageWindow([this](UINT message, WPARAM w, LPARAM) -> LRESULT {
            if (message == MsgNetConnectionState) {
                std::lock_guard<std::mutex> lock(statesMutex);
                States.push_back(int(w));
            }
            return 0;
        });
        InstallNetworkPlay(window, 0);
        StartServer();
        ASSERT_GT(Server().Port(), 0);
        InstallNetworkPlay(window, Server().Port());
        ConnectClient("127.0.0.1");
        StartClientThread();
        // The client's state at once; the host's once its thread has it.
        ASSERT_TRUE(Pump([this] { return StateCount() == 2; }));
        EXPECT_EQ(StatesNow(), (std::vector<int>{1, 1}));
    }

    void TearDown() override {
        UninstallNetworkPlay();
        DestroyMessageWindow(window);
        ResetNetEvent();
        ClearNetLines();
        FreeGameLock();
    }

public:
    // Runs the GUI thread's events until Done holds; False after 10 s.
    static bool Pump(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            ProcessSentMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // As the game loop: waits for a queued line, sets the hand-over from it,
    // and gives what it held, cleared again.
    static TTaken Take() {
        TNetLine line;
        const bool got = Pump([&] {
            std::lock_guard<TCriticalSection> lock(*GameLock);
            return TakeNetLine(line);
        });
        if (!got) return TTaken{};
        std::lock_guard<TCriticalSection> lock(*GameLock);
        HandOverNetLine(line);
        TTaken t;
        t.Event = NetEvent;
        t.Move = NetMove;
        t.HasClock = NetClockSet;
        t.Clock = {NetClock[0], NetClock[1], NetClock[2]};
        t.Text = NetText;
        t.Colour = NetColour;
        ResetNetEvent();
        return t;
    }

    static std::size_t Queued() {
        std::lock_guard<TCriticalSection> lock(*GameLock);
        return QueuedNetLines();
    }

    // Joins again after a row that ended the connection.
    void Rejoin() {
        StopClientThread();
        ASSERT_TRUE(Pump([] { return !Server().Serving(); }));
        {
            std::lock_guard<TCriticalSection> lock(*GameLock);
            ClearNetLines();
        }
        const int before = StateCount();
        ConnectClient("127.0.0.1");
        StartClientThread();
        ASSERT_TRUE(Pump([&] { return StateCount() >= before + 2; }));
    }

    int StateCount() {
        std::lock_guard<std::mutex> lock(statesMutex);
        return int(States.size());
    }
    std::vector<int> StatesNow() {
        std::lock_guard<std::mutex> lock(statesMutex);
        return States;
    }

    HWND window = nullptr;
    std::mutex statesMutex;
    std::vector<int> States;
};

TTaken MoveEvent(int from, int to, int promotion, std::array<int, 3> clock, bool hasClock) {
    TTaken t;
    t.Event = NetEventMove;
    t.Move = {std::int16_t(from), std::int16_t(to), std::int16_t(promotion)};
    t.HasClock = hasClock;
    t.Clock = hasClock ? clock : std::array<int, 3>{0, 0, 0};
    return t;
}

TTaken TextEvent(int event, const std::string& text) {
    TTaken t;
    t.Event = event;
    t.Text = text;
    return t;
}

TTaken ColourEvent(int colour) {
    TTaken t;
    t.Event = NetEventColour;
    t.Colour = colour;
    return t;
}

struct TLoopRow {
    const char* What;
    bool FromHost;  // the host sends (the joining side reads), else the reverse
    std::vector<std::string> Lines;
    std::vector<TTaken> Events;  // taken in this order, then nothing more
    std::vector<int> StatesAfter;
    std::size_t Queued = 0;  // lines waiting before the first is taken
};

const std::string PgnWithBreaks = "[Event \"Net\"]\r\n[Site \"a&b%c\"]\r\n\r\n1.e4 e5 *\r\n";
const std::string StateFields = "|0|1|0|5|17|0|1|2";

std::vector<TLoopRow> LoopRows() {
    std::vector<TLoopRow> rows;
    for (const bool fromHost : {false, true}) {
        const std::string side = fromHost ? " (to the joining side)" : " (to the host)";
        rows.push_back({"the clock of a six-field move",
                        fromHost,
                        {"23,43,0,0,5,17"},
                        {MoveEvent(23, 43, 0, {0, 5, 17}, true)},
                        {}});
        rows.push_back({"no clock without the last three fields",
                        fromHost,
                        {"23,43,0"},
                        {MoveEvent(23, 43, 0, {}, false)},
                        {}});
        rows.push_back(
            {"a chat and a move back to back, one after the other",
             fromHost,
             {"$12Hallo & so", "31,41,0,0,0,1"},
             {TextEvent(NetEventChat, "Hallo & so"), MoveEvent(31, 41, 0, {0, 0, 1}, true)},
             {}});
        // "&" and "%" of the PGN itself come back as line breaks too: the
        // encoding has no escape.
        rows.push_back({"a game state keeps its line breaks",
                        fromHost,
                        {"$14" + EncodeLineBreaks(PgnWithBreaks) + StateFields},
                        {TextEvent(NetEventGameState,
                                   "[Event \"Net\"]\r\n[Site \"a\rb\nc\"]\r\n\r\n1.e4 e5 *\r\n" +
                                       StateFields)},
                        {}});
        rows.push_back({"colour and new game",
                        fromHost,
                        {"$100", "$11", "$101"},
                        {ColourEvent(0), TextEvent(NetEventNewGame, ""), ColourEvent(1)},
                        {}});
        rows.push_back({"a move of four, five or seven fields is dropped",
                        fromHost,
                        {"31,41,0,1", "31,41,0,1,2", "31,41,0,0,0,1,9"},
                        {},
                        {}});
        rows.push_back({"a run of new games is one",
                        fromHost,
                        {"$11", "$11", "$11", "$12x", "$11"},
                        {TextEvent(NetEventNewGame, ""), TextEvent(NetEventChat, "x"),
                         TextEvent(NetEventNewGame, "")},
                        {},
                        5});
        std::string longText, cut;
        for (std::size_t i = 0; i <= MaxChatLineChars; ++i) longText += "\xc3\xa4";
        cut = longText.substr(0, 2 * MaxChatLineChars);
        rows.push_back({"a chat text is cut to its most characters",
                        fromHost,
                        {"$12" + longText},
                        {TextEvent(NetEventChat, cut)},
                        {}});
    }
    rows.push_back({"the host ignores code 13",
                    false,
                    {"$13", "$12after"},
                    {TextEvent(NetEventChat, "after")},
                    {}});
    rows.push_back({"the joining side disconnects on code 13", true, {"$13"}, {}, {0}});
    return rows;
}

TEST_F(NetLoopTest, EdgeCasesAsOneTable) {
    for (const TLoopRow& row : LoopRows()) {
        SCOPED_TRACE(std::string(row.What) +
                     (row.FromHost ? ", host to client" : ", client to host"));
        const int statesBefore = StateCount();
        // Back to back: all lines are on the wire before the first is taken.
        for (const std::string& line : row.Lines) {
            ASSERT_TRUE(row.FromHost ? SendNetLine(line) : Client().WriteLine(line));
        }
        ASSERT_TRUE(Pump([&] { return Queued() >= row.Queued; }));
        for (const TTaken& expected : row.Events) EXPECT_EQ(Take(), expected);
        if (!row.StatesAfter.empty()) {
            ASSERT_TRUE(Pump([&] { return StateCount() >= statesBefore + 1; }));
        }
        // Nothing more arrives: a marker line sent after the row is next.
        ASSERT_TRUE(Client().WriteLine("$12marker"));
        EXPECT_EQ(Take(), TextEvent(NetEventChat, "marker"));
        std::vector<int> states = StatesNow();
        states.erase(states.begin(), states.begin() + statesBefore);
        EXPECT_EQ(states, row.StatesAfter);
        EXPECT_TRUE(ClientConnected());
        EXPECT_TRUE(Server().FirstConnection());
    }
}

// A peer beyond a bound is disconnected by the side that reads it, with the
// reason; what came before the bound stays queued for the loop.
TEST_F(NetLoopTest, APeerBeyondABoundIsDisconnectedWithTheReason) {
    struct TRow {
        const char* What;
        std::string Line;
        int Lines;  // sent back to back, none taken
        std::size_t Kept;
        std::string Reason;
    };
    const TRow rows[] = {
        {"one chat line more than a second takes", "$12flood", MaxChatLinesPerSecond + 1,
         std::size_t(MaxChatLinesPerSecond), NetReasonChatFlood},
        {"one line more than the queue takes", "$100", int(InboundQueueLines) + 1,
         InboundQueueLines, NetReasonQueueFull},
    };
    for (const bool fromHost : {false, true})
        for (const TRow& row : rows) {
            SCOPED_TRACE(std::string(row.What) + (fromHost ? ", host to client" : ", client to host"));
            const int before = StateCount();
            for (int i = 0; i < row.Lines; ++i)
                ASSERT_TRUE(fromHost ? SendNetLine(row.Line) : Client().WriteLine(row.Line));
            // Both sides see the end.
            ASSERT_TRUE(Pump([&] { return StateCount() >= before + 2; }));
            EXPECT_EQ(Queued(), row.Kept);
            EXPECT_EQ(TakeNetDisconnectReason(), row.Reason);
            EXPECT_EQ(TakeNetDisconnectReason(), "");  // told once
            Rejoin();
        }
}

// Stopping either side while lines are queued and the other still sends:
// both threads end, and the other side sees the end.
TEST_F(NetLoopTest, StoppingEndsTheReadersWhileLinesWait) {
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(Client().WriteLine("$12to the host " + std::to_string(i)));
        ASSERT_TRUE(SendNetLine("$12to the client " + std::to_string(i)));
    }
    ASSERT_TRUE(Pump([] { return Queued() >= 10; }));
    const int before = StateCount();
    StopClientThread();
    EXPECT_EQ(ClientThread, nullptr);
    EXPECT_FALSE(ClientConnected());
    // The client's own end, then the host's once its thread sees it.
    ASSERT_TRUE(Pump([&] { return StateCount() >= before + 2; }));
    EXPECT_EQ(StatesNow().back(), 0);
    EXPECT_TRUE(ServerActive());  // the host waits for the next opponent
    StopServer();
    EXPECT_FALSE(ServerActive());
}

// The host's connection events and the lobby: the opponent leaving
// announces the game again under its name, one coming removes it (the
// joining side removes its own entry too), and a host that stops hosting
// announces nothing.
TEST_F(NetLoopTest, TheHostTellsTheLobbyWhenItsOpponentComesAndGoes) {
    StubHttp stub({{"/addusr.php", "200:127.0.0.1|77"}, {"/delusr.php", "200:"}});
    SetLobbyURL(stub.BaseAddress());
    SetHostedGameName("Testgame");
    const std::string announce = "GET /" + LobbyAnnounceRequest("Testgame") + " HTTP/1.1";

    StopClientThread();
    ASSERT_TRUE(Pump([&] { return !Server().Serving(); }));
    EXPECT_EQ(stub.RequestLines(), std::vector<std::string>{announce});

    ConnectClient("127.0.0.1");
    StartClientThread();
    ASSERT_TRUE(Pump([&] { return stub.RequestLines().size() == 3; }));
    const std::vector<std::string> lines = stub.RequestLines();
    EXPECT_EQ(lines[0], announce);
    for (int i : {1, 2}) EXPECT_EQ(lines[i].rfind("GET /delusr.php?UID=", 0), 0u) << lines[i];

    StopServer();
    ASSERT_TRUE(Pump([&] { return !ClientConnected(); }));
    EXPECT_EQ(stub.RequestLines().size(), 3u);
    SetLobbyURL("");
}

}  // namespace
