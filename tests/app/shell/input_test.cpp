// The main window's keys (QTest on its offscreen window, through the
// application's message event as typed keys go) and its size handling.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <algorithm>

#include "app/widgets.h"
#include "chess/notation/notation.h"
#include "chess/player.h"
#include "engine3d/core/engine.h"
#include "game/options.h"
#include "game/state.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

// Sends keys to a window handle rather than to a widget, so they pass through the same dispatch as
// typed ones, and then reads what they did from shared state: the CameraKeys table, MouseState and
// the window's panels. SetUp needs an active window, because keys do nothing while another window
// is active, and it clears the shared input last. Press and Release are separate, so a test can
// hold one key while it sends another; after a Press the key counts as held until its Release or
// an Escape.
class KeyTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        window->activateWindow();
        // Activation arrives through the event loop, so it has to be waited for. A failure here
        // keeps the test body from running, where each key would seem to be ignored.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        Clear();
    }

public:
    void Press(Qt::Key key, QWindow* to = nullptr) {
        QTest::keyPress(to ? to : window->windowHandle(), key);
    }
    void Release(Qt::Key key, QWindow* to = nullptr) {
        QTest::keyRelease(to ? to : window->windowHandle(), key);
    }
    static void Clear() {
        std::fill(std::begin(CameraKeys), std::end(CameraKeys), false);
        MouseState = TMouseState{};
    }
    // One character per entry, in table order, so a single comparison also catches an entry that
    // changed by mistake.
    static std::string Keys() {
        std::string s;
        for (const bool k : CameraKeys) s += k ? '1' : '0';
        return s;
    }
};

TEST_F(KeyTest, CameraKeysAsOneTable) {
    struct TStep {
        bool Down;
        Qt::Key Key;
        const char* Keys;  // entries 0..12 afterwards
    };
    struct TRow {
        const char* Name;
        bool PanelOpen;
        std::vector<TStep> Steps;
    };
    // Opposite directions exclude each other: Down sets entry 1 and clears entry 0. Two keys can
    // share an entry: Page Up and A both set entry 4, Page Down and Y both set entry 5, so Y after
    // A moves the mark from 4 to 5 and letting go of Page Down clears what Y had set.
    const TRow rows[] = {
        {"up, then down clears up",
         false,
         {{true, Qt::Key_Up, "1000000000000"},
          {true, Qt::Key_Down, "0100000000000"},
          {false, Qt::Key_Down, "0000000000000"}}},
        {"left and right",
         false,
         {{true, Qt::Key_Left, "0010000000000"},
          {true, Qt::Key_Right, "0001000000000"},
          {false, Qt::Key_Right, "0000000000000"}}},
        {"Page Up, A, Page Down, Y",
         false,
         {{true, Qt::Key_PageUp, "0000100000000"},
          {false, Qt::Key_PageUp, "0000000000000"},
          {true, Qt::Key_A, "0000100000000"},
          {true, Qt::Key_Y, "0000010000000"},
          {true, Qt::Key_PageDown, "0000010000000"},
          {false, Qt::Key_PageDown, "0000000000000"}}},
        {"shift",
         false,
         {{true, Qt::Key_Shift, "0000000000001"}, {false, Qt::Key_Shift, "0000000000000"}}},
        {"a panel open: no camera, the release still clears",
         true,
         {{true, Qt::Key_Down, "1000000000000"},
          {true, Qt::Key_PageDown, "1000000000000"},
          {false, Qt::Key_Up, "0000000000000"}}},
        {"escape clears all",
         false,
         {{true, Qt::Key_Up, "1000000000000"},
          {true, Qt::Key_Shift, "1000000000001"},
          {true, Qt::Key_Escape, "0000000000000"}}},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Name);
        Clear();
        window->pOptionen->setVisible(r.PanelOpen);
        // Must be set by hand, since a press is ignored while the panel is open. The row then
        // shows that a release is not ignored, so no camera key stays stuck.
        if (r.PanelOpen) CameraKeys[0] = true;  // held from before the panel opened
        for (const TStep& s : r.Steps) {
            // Set again for each step because a camera key's press can clear it; so every step
            // starts with the right button held.
            MouseState.RightDown = true;
            if (s.Down)
                Press(s.Key);
            else
                Release(s.Key);
            EXPECT_EQ(Keys(), s.Keys) << (s.Down ? "press " : "release ") << s.Key;
        }
    }
    window->pOptionen->hide();
    // A camera key down lets the right button go (not Page Down).
    MouseState.RightDown = true;
    Press(Qt::Key_Left);
    EXPECT_FALSE(MouseState.RightDown);
}

TEST_F(KeyTest, EscapeClosesOnlyTheFilesPanelWhenBothPanelsAreOpen) {
    window->pOptionen->show();
    window->pFile->show();
    window->btFile->SetPressed(true);
    // The state of an open files panel is put together by hand: button pressed, control panel
    // disabled. Escape has to undo both as well as hide the panel.
    window->pControl->setEnabled(false);
    MouseState.LeftDown = MouseState.RightDown = true;
    CameraKeys[3] = true;
    Press(Qt::Key_Escape);
    EXPECT_TRUE(window->pFile->isHidden());
    EXPECT_FALSE(window->btFile->Pressed());
    EXPECT_TRUE(window->pControl->isEnabled());
    EXPECT_TRUE(window->pOptionen->isVisible());
    EXPECT_FALSE(MouseState.LeftDown || MouseState.RightDown || CameraKeys[3]);
    window->pOptionen->hide();
}

// A panel closed while one of its controls had the keyboard: the keys go to
// the game again, never to the hidden control.
TEST_F(KeyTest, KeysAfterAPanelClosesReachTheGameNotItsHiddenControls) {
    // Down and End are keys a combo box uses itself, to go to the next and the last item. If the
    // hidden list still got them, its index would no longer match this one.
    const int scene = window->cbBack->currentIndex();
    const std::uint8_t environment = game::GameOptions.Environment;
    window->OpenOptionsPanel();
    window->cbBack->setFocus();
    ASSERT_TRUE(window->cbBack->hasFocus());
    window->btOptionsCloseClick();
    EXPECT_TRUE(window->pOptionen->isHidden());
    Press(Qt::Key_Down);
    EXPECT_TRUE(CameraKeys[1]);  // the camera moves
    Release(Qt::Key_Down);
    Press(Qt::Key_End);
    Release(Qt::Key_End);
    EXPECT_EQ(window->cbBack->currentIndex(), scene);
    EXPECT_EQ(game::GameOptions.Environment, environment);

    // The files panel: its name field keeps what it had.
    window->btFile->SetPressed(true);
    // The handler is called directly, so the pressed state that a real click would leave is set
    // first.
    window->btFileClick();
    window->Edit1->setText("partie");
    window->Edit1->setFocus();
    ASSERT_TRUE(window->Edit1->hasFocus());
    window->CloseFilePanel();
    // Were the field still focused, its text would now be "partiex".
    QTest::keyClick(window->windowHandle(), Qt::Key_X);
    EXPECT_EQ(window->Edit1->text().toStdString(), "partie");

    // A control hidden some other way while it has the keyboard.
    window->OpenOptionsPanel();
    window->cbBack->setFocus();
    // Hides the panel without its closing method, so giving up the focus cannot depend on that
    // method being called.
    window->pOptionen->hide();
    Press(Qt::Key_Down);
    Release(Qt::Key_Down);
    EXPECT_EQ(window->cbBack->currentIndex(), scene);
    QWidget* focus = QApplication::focusWidget();
    // No focus at all is fine too; only a hidden widget holding it is wrong.
    EXPECT_TRUE(!focus || focus->isVisible());
}

TEST_F(KeyTest, F5SuggestsOnlyOutsideTheSetUp) {
    Computer(1);
    // The suggestion itself may come and go while the key's events are
    // handled; the key's part is the press and the click.
    int clicks = 0;
    QObject::connect(window->btSuggest, &QPushButton::clicked, window.get(), [&] {
        ++clicks;
        // Checked inside the click, because the button may be up again by the time Press returns.
        EXPECT_TRUE(window->btSuggest->Pressed());
    });
    SetupActive = true;
    Press(Qt::Key_F5);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(window->btSuggest->Pressed());
    // The same key with only this flag changed, which shows that the set-up was what held the
    // first press back.
    SetupActive = false;
    Press(Qt::Key_F5);
    EXPECT_EQ(clicks, 1);
}

TEST_F(KeyTest, TabBrowsesTheNotationOnlyWhileNoGameIsActive) {
    PlayLine({"e2e4", "e7e5"});
    // The expected board after one half-move: the start position with only e2 and e4 changed.
    const TRedudebrett afterE4 = [] {
        TRedudebrett b = StartBoard;
        b[std::size_t(Cell("e4"))] = Pawn;
        b[std::size_t(Cell("e2"))] = Empty;
        return b;
    }();
    game::GameActive = true;
    Press(Qt::Key_Shift);
    // This Tab event carries no modifier, so going back relies on the Shift press sent before it.
    // Releasing Shift further down turns the direction round.
    Press(Qt::Key_Tab);
    EXPECT_EQ(GamePlayer().GameBoard[std::size_t(Cell("e5"))], -Pawn);
    game::GameActive = false;
    Press(Qt::Key_Tab);  // with Shift: one move back
    EXPECT_EQ(GamePlayer().GameBoard, afterE4);
    Release(Qt::Key_Shift);
    Press(Qt::Key_Tab);  // forward
    EXPECT_EQ(GamePlayer().GameBoard[std::size_t(Cell("e5"))], -Pawn);
}

TEST_F(KeyTest, NoKeyActsWhileAnotherWindowIsActive) {
    QWidget chat;
    chat.setObjectName("FChat");
    chat.resize(300, 200);
    chat.show();
    chat.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&chat));
    window->pFile->show();
    window->btFile->SetPressed(true);
    // Being the receiver is not enough: keys sent straight to the main window are ignored too
    // while the chat window is active. Escape alone would clear the key table, so the panel still
    // being visible is what shows that Escape was ignored.
    for (QWindow* to : {chat.windowHandle(), window->windowHandle()}) {
        Press(Qt::Key_Up, to);
        Press(Qt::Key_Shift, to);
        Press(Qt::Key_Escape, to);
    }
    EXPECT_EQ(Keys(), "0000000000000");
    EXPECT_TRUE(window->pFile->isVisible());
    window->pFile->hide();
}

TEST_F(KeyTest, AResizeReleasesTheButtonsAndTheWheelAndLaysTheBoardOutAgain) {
    MouseState.LeftDown = MouseState.RightDown = MouseState.MiddleDown = true;
    MouseState.Wheel = 120;
    // Cleared first, so that finding it true afterwards can only come from the resize.
    Layout2DPending = false;
    window->resize(window->width() - 100, 500);
    QCoreApplication::processEvents();
    EXPECT_FALSE(MouseState.LeftDown || MouseState.RightDown || MouseState.MiddleDown);
    EXPECT_EQ(MouseState.Wheel, 0);
    EXPECT_TRUE(Layout2DPending);
    // The exit button 8 pixels above the control panel's bottom, or just
    // below the suggest button when the panel is too short.
    const int bottom = window->pControl->height() - window->bExit->height() - 8;
    // Reused after the second resize, so the suggest button must keep its place. At 300 high the
    // panel is too short and this value wins over the bottom one.
    const int belowSuggest = window->btSuggest->y() + window->btSuggest->height() + 5;
    EXPECT_EQ(window->bExit->y(), std::max(bottom, belowSuggest));
    window->resize(window->width(), 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->bExit->y(), belowSuggest);
}

}  // namespace
