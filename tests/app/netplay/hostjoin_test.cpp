// The host and join buttons against a peer on a loopback socket, in one
// process (offscreen): hosting, the peer connecting, chat both ways in their
// colours, and releasing the button in a connected game, which asks first:
// "No" changes nothing, "Yes" ends the game with command 13; the shut-down
// ending a hosted game; joining refused, through the lobby, and leaving.
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "app/panels/chatwindow.h"
#include "app/net/clientthread.h"
#include "app/lobby/lobbyclient.h"
#include "app/lobby/lobbywindow.h"
#include "app/net/netgame.h"
#include "app/net/netlimits.h"
#include "app/widgets.h"
#include "game/state.h"
#include "platform/net/tcpserver.h"
#include "platform/net/tcpclient.h"
#include "tests/app/shell/shell_fixture.h"
#include "tests/tools/stubhttp.h"

namespace {

// The opponent: a plain socket on the host's port, its lines read as they come.
class TPeer {
public:
    // Connects at once and blocking. On loopback the kernel completes the connection as soon as
    // the port listens, so the host need not have accepted it yet. A failure shows only in
    // Connected().
    explicit TPeer(int port) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(std::uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~TPeer() { close(fd_); }
    TPeer(const TPeer&) = delete;
    TPeer& operator=(const TPeer&) = delete;

    bool Connected() const { return connected_; }
    void Send(const std::string& line) {
        const std::string text = line + "\r\n";
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE would end the whole test process.
        [[maybe_unused]] const ssize_t n = send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
    }
    // Reads what has come; False once the host has closed the connection.
    bool Poll() {
        // A zero timeout keeps this from blocking: the same thread has to go on running the game
        // loop that produces the data.
        pollfd p{fd_, POLLIN, 0};
        while (poll(&p, 1, 0) > 0) {
            char buf[4096];
            const ssize_t n = recv(fd_, buf, sizeof buf, 0);
            // 0 is the end of the stream and a negative value an error. Both count as closed, and
            // open_ never becomes true again, so later calls keep returning false.
            if (n <= 0) {
                open_ = false;
                break;
            }
            pending_.append(buf, std::size_t(n));
        }
        // Runs after a close too, so lines that came just before it are still delivered. An
        // unfinished line waits for its rest: "$12Hi\r\n$1" yields "$12Hi" and leaves "$1"
        // pending.
        for (std::size_t end; (end = pending_.find("\r\n")) != std::string::npos;) {
            Lines.push_back(pending_.substr(0, end));
            pending_.erase(0, end + 2);
        }
        return open_;
    }
    // Grows over the whole connection and is not emptied by Poll, so tests can address a line by
    // its position since connecting.
    std::vector<std::string> Lines;

private:
    int fd_ = -1;
    bool connected_ = false;
    bool open_ = true;
    std::string pending_;
};

// A listening socket on 127.0.0.1 that takes one connection.
class TListener {
public:
    explicit TListener(int port) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        // Allows binding the port even if earlier connections on it still linger in the TIME_WAIT
        // state.
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(std::uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        listening_ =
            bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd_, 1) == 0;
    }
    ~TListener() {
        if (peer_ >= 0) close(peer_);
        close(fd_);
    }
    TListener(const TListener&) = delete;
    TListener& operator=(const TListener&) = delete;
    bool Listening() const { return listening_; }
    // The connection's end seen (after it was accepted).
    bool PeerClosed() {
        // The connection is accepted lazily, on the first call that finds one waiting, and kept
        // for later calls. Polling first keeps accept from blocking; with nobody there yet the
        // answer is false.
        if (peer_ < 0) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 0) <= 0) return false;
            peer_ = accept(fd_, nullptr, nullptr);
        }
        pollfd p{peer_, POLLIN, 0};
        // Whatever the other side sent is read and thrown away, since the end of the stream only
        // shows behind it.
        while (poll(&p, 1, 0) > 0) {
            char buf[4096];
            if (recv(peer_, buf, sizeof buf, 0) <= 0) return true;
        }
        return false;
    }

private:
    int fd_ = -1;
    int peer_ = -1;
    bool listening_ = false;
};

// A port that nothing listens on now (the system's choice).
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // sin_port stays 0 from the initialisation, which asks the system to pick a port; getsockname
    // then tells which one.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    // Remains 0 if binding or reading the address back fails.
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}

// One colour per text block, taken from the format at the block's end and packed with red in the
// lowest byte: pure red gives 0x0000FF, pure blue 0xFF0000.
std::vector<TColor> LineColours(QTextEdit& history) {
    std::vector<TColor> colours;
    for (QTextBlock b = history.document()->begin(); b.isValid(); b = b.next()) {
        QTextCursor c(b);
        c.movePosition(QTextCursor::EndOfBlock);
        const QColor q = c.charFormat().foreground().color();
        colours.push_back(TColor(q.red()) | TColor(q.green()) << 8 | TColor(q.blue()) << 16);
    }
    return colours;
}

// Shared by the hosting and joining tests: a started shell with network play installed and a chat
// window. Tests drive the game loop themselves through Passes, because nothing else runs it while
// they wait.
class HostButtonTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(StartUp());
        QuitFlag = false;
        // Needs the main window's handle, so it comes after StartUp. NetPort is virtual, and
        // calling it here rather than in a constructor lets a derived fixture supply its port.
        InstallNetworkPlay(MainWindowHandle, NetPort());
        chat = std::make_unique<TFChat>();
    }
    // Undoes SetUp in order: network play stops while the chat window still exists, and the chat
    // goes before the shell.
    void TearDown() override {
        UninstallNetworkPlay();
        chat.reset();
        ShellTest::TearDown();
    }

    // The port of both sides (0: the server takes a free one).
    virtual int NetPort() { return 0; }

public:
    // Passes of the game loop until Done holds or 10 seconds pass.
    bool Passes(const std::function<bool()>& done) {
        // The condition is tested before each pass and once more for the result, so it has to bear
        // repeated calls. If it holds already, no pass is run.
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 10000) window->GameLoopPass();
        return done();
    }
    std::string Status() const { return window->lbNetworkgame->Caption(); }

    std::unique_ptr<TFChat> chat;
};

// Each row plays a full round from hosting to release with a new peer, so a row must leave the
// host stopped and the board fresh for the next one.
TEST_F(HostButtonTest, ReleasingItInAConnectedGameAsksFirst) {
    struct TRow {
        const char* Name;
        TAnswer Answer;
        bool StillHosting;
    };
    const TRow rows[] = {
        {"No changes nothing", TAnswer::No, true},
        {"Yes ends the game", TAnswer::Yes, false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        window->edNTNick->setText("Testgame");
        window->btNTStart->click();
        ASSERT_TRUE(window->btNTStart->Down());
        ASSERT_TRUE(ServerActive());
        // rfind with position 0 is a prefix test; the rest of the caption is left open.
        EXPECT_EQ(Status().rfind("Waiting for connection...\r", 0), 0u) << Status();
        EXPECT_TRUE(window->edNTNick->isHidden());

        TPeer peer(Server().Port());
        ASSERT_TRUE(peer.Connected());
        ASSERT_TRUE(Passes([&] { return Status() == "Connected"; })) << Status();
        // The host sends its game and its colour: Black, the label not being white.
        ASSERT_TRUE(Passes([&] { return peer.Poll() && peer.Lines.size() >= 2; }));
        EXPECT_EQ(peer.Lines[0].substr(0, 3), "$14");
        EXPECT_EQ(peer.Lines[1], "$101");
        EXPECT_TRUE(game::NetworkGame);
        // Players[0] is White: the host took Black, so the peer has the other side.
        EXPECT_TRUE(game::Players[0].IsRemote);
        EXPECT_FALSE(game::Players[1].IsRemote);

        // Chat both ways: the peer's line red, the own one blue.
        peer.Send("$12Hello <b>host</b>");
        ASSERT_TRUE(Passes([&] { return chat->RdChat->toPlainText().contains("host"); }));
        EXPECT_TRUE(chat->isVisible());
        chat->edNachricht->setText("Hi");
        QTest::keyClick(chat->edNachricht, Qt::Key_Return);
        ASSERT_TRUE(Passes([&] { return peer.Poll() && peer.Lines.size() >= 3; }));
        // Position 2, after the game and the colour sent on connecting.
        EXPECT_EQ(peer.Lines[2], "$12Hi");
        // The tags must appear literally: a peer's text is shown as plain text, not interpreted as
        // HTML.
        EXPECT_EQ(chat->RdChat->toPlainText().toStdString(), "Hello <b>host</b>\nHi");
        EXPECT_EQ(LineColours(*chat->RdChat), (std::vector<TColor>{0x0000FF, 0xFF0000}));

        services.Questions.clear();
        // Queued before the click, because the question is asked and answered while the click is
        // being handled.
        services.Answers = {row.Answer};
        window->btNTStart->click();
        EXPECT_EQ(services.Questions, std::vector<std::string>{"Quit active networkgame?"});
        EXPECT_EQ(window->btNTStart->Down(), row.StillHosting);
        EXPECT_EQ(ServerActive(), row.StillHosting);
        EXPECT_EQ(game::NetworkGame, row.StillHosting);
        if (row.StillHosting) {
            EXPECT_EQ(Status(), "Connected");
            EXPECT_TRUE(window->edNTNick->isHidden());
            // Gives the host time to send something it should not; the peer must still have just
            // the three lines from before.
            for (int i = 0; i < 20; ++i) window->GameLoopPass();
            EXPECT_TRUE(peer.Poll());
            EXPECT_EQ(peer.Lines.size(), 3u);
            // Still the opponent: its move is played.
            peer.Send("35,55,0,0,0,4");
            // Cells count ranks in tens from 21 (a1), so 35 to 55 is e2 to e4. That is White's
            // move, the peer's side.
            ASSERT_TRUE(Passes([] { return GamePlayer().GameBoard[55] == Pawn; }));
            // Ended for the next row.
            services.Answers = {TAnswer::Yes};
            window->btNTStart->click();
            ASSERT_FALSE(ServerActive());
        } else {
            EXPECT_EQ(Status(), "Not started");
            EXPECT_FALSE(window->edNTNick->isHidden());
            // Waiting for the close means that everything sent before it has been read, so the
            // line count below is final.
            ASSERT_TRUE(Passes([&] { return !peer.Poll(); }));
            ASSERT_EQ(peer.Lines.size(), 4u);
            EXPECT_EQ(peer.Lines[3], "$13");
        }
        window->GameLoopPass();
        // Takes back the move of the first row, so the next round starts from the initial
        // position.
        game::NewGame();
        chat->RdChat->clear();
        chat = std::make_unique<TFChat>();
    }
}

// A long game's chat (or a peer's) cannot grow the history without bound:
// the oldest lines go; the edit takes no longer line than a peer may send.
TEST_F(HostButtonTest, TheChatKeepsItsLastLinesAndTakesNoLongerLine) {
    for (int i = 0; i < ChatHistoryLines + 5; ++i)
        chat->AddChatLine("line " + std::to_string(i), i % 2 ? ChatOwnColour : ChatPeerColour);
    QTextDocument& history = *chat->RdChat->document();
    ASSERT_EQ(history.blockCount(), ChatHistoryLines);
    EXPECT_EQ(history.firstBlock().text().toStdString(), "line 5");
    EXPECT_EQ(history.lastBlock().text().toStdString(),
              "line " + std::to_string(ChatHistoryLines + 4));
    // The last index is ChatHistoryLines + 4. It gets the peer's colour when even, so this
    // expectation relies on ChatHistoryLines being even.
    EXPECT_EQ(LineColours(*chat->RdChat).back(), ChatPeerColour);
    chat->edNachricht->setText(QString(int(MaxChatLineChars) + 10, 'x'));
    EXPECT_EQ(std::size_t(chat->edNachricht->text().size()), MaxChatLineChars);
}

TEST_F(HostButtonTest, TheShutDownEndsAHostedGameAndRemovesItFromTheLobby) {
    // Canned replies by path, a status before the colon and the body after it. The 77 in the first
    // reply is the id that the removal request has to carry.
    StubHttp stub(
        {{"/addusr.php", "200:127.0.0.1|77"}, {"/delusr.php", "200:"}, {"/logerr.php", "200:"}});
    SetLobbyURL(stub.BaseAddress());
    // The space ending the prefix closes the parameter, so that a request with UID=770 would not
    // be counted.
    const auto removals = [&] {
        int n = 0;
        for (const std::string& line : stub.RequestLines())
            n += line.rfind("GET /delusr.php?UID=77 ", 0) == 0;
        return n;
    };
    window->btNTStart->click();
    ASSERT_TRUE(ServerActive());
    TPeer peer(Server().Port());
    ASSERT_TRUE(Passes([&] { return Status() == "Connected"; }));
    // Only the difference counts, so requests made before the closing do not matter.
    const int before = removals();
    QuitFlag = true;
    window->close();
    EXPECT_TRUE(window->Closed());
    EXPECT_FALSE(ServerActive());
    // The window is closed, so no game loop passes are run here; qWait keeps Qt's events going for
    // up to 500 times 10 ms.
    for (int i = 0; i < 500 && peer.Poll(); ++i) QTest::qWait(10);
    EXPECT_FALSE(peer.Poll());
    ASSERT_FALSE(peer.Lines.empty());
    EXPECT_EQ(peer.Lines.back(), "$13");
    EXPECT_EQ(removals(), before + 1);
    // Takes the stub's address out again before the stub itself is destroyed.
    SetLobbyURL("");
}

// Joining needs a port known in advance: it appears in a notice and a listener is later opened on
// it, so the server's free choice will not do.
class JoinButtonTest : public HostButtonTest {
protected:
    int NetPort() override { return port; }

public:
    // Initialised with the fixture, hence before SetUp asks for it through NetPort.
    const int port = FreePort();
};

// The order matters: the refusals need a port without a listener, and only afterwards is one
// opened on the same port for the successful join.
TEST_F(JoinButtonTest, RefusedJoinsThroughTheLobbyAndLeaving) {
    TFMain& w = *window;
    struct TRefused {
        const char* Name;
        bool NetworkGame;
        std::string Host;
        std::string Notice;
    };
    const TRefused rows[] = {
        {"no host", false, "", "Please enter host adress"},
        {"in a network game", true, "127.0.0.1", "Please close the current network game first"},
        {"nobody listens", false, "127.0.0.1",
         "Connection could not be established. If you are behind a firewall, please make sure "
         "that port " +
             std::to_string(port) + " TCP is given free in the firewall configuration."},
    };
    for (const TRefused& row : rows) {
        SCOPED_TRACE(row.Name);
        services.Notices.clear();
        // The second row has a usable host, so the running game is the only reason left for its
        // refusal.
        game::NetworkGame = row.NetworkGame;
        // ConnectToHost is called directly, without a click, so the button is pressed by hand to
        // show that a refusal releases it.
        w.btNTConnect->SetDown(true);
        w.ConnectToHost(row.Host);
        EXPECT_EQ(services.Notices, std::vector<std::string>{row.Notice});
        EXPECT_FALSE(w.btNTConnect->Down());
        EXPECT_FALSE(ClientConnected());
        EXPECT_FALSE(ClientThread);
    }
    game::NetworkGame = false;
    EXPECT_EQ(Status(), "Not started");

    // The lobby closed without a choice: the button is released.
    w.btNTConnect->SetDown(true);
    LobbyChosenHost.clear();
    w.LobbyConnectRequest();
    EXPECT_FALSE(w.btNTConnect->Down());

    // With a choice the main window connects there and forgets the choice.
    TListener host(port);
    ASSERT_TRUE(host.Listening());
    w.btNTConnect->SetDown(true);
    LobbyChosenHost = "127.0.0.1";
    // Posted, not handled at once: the connecting happens within the passes below, which therefore
    // have to run before anything is checked.
    PostMessage(MainWindowHandle, MsgPingsDone, 0, 0);
    ASSERT_TRUE(Passes([&] { return Status() == "Connected"; })) << Status();
    EXPECT_TRUE(LobbyChosenHost.empty());
    EXPECT_TRUE(ClientConnected());
    EXPECT_TRUE(ClientThread);
    EXPECT_TRUE(game::NetworkGame);

    // Leaving asks first: "No" stays, "Yes" leaves.
    services.Questions.clear();
    // Questions is not cleared between the two clicks, so the check after the second one expects
    // the same question twice.
    services.Answers = {TAnswer::No};
    w.btNTConnect->click();
    EXPECT_TRUE(w.btNTConnect->Down());
    EXPECT_TRUE(ClientConnected());
    EXPECT_EQ(Status(), "Connected");
    services.Answers = {TAnswer::Yes};
    w.btNTConnect->click();
    EXPECT_EQ(services.Questions,
              (std::vector<std::string>{"Quit active networkgame?", "Quit active networkgame?"}));
    EXPECT_FALSE(w.btNTConnect->Down());
    EXPECT_FALSE(ClientConnected());
    EXPECT_FALSE(ClientThread);
    EXPECT_FALSE(game::NetworkGame);
    // The listener accepts only here, after the client has left. The kernel had queued the
    // finished connection, so it can still be accepted and its end read.
    ASSERT_TRUE(Passes([&] { return host.PeerClosed(); }));
    window->GameLoopPass();
    EXPECT_EQ(Status(), "Not started");
}

}  // namespace
