// The host button against a peer on a loopback socket, in one process
// (offscreen): hosting, the peer connecting, chat both ways in their colours,
// and releasing the button in a connected game, which asks first: "No"
// changes nothing, "Yes" ends the game with command 13.
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "app/chatwindow.h"
#include "app/netgame.h"
#include "app/widgets.h"
#include "game/state.h"
#include "platform/net/tcpserver.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

// The opponent: a plain socket on the host's port, its lines read as they come.
class TPeer {
public:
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
        [[maybe_unused]] const ssize_t n = send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
    }
    // Reads what has come; False once the host has closed the connection.
    bool Poll() {
        pollfd p{fd_, POLLIN, 0};
        while (poll(&p, 1, 0) > 0) {
            char buf[4096];
            const ssize_t n = recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                open_ = false;
                break;
            }
            pending_.append(buf, std::size_t(n));
        }
        for (std::size_t end; (end = pending_.find("\r\n")) != std::string::npos;) {
            Lines.push_back(pending_.substr(0, end));
            pending_.erase(0, end + 2);
        }
        return open_;
    }
    std::vector<std::string> Lines;

private:
    int fd_ = -1;
    bool connected_ = false;
    bool open_ = true;
    std::string pending_;
};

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

class HostButtonTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(StartUp());
        QuitFlag = false;
        InstallNetworkPlay(MainWindowHandle, 0);  // a free port
        chat = std::make_unique<TFChat>();
    }
    void TearDown() override {
        UninstallNetworkPlay();
        chat.reset();
        ShellTest::TearDown();
    }

public:
    // Passes of the game loop until Done holds or 10 seconds pass.
    bool Passes(const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 10000) window->GameLoopPass();
        return done();
    }
    std::string Status() const { return window->lbNetworkgame->Caption(); }

    std::unique_ptr<TFChat> chat;
};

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
        EXPECT_TRUE(game::Players[0].IsRemote);
        EXPECT_FALSE(game::Players[1].IsRemote);

        // Chat both ways: the peer's line red, the own one blue.
        peer.Send("$12Hello <b>host</b>");
        ASSERT_TRUE(Passes([&] { return chat->RdChat->toPlainText().contains("host"); }));
        EXPECT_TRUE(chat->isVisible());
        chat->edNachricht->setText("Hi");
        QTest::keyClick(chat->edNachricht, Qt::Key_Return);
        ASSERT_TRUE(Passes([&] { return peer.Poll() && peer.Lines.size() >= 3; }));
        EXPECT_EQ(peer.Lines[2], "$12Hi");
        EXPECT_EQ(chat->RdChat->toPlainText().toStdString(), "Hello <b>host</b>\nHi");
        EXPECT_EQ(LineColours(*chat->RdChat), (std::vector<TColor>{0x0000FF, 0xFF0000}));

        services.Questions.clear();
        services.Answers = {row.Answer};
        window->btNTStart->click();
        EXPECT_EQ(services.Questions, std::vector<std::string>{"Quit active networkgame?"});
        EXPECT_EQ(window->btNTStart->Down(), row.StillHosting);
        EXPECT_EQ(ServerActive(), row.StillHosting);
        EXPECT_EQ(game::NetworkGame, row.StillHosting);
        if (row.StillHosting) {
            EXPECT_EQ(Status(), "Connected");
            EXPECT_TRUE(window->edNTNick->isHidden());
            for (int i = 0; i < 20; ++i) window->GameLoopPass();
            EXPECT_TRUE(peer.Poll());
            EXPECT_EQ(peer.Lines.size(), 3u);
            // Still the opponent: its move is played.
            peer.Send("35,55,0,0,0,4");
            ASSERT_TRUE(Passes([] { return GamePlayer().GameBoard[55] == Pawn; }));
            // Ended for the next row.
            services.Answers = {TAnswer::Yes};
            window->btNTStart->click();
            ASSERT_FALSE(ServerActive());
        } else {
            EXPECT_EQ(Status(), "Not started");
            EXPECT_FALSE(window->edNTNick->isHidden());
            ASSERT_TRUE(Passes([&] { return !peer.Poll(); }));
            ASSERT_EQ(peer.Lines.size(), 4u);
            EXPECT_EQ(peer.Lines[3], "$13");
        }
        window->GameLoopPass();
        game::NewGame();
        chat->RdChat->clear();
        chat = std::make_unique<TFChat>();
    }
}

}  // namespace
