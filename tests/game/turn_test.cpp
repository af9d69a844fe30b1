// The turn start of the per-frame update: side to move, clocks, the
// computer's request, the network hand-over and the autosave.
#include <cmath>

#include "chess/board2d/brett.h"
#include "chess/notation/notation.h"
#include "chess/player.h"
#include "game/clock.h"
#include "game/frame.h"
#include "game/messages.h"
#include "game/moves.h"
#include "game/options.h"
#include "game/state.h"
#include "game_fixture.h"

using namespace game;

// Follows a turn from the move to the frame that starts the next one. A move alone changes neither
// the side to move nor the network, engine or clock state; the first frame after NextPlayer does
// this once, and later frames must not repeat it. The helpers play an opponent's move along that
// same path and count the search requests sent to the first engine. Time comes from a clock the
// tests advance by hand, so the expected clock texts are exact.
class TurnTest : public GameTest {
protected:
    // The network opponent's move as the shell plays it.
    void RemoteMove(const char* move, int promotion = 0) {
        // The square name needs a capital file letter, so "e7" is passed as 'E' and '7'. The cast
        // is needed because toupper returns an int, which may not be narrowed inside braces.
        const int from = TComputerPlayer::SquareNameToCell({char(std::toupper(move[0])), move[1]});
        const int to = TComputerPlayer::SquareNameToCell({char(std::toupper(move[2])), move[3]});
        // The promotion is passed as a piece and not as AskPromotion, so a remote move needs no
        // dialog. A failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(PlayMove(from, to, false, std::uint16_t(promotion))) << move;
        NextPlayer();
        Frame();
    }
    int GoCommands() {
        int n = 0;
        // The blank after "go" is part of the match, so only commands with an argument count. The
        // engine at index 0 has to exist before this is called.
        for (const std::string& c : window->Engines[0].Commands) n += c.rfind("go ", 0) == 0;
        return n;
    }
};

TEST_F(TurnTest, TheTurnStartsOneFrameAfterNextPlayer) {
    NetworkGame = true;
    Players[1].IsRemote = true;
    ASSERT_TRUE(window->Board2DMoveTry("e2e4"));
    // Until the next frame the mover is still to move, and nothing is sent.
    EXPECT_EQ(GamePlayer().SideToMove, 1);
    EXPECT_TRUE(window->SentMoves.empty());
    Frame();
    EXPECT_EQ(GamePlayer().SideToMove, -1);
    EXPECT_TRUE(ClockRunning);
    ASSERT_EQ(window->SentMoves.size(), 1u);
    EXPECT_EQ(window->SentMoves[0].Move.From, 35);
    EXPECT_EQ(window->SentMoves[0].Move.To, 55);
    EXPECT_EQ(window->SentMoves[0].Move.Promotion, 0);
    EXPECT_EQ(window->SentMoves[0].Clock, "00:00:00");  // White's first move is not counted
    // While the remote side is to move, the 2D board must not accept moves; it opens again after
    // the reply.
    EXPECT_FALSE(window->Brett2D().Ziehenmoeglich());
    // A further frame in the same turn must not send the move a second time.
    Frame();
    EXPECT_EQ(window->SentMoves.size(), 1u);
    // The autosave follows Black's move only, so nothing has been saved yet.
    EXPECT_TRUE(window->SavedGames.empty());

    RemoteMove("e7e5");
    EXPECT_EQ(window->SentMoves.size(), 1u);  // never the opponent's own move
    EXPECT_EQ(window->SavedGames, std::vector<std::string>{"autosave"});
    EXPECT_TRUE(window->Brett2D().Ziehenmoeglich());

    clock.Ms += 3000;
    Frame();
    ASSERT_TRUE(window->Board2DMoveTry("g1f3"));
    Frame();
    ASSERT_EQ(window->SentMoves.size(), 2u);
    EXPECT_EQ(window->SentMoves[1].Clock, "00:00:03");
}

TEST_F(TurnTest, PromotionGoesOutAsPlayedAndAutosaveFollowsBlackOnly) {
    NetworkGame = true;
    Players[1].IsRemote = true;
    window->PromotionAnswers = {0};  // the dialog is closed
    const char* white[] = {"a2a4", "a4b5", "b5a6", "a6b7", "b7a8"};
    const char* black[] = {"b7b5", "a7a6", "c8b7", "b8c6"};
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(window->Board2DMoveTry(white[i])) << white[i];
        Frame();
        // White makes five moves and Black four, so the last round has no reply to play.
        if (i < 4) RemoteMove(black[i]);
    }
    ASSERT_EQ(window->SentMoves.size(), 5u);
    EXPECT_EQ(window->SentMoves.back().Move.Promotion, Queen);
    // One save for each of Black's four moves; White's promotion adds none.
    EXPECT_EQ(window->SavedGames.size(), 4u);
}

TEST_F(TurnTest, TheComputerIsAskedOnce) {
    window->Engines.resize(1);
    window->Engines[0].Running = true;
    Players[1].IsComputer = true;
    Players[1].EngineIndex = 0;
    Players[1].Level = 5;
    ASSERT_TRUE(window->Board2DMoveTry("e2e4"));
    // Playing the move doesn't ask the engine yet; the frame that starts Black's turn does.
    EXPECT_EQ(GoCommands(), 0);
    Frame();
    EXPECT_EQ(GoCommands(), 1);
    EXPECT_EQ(window->Engines[0].Commands.back(), "go 5");
    Frame();
    Frame();
    EXPECT_EQ(GoCommands(), 1);
    EXPECT_TRUE(WaitingState);
}

TEST_F(TurnTest, ClocksCountOnTheSteadyClockAlsoAcrossMidnight) {
    struct TRow {
        const char* Name;
        TDateTime StartOfDay;
    };
    // StartOfDay is a fraction of a day: 0.5 is noon, and one second is 1/86400.
    const TRow rows[] = {{"midday", 0.5}, {"a second before midnight", 1.0 - 1.0 / 86400.0}};
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        clock.Ms = 10'000'000;
        clock.StartOfDay = row.StartOfDay;
        NewGame();
        ASSERT_TRUE(Play({"e2e4"}));  // Black's clock starts
        clock.Ms += 3000;
        Frame();
        EXPECT_EQ(window->ClockTexts[1], "00:00:03");
        ASSERT_TRUE(Play({"e7e5"}));
        clock.Ms += 2000;
        Frame();
        EXPECT_EQ(window->ClockTexts[0], "00:00:02");
        ASSERT_TRUE(Play({"g1f3"}));
        clock.Ms += 1000;
        // Black's earlier 3 seconds plus this one make 4. The 2 seconds in between belong to
        // White.
        Frame();
        // Black's clock goes on from its used time.
        EXPECT_EQ(window->ClockTexts[1], "00:00:04");
        EXPECT_NEAR(BlackTimeUsed * 86400.0, 4.0, 0.1);
    }
    // The second row's turn ran across midnight.
    EXPECT_LT(clock.TimeOfDay(), rows[1].StartOfDay);
}

TEST_F(TurnTest, AFailedAutosaveStopsAutosavingForTheRunOnly) {
    window->SaveGameSucceeds = false;
    ASSERT_TRUE(Play({"e2e4", "e7e5"}));
    EXPECT_EQ(window->SavedGames.size(), 1u);
    EXPECT_TRUE(AutoSaveFailed);
    EXPECT_TRUE(GameOptions.UseAutoSave);  // the user's setting stays
    const std::string text = "Autosave failed: no further autosave in this run";
    EXPECT_TRUE(WasShown(TMessageLabelId::ZugInfo, text));
    // Contains another move by Black, which would start a second save if the failure weren't
    // remembered.
    ASSERT_TRUE(Play({"g1f3", "b8c6"}));
    EXPECT_EQ(window->SavedGames.size(), 1u);
    int shown = 0;
    for (const std::string& s : Shown(TMessageLabelId::ZugInfo)) shown += s == text;
    // Exactly one showing: the message comes with the failure and not again on later turns.
    EXPECT_EQ(shown, 1);
}

TEST_F(TurnTest, PlyZeroTakesTheMaterialOfThePositionPlayed) {
    ASSERT_TRUE(Play({"e2e4", "d7d5", "e4d5", "d8d5", "b1c3", "d5a2", "a1a2"}));
    // Works on a copy, so setting the position afresh leaves the played game untouched for the
    // comparison.
    TComputerPlayer rebuilt = GamePlayer();
    TZug state{};
    state.SideToMove = -1;
    state.CastlingRights = CastleAll;
    rebuilt.SetPositionFromBoard(GamePlayer().GameBoard, state);
    EXPECT_EQ(GamePlayer().SearchPly, 0);
    EXPECT_EQ(GamePlayer().MaterialBalance[0], rebuilt.MaterialBalance[0]);
    // Black is to move and has lost the queen and a pawn, yet only the queen is subtracted: this
    // sum leaves pawns out.
    EXPECT_EQ(GamePlayer().PieceMaterial[0], StartMaterial - QueenValue);
}

TEST_F(TurnTest, APausedAutoPlayGameWaitsForItsTurn) {
    Players[0].IsComputer = Players[1].IsComputer = true;
    TogglePause();
    ASSERT_TRUE(GamePaused);
    NextPlayer();
    Frame();
    EXPECT_TRUE(SideSwitched);
    EXPECT_EQ(GamePlayer().SideToMove, 1);
    // The pause isn't lifted here. Once neither side is a computer, it no longer holds the turn
    // back, and the next frame completes the pending hand-over.
    Players[0].IsComputer = Players[1].IsComputer = false;  // no computer to start
    Frame();
    EXPECT_FALSE(SideSwitched);
}
