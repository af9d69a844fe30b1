// PGN import on a started main window (offscreen, 2D view): the game list's
// column texts from the header, the PGN mode of the files panel, a game
// loaded from the list at its first position with both sides human, a FEN
// start, and text that does not parse.
#include <QHeaderView>
#include <QListWidget>

#include "app/panels/filespanel.h"
#include "app/gamefiles/pgncolumns.h"
#include "app/widgets.h"
#include "chess/board2d/brett.h"
#include "chess/fen.h"
#include "chess/gamelist/pgn.h"
#include "chess/notation/notation.h"
#include "chess/opening_library.h"
#include "chess/pgn_header.h"
#include "chess/player.h"
#include "game/state.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

class PGNImportTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The opening library's file, whose making a load would tell of.
        OpeningLibrary().OpenOpeningLibrary();
        services.Notices.clear();
    }
};

TEST(PGNColumns, TheColumnTextsComeFromTheHeaderAlone) {
    struct TRow {
        const char *Event, *Site;
        int Year;
        int Index;
        std::array<std::string, 5> Texts;
    };
    const TRow rows[] = {
        {"Open", "Bern", 1999, 0, {"     1", "B - W", "Open, Bern", "1999", "1-0"}},
        {"?", "Bern", 1999, 9, {"    10", "B - W", "Bern", "1999", "1-0"}},
        {"Open", "?", 0, 122, {"   123", "B - W", "Open", "", "1-0"}},
        {"?", "?", 2001, 0, {"     1", "B - W", "", "2001", "1-0"}},
        {"", "", 0, 999999, {"1000000", "B - W", "", "", "1-0"}},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Index);
        TEventData h;
        h.White = "W";
        h.Black = "B";
        h.Event = r.Event;
        h.Site = r.Site;
        h.Year = r.Year;
        h.Result = "1-0";
        EXPECT_EQ(PGNColumnTexts(h, r.Index), r.Texts);
    }
}

TEST_F(PGNImportTest, TheFilesPanelListsPGNFilesAndTheGamesOfOne) {
    WriteFile(folder->Root() + "/two.pgn",
              "[Event \"A\"]\n[White \"W1\"]\n[Black \"B1\"]\n[Result \"1-0\"]\n\n1.e4 e5 1-0\n\n"
              "[Event \"B\"]\n[White \"W2\"]\n[Black \"B2\"]\n[Result \"0-1\"]\n\n1.d4 d5 0-1\n");
    ASSERT_TRUE(window->SaveGame("saved", ""));
    window->btFile->SetPressed(true);
    window->btFileClick();
    ASSERT_EQ(window->lbFiles->count(), 1);
    window->btPGN->SetDown(true);
    window->btPGNClick();
    ASSERT_EQ(window->lbFiles->count(), 1);
    EXPECT_EQ(FileList[0].Name, "two.pgn");
    EXPECT_EQ(window->btLoad->text().toStdString(), "Import");
    EXPECT_TRUE(window->btSave->isHidden());
    window->lbFiles->setCurrentRow(0);
    window->btLoadClick();
    EXPECT_EQ(window->PGN->Count(), 2);
    EXPECT_FALSE(window->PGN->isHidden());
    EXPECT_FALSE(window->HeaderControl->isHidden());
    EXPECT_TRUE(window->lbFiles->isHidden());
    EXPECT_TRUE(window->btLoad->isHidden());
    // The fifth caption stays "Event" as start-up set it.
    EXPECT_EQ(
        window->HeaderControl->model()->headerData(4, Qt::Horizontal).toString().toStdString(),
        "Event");
    // Releasing the PGN button returns to the saved games.
    window->btPGN->SetDown(false);
    window->btPGNClick();
    EXPECT_EQ(FileList[0].Name, "saved.sav");
    EXPECT_TRUE(window->PGN->isHidden());
    EXPECT_EQ(window->btLoad->text().toStdString(), "Load game");

    // A game of the list loads at its first position, both sides human.
    Computer(0);
    Computer(1);
    window->PGNPGNDblClick(
        "[Event \"B\"]\n[White \"W2\"]\n[Black \"B2\"]\n[Result \"0-1\"]\n\n"
        "1.d4 d5 2.c4 0-1\n");
    EXPECT_TRUE(window->pFile->isHidden());
    EXPECT_EQ(Plies(*window), 3);
    EXPECT_EQ(window->Brett2D().GetStellung(), StartBoard);
    EXPECT_FALSE(game::Players[0].IsComputer);
    EXPECT_FALSE(game::Players[1].IsComputer);
}

TEST_F(PGNImportTest, AGameFromAFENPositionIsRebuiltFromIt) {
    const std::string fen = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";
    window->LoadGameFromPGN("[Event \"?\"]\n[SetUp \"1\"]\n[FEN \"" + fen +
                            "\"]\n[Result \"*\"]\n\n1.e4 Kd7 *\n");
    EXPECT_TRUE(services.Notices.empty());
    EXPECT_EQ(Plies(*window), 2);
    TRedudebrett board{};
    TZug state{};
    std::uint16_t number = 0;
    ASSERT_TRUE(FENToBoard("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", board, state, number));
    window->Notation().GotoStart();
    EXPECT_EQ(window->Brett2D().GetStellung(), board);
    EXPECT_EQ(GamePlayer().GameBoard, board);
}

TEST_F(PGNImportTest, AGameWithABadMoveIsImportedUpToTheMoveBefore) {
    PlayLine({"d2d4", "d7d5"});
    // Refused as a whole: an impossible set-up changes nothing, the panel stays.
    window->btFile->SetPressed(true);
    window->btFileClick();
    window->PGNPGNDblClick(
        "[Event \"?\"]\n[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/8/K3K3 w - - 0 1\"]\n\n1.Ka2 *\n");
    ASSERT_EQ(services.Notices.size(), 1u);
    EXPECT_NE(services.Notices[0].find("Situation not possible!"), std::string::npos);
    EXPECT_EQ(Plies(*window), 2);
    EXPECT_FALSE(window->pFile->isHidden());

    // A bad move in a variation: the main line up to it comes in, the
    // message names the move and its number.
    services.Notices.clear();
    window->PGNPGNDblClick(
        "[Event \"?\"]\n[Result \"*\"]\n\n1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 4.Ba4 Nf6 (4...d6 5.d3 Qxd6) "
        "5.O-O *\n");
    ASSERT_EQ(services.Notices.size(), 1u);
    EXPECT_NE(services.Notices[0].find("5...Qxd6"), std::string::npos) << services.Notices[0];
    EXPECT_TRUE(window->pFile->isHidden());
    EXPECT_EQ(Plies(*window), 8);
    window->Notation().GotoEnd();
    EXPECT_EQ(GamePlayer().GameBoard[std::size_t(Cell("f6"))], -Knight);
}

TEST_F(PGNImportTest, TextThatDoesNotParseGivesTheNotationsMessage) {
    window->LoadGameFromPGN("[Event \"?\"]\n\n1.e4 Qx9 zz *\n");
    ASSERT_EQ(services.Notices.size(), 1u);
    EXPECT_NE(services.Notices[0].find("Beim Einlesen der Z"), std::string::npos);
    // Nothing of the text comes in, and the game goes on from the start
    // with White's move.
    EXPECT_EQ(Plies(*window), 0);
    EXPECT_TRUE(Play("d2", "d4"));
    EXPECT_EQ(Plies(*window), 1);

    // A file of garbage in the game list reads as one entry; its game either
    // comes in (the panel closes; it holds no move) or is refused with its
    // notice (the panel stays, and so does the game before it).
    WriteFile(folder->Root() + "/garbage.pgn",
              std::string("\x01\xff[Event \"x\n{{{ ]]] 1.Zz9", 24));
    window->btFile->SetPressed(true);
    window->btFileClick();
    window->btPGN->SetDown(true);
    window->btPGNClick();
    ASSERT_EQ(window->lbFiles->count(), 1);
    window->lbFiles->setCurrentRow(0);
    window->btLoadClick();
    ASSERT_EQ(window->PGN->Count(), 1);
    std::string text;
    int number = 0;
    window->PGN->GetGame(window->PGN->ItemEntry(0), number, text);
    ASSERT_FALSE(text.empty());
    services.Notices.clear();
    window->PGNPGNDblClick(text);
    if (window->pFile->isHidden()) {
        EXPECT_EQ(Plies(*window), 0);
    } else {
        EXPECT_EQ(services.Notices.size(), 1u);
        EXPECT_EQ(Plies(*window), 1);
    }
}

}  // namespace
