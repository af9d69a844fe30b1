// The list on screen: the owner-draw event for every visible line, and
// opening a game by double click or Enter.

#include "pgn_fixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/vcl/vclcanvas.h"

namespace {

// One record per call of the owner-draw handler, kept so that the checks can run after painting is
// over. hadCanvas notes whether Canvas() was set during the call.
struct Drawn {
    int index;
    QRect rect;
    std::string white;
    int gameIndex;
    bool hadCanvas;
};

class GameListViewTest : public GameListTest {
protected:
    void SetUp() override {
        GameListTest::SetUp();
        pgn = ManyGames(500);
        // Ten lines of 16 pixels plus the frame at top and bottom, so that the viewport shows
        // exactly ten lines.
        list->resize(300, 10 * 16 + 2 * list->frameWidth());
        list->OnPGNDrawItem = [this](QWidget* control, int index, const QRect& rect,
                                     const TEventData& header, int gameIndex) {
            auto* self = static_cast<TPGN*>(control);
            drawn.push_back({index, rect, header.White, gameIndex, self->Canvas() != nullptr});
            if (self->Canvas()) self->Canvas()->TextOut(rect.left() + 2, rect.top(), "x");
        };
        list->OnPGNDblClick = [this](TPGN*, const std::string& text, int id) {
            opened.emplace_back(id, text);
        };
        list->LoadFile(pgn.Write(dir, "view.pgn"));
        list->show();
    }
    void Paint() {
        // Events still waiting are handled before the records are cleared, so drawn holds just the
        // lines painted by grab().
        QApplication::processEvents();
        drawn.clear();
        list->viewport()->grab();
    }

    PgnBuilder pgn;
    std::vector<Drawn> drawn;
    std::vector<std::pair<int, std::string>> opened;
};

}  // namespace

TEST_F(GameListViewTest, OwnerDrawGetsEveryVisibleLine) {
    Paint();
    ASSERT_EQ(drawn.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(drawn[i].index, i);
        EXPECT_EQ(drawn[i].gameIndex, i);
        EXPECT_EQ(drawn[i].rect, QRect(0, 16 * i, list->viewport()->width(), 16));
        EXPECT_EQ(drawn[i].white, pgn.Games()[i].white);
        EXPECT_TRUE(drawn[i].hadCanvas);
    }
    // The canvas exists only while a line is being drawn; after painting it is null again.
    EXPECT_EQ(list->Canvas(), nullptr);

    // Scrolled down, the lines shown are drawn with their own games.
    list->scrollTo(list->model()->index(400, 0), QAbstractItemView::PositionAtTop);
    Paint();
    // front() on an empty vector is undefined, so the test has to stop here if nothing was
    // painted.
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.front().index, 400);
    EXPECT_EQ(drawn.front().rect.top(), 0);
    EXPECT_EQ(drawn.front().white, pgn.Games()[400].white);

    // A taller line height.
    list->SetItemHeight(20);
    list->scrollToTop();
    Paint();
    ASSERT_GE(drawn.size(), 2u);
    // The second line is compared because the first starts at 0 whatever the line height is.
    EXPECT_EQ(drawn[1].rect, QRect(0, 20, list->viewport()->width(), 20));
}

TEST_F(GameListViewTest, DoubleClickAndEnterOpenTheGame) {
    // y is 56, the middle of the line that covers 48 to 63.
    const QPoint row3(10, 3 * 16 + 8);
    QMouseEvent press(QEvent::MouseButtonPress, row3, list->viewport()->mapToGlobal(row3),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, row3, list->viewport()->mapToGlobal(row3),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &release);
    // A single click selects the line but opens nothing.
    EXPECT_EQ(list->ItemIndex(), 3);
    EXPECT_TRUE(opened.empty());
    QMouseEvent dbl(QEvent::MouseButtonDblClick, row3, list->viewport()->mapToGlobal(row3),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &dbl);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, 3);
    std::string expected;
    list->ReadGameText(3, expected);
    EXPECT_EQ(opened[0].second, expected);
    // These 15 characters would also fit game 30; the id checked above tells the two apart.
    EXPECT_EQ(expected.substr(0, 15), "[Event \"Event 3");

    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        // The index is set anew for each key, so each key has to open game 42 by itself and the
        // count goes from 1 to 3.
        list->SetItemIndex(42);
        QKeyEvent enter(QEvent::KeyPress, key, Qt::NoModifier);
        // Keys are sent to the list itself, while the mouse events above go to its viewport, where
        // a Qt scroll area receives them.
        QApplication::sendEvent(list.get(), &enter);
    }
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[1].first, 42);
    EXPECT_EQ(opened[2].first, 42);

    // Nothing selected: nothing opens.
    list->SetItemIndex(-1);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(list.get(), &enter);
    EXPECT_EQ(opened.size(), 3u);
}
