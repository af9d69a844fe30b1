// The game commands and the routines they share, on a started main window
// (offscreen, 2D view): who decides the moves, the notation's move change
// with its castling rights and material sums, new game, stop, the
// repetition question, the states that refuse each command, save picture.
#include <sys/stat.h>

#include <QFileInfo>
#include <QImage>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "app/datafolder.h"
#include "app/engines/chessengine.h"
#include "app/widgets.h"
#include "chess/board2d/brett.h"
#include "chess/notation/notation.h"
#include "chess/player.h"
#include "chess/think_thread.h"
#include "game/computer.h"
#include "game/messages.h"
#include "game/state.h"
#include "tests/app/shell/shell_fixture.h"

namespace fs = std::filesystem;

namespace {

using CommandTest = GameTest;

// All eight combinations of the three flags are tried. Offline, both sides must be computers for
// autoplay; in a network game one computer is enough, whichever colour it has. So White as
// computer against a human gives false offline and true with the network flag set.
TEST_F(CommandTest, IsAutoPlayTruthTable) {
    struct TRow {
        bool WhiteComputer, BlackComputer, Network, AutoPlay;
    };
    const TRow rows[] = {
        {false, false, false, false}, {true, false, false, false}, {false, true, false, false},
        {true, true, false, true},    {false, false, true, false}, {true, false, true, true},
        {false, true, true, true},    {true, true, true, true},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(testing::Message() << r.WhiteComputer << r.BlackComputer << r.Network);
        game::Players[0].IsComputer = r.WhiteComputer;
        game::Players[1].IsComputer = r.BlackComputer;
        game::NetworkGame = r.Network;
        EXPECT_EQ(window->IsAutoPlay(), r.AutoPlay);
    }
    // The last row leaves the global flag set, and the code that runs after the loop must not see
    // a network game.
    game::NetworkGame = false;
}

// The rights are a bit set: 2 is White with the h1 rook, 4 White with the a1 rook, 8 Black with
// the h8 rook, 16 Black with the a8 rook. A king's counter is 0 as soon as one of its two bits is
// set. Rights 18 = 2 + 16 thus clear e1, h1, e8 and a8, and leave 1 at a1 and h8.
TEST_F(CommandTest, NotationMoveChangeRebuildsTheCastlingCountersFromTheRights) {
    // The counters of e1, e8, a1, a8, h1, h8: 0 allows castling.
    struct TRow {
        std::uint8_t Rights;
        int E1, E8, A1, A8, H1, H8;
    };
    const TRow rows[] = {
        {0, 1, 1, 1, 1, 1, 1}, {2, 0, 1, 1, 1, 0, 1},  {4, 0, 1, 0, 1, 1, 1},
        {8, 1, 0, 1, 1, 1, 0}, {16, 1, 0, 1, 0, 1, 1}, {30, 0, 0, 0, 0, 0, 0},
        {6, 0, 1, 0, 1, 0, 1}, {24, 1, 0, 1, 0, 1, 0}, {18, 0, 0, 1, 0, 0, 1},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(int(r.Rights));
        TComputerPlayer& p = GamePlayer();
        // 7 is neither of the two values the rebuild writes, so a counter that was skipped shows
        // up, and so does a cell that was written without need.
        p.MoveCounters.fill(7);
        p.SearchPly = 3;
        // These flags, like SearchPly above, start with the opposite of what is expected below;
        // otherwise the checks would pass even if the move change left them alone.
        game::GameActive = game::MoveAnimating = true;
        game::SendGameStateNext = false;
        TZug z;
        z.CastlingRights = r.Rights;
        z.SideToMove = -1;
        z.EnPassantCell = 44;  // d3
        window->NotationMoveChange(z, StartBoard);
        // A cell number is ten times the rank plus one, plus the file from 1 to 8: e1 is 2 * 10 +
        // 5 = 25, e8 is 95, and the d3 above is 4 * 10 + 4 = 44.
        EXPECT_EQ(p.MoveCounters[25], r.E1);
        EXPECT_EQ(p.MoveCounters[95], r.E8);
        EXPECT_EQ(p.MoveCounters[21], r.A1);
        EXPECT_EQ(p.MoveCounters[91], r.A8);
        EXPECT_EQ(p.MoveCounters[28], r.H1);
        EXPECT_EQ(p.MoveCounters[98], r.H8);
        EXPECT_EQ(p.MoveCounters[35], 7);  // other cells untouched
        EXPECT_EQ(p.SearchPly, 0);
        EXPECT_EQ(p.EnPassantByPly[0], 44);
        EXPECT_EQ(p.SideToMove, -1);
        EXPECT_EQ(p.EngineSide, -1);
        // The side is kept in two forms that must agree: -1 for Black in the player, index 1 in
        // the game state.
        EXPECT_EQ(game::SideIndex, 1);
        EXPECT_FALSE(game::GameActive);
        EXPECT_FALSE(game::MoveAnimating);
        EXPECT_TRUE(game::SendGameStateNext);
    }
}

// The position, the counters, the king's cell and the side to move must all go back together. If
// only the board did, White could no longer castle after taking back the king's move.
TEST_F(CommandTest, SteppingBackPutsTheEarlierPositionWithItsCastlingRights) {
    PlayLine({"e2e4", "e7e5"});
    const TRedudebrett afterE5 = GamePlayer().GameBoard;
    PlayLine({"e1e2"});  // the king walks: White's castling is gone
    EXPECT_EQ(GamePlayer().GameBoard[Cell("e2")], King);
    EXPECT_NE(GamePlayer().MoveCounters[25], 0);
    // Set by hand so that the check after the step shows that stepping through the notation ends
    // the running game.
    game::GameActive = true;

    window->Notation().StepBack();
    // A reference, not a copy: the checks after StepForward read the new state through the same
    // name.
    const TComputerPlayer& p = GamePlayer();
    EXPECT_EQ(p.GameBoard, afterE5);
    EXPECT_EQ(window->Brett2D().GetStellung(), afterE5);
    EXPECT_EQ(p.MoveCounters[25], 0);
    EXPECT_EQ(p.MoveCounters[28], 0);
    EXPECT_EQ(p.MoveCounters[21], 0);
    EXPECT_EQ(p.SideToMove, 1);
    EXPECT_EQ(p.WhiteKingCell, 25);
    EXPECT_FALSE(game::GameActive);
    // And forward again: the king's walk, without its rights.
    window->Notation().StepForward();
    EXPECT_EQ(p.GameBoard[Cell("e2")], King);
    // Exactly 1 here, where the played move above was only checked for not being 0: after a step
    // the counter comes from the rights stored with the move, not from counting moves.
    EXPECT_EQ(p.MoveCounters[25], 1);
    EXPECT_EQ(p.SideToMove, -1);
}

// The sums are kept in two ways: adjusted with each move played, and added up afresh from the
// board. Both must give the same figures after captures on both sides and a promotion, or stepping
// through the notation would change the player's evaluation.
TEST_F(CommandTest, MaterialSumsAgreeWithTheBuiltInPlayersAfterTwentyPlies) {
    // From a position put on the board (a new game starts the player's
    // material at its own 6400, not at the 6500 the pieces add up to).
    TZug start;
    // 30 = 2 + 4 + 8 + 16, all four castlings, as in the starting position.
    start.CastlingRights = 30;
    window->NotationMoveChange(start, StartBoard);
    TComputerPlayer& p = GamePlayer();
    EXPECT_EQ(p.PieceMaterial[0], 6500);
    EXPECT_EQ(p.MaterialBalance[0], 0);
    // Pawns and pieces taken by both sides, a promotion, a check-free line.
    PlayLine({"a2a4", "b7b5", "a4b5", "a7a6", "b5a6", "c8b7", "a6b7", "b8c6", "b7a8q", "d8a8",
              "e2e4", "g8f6", "e4e5", "c6e5", "d2d4", "e5c6", "d4d5", "c6b4", "d1e2",  "b4d5"});
    ASSERT_EQ(Plies(*window), 20);
    // White's pawn took the rook on a8 and became a queen, which Black's queen took back at once.
    // Finding her there proves that the promotion and the recapture were really played.
    ASSERT_EQ(p.GameBoard[std::size_t(Cell("a8"))], -Queen);
    // What the player's make and unmake kept, move by move.
    const int material = p.PieceMaterial[0], balance = p.MaterialBalance[0];
    // Overwritten with a value no position of this line has, so the figures compared below can
    // only come from the rebuild.
    p.PieceMaterial[0] = p.MaterialBalance[0] = 12345;
    window->RebuildFiguresFromBoard(true, true);
    EXPECT_EQ(p.PieceMaterial[0], material);
    EXPECT_EQ(p.MaterialBalance[0], balance);
    EXPECT_EQ(p.WhiteKingCell, 25);
    EXPECT_EQ(p.BlackKingCell, 95);
}

// The order matters: the answer must be queued before the click, because the question is asked
// while the click is still being handled, and the handler must be in place before the search ends,
// as its message is what brings the computer's move to the board.
TEST_F(CommandTest, NewGameWithWhiteAComputerMakesTheComputerMoveFirst) {
    window->SetMessageHandler(MsgSearchDone, [this](WPARAM, LPARAM) { window->ThinkThreadDone(); });
    PlayLine({"e2e4"});
    Computer(0);
    game::Players[0].Level = 1;
    // The question belongs to a running game; with this flag off, a new game starts without
    // asking.
    game::GameActive = true;
    services.Answers.push_back(TAnswer::Yes);
    window->btNeu->click();
    ASSERT_EQ(services.Questions.size(), 1u);
    EXPECT_EQ(services.Questions[0], "Start a new game?");
    EXPECT_TRUE(Passes([this] { return Plies(*window) == 1; }));
    EXPECT_EQ(GamePlayer().SideToMove, -1);
    EXPECT_TRUE(game::Players[0].IsComputer);
}

// Stop has two meanings. With two local computers it hands one side to a human, and with White to
// move (1) that is Black, so Players[0] stays a computer and Players[1] does not. Against a human
// it only ends the running search.
TEST_F(CommandTest, StopEndsComputerPlayAsTheStateSays) {
    // Two local computers: the side not to move becomes human, the wait ends.
    for (const int side : {1, -1}) {
        SCOPED_TRACE(side);
        // Both are set again in each round, since the round before has turned one of them into a
        // human.
        Computer(0);
        Computer(1);
        GamePlayer().SideToMove = std::int16_t(side);
        game::WaitingState = true;
        window->StopClick();
        EXPECT_EQ(game::Players[0].IsComputer, side == 1);
        EXPECT_EQ(game::Players[1].IsComputer, side == -1);
        EXPECT_FALSE(game::WaitingState);
    }
    // The loop ends with Black to move, but the line below begins with a move of White's.
    GamePlayer().SideToMove = 1;
    // A human against the built-in player: its search ends, nobody changes.
    Humans();
    PlayLine({"e2e4"});
    Computer(1);
    // A high level keeps the search busy until the stop arrives; a search already finished would
    // prove nothing.
    game::Players[1].Level = 9;
    game::RequestComputerMove(false);
    ASSERT_TRUE(game::ThinkThread);
    window->StopClick();
    EXPECT_TRUE(game::ThinkThread->Terminated());
    EXPECT_TRUE(game::Players[1].IsComputer);
    EXPECT_FALSE(game::Players[0].IsComputer);
}

class EngineStopTest : public GameTest {
public:
    // The fake has to be installed before the engines are registered, so it is done in this hook
    // and not in the test body. The test then finds it as Engines[0]. The returned string is the
    // key under which its starts and its input are looked up.
    void Before() override { fake = InstallFake(*folder, "hang/hang", {{"mode", "hang"}}); }
    std::string fake;
};

// A human against an engine that hangs: Stop only sends "stop"; when no best
// move comes within five seconds, the engine is killed, both players are
// humans and the message names the engine; no engine starts at the next
// turns.
TEST_F(EngineStopTest, AStopWithoutAnswerLeavesTheGameToTheHumans) {
    using Clock = std::chrono::steady_clock;
    auto since = [](Clock::time_point t0) {
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    ASSERT_EQ(Engines.size(), 1u);
    TChessEngine& engine = *Engines[0];
    Computer(1, 0);
    ASSERT_TRUE(Play("e2", "e4"));
    window->GameLoopPass();  // Black's turn: the engine starts and thinks
    ASSERT_TRUE(engine.Thinking);
    // Counted after the first start, so that any later start, wanted or not, makes the number
    // differ at the end.
    const std::size_t starts = FakeStarts(fake).size();
    const auto go = Clock::now();
    // Passes keeps the game loop running while it waits; here it lets the engine think for a
    // second, after which the Stop button must be on view.
    Passes([&] { return since(go) >= 1.0; });
    ASSERT_TRUE(window->btStop->isVisible());
    window->btStop->click();
    const auto stop = Clock::now();
    // The limit of four seconds lies below the five after which the engine is killed, so the
    // "stop" is seen, and the player checked, while the engine is still alive.
    EXPECT_TRUE(WaitUntil(
        [this] {
            for (const std::string& line : FakeInput(fake))
                if (line.find("stop") != std::string::npos) return true;
            return false;
        },
        4000));
    EXPECT_TRUE(game::Players[1].IsComputer) << "the stop alone changes no player";

    ASSERT_TRUE(Passes([this] { return Message() == "Fake has stopped"; }));
    // The clock was read after the click had returned, so the measured time may fall slightly
    // short of five seconds.
    EXPECT_GE(since(stop), 4.9);
    EXPECT_LT(since(stop), 15.0);
    EXPECT_FALSE(game::Players[0].IsComputer);
    EXPECT_FALSE(game::Players[1].IsComputer);
    EXPECT_FALSE(engine.IsRunning());
    EXPECT_FALSE(game::WaitingState);

    // Black's reply is now made by hand: e2e4 and these three moves give four plies.
    PlayLine({"d7d5", "g1f3", "g8f6"});
    EXPECT_EQ(Plies(*window), 4);
    // Two more seconds of passes after the kill give the loop time to start the engine again, if
    // it were going to.
    Passes([&] { return since(stop) >= 7.0; });
    EXPECT_EQ(FakeStarts(fake).size(), starts);
    EXPECT_FALSE(engine.IsRunning());
}

// Going out and back with the knights twice brings the starting position up for the third time,
// counting the start itself, at ply 8. Exactly one question must come, and not already at ply 4,
// when the position stands for the second time.
TEST_F(CommandTest, ThreefoldRepetitionAskedOutsideANetworkGame) {
    // A human game: "Yes" changes nothing.
    services.Answers.push_back(TAnswer::Yes);
    const std::vector<std::string> knights = {"g1f3", "g8f6", "f3g1", "f6g8"};
    PlayLine(knights);
    PlayLine(knights);
    ASSERT_EQ(services.Questions.size(), 1u);
    EXPECT_EQ(services.Questions[0], "Third move repetiton: finish game as draw?");
    EXPECT_EQ(Plies(*window), 8);
    EXPECT_EQ(GamePlayer().GameBoard, StartBoard);
    EXPECT_FALSE(game::Players[0].IsComputer || game::Players[1].IsComputer);

    // Two computers: "Yes" stops the one not to move.
    Computer(0);
    Computer(1);
    services.Answers.push_back(TAnswer::Yes);
    // Called directly, as the position is already there. White is to move after eight plies, so
    // Black is the side that becomes human.
    window->Notation3Repetition();
    EXPECT_TRUE(game::Players[0].IsComputer);
    EXPECT_FALSE(game::Players[1].IsComputer);

    // A network game: no question.
    game::NetworkGame = true;
    window->Notation3Repetition();
    EXPECT_EQ(services.Questions.size(), 2u);
    game::NetworkGame = false;
}

TEST_F(CommandTest, TheStatesThatRefuseEachCommand) {
    // An empty handler: the end of a search plays no move, so the number of plies stays what each
    // case has set up.
    window->SetMessageHandler(MsgSearchDone, [](WPARAM, LPARAM) {});
    enum TState { Free, RenderDelay, Thinking, AutoPlay, Waiting, OpponentsTurn, Ended };
    struct TRow {
        const char* Name;
        TState State;
        bool NewGame, Suggest;  // the command acts
        const char* Says;       // the suggest's message
    };
    const TRow rows[] = {
        {"free", Free, true, true, ""},
        {"render delay", RenderDelay, false, false, ""},
        {"a computer calculates", Thinking, true, false, ""},
        {"no local human", AutoPlay, true, false, ""},
        {"waiting state", Waiting, true, false, ""},
        {"network, the opponent's turn", OpponentsTurn, false, false, "Not your move"},
        {"network, the game has ended", Ended, true, false, "Not your move"},
    };
    for (const TRow& r : rows) {
        for (const bool suggest : {false, true}) {
            SCOPED_TRACE(std::string(r.Name) + (suggest ? ": suggest" : ": new game"));
            // The search must be over before the game is set up again, as it works with the same
            // player. The lines that follow undo whatever the last case changed, down to the
            // Suggest button, which an accepted click leaves disabled.
            game::EndSearchThread();
            game::NewGame();
            Humans();
            game::NetworkGame = false;
            game::MoveAnimating = game::WaitingState = false;
            GamePlayer().MatedFlag = false;
            window->btSuggest->setEnabled(true);
            window->btSuggest->SetPressed(false);
            // After e2e4 it is Black's turn. The other states keep this position, which in the
            // network cases makes it the remote opponent's turn.
            PlayLine({"e2e4"});
            // White to move again in the free state: the human's turn.
            if (r.State == Free) PlayLine({"e7e5"});
            Computer(1);
            window->lb2DMessage->hide();
            game::GameActive = false;  // no question
            switch (r.State) {
                case Free:
                    break;
                case RenderDelay:
                    game::MoveAnimating = true;
                    break;
                case Thinking:
                    game::Players[1].Level = 9;
                    game::RequestComputerMove(false);
                    ASSERT_TRUE(game::IsComputerThinking());
                    break;
                case AutoPlay:
                    Computer(0);
                    break;
                case Waiting:
                    game::WaitingState = true;
                    break;
                case OpponentsTurn:
                case Ended:
                    game::NetworkGame = true;
                    game::Players[1].IsComputer = false;
                    game::Players[1].IsRemote = true;
                    // The only difference between the two network cases: once the game has ended a
                    // new one may be started, while a suggestion is refused in both with the same
                    // message.
                    GamePlayer().MatedFlag = r.State == Ended;
                    break;
            }
            if (!suggest) {
                window->btNeu->click();
                // A new game empties the notation, so no plies means the command acted; a refused
                // one leaves the moves played above.
                EXPECT_EQ(Plies(*window) == 0, r.NewGame);
                EXPECT_FALSE(window->btNeu->Pressed());
            } else {
                window->btSuggest->click();  // latches it
                // An accepted suggestion disables the button while the search runs, which makes
                // this the sign that the command acted. A refused one must release the latch
                // again.
                EXPECT_EQ(!window->btSuggest->isEnabled(), r.Suggest);
                if (!r.Suggest) {
                    EXPECT_FALSE(window->btSuggest->Pressed());
                }
                EXPECT_EQ(Message(), r.Says);
            }
            game::EndSearchThread();
            game::NetworkGame = false;
        }
    }
}

// The dialog's answers are queued, one name for each time it opens. Whatever extension was typed,
// the file is a bitmap: board.png is saved as board.bmp.
TEST_F(CommandTest, SavePictureWritesABitmapOfTheBoard) {
    PlayLine({"e2e4"});
    const std::string bilder = folder->Root() + "/Bilder";
    services.PictureNames = {"board.png", ""};
    window->btSavePic->click();
    ASSERT_EQ(services.PictureFolders.size(), 1u);
    EXPECT_EQ(services.PictureFolders[0], bilder);
    EXPECT_FALSE(fs::exists(bilder + "/board.png"));
    // Naming the format makes Qt read the file as a BMP only; the two letters checked below
    // confirm it without Qt.
    const QImage picture(QString::fromStdString(bilder + "/board.bmp"), "BMP");
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), window->Brett2D().Picture().Image().size());
    std::ifstream file(bilder + "/board.bmp", std::ios::binary);
    char magic[2] = {};
    file.read(magic, 2);
    EXPECT_EQ(std::string(magic, 2), "BM");

    // Cancelled: nothing written.
    window->btSavePic->click();
    EXPECT_EQ(fs::directory_iterator(bilder)->path().filename(), "board.bmp");

    // A read-only Bilder: the dialog opens in the data folder.
    ::chmod(bilder.c_str(), 0555);
    services.PictureNames = {"second.png"};
    window->btSavePic->click();
    ::chmod(bilder.c_str(), 0755);
    // One entry for each dialog opened, the cancelled one included, so the third has index 2.
    ASSERT_EQ(services.PictureFolders.size(), 3u);
    EXPECT_EQ(services.PictureFolders[2], UserDataFolder() + "/Bilder");
    EXPECT_TRUE(fs::exists(UserDataFolder() + "/Bilder/second.bmp"));
    EXPECT_FALSE(fs::exists(bilder + "/second.bmp"));
}

}  // namespace
