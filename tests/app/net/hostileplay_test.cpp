// A hostile peer in a running game, on either side: the python3 peer plays
// White against this program's Black, on 127.0.0.1, through the real
// connection handling. One table of rows, each a hostile act and then a
// legal move of the peer's own side that must still be played: an illegal
// move, a move of this program's side on its turn, the peer's own move out
// of turn, a game state with an impossible position, a promotion code on a
// plain move, twenty new games, a 5-s chat
// flood (the connection is ended, the peer comes back and plays) and a peer
// that stops reading while this program sends (it is cut off; no pass of
// the loop waits for it).
//
// The peer drives the rows: "$12your move" asks for this side's next move
// (made by dragging on the 2D board), "$12check <n>" runs row n's checks
// once everything sent before it has been handled.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/net/clientthread.h"
#include "app/net/netgame.h"
#include "app/net/netsend.h"
#include "app/shellhooks.h"
#include "app/widgets.h"
#include "chess/board2d/brett.h"
#include "chess/player.h"
#include "game/state.h"
#include "platform/base/log.h"
#include "platform/net/tcpserver.h"
#include "tests/app/net/netpeer.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// The line and CR LF as a JSON string.
std::string Send(const std::string& line) {
    std::string json;
    for (const char c : line) {
        if (c == '"' || c == '\\') json += '\\';
        json += c;
    }
    return "{\"send\": \"" + json + "\\r\\n\"}";
}
std::string Await(const std::string& prefix, bool current = false) {
    return "{\"await\": \"" + prefix + "\"" + (current ? ", \"current\": true" : "") + "}";
}
std::string Check(int n) {
    return Send("$12check " + std::to_string(n));
}
std::string YourMove(const std::string& reply) {
    return Send("$12your move") + ", " + Await(reply);
}

long ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

class HostilePlayTest : public GameTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        GameTest::SetUp();
        SetDebugSink([this](std::string_view text) {
            std::lock_guard<std::mutex> lock(logMutex);
            Log.emplace_back(text);
        });
        // A check runs as its line is handled: everything before it has been.
        ShellHooks().AddChatLine = [this](const std::string& text, TColor) {
            Chat.push_back(text);
            if (text == "your move") ++Asked;
            if (text.rfind("check ", 0) == 0 && OnCheck) OnCheck(std::stoul(text.substr(6)));
        };
        window->SetMessageHandler(MsgNetConnectionState, [this](WPARAM state, LPARAM) {
            States.push_back(int(state));
            window->ConnectionStateChanged(state);
        });
        // This program plays Black when it hosts.
        window->lbNetworkgame->SetColor(0x000000);
        InstallNetworkPlay(MainWindowHandle, 0);
    }

    void TearDown() override {
        UninstallNetworkPlay();
        SetDebugSink(nullptr);
        GameTest::TearDown();
    }

public:
    bool Hosting() const { return GetParam(); }

    int Logged(const std::string& part) {
        std::lock_guard<std::mutex> lock(logMutex);
        return int(std::count_if(Log.begin(), Log.end(), [&](const std::string& line) {
            return line.find(part) != std::string::npos;
        }));
    }

    int Square2D(int cell) { return (*window->Brett2D().StellungPtr())[std::size_t(cell)]; }

    bool LocalTurn() {
        return game::IsLocalHumanSide(GamePlayer().SideToMove) && !game::SideSwitched &&
               window->Brett2D().Ziehenmoeglich();
    }

    std::mutex logMutex;
    std::vector<std::string> Log;
    std::vector<std::string> Chat;
    std::vector<int> States;
    // The longest loop pass since the last check.
    Clock::duration LongestPass{};
    long ResidentBefore = 0;
    bool Reconnecting = false;  // the joining side joins again when dropped
    bool Stalling = false;      // this side sends until the peer is cut off
    int Asked = 0;              // "your move" lines so far
    std::function<void(std::size_t)> OnCheck;
};

struct TRow {
    const char* What;
    std::string Steps;  // the peer's, up to and with its check
    std::function<void(HostilePlayTest&)> Check;
    std::string After;  // the peer's legal move(s) once the check has run
};

// Generous: the figure itself is measured by bench/app/net_bench.
constexpr auto PassBound = std::chrono::seconds(1);

std::vector<TRow> Rows(bool hosting) {
    const std::string flooded = hosting ? "{\"renew\": \"\"}, " + Await("$10", true)
                                        : "{\"renew\": \"$100\\r\\n\"}";
    return {
        {"an illegal move on the peer's turn", Send("21,51,0,0,0,0") + ", " + Await("$14"),
         [](HostilePlayTest& t) {
             EXPECT_EQ(Plies(*t.window), 0);
             EXPECT_EQ(t.Logged("network move dropped (illegal in this position): 21,51,0"), 1);
         },
         Send("35,55,0,0,0,1")},
        {"a move of this side on its turn", Send("85,65,0,0,0,0") + ", " + Await("$14"),
         [](HostilePlayTest& t) {
             EXPECT_EQ(Plies(*t.window), 1);  // the legal e4 before
             EXPECT_EQ(GamePlayer().GameBoard[85], -Pawn);
             EXPECT_EQ(t.Logged("network move dropped (not the opponent's turn): 85,65,0"), 1);
         },
         YourMove("85,65,0") + ", " + Send("27,46,0,0,0,2")},
        {"the peer's own move out of turn", Send("32,42,0,0,0,0") + ", " + Await("$14"),
         [](HostilePlayTest& t) {
             EXPECT_EQ(Plies(*t.window), 3);
             EXPECT_EQ(GamePlayer().GameBoard[32], Pawn);
             EXPECT_EQ(t.Logged("network move dropped (not the opponent's turn): 32,42,0"), 1);
         },
         YourMove("92,73,0") + ", " + Send("26,53,0,0,0,3")},
        {"a game state with an impossible position",
         Send("$14[Event \"?\"]&%[SetUp \"1\"]&%[FEN \"P3k3/8/8/8/8/8/8/4K3 w - - 0 1\"]&%&%*&%"
              "|0|1|0|0|0|0|0|0") +
             ", " + Await("$14"),
         [](HostilePlayTest& t) {
             EXPECT_EQ(Plies(*t.window), 5);
             EXPECT_EQ(GamePlayer().GameBoard[53], Bishop);
             EXPECT_EQ(t.Logged("network game state dropped"), 1);
         },
         ""},
        {"a promotion code on a plain move",
         YourMove("96,63,0") + ", " + Send("33,43,5,0,0,4"),
         [](HostilePlayTest& t) {
             EXPECT_EQ(Plies(*t.window), 7);
             EXPECT_EQ(GamePlayer().GameBoard[43], Pawn);
             EXPECT_EQ(t.Square2D(43), Pawn);
         },
         ""},
        {"twenty new games", [] {
             std::string steps;
             for (int i = 0; i < 20; ++i) steps += Send("$11") + ", ";
             return steps.substr(0, steps.size() - 2);
         }(),
         [](HostilePlayTest& t) {
             EXPECT_EQ(Plies(*t.window), 0);
             EXPECT_EQ(GamePlayer().GameBoard, StartBoard);
             EXPECT_LT(t.LongestPass, PassBound);
         },
         Send("35,55,0,0,0,1") + ", " + YourMove("85,65,0")},
        {"before the flood", "",
         [](HostilePlayTest& t) {
             EXPECT_EQ(Plies(*t.window), 2);
             t.ResidentBefore = ResidentBytes();
             t.Reconnecting = !t.Hosting();
         },
         ""},
        {"a 5-s chat flood", "{\"flood\": \"$12flood\\r\\n\", \"seconds\": 5}, " + flooded,
         [](HostilePlayTest& t) {
             t.Reconnecting = false;
             EXPECT_GE(t.Logged("network connection closed: " +
                                std::string(NetReasonChatFlood)),
                       1);
             EXPECT_EQ(Plies(*t.window), 2);  // the game goes on
             EXPECT_TRUE(game::NetworkGame);
#ifndef __SANITIZE_ADDRESS__
             // Under AddressSanitizer freed blocks stay in its quarantine, so
             // the resident size says nothing about what the game keeps.
             EXPECT_LT(t.ResidentBefore > 0 ? ResidentBytes() - t.ResidentBefore : 0,
                       20l << 20);
#endif
         },
         Send("27,46,0,0,0,2")},
        {"the peer's move after the flood", "",
         [](HostilePlayTest& t) { EXPECT_EQ(Plies(*t.window), 3); }, ""},
        {"a peer that stops reading", "{\"stall\": true}",
         [](HostilePlayTest& t) { t.Stalling = true; },
         "{\"hold\": 30}"},
    };
}

TEST_P(HostilePlayTest, EachActIsRefusedAndTheGameGoesOn) {
    const std::vector<TRow> rows = Rows(Hosting());
    std::string script = "[{\"life\": 150}, ";
    script += Hosting() ? Await("$10") : Send("$100");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].Steps.empty()) script += ", " + rows[i].Steps;
        script += ", " + Check(int(i));
        if (!rows[i].After.empty()) script += ", " + rows[i].After;
    }
    script += "]";
    // This side's moves, one for each "your move".
    const std::vector<std::pair<int, int>> moves = {
        {85, 65}, {92, 73}, {96, 63}, {85, 65}};

    std::unique_ptr<TNetPeer> peer;
    if (Hosting()) {
        StartServer();
        peer = std::make_unique<TNetPeer>(Server().Port(), script);
    } else {
        peer = std::make_unique<TNetPeer>(0, script);
        InstallNetworkPlay(MainWindowHandle, peer->Port());
        ConnectClient("127.0.0.1");
        StartClientThread();
    }

    std::size_t checked = 0, played = 0;
    OnCheck = [&](std::size_t n) {
        ASSERT_EQ(n, checked);
        SCOPED_TRACE(rows[n].What);
        rows[n].Check(*this);
        ++checked;
        LongestPass = {};
    };
    Clock::duration stalledPass{};
    const std::string big(2000, 'z');
    const auto end = Clock::now() + std::chrono::seconds(140);
    while (!peer->Logged("done") && Clock::now() < end) {
        const bool connected = Hosting() ? Server().FirstConnection() != nullptr : ClientConnected();
        if (Stalling && connected)
            for (int i = 0; i < 10; ++i) SendCommand(12, big);
        const auto start = Clock::now();
        window->GameLoopPass();
        const auto took = Clock::now() - start;
        LongestPass = std::max(LongestPass, took);
        if (Stalling) stalledPass = std::max(stalledPass, took);
        if (Stalling && !connected) break;
        if (int(played) < Asked && played < moves.size() && LocalTurn()) {
            ASSERT_TRUE(Drag(window->Brett2D(), moves[played].first, moves[played].second));
            ++played;
        }
        if (Reconnecting && !ClientConnected() && !States.empty() && States.back() == 0) {
            try {
                ConnectClient("127.0.0.1");
                StartClientThread();
            } catch (const TNetError&) {
            }
        }
    }
    OnCheck = nullptr;
    EXPECT_EQ(checked, rows.size());
    EXPECT_EQ(played, moves.size());
    // The stalled peer: cut off, with the reason; no pass waited for it.
    EXPECT_TRUE(Stalling);
    EXPECT_LT(stalledPass, PassBound);
    const std::string cutOff = "Connection terminated: " + std::string(TcpReasonNotReading);
    EXPECT_TRUE(Passes([&] { return Message() == cutOff; })) << Message();
    EXPECT_GE(Logged("network connection closed: " + std::string(TcpReasonNotReading)), 1);
    if (::testing::Test::HasFailure()) {
        for (const std::string& line : peer->Log())
            if (line != "closed") std::printf("peer: %.160s\n", line.c_str());
        std::lock_guard<std::mutex> lock(logMutex);
        for (const std::string& line : Log)
            if (line.find("network") != std::string::npos) std::printf("log: %.160s\n", line.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Sides, HostilePlayTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Hosting" : "Joined");
                         });

}  // namespace
