// The options panel opened and closed on a started main window (offscreen, 2D
// view) with two fake engines: which engines run after each close, the
// computer's move at once, two computers stopped on opening, the strength
// list of a human colour.
#include <QComboBox>
#include <QLabel>

#include "app/engines/chessengine.h"
#include "app/widgets.h"
#include "chess/player.h"
#include "game/messages.h"
#include "game/state.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

// The items of both player lists count human 0, built-in 1, then the engines in the order of
// Engines, so item 2 is Alpha and item 3 Beta. EngineIndex is the item less two: -2 for a human,
// -1 for the built-in player, 0 and 1 for the fakes.
class OptionsPanelTest : public GameTest {
public:
    void Before() override {
        fakeA = InstallFake(*folder, "a/alpha", {{"name", "Alpha"}, {"author", "Ann"}});
        fakeB = InstallFake(*folder, "b/beta", {{"name", "Beta"}, {"author", "Bob"}});
    }
    // Opens the panel, chooses the items and closes it.
    void Choose(int whiteItem, int blackItem) {
        // The panel has to open first, because opening can itself turn a computer player into a
        // human. Both lists are then set on every call, so the result doesn't depend on what
        // opening left in them.
        window->OpenOptionsPanel();
        window->cbOptWhitePlayer->setCurrentIndex(whiteItem);
        window->cbOptBlackPlayer->setCurrentIndex(blackItem);
        window->btOptionsClose->click();
    }
    // Gives -1 for a stopped engine and reads Process only while the engine runs.
    pid_t Pid(int engine) {
        const TChessEngine& e = *Engines[std::size_t(engine)];
        return e.IsRunning() ? e.Process->Pid() : -1;
    }
    std::string fakeA, fakeB;
};

TEST_F(OptionsPanelTest, ClosingStartsAndStopsEnginesAsOneTable) {
    ASSERT_EQ(Engines.size(), 2u);
    // The counts are taken after start-up, so the table holds only the starts that closing the
    // panel causes.
    const std::size_t startsA = FakeStarts(fakeA).size(), startsB = FakeStarts(fakeB).size();
    // The set-up button keeps the engines from being asked for a move.
    window->bSetPos->SetPressed(true);
    struct TRow {
        const char* Name;
        int WhiteItem, BlackItem;
        bool RunsA, RunsB;
        // Both counts run on through the whole table: Alpha still has 1 in the rows where it is
        // stopped, and reaches 2 when it is started again for both colours.
        std::size_t StartsA, StartsB;  // since the start-up
        int WhiteEngine, BlackEngine;
        bool KeepsA, KeepsB;  // the same process as after the row before
    };
    // The order of the rows matters, as each one begins with the players and processes the row
    // before left. Beta, for example, passes from Black to White with its count still 1 and the
    // same process.
    const TRow rows[] = {
        {"Black to Alpha starts it", 0, 2, true, false, 1, 0, -2, 0, false, false},
        {"closing without changes keeps Alpha's process", 0, 2, true, false, 1, 0, -2, 0, true,
         false},
        {"Black to Beta stops Alpha, used by nobody", 0, 3, false, true, 1, 1, -2, 1, false, false},
        {"White to Beta keeps Black's old engine", 3, 0, false, true, 1, 1, 1, -2, false, true},
        {"Alpha for both colours starts once, Beta stops", 2, 2, true, false, 2, 1, 0, 0, false,
         false},
        {"built-in and human stop everything", 1, 0, false, false, 2, 1, -1, -2, false, false},
    };
    pid_t pids[2] = {-1, -1};
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Name);
        Choose(r.WhiteItem, r.BlackItem);
        EXPECT_TRUE(window->pOptionen->isHidden());
        EXPECT_EQ(Engines[0]->IsRunning(), r.RunsA);
        EXPECT_EQ(Engines[1]->IsRunning(), r.RunsB);
        EXPECT_EQ(FakeStarts(fakeA).size() - startsA, r.StartsA);
        EXPECT_EQ(FakeStarts(fakeB).size() - startsB, r.StartsB);
        EXPECT_EQ(game::Players[0].EngineIndex, r.WhiteEngine);
        EXPECT_EQ(game::Players[1].EngineIndex, r.BlackEngine);
        EXPECT_EQ(game::Players[0].IsComputer, r.WhiteItem > 0);
        EXPECT_EQ(game::Players[1].IsComputer, r.BlackItem > 0);
        // The process number shows what the start count alone does not: that the running process
        // is still the one from the row before.
        if (r.KeepsA) {
            EXPECT_EQ(Pid(0), pids[0]);
        }
        if (r.KeepsB) {
            EXPECT_EQ(Pid(1), pids[1]);
        }
        pids[0] = Pid(0);
        pids[1] = Pid(1);
    }
    // White is to move and is a computer in the last three rows, so without the pressed set-up
    // button a move could have been made.
    EXPECT_EQ(Plies(*window), 0);
    window->bSetPos->SetPressed(false);
}

TEST_F(OptionsPanelTest, AKilledEngineIsStartedAgainOnClosing) {
    window->bSetPos->SetPressed(true);
    Choose(0, 2);
    ASSERT_TRUE(Engines[0]->IsRunning());
    Engines[0]->Terminate();
    // The same items are chosen again, so the new start can only come from the engine no longer
    // running, not from a changed choice.
    Choose(0, 2);
    EXPECT_TRUE(Engines[0]->IsRunning());
    EXPECT_EQ(game::Players[1].EngineIndex, 0);
    window->bSetPos->SetPressed(false);
}

TEST_F(OptionsPanelTest, TheComputerToMoveMovesAtOnceExceptInSetUpMode) {
    game::Players[0].Level = 1;  // the panel shows it, closing keeps it
    window->bSetPos->SetPressed(true);
    Choose(1, 0);
    EXPECT_FALSE(game::IsComputerThinking());
    // Twenty passes give a wrongly requested move time to show up on the board.
    for (int i = 0; i < 20; ++i) window->GameLoopPass();
    EXPECT_EQ(Plies(*window), 0);

    window->bSetPos->SetPressed(false);
    // The players are the same as before. Only the released button differs, so closing must ask
    // for the move even when no choice has changed.
    Choose(1, 0);
    EXPECT_EQ(game::Players[0].Level, 1);
    EXPECT_TRUE(Passes([this] { return Plies(*window) == 1; }));
}

TEST_F(OptionsPanelTest, OpeningInAGameOfTwoComputersMakesTheSideNotToMoveHuman) {
    Computer(0);
    Computer(1);
    // The side to move decides who stays a computer: with White to move, Players[0] keeps its turn
    // and Players[1] becomes human.
    ASSERT_EQ(GamePlayer().SideToMove, 1);  // White to move
    window->OpenOptionsPanel();
    EXPECT_TRUE(game::Players[0].IsComputer);
    EXPECT_FALSE(game::Players[1].IsComputer);
    EXPECT_EQ(window->cbOptWhitePlayer->currentIndex(), 1);
    EXPECT_EQ(window->cbOptBlackPlayer->currentIndex(), 0);
    EXPECT_FALSE(window->pOptionen->isHidden());
    EXPECT_FALSE(window->pControl->isEnabled());
    EXPECT_EQ(window->lbVersion->text().toStdString(), "Version 4.31");
}

TEST_F(OptionsPanelTest, TheStrengthListOfAHumanIsDisabledAndKeepsItsValue) {
    window->OpenOptionsPanel();
    window->cbOptBlackPlayer->setCurrentIndex(3);
    EXPECT_TRUE(window->cbStrengthBlack->isEnabled());
    EXPECT_EQ(window->cbOptBlackPlayer->toolTip().toStdString(), "Author: Bob");
    // The list counts from 0 and Level from 1, so index 6 is stored as level 7 on closing,
    // although Black is human by then.
    window->cbStrengthBlack->setCurrentIndex(6);
    window->cbOptBlackPlayer->setCurrentIndex(0);
    EXPECT_FALSE(window->cbStrengthBlack->isEnabled());
    EXPECT_EQ(window->cbStrengthBlack->currentIndex(), 6);
    EXPECT_TRUE(window->cbOptBlackPlayer->toolTip().isEmpty());
    window->btOptionsClose->click();
    EXPECT_EQ(game::Players[1].Level, 7);
    EXPECT_FALSE(game::Players[1].IsComputer);
    EXPECT_TRUE(window->pControl->isEnabled());
}

}  // namespace
