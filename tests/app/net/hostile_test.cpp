// A hostile peer against the running shell: a python3 client on the host's
// port and a python3 server for the joining side send lines that must be
// dropped (each followed by a chat marker, so the order shows that nothing
// else got through), a second connection while connected, 2 MiB without a
// line end; then a valid move, which is played. And the shut-down of either
// side while the peer floods it with lines.
#include <QTimer>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "app/net/clientthread.h"
#include "app/net/nethandover.h"
#include "app/net/netgame.h"
#include "app/shellhooks.h"
#include "chess/player.h"
#include "game/state.h"
#include "platform/base/log.h"
#include "platform/base/pascal.h"
#include "platform/net/tcpserver.h"
#include "tests/app/net/netpeer.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

constexpr int E4 = 55;

// The bytes as a JSON string the peer turns back into the same bytes.
std::string Json(const std::string& bytes) {
    std::string out = "\"";
    for (const char ch : bytes) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            out += ch;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        }
    }
    return out + "\"";
}

std::string Step(const std::string& kind, const std::string& text) {
    return "{\"" + kind + "\": " + Json(text) + "}";
}

const std::vector<std::string>& HostileLines() {
    static const std::vector<std::string> lines = {
        "$",
        "$1",
        "$1x",
        "$99",
        "$10x",
        "$14" + std::string("1.e4 *|0|1|0|0|0|0|0"),
        "21,99,0",
        "0,0,0",
        "-1,200,7,0,0,0",
        "a,b,c",
        "23,43,0,25,61,61",
        std::string("$12a\0b", 6),
        "$12\xff\xfe invalid",
    };
    return lines;
}

class HostileTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ShellHooks().AddChatLine = [this](const std::string& text, TColor) {
            Chat.push_back(text);
        };
        window->SetMessageHandler(MsgNetConnectionState,
                                  [this](WPARAM state, LPARAM) { States.push_back(int(state)); });
        InstallNetworkPlay(MainWindowHandle, 0);
        // The peer plays White.
        game::Players[0].IsRemote = true;
    }

    void TearDown() override {
        UninstallNetworkPlay();
        GameTest::TearDown();
    }

public:
    // The table's steps: each bad line and a marker after it.
    static std::vector<std::string> TableSteps(std::vector<std::string>& markers) {
        std::vector<std::string> steps;
        for (std::size_t i = 0; i < HostileLines().size(); ++i) {
            const std::string marker = "after " + std::to_string(i);
            steps.push_back(Step("send", HostileLines()[i] + "\r\n$12" + marker + "\r\n"));
            markers.push_back(marker);
        }
        return steps;
    }
    static std::string Script(const std::vector<std::string>& steps) {
        std::string json = "[";
        for (std::size_t i = 0; i < steps.size(); ++i) json += (i ? ", " : "") + steps[i];
        return json + "]";
    }

    std::vector<std::string> Chat;
    std::vector<int> States;
};

const std::string ValidMove = "35,55,0,0,0,3\r\n";  // e2e4, White's clock 3 s
const std::string TwoMiB(std::size_t(2) << 20, 'x');

TEST_F(HostileTest, TheHostDropsEachBadLineAndThenPlaysAValidMove) {
    StartServer();
    std::vector<std::string> markers;
    std::vector<std::string> steps = TableSteps(markers);
    steps.push_back(Step("second", "$12intruder\r\n"));
    steps.push_back(Step("send", "$12after the second\r\n"));
    markers.push_back("after the second");
    steps.push_back("{\"big\": " + std::to_string(TwoMiB.size()) + "}");
    steps.push_back(Step("renew", ValidMove));
    steps.push_back("{\"hold\": 20}");
    TNetPeer peer(Server().Port(), Script(steps));

    ASSERT_TRUE(Passes([&] { return Chat.size() >= markers.size(); })) << Chat.size();
    EXPECT_EQ(Chat, markers);  // no bad line and not the intruder got through
    EXPECT_TRUE(peer.Logged("second closed"));
    // The 2 MiB line: the connection dropped, the host waits again, the peer
    // comes back and its move is played.
    ASSERT_TRUE(Passes([&] { return Plies(*window) == 1; }));
    EXPECT_EQ(GamePlayer().GameBoard[E4], Pawn);
    EXPECT_EQ(game::WhiteTimeUsed, EncodeTime(0, 0, 3, 0));
    EXPECT_TRUE(peer.Logged("renewed"));
    EXPECT_TRUE(ServerActive());
    // Connected, dropped after the big line, connected again.
    EXPECT_EQ(States, (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(Chat, markers);
}

// The peer leaves and comes back while the main thread is busy: the end's
// report (posted) is handled before the return's (sent, which overtakes
// posted messages), so the window ends up connected.
TEST_F(HostileTest, AQuickReturnIsReportedAfterTheEndBeforeIt) {
    StartServer();
    const std::string script = "[" + Step("send", "$12first\r\n") + ", {\"sleep\": 1}, " +
                               Step("renew", "$12back\r\n") + ", {\"hold\": 20}]";
    TNetPeer peer(Server().Port(), script);
    ASSERT_TRUE(Passes([&] { return !Chat.empty(); }));
    EXPECT_EQ(States, (std::vector<int>{1}));
    // No events handled until the peer is back and the host's connection
    // thread waits in its report of the new connection.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!peer.Logged("renewed") && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(peer.Logged("renewed"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(Passes([&] { return States.size() >= 3 && Chat.size() >= 2; }));
    EXPECT_EQ(States, (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(Chat, (std::vector<std::string>{"first", "back"}));
    EXPECT_TRUE(ServerActive());
}

TEST_F(HostileTest, TheJoiningSideDropsEachBadLineAndThenPlaysAValidMove) {
    std::vector<std::string> markers;
    std::vector<std::string> steps = TableSteps(markers);
    steps.push_back("{\"big\": " + std::to_string(TwoMiB.size()) + "}");
    steps.push_back(Step("renew", ValidMove));
    steps.push_back("{\"hold\": 20}");
    TNetPeer peer(0, Script(steps));
    InstallNetworkPlay(MainWindowHandle, peer.Port());
    ConnectClient("127.0.0.1");
    StartClientThread();

    ASSERT_TRUE(Passes([&] { return Chat.size() >= markers.size(); })) << Chat.size();
    EXPECT_EQ(Chat, markers);
    // The 2 MiB line ends the connection; joining again, the move comes.
    ASSERT_TRUE(Passes([&] { return States.size() >= 2; }));
    EXPECT_EQ(States, (std::vector<int>{1, 0}));
    EXPECT_FALSE(ClientConnected());
    StopClientThread();
    ConnectClient("127.0.0.1");
    StartClientThread();
    ASSERT_TRUE(Passes([&] { return Plies(*window) == 1; }));
    EXPECT_EQ(GamePlayer().GameBoard[E4], Pawn);
    EXPECT_EQ(game::WhiteTimeUsed, EncodeTime(0, 0, 3, 0));
    EXPECT_EQ(Chat, markers);
}

// Either side closes while the peer floods it with lines it drops (a chat
// flood ends the connection at once); the reading threads are busy then.
class ShutDownWhileSendingTest : public HostileTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ShutDownWhileSendingTest, TakesUnderTwoSeconds) {
    {
        const bool hosting = GetParam();
        std::atomic<int> dropped{0};
        SetDebugSink([&](std::string_view text) {
            if (text.find("network line dropped") != std::string_view::npos) ++dropped;
        });
        const std::string script = "[" + Step("flood", "$199\r\n") + "]";
        std::unique_ptr<TNetPeer> peer;
        if (hosting) {
            StartServer();
            peer = std::make_unique<TNetPeer>(Server().Port(), script);
        } else {
            peer = std::make_unique<TNetPeer>(0, script);
            InstallNetworkPlay(MainWindowHandle, peer->Port());
            ConnectClient("127.0.0.1");
            StartClientThread();
        }
        ASSERT_TRUE(Passes([&] { return dropped >= 20; }));
        QuitFlag = true;
        const auto start = std::chrono::steady_clock::now();
        window->close();
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_TRUE(window->Closed());
        EXPECT_LT(took, std::chrono::seconds(2));
        EXPECT_FALSE(ServerActive());
        EXPECT_EQ(ClientThread, nullptr);
        EXPECT_FALSE(ClientConnected());
        SetDebugSink(nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Sides, ShutDownWhileSendingTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Hosting" : "Joined");
                         });

}  // namespace
