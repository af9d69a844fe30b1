// How a game's end is recorded, on a started main window (offscreen, 2D
// view): a mate by either side, a stalemate and a repetition accepted as a
// draw give the notation's result, the PGN's Result tag and the saved game's;
// a new game and a set-up position start a record of their own.
#include <QString>

#include <string>
#include <vector>

#include "app/widgets.h"
#include "chess/board2d/brett.h"
#include "chess/notation/notation.h"
#include "chess/player.h"
#include "game/clock.h"
#include "game/state.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

class GameEndTest : public GameTest {
public:
    std::string Result() { return window->Notation().Partiedaten().header.Result; }
    std::string PGNText() {
        QString text;
        window->Notation().GetPGNText(text);
        return text.toStdString();
    }
    // The PGN's Result tag and the end of its move text agree on Result.
    void ExpectPGNResult(const std::string& result) {
        const std::string pgn = PGNText();
        EXPECT_NE(pgn.find("[Result \"" + result + "\"]"), std::string::npos) << pgn;
        EXPECT_TRUE(QString::fromStdString(pgn).trimmed().endsWith(QString::fromStdString(result)))
            << pgn;
    }
};

TEST_F(GameEndTest, AnEndedGameKeepsItsResultInEveryRecordUntilTheNextGame) {
    // Each game up to its last move is loaded; the last move is played.
    struct TCase {
        const char* What;
        const char* Before;
        const char* Last;
        int Plies;
        bool Repetition;
        const char* Result;
        const char* Says;
    };
    const TCase cases[] = {
        {"White mates", "1.e4 e5 2.Qh5 Nc6 3.Bc4 Nf6", "h5f7", 7, false, "1-0",
         "Black is checkmate!"},
        {"Black mates", "1.f3 e5 2.g4", "d8h4", 4, false, "0-1", "White is checkmate!"},
        {"stalemate",
         "1.e3 a5 2.Qh5 Ra6 3.Qxa5 h5 4.h4 Rah6 5.Qxc7 f6 6.Qxd7+ Kf7 7.Qxb7 Qd3 8.Qxb8 Qh7 "
         "9.Qxc8 Kg6",
         "c8e6", 19, false, "1/2-1/2", "The game is a draw!"},
        {"repetition accepted", "1.Nf3 Nf6 2.Ng1 Ng8 3.Nf3 Nf6 4.Ng1", "f6g8", 8, true,
         "1/2-1/2", nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        game::NewGame();
        services.Answers.clear();
        services.Questions.clear();
        window->LoadGameFromPGN(std::string("[Event \"?\"]\n[Result \"*\"]\n\n") + c.Before +
                                " *\n");
        ASSERT_EQ(Plies(*window), c.Plies - 1);
        ASSERT_EQ(Result(), "*");
        if (c.Repetition) services.Answers.push_back(TAnswer::Yes);
        PlayLine({c.Last});
        if (c.Repetition) {
            ASSERT_EQ(services.Questions.size(), 1u);
        }
        if (c.Says) {
            EXPECT_TRUE(GamePlayer().MatedFlag);
            EXPECT_EQ(Message(), c.Says);
        }
        EXPECT_EQ(Result(), c.Result);
        ExpectPGNResult(c.Result);

        ASSERT_TRUE(window->SaveGame("ended", ""));
        game::NewGame();
        EXPECT_FALSE(GamePlayer().MatedFlag);
        EXPECT_EQ(Result(), "*");
        ExpectPGNResult("*");

        window->LoadSavedGame("ended.sav");
        EXPECT_EQ(Plies(*window), c.Plies);
        EXPECT_EQ(Result(), c.Result);
        EXPECT_TRUE(window->Notation().GameText().endsWith(QString(c.Result)))
            << window->Notation().GameText().toStdString();
        ExpectPGNResult(c.Result);

        // The new game's button: nothing of the end is left.
        game::GameActive = false;  // no question
        window->btNeu->click();
        EXPECT_EQ(Plies(*window), 0);
        EXPECT_FALSE(GamePlayer().MatedFlag);
        EXPECT_EQ(Result(), "*");
        ExpectPGNResult("*");
    }
}

TEST_F(GameEndTest, ASetUpPositionAfterAnImportStartsAFreshRecord) {
    window->LoadGameFromPGN(
        "[Event \"Old\"]\n[White \"Somebody\"]\n[Black \"Else\"]\n[Result \"1/2-1/2\"]\n\n"
        "1.e4 e5 1/2-1/2\n");
    ASSERT_EQ(Plies(*window), 2);
    ASSERT_EQ(Result(), "1/2-1/2");
    // The imported game's clocks run on.
    game::ClockRunning = true;
    game::WhiteTurnStart = game::ClockDays() - (25 * 60 + 51) / 86400.0;
    game::BlackTimeUsed = 21 / 86400.0;
    window->GameLoopPass();
    ASSERT_EQ(window->pTWeiss->Caption(), "00:25:51");

    if (game::GameActive) services.Answers.push_back(TAnswer::Yes);  // "End active game?"
    window->bSetPos->SetPressed(true);
    window->bSetPosClick();
    ASSERT_TRUE(window->pSetFigures->isVisible());
    TRedudebrett board = EmptyBoard;
    board[std::size_t(Cell("e1"))] = King;
    board[std::size_t(Cell("d1"))] = Queen;
    board[std::size_t(Cell("e8"))] = -King;
    window->Brett2D().SetStellung(board);
    window->btWeiss->SetDown(true);
    window->bSetPosOkClick();
    ASSERT_FALSE(window->pSetFigures->isVisible());

    EXPECT_EQ(Result(), "*");
    const TEventData& header = window->Notation().Partiedaten().header;
    EXPECT_EQ(header.Event, "");
    EXPECT_EQ(header.White, "N.N.");
    ExpectPGNResult("*");
    EXPECT_NE(PGNText().find("[FEN \"4k3/8/8/8/8/8/8/3QK3 w"), std::string::npos) << PGNText();
    EXPECT_EQ(game::WhiteTimeUsed, 0.0);
    EXPECT_EQ(game::BlackTimeUsed, 0.0);
    window->GameLoopPass();
    EXPECT_EQ(window->pTWeiss->Caption(), "00:00:00");
    EXPECT_EQ(window->pTSchwarz->Caption(), "00:00:00");
}

}  // namespace
