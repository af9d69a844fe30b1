// The game loop with the network hand-over filled by the test (the network
// threads come later): the events as one table, the bad values the peer can
// send, the lock after a throwing handler, an event that waits for a modal
// box, the quit flag set by a handler, and a game against the built-in player.
#include <QComboBox>
#include <QEventLoop>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "app/net/nethandover.h"
#include "app/shellhooks.h"
#include "app/widgets.h"
#include "chess/board2d/brett.h"
#include "chess/notation/notation.h"
#include "chess/notation/notationtree.h"
#include "chess/player.h"
#include "engine3d/core/geometry.h"
#include "game/messages.h"
#include "game/objects.h"
#include "game/state.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

// Stands in for the network threads: Hand fills the shared variables under the game lock, and
// HandleNetEvent or a pass of the loop takes them and acts on the game. The results are read from
// the globals of namespace game, from the window and from two records, PeerLines for what would go
// to the peer and Chat for chat lines. Rows of a table share one window, so Fresh has to run
// before each of them. The later tests run whole passes or the loop itself, with a second thread
// where the lock or the timing matters.
constexpr int E2 = 35, E4 = 55, E5 = 65;

// Sets all four values together, so nothing of an earlier event is left in those a caller omits;
// colour -1 names neither side. The clock values are not touched, and a test that needs them sets
// them afterwards. The lock is free again on return, before the event is handled.
void Hand(std::uint8_t event, TNetMove move = {}, const std::string& text = "", int colour = -1) {
    std::lock_guard<TCriticalSection> lock(*GameLock);
    NetEvent = event;
    NetMove = move;
    NetText = text;
    NetColour = std::int16_t(colour);
}

std::string Pgn(TFMain& w) {
    QString pgn;
    w.Notation().GetPGNText(pgn);
    return pgn.toStdString();
}

// A received game state: PGN, White to move, White 0:05:17, Black 0:01:02.
std::string State(const std::string& pgn, const std::string& sideIndex = "0",
                  const std::string& whiteHours = "0") {
    // Nine fields parted by bars. With hours 24 and the text 1.e4 * this gives 1.e4
    // *|0|1|24|5|17|0|1|2. The text is not escaped, so a bar in a comment adds to the parts; as
    // eight fields always follow it, the text's end can still be found from the back.
    return pgn + "|" + sideIndex + "|1|" + whiteHours + "|5|17|0|1|2";
}

class LoopTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // Records chat lines in place of a chat window. The hook holds a pointer to this fixture
        // and so must not be called once the fixture is gone.
        ShellHooks().AddChatLine = [this](const std::string& text, TColor colour) {
            Chat.push_back({text, colour});
        };
        ASSERT_TRUE(StartUp());
        QuitFlag = false;
    }

public:
    // A fresh game between rows: both sides local humans, no message shown,
    // the label and the board as at start.
    void Fresh() {
        // Comes first, because the lines after it set the state that the rows start from on top of
        // the new game.
        game::NewGame();
        for (game::TPlayerInfo& p : game::Players.Items) {
            p.IsComputer = false;
            p.IsRemote = false;
            p.EngineIndex = game::HumanEngine;
        }
        window->lb2DMessage->SetCaption("");
        window->lb2DMessage->hide();
        // Neither of the two colours that a colour event gives the label, so a row can tell that
        // the label was really set.
        window->lbNetworkgame->SetColor(0xC8D0D4);
        window->SetBoardSide(true);
        game::StatusTextId = -1;
        game::Board2DOverlayDirty = false;
        PeerLines.clear();
        Chat.clear();
    }

    std::string Message() {
        // A hidden label counts as no message, whatever caption it still holds.
        return window->lb2DMessage->isHidden() ? "" : window->lb2DMessage->Caption();
    }

    std::vector<std::pair<std::string, TColor>> Chat;
};

// Act may handle earlier events itself to prepare the scene, but leaves the last one in the
// hand-over for the loop below. The functions capture nothing and get the fixture and the window
// passed in.
struct TEventRow {
    const char* Name;
    std::function<void(LoopTest&, TFMain&)> Act;  // fills the hand-over (and handles it)
    std::function<void(LoopTest&, TFMain&)> Check;
};

TEST_F(LoopTest, NetworkEventsAsOneTable) {
    const TEventRow rows[] = {
        {"1 legal: played, status text faded, overlay marked",
         [](LoopTest&, TFMain&) {
             // White is to move, so White has to be the remote side for the peer's move to count.
             game::Players[0].IsRemote = true;
             game::StatusTextId = 3;
             Hand(NetEventMove, {E2, E4, 0});
         },
         [](LoopTest& t, TFMain& w) {
             EXPECT_EQ(GamePlayer().GameBoard[E4], Pawn);
             EXPECT_EQ(Plies(w), 1);
             EXPECT_EQ(game::StatusTextId, -1);
             EXPECT_TRUE(game::Board2DOverlayDirty);
             EXPECT_TRUE(game::SideSwitched);
             EXPECT_TRUE(t.PeerLines.empty());
         }},
        {"1 with a clock: the remote side's used time",
         [](LoopTest&, TFMain&) {
             game::Players[0].IsRemote = true;
             Hand(NetEventMove, {E2, E4, 0});
             // Set after Hand, which leaves the clock alone. The three numbers are hours, minutes
             // and seconds.
             NetClockSet = true;
             NetClock[0] = 0, NetClock[1] = 5, NetClock[2] = 17;
         },
         [](LoopTest&, TFMain& w) {
             EXPECT_EQ(Plies(w), 1);
             // White is the remote side, so the 5 minutes 17 seconds go to White's clock while
             // Black's stays at zero.
             EXPECT_EQ(game::WhiteTimeUsed, EncodeTime(0, 5, 17, 0));
             EXPECT_EQ(game::BlackTimeUsed, 0.0);
             // Used up with the move, so an old clock cannot be applied to a later move that
             // brings none.
             EXPECT_FALSE(NetClockSet);
         }},
        {"1 illegal: the state goes to the peer",
         [](LoopTest&, TFMain&) {
             game::Players[0].IsRemote = true;
             // A pawn cannot go three squares. Both cells lie on the board, so this is a
             // well-formed move that the rules refuse, unlike the bad values of the next test.
             Hand(NetEventMove, {E2, E5, 0});
         },
         [](LoopTest& t, TFMain& w) {
             EXPECT_EQ(GamePlayer().GameBoard[E2], Pawn);
             EXPECT_EQ(Plies(w), 0);
             ASSERT_EQ(t.PeerLines.size(), 1u);
             ASSERT_EQ(t.PeerLines[0].substr(0, 3), "$14");
             // What follows the three characters of the code is a game state with its line breaks
             // encoded; they have to be decoded before it can be parsed.
             const auto sent =
                 ParseNetGameState(DecodeLineBreaks(t.PeerLines[0].substr(3)), nullptr);
             ASSERT_TRUE(sent);
             EXPECT_EQ(sent->Pgn, Pgn(w));
             EXPECT_EQ(sent->SideToMove, 1);
         }},
        {"2 new game",
         [](LoopTest&, TFMain& w) {
             game::Players[0].IsRemote = true;
             Hand(NetEventMove, {E2, E4, 0});
             // Plays the move at once, so the new game has a moved pawn and a move list to clear.
             w.HandleNetEvent();
             game::MoveAnimating = true;
             Hand(NetEventNewGame);
         },
         [](LoopTest& t, TFMain& w) {
             EXPECT_EQ(t.Message(), "New game was started!");
             EXPECT_EQ(GamePlayer().GameBoard, StartBoard);
             EXPECT_EQ(Plies(w), 0);
             EXPECT_FALSE(game::MoveAnimating);
         }},
        {"3 the opponent plays Black",
         [](LoopTest&, TFMain&) {
             // The local player of Black is a computer. When the peer takes Black, this player has
             // to move over to White and not be lost.
             game::Players[1].IsComputer = true;
             Hand(NetEventColour, {}, "", 1);
         },
         [](LoopTest& t, TFMain& w) {
             EXPECT_FALSE(game::Players[0].IsRemote);
             EXPECT_TRUE(game::Players[0].IsComputer);  // White takes Black's player
             EXPECT_TRUE(game::Players[1].IsRemote);
             EXPECT_FALSE(game::Players[1].IsComputer);
             EXPECT_EQ(game::Players[1].EngineIndex, -1);
             EXPECT_EQ(t.Message(), "Opponent chooses Black");
             // The label shows the local side's colour: white when the opponent takes Black, and
             // black in the next row, where he takes White.
             EXPECT_EQ(w.lbNetworkgame->Color(), 0xFFFFFFu);
             EXPECT_FALSE(w.lbNetworkgame->Transparent());
             EXPECT_FALSE(w.Brett2D().Mirrored());
             EXPECT_TRUE(w.cbOptWhitePlayer->isEnabled());
             EXPECT_FALSE(w.cbOptBlackPlayer->isEnabled());
         }},
        {"3 the opponent plays White", [](LoopTest&, TFMain&) { Hand(NetEventColour, {}, "", 0); },
         [](LoopTest& t, TFMain& w) {
             EXPECT_TRUE(game::Players[0].IsRemote);
             EXPECT_FALSE(game::Players[1].IsRemote);
             EXPECT_EQ(t.Message(), "Opponent chooses White");
             EXPECT_EQ(w.lbNetworkgame->Color(), 0x000000u);
             EXPECT_TRUE(w.Brett2D().Mirrored());
             EXPECT_FALSE(w.cbOptWhitePlayer->isEnabled());
             // White is to move and plays on the other machine: no drags.
             EXPECT_FALSE(w.Brett2D().Ziehenmoeglich());
         }},
        {"3 twice with one colour: no second message, sides applied again",
         [](LoopTest& t, TFMain& w) {
             Hand(NetEventColour, {}, "", 0);
             // The first choice is handled here. Its message is then cleared and the remote flag
             // dropped by hand, so the second event shows what a repeated choice still does.
             w.HandleNetEvent();
             w.lb2DMessage->SetCaption("");
             w.lb2DMessage->hide();
             game::Players[0].IsRemote = false;
             t.PeerLines.clear();
             Hand(NetEventColour, {}, "", 0);
         },
         [](LoopTest& t, TFMain&) {
             EXPECT_EQ(t.Message(), "");
             EXPECT_TRUE(game::Players[0].IsRemote);
         }},
        {"4 chat text in red", [](LoopTest&, TFMain&) { Hand(NetEventChat, {}, "Hallo & so"); },
         [](LoopTest& t, TFMain&) {
             ASSERT_EQ(t.Chat.size(), 1u);
             EXPECT_EQ(t.Chat[0].first, "Hallo & so");
             // The colour value holds red in its lowest byte, so 0x0000FF is red.
             EXPECT_EQ(t.Chat[0].second, 0x0000FFu);
         }},
        {"5 nine fields: the game is loaded",
         [](LoopTest&, TFMain&) {
             Hand(NetEventGameState, {}, State("[Event \"Net\"]\n\n1.e4 e5 2.Nf3 *\n"));
         },
         [](LoopTest& t, TFMain& w) {
             EXPECT_EQ(t.Message(), "A game/position has been loaded");
             EXPECT_EQ(Plies(w), 3);
             EXPECT_EQ(GamePlayer().GameBoard[46], Knight);  // f3
             // The state's own field says White, but after 1.e4 e5 2.Nf3 Black is to move, and the
             // moves win.
             EXPECT_EQ(GamePlayer().SideToMove, -1);         // from the moves
             EXPECT_TRUE(game::GameActive);
             // A game that has just been received must not be marked for sending, or the two
             // machines would pass it back and forth.
             EXPECT_FALSE(game::SendGameStateNext);
             EXPECT_EQ(w.pTWeiss->Caption(), "00:05:17");
             EXPECT_EQ(w.pTSchwarz->Caption(), "00:01:02");
         }},
        {"5 fewer than nine fields: nothing",
         [](LoopTest&, TFMain&) { Hand(NetEventGameState, {}, "1.e4 e5 *|0|1|0|5|17|0|1"); },
         [](LoopTest& t, TFMain& w) {
             // One field is missing, so the legal moves in the text are not loaded either.
             EXPECT_EQ(t.Message(), "");
             EXPECT_EQ(Plies(w), 0);
         }},
        {"5 the PGN already shown: no message",
         [](LoopTest&, TFMain& w) { Hand(NetEventGameState, {}, State(Pgn(w))); },
         [](LoopTest& t, TFMain&) { EXPECT_EQ(t.Message(), ""); }},
        {"5 a bar inside a comment: loaded intact",
         [](LoopTest&, TFMain&) {
             // The bar in the comment makes ten parts out of nine fields; cutting the text at its
             // first bar would break the game.
             Hand(NetEventGameState, {}, State("[Event \"Bar\"]\n\n1.e4 {left|right} e5 *\n"));
         },
         [](LoopTest& t, TFMain& w) {
             EXPECT_EQ(t.Message(), "A game/position has been loaded");
             EXPECT_EQ(Plies(w), 2);
             EXPECT_NE(Pgn(w).find("left|right"), std::string::npos) << Pgn(w);
         }},
    };
    for (const TEventRow& row : rows) {
        SCOPED_TRACE(row.Name);
        Fresh();
        row.Act(*this, *window);
        window->HandleNetEvent();
        row.Check(*this, *window);
        // Each row must use up its event, since Fresh does not clear the hand-over.
        EXPECT_EQ(NetEvent, NetEventNone);
    }
}

TEST_F(LoopTest, BadValuesFromThePeerAreDropped) {
    // A cell is ten times the rank plus one, plus the file: e2 is 35 and h8 is 98. So 0, 20, 29
    // and 99 lie on the border around the board, and -5 and 120 outside the array. The last three
    // rows have good cells but a promotion value that does not fit the move.
    const std::vector<TNetMove> moves = {
        {0, E4, 0},   {20, E4, 0}, {29, E4, 0}, {99, E4, 0}, {-5, E4, 0},
        {120, E4, 0}, {E2, 0, 0},  {E2, E4, 7}, {E2, E4, 1}, {E2, E4, -6},
    };
    // Each state has just one bad field beside a legal text, so the checks below show that a state
    // is taken whole or not at all.
    const std::vector<std::string> states = {
        State("1.e4 *", "2"),         // SideIndex 2
        State("1.e4 *", "0", "12x"),  // no number
        State("1.e4 *", "0", "24"),   // hours beyond the day
        "1.e4 *|0|-3|0|5|17|0|1|2",   // SideToMove -3
        "1.e4 *|0|1|0|60|17|0|1|2",   // minutes 60
        "1.e4 *|0|1|0|5|17|0|1|",     // an empty field
    };
    for (const TNetMove& m : moves) {
        SCOPED_TRACE(std::to_string(m.From) + "," + std::to_string(m.To) + "," +
                     std::to_string(m.Promotion));
        Fresh();
        Hand(NetEventMove, m);
        window->HandleNetEvent();
        EXPECT_EQ(GamePlayer().GameBoard, StartBoard);
        // An illegal but well-formed move is answered with the game state; values like these get
        // no answer.
        EXPECT_TRUE(PeerLines.empty());
        EXPECT_EQ(NetEvent, NetEventNone);
    }
    // Only 0 and 1 name a side.
    for (const int colour : {-1, 2, 7}) {
        Fresh();
        Hand(NetEventColour, {}, "", colour);
        window->HandleNetEvent();
        EXPECT_FALSE(game::Players[0].IsRemote || game::Players[1].IsRemote) << colour;
    }
    for (const std::string& s : states) {
        SCOPED_TRACE(s);
        Fresh();
        Hand(NetEventGameState, {}, s);
        window->HandleNetEvent();
        EXPECT_EQ(Plies(*window), 0);
        EXPECT_EQ(Message(), "");
    }
}

TEST_F(LoopTest, AHandlerThatThrowsLeavesTheLockFree) {
    ShellHooks().AddChatLine = [](const std::string&, TColor) {
        throw std::runtime_error("chat window broken");
    };
    Hand(NetEventChat, {}, "boom");
    // The pass has to catch the exception itself, since one that left it would end the test here.
    window->GameLoopPass();
    EXPECT_EQ(NetEvent, NetEventNone);
    std::atomic<bool> taken{false};
    // A lock that lets its owner in again would look free from this thread even if it were still
    // held, so a second thread has to try it.
    std::thread other([&] {
        // The attempts end after 100 milliseconds, so a lock that was never released makes the
        // test fail and not hang.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        while (std::chrono::steady_clock::now() < end)
            if (GameLock->TryEnter()) {
                GameLock->Leave();
                taken = true;
                return;
            }
    });
    // Has to come before taken is read and before the variables that the thread refers to go out
    // of scope.
    other.join();
    EXPECT_TRUE(taken);
}

TEST_F(LoopTest, AnEventDuringAModalBoxIsHandledAfterItCloses) {
    bool handledDuringBox = false, boxShown = false;
    // A modal box opened by a handler of the pass's message processing; a
    // network thread sets the event while it is open.
    QTimer::singleShot(0, window.get(), [&] {
        boxShown = true;
        std::thread network([] {
            // The event is set about 50 milliseconds after the thread starts and the box stays
            // open for 300, so it waits in the hand-over while the box runs its own event loop.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            Hand(NetEventChat, {}, "while the box is open");
        });
        QEventLoop box;
        QTimer::singleShot(300, &box, &QEventLoop::quit);
        box.exec();
        network.join();
        // Read before this callback returns, while the pass is still inside its message
        // processing. Any chat line found now would have been handled too early.
        handledDuringBox = !Chat.empty();
    });
    // A single pass opens the box, waits for it and then handles the event, so the one chat line
    // below needs no second pass.
    window->GameLoopPass();
    EXPECT_TRUE(boxShown);
    EXPECT_FALSE(handledDuringBox);
    ASSERT_EQ(Chat.size(), 1u);
    EXPECT_EQ(Chat[0].first, "while the box is open");
}

TEST_F(LoopTest, QuitFlagSetByAHandlerEndsTheLoopAfterThePass) {
    int handled = 0;
    ShellHooks().AddChatLine = [&](const std::string&, TColor) {
        ++handled;
        QuitFlag = true;
    };
    Hand(NetEventChat, {}, "bye");
    // GameLoop clears the flag when it starts; the handler sets it again.
    window->GameLoop();
    // Exactly one event was handled, so the loop came to its end once the flag was set.
    EXPECT_EQ(handled, 1);
    EXPECT_FALSE(window->GameLoopRunning());
    EXPECT_FALSE(window->isVisible());  // closed without a question
    EXPECT_TRUE(services.Questions.empty());
}

TEST_F(LoopTest, AGameAgainstTheBuiltInPlayerGetsItsReplies) {
    int reports = 0;
    // Counts the reports and calls ThinkThreadDone itself, so the computer's move is still taken
    // over.
    window->SetMessageHandler(MsgSearchDone, [&](WPARAM, LPARAM) {
        ++reports;
        window->ThinkThreadDone();
    });
    ASSERT_TRUE(game::Players[1].IsComputer);
    // Both pawn moves can be played whatever Black answers: after a single reply no black piece
    // can stand on d3 or d4, pin the pawn or give check.
    for (const auto& [from, to] : {std::pair{E2, E4}, std::pair{34, 54}}) {  // e2e4, d2d4
        const int plies = Plies(*window);
        // Passes until the human may move: the turn handed over, the board
        // taking drags again.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while ((game::SideSwitched || !window->Brett2D().Ziehenmoeglich()) &&
               std::chrono::steady_clock::now() < end)
            window->GameLoopPass();
        ASSERT_TRUE(Drag(window->Brett2D(), from, to));
        // Two more half-moves are expected, the dragged one and the reply.
        while (Plies(*window) < plies + 2 && std::chrono::steady_clock::now() < end)
            window->GameLoopPass();
        ASSERT_EQ(Plies(*window), plies + 2);
    }
    // One report for each of the two replies; a search that reported twice would show here.
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(GamePlayer().SideToMove, 1);
}

}  // namespace
