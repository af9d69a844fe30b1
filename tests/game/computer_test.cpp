// Computer moves through the dispatch and the 2D loop: the built-in player
// against itself, suggestions, the opening library, stopping a search.
#include <chrono>
#include <thread>

#include "chess/board2d/brett.h"
#include "chess/notation/notation.h"
#include "chess/opening_library.h"
#include "chess/player.h"
#include "chess/rules.h"
#include "engine3d/core/engine.h"
#include "game/computer.h"
#include "game/messages.h"
#include "game/options.h"
#include "game/state.h"
#include "game_fixture.h"
#include "platform/base/log.h"
#include "platform/d3d9/d3d9test.h"

using namespace game;

namespace {

// The position the next move is played from, as IsLegalMove reads it.
TZug PositionState(FakeMainWindow& w) {
    TZug z{};
    TZug current{};
    // The castling rights come with the last recorded move; before the first move GetCurrentZug
    // returns false and the game's start state supplies them.
    z.CastlingRights = w.Notation().GetCurrentZug(current)
                           ? current.CastlingRights
                           : w.Notation().Partiedaten().startState.CastlingRights;
    z.EnPassantCell = std::int8_t(GamePlayer().EnPassantByPly[0]);
    z.SideToMove = std::int8_t(GamePlayer().SideToMove);
    return z;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

class ComputerTest : public GameTest {
protected:
    // Plays the built-in player against itself; every move is checked
    // against the rules as it is recorded. The moves as "e2e4" texts.
    std::vector<std::string> SelfPlay(int level, int plies) {
        NewGame();
        for (int i = 0; i < 2; ++i) {
            Players[i].IsComputer = true;
            Players[i].EngineIndex = BuiltInEngine;
            Players[i].Level = std::int16_t(level);
        }
        std::vector<std::string> moves;
        // One request starts the game; the loop below just runs frames, so each later move has to
        // follow without another request.
        RequestComputerMove(false);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (int(moves.size()) < plies && !GamePlayer().MatedFlag &&
               std::chrono::steady_clock::now() < end) {
            // Board and state are copied before the frame because that frame may play the move,
            // and legality has to be judged on the position it was played from.
            const TRedudebrett before = GamePlayer().GameBoard;
            const TZug state = PositionState(*window);
            const int count = NotationMoves();
            Frame();
            if (NotationMoves() == count) continue;
            TZug z{};
            EXPECT_TRUE(window->Notation().GetCurrentZug(z));
            TZug test = state;
            test.From = z.From;
            test.To = z.To;
            EXPECT_TRUE(IsLegalMove(before, test)) << "ply " << moves.size();
            // A cell number has the rank plus one as tens and the file as units: 35 is e2 and 55
            // is e4, giving "e2e4".
            moves.push_back(GamePlayer().CellToSquareName(z.From) +
                            GamePlayer().CellToSquareName(z.To));
        }
        return moves;
    }
};

// Forty plies are twenty moves for each side. The second run has to repeat the first move for
// move, so a search that depended on timing or leftover state could fail here.
TEST_F(ComputerTest, BuiltInAgainstBuiltInPlaysLegalMovesTheSameTwice) {
    const std::vector<std::string> first = SelfPlay(2, 40);
    ASSERT_EQ(first.size(), 40u);
    EXPECT_EQ(SelfPlay(2, 40), first);
}

TEST_F(ComputerTest, SuggestionChangesNoBoardNotationOrSide) {
    RequestComputerMove(true);
    // Read after the request, so a rebuild made by the request itself does not count as showing
    // the move.
    const int rebuilds = window->Rebuilds2D;
    ASSERT_TRUE(RunUntil([&] { return !IsComputerThinking() && !WaitingState; }));
    EXPECT_EQ(GamePlayer().SearchDepth, 4);
    EXPECT_GT(window->Rebuilds2D, rebuilds);  // the move was shown
    EXPECT_EQ(GamePlayer().GameBoard, StartBoard);
    EXPECT_EQ(window->Brett2D().GetStellung(), StartBoard);
    EXPECT_EQ(NotationMoves(), 0);
    EXPECT_EQ(SideIndex, 0);
    EXPECT_FALSE(SideSwitched);
    EXPECT_EQ(GamePlayer().SideToMove, 1);
    EXPECT_EQ(GamePlayer().EngineSide, 1);
    EXPECT_TRUE(window->ButtonEnabled(TButton::Suggest));
    EXPECT_FALSE(window->ButtonDown(TButton::Suggest));
    // The human still plays from the start position.
    EXPECT_TRUE(window->Board2DMoveTry("e2e4"));
}

TEST_F(ComputerTest, SuggestionAgainstAnOutsideEngineAsksThatEngine) {
    window->Engines.resize(1);
    // White is to move, yet the suggestion has to come from the engine set up for Black and use
    // its level: 7 becomes "go 7".
    Players[1].IsComputer = true;
    Players[1].EngineIndex = 0;
    Players[1].Level = 7;
    RequestComputerMove(true);
    const auto& commands = window->Engines[0].Commands;
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), "restart");
    EXPECT_EQ(commands.back(), "go 7");
}

TEST_F(ComputerTest, IllegalLibraryMoveSwitchesTheLibraryOff) {
    UseLibrary({{{35, 65, BookNoRecord}}});  // e2e5
    Players[0].IsComputer = true;
    Players[0].EngineIndex = BuiltInEngine;
    Players[0].Level = 1;
    RequestComputerMove(false);
    // Checked before the test runs a frame: the request itself has to refuse the book move and
    // close the library. The move awaited below then comes from the built-in player.
    EXPECT_FALSE(OpeningLibrary().State.Open);
    ASSERT_TRUE(RunUntil([&] { return NotationMoves() == 1; }));
    TZug z{};
    ASSERT_TRUE(window->Notation().GetCurrentZug(z));
    EXPECT_FALSE(z.From == 35 && z.To == 65);
    EXPECT_TRUE(window->Messages.empty());
}

TEST_F(ComputerTest, LibraryMovesKeepTheirEnPassantCells) {
    // Black's book double step allows White's en-passant reply.
    UseLibrary({{{35, 55, 1}}, {{81, 71, 2}}, {{55, 65, 3}}, {{84, 64, 4}}, {}});
    // Each entry above holds from, to and the record to continue with: e2e4 leads to record 1,
    // a7a6 to 2, e4e5 to 3, d7d5 to 4, and the empty record 4 ends the line.
    Players[1].IsComputer = true;
    Players[1].EngineIndex = BuiltInEngine;
    Players[1].Level = 1;
    ASSERT_TRUE(Play({"e2e4"}));
    Frame();
    ASSERT_TRUE(Play({"e4e5"}));
    Frame();
    ASSERT_EQ(GamePlayer().GameBoard[64], -Pawn) << "the book's d7d5";
    // The capture lands on d6, cell 74, but the pawn it takes stands on d5, cell 64. It depends on
    // the en-passant cell that the book's double step has to leave behind.
    EXPECT_TRUE(window->Board2DMoveTry("e5d6"));
    EXPECT_EQ(GamePlayer().GameBoard[64], Empty);

    // White's book en-passant capture takes the passed pawn.
    NewGame();
    Players[1] = TPlayerInfo{"Black"};
    Players[0].IsComputer = true;
    Players[0].EngineIndex = BuiltInEngine;
    Players[0].Level = 1;
    UseLibrary({{{35, 55, 1}}, {{81, 71, 2}}, {{55, 65, 3}}, {{84, 64, 4}}, {{65, 74, 5}}, {}});
    RequestComputerMove(false);
    Frame();
    ASSERT_TRUE(Play({"a7a6"}));
    Frame();
    ASSERT_TRUE(Play({"d7d5"}));
    Frame();
    EXPECT_EQ(GamePlayer().GameBoard[74], Pawn);
    EXPECT_EQ(GamePlayer().GameBoard[64], Empty);
    // The 2D board is asked for its own position, so the passed pawn has to be gone there too.
    EXPECT_EQ(window->Brett2D().GetStellung()[64], Empty);
}

// A search that is told to stop ends at its next poll, far below this bound;
// the margin is for the thread-sanitized build on a loaded machine.
constexpr double kPromptEnd = 3.0;

TEST_F(ComputerTest, StopDuringASearchEndsPromptly) {
    Players[1].IsComputer = true;
    Players[1].EngineIndex = BuiltInEngine;
    // The level is high so that the search is still running when the stop comes 100 milliseconds
    // later.
    Players[1].Level = 12;
    ASSERT_TRUE(Play({"e2e4"}));
    ASSERT_TRUE(IsComputerThinking());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto start = std::chrono::steady_clock::now();
    window->StopClick();
    // A stopped search still has to deliver a move: the notation must reach two, White's e2e4 and
    // Black's reply.
    ASSERT_TRUE(RunUntil([&] { return !IsComputerThinking() && NotationMoves() == 2; }, 5000));
    EXPECT_LT(Seconds(start), kPromptEnd);
    Frame();
    EXPECT_EQ(SideIndex, 0);
}

TEST_F(ComputerTest, NewGameDuringASearchEndsItPromptly) {
    Players[1].IsComputer = true;
    Players[1].EngineIndex = BuiltInEngine;
    Players[1].Level = 12;
    ASSERT_TRUE(Play({"d2d4"}));
    ASSERT_TRUE(IsComputerThinking());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto start = std::chrono::steady_clock::now();
    // NewGame has to end the search itself: the time and the thinking flag are read before the
    // test runs another frame.
    NewGame();
    EXPECT_LT(Seconds(start), kPromptEnd);
    EXPECT_FALSE(IsComputerThinking());
    // These frames give a result left over from the ended search the chance to arrive; a late move
    // would show in the notation or on the board.
    for (int i = 0; i < 50; ++i) Frame();
    EXPECT_EQ(NotationMoves(), 0);
    EXPECT_EQ(GamePlayer().GameBoard, StartBoard);
    EXPECT_FALSE(WaitingState);
}

TEST_F(ComputerTest, SuggestionInThe2DViewWithAnInitialisedEngineEnds) {
    D3D9NullSettings settings;
    D3D9UseNullDevice(&settings);
    auto* engine = new TEngine();
    engine->Init(nullptr);
    ASSERT_TRUE(engine->Initialised);
    GameOptions.GrafikMode = false;
    const auto start = std::chrono::steady_clock::now();
    RequestComputerMove(true);
    // The result is kept and asserted after the clean-up, because a failing ASSERT returns at once
    // and would leave the engine and the null device in place for later tests.
    const bool ended = RunUntil([&] { return !IsComputerThinking() && !WaitingState; }, 15000);
    const double seconds = Seconds(start);
    delete engine;
    GameEngine = nullptr;
    D3D9UseNullDevice(nullptr);
    ASSERT_TRUE(ended);
    EXPECT_GE(seconds, 1.9);  // the engine's clock runs without frames
    EXPECT_EQ(GamePlayer().GameBoard, StartBoard);
    EXPECT_EQ(NotationMoves(), 0);
}

TEST_F(ComputerTest, NoLegalMoveForTheComputerEndsTheGame) {
    ASSERT_TRUE(Play({"e2e3", "a7a5", "d1h5", "a8a6", "h5a5", "h7h5", "h2h4", "a6h6", "a5c7",
                      "f7f6", "c7d7", "e8f7", "d7b7", "d8d3", "b7b8", "d3h7", "b8c8", "f7g6"}));
    // Black is a computer now; White's 10. Qe6 leaves it without a move.
    Players[1].IsComputer = true;
    Players[1].EngineIndex = BuiltInEngine;
    // The eighteen half-moves above plus this one make nineteen, and Black adds none. MatedFlag is
    // expected although the result is a draw, so it must not be read as checkmate alone.
    ASSERT_TRUE(Play({"c8e6"}));
    EXPECT_TRUE(GamePlayer().MatedFlag);
    EXPECT_EQ(window->Labels[TMessageLabelId::Message].Last.Caption, "The game is a draw!");
    EXPECT_FALSE(IsComputerThinking());
    EXPECT_EQ(NotationMoves(), 19);
}

TEST_F(ComputerTest, OnlyALegalMoveReachesTheBoard) {
    Players[0].IsComputer = true;
    std::vector<std::string> log;
    SetDebugSink([&](std::string_view text) { log.emplace_back(text); });
    TMoveRecord wrong;
    wrong.From = 35;
    wrong.To = 65;  // e2e5
    // The illegal move is placed on the stack by hand, so FinishComputerMove can be tested without
    // a search.
    GamePlayer().MoveStack[0] = wrong;
    FinishComputerMove();
    // The sink writes to the local log by reference, so it is removed before the log goes out of
    // scope.
    SetDebugSink(nullptr);
    // Refusing the move must not cost the turn: one other move is recorded and the side switches.
    EXPECT_EQ(NotationMoves(), 1);
    TZug z{};
    ASSERT_TRUE(window->Notation().GetCurrentZug(z));
    EXPECT_FALSE(z.From == 35 && z.To == 65);
    EXPECT_EQ(GamePlayer().GameBoard[65], Empty);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("e2e5 is not legal"), std::string::npos);
    EXPECT_TRUE(SideSwitched);
}
