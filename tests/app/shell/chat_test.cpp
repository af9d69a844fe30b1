// The chat window: typed lines sent and shown in blue, received ones shown in
// red through the game loop's chat event, markup kept as text, no selection
// in the history, and the window's snapping to the screen's edges.
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include <mutex>

#include "app/panels/chatwindow.h"
#include "app/net/nethandover.h"
#include "game/state.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

struct TChatStep {
    bool Received;  // from the peer, else typed and Enter pressed
    std::string Text;
};

// The defaulted comparison lets EXPECT_EQ compare whole vectors of lines, text and colour
// together.
struct TChatLine {
    std::string Text;
    TColor Colour;
    bool operator==(const TChatLine&) const = default;
};

// GoogleTest finds this function through the argument's namespace, so it must stay beside
// TChatLine. A blue line "a" is printed as "a" 0xff0000.
void PrintTo(const TChatLine& line, std::ostream* out) {
    *out << "\"" << line.Text << "\" 0x" << std::hex << line.Colour;
}

// Steps run in order on a fresh window. Sent and History are the complete expected results after
// the last step, so an extra line fails as much as a missing one.
struct TChatRow {
    const char* Name;
    bool NetworkGame;
    std::vector<TChatStep> Steps;
    std::vector<std::string> Sent;
    std::vector<TChatLine> History;
};

// Red goes into the lowest byte and blue into the third: pure red gives 0x0000FF, pure blue
// 0xFF0000.
TColor ToTColor(const QColor& c) {
    return TColor(c.red()) | TColor(c.green()) << 8 | TColor(c.blue()) << 16;
}

// Every line of the history with its colour; a line that is not bold
// shows as colour 1.
std::vector<TChatLine> History(QTextEdit& history) {
    std::vector<TChatLine> lines;
    for (QTextBlock b = history.document()->begin(); b.isValid(); b = b.next()) {
        QTextCursor c(b);
        c.movePosition(QTextCursor::EndOfBlock);
        // An empty block has length 1, its separator alone, so there is no character to ask and
        // the block's own format is used. Otherwise the cursor at the end gives the format of the
        // last character.
        const QTextCharFormat f = b.length() > 1 ? c.charFormat() : b.charFormat();
        const bool bold = f.fontWeight() >= QFont::Bold || history.document()->defaultFont().bold();
        // Colour 1 equals neither Blue nor Red, so a line that lost its bold type fails the
        // comparison of colours.
        lines.push_back({b.text().toStdString(), bold ? ToTColor(f.foreground().color()) : 1});
    }
    return lines;
}

class ChatTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // When StartUp fails, this returns with chat still null. GoogleTest then skips the test's
        // body but still calls TearDown, where resetting a null pointer does nothing.
        ASSERT_TRUE(StartUp());
        QuitFlag = false;
        chat = std::make_unique<TFChat>();
    }
    void TearDown() override {
        // The chat window goes before the base class tears down. NetworkGame is a global, so it is
        // put back for the next test.
        chat.reset();
        game::NetworkGame = false;
        ShellTest::TearDown();
    }

public:
    std::unique_ptr<TFChat> chat;
};

TEST_F(ChatTest, LinesAsOneTable) {
    constexpr TColor Blue = 0xFF0000, Red = 0x0000FF;
    // In a network game a typed line is sent as "$12" and its text: "a" becomes "$12a", and an
    // empty line still sends "$12". Outside one nothing is sent, but the history shows the line
    // all the same.
    const TChatRow rows[] = {
        {"Enter with an empty edit in a network game", true, {{false, ""}}, {"$12"}, {{"", Blue}}},
        {"typed outside a network game", false, {{false, "hello"}}, {}, {{"hello", Blue}}},
        {"the peer's line after the own ones",
         true,
         {{false, "a"}, {false, "b"}, {true, "c"}},
         {"$12a", "$12b"},
         {{"a", Blue}, {"b", Blue}, {"c", Red}}},
        {"the peer's markup stays text",
         true,
         {{true, "<b>x</b> &amp; <img src=y>"}, {false, "<i>z"}},
         {"$12<i>z"},
         {{"<b>x</b> &amp; <img src=y>", Red}, {"<i>z", Blue}}},
        {"an empty line first, then one",
         false,
         {{false, ""}, {false, "q"}},
         {},
         {{"", Blue}, {"q", Blue}}},
    };
    for (const TChatRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // Resetting first destroys the old window before the new one is built; the assignment
        // alone would have both alive for a moment.
        chat.reset();
        chat = std::make_unique<TFChat>();
        PeerLines.clear();
        game::NetworkGame = row.NetworkGame;
        for (const TChatStep& step : row.Steps) {
            if (step.Received) {
                {
                    // Event and text are set under one lock, so they change together. The inner
                    // block releases it before HandleNetEvent is called.
                    std::lock_guard<TCriticalSection> lock(*GameLock);
                    NetEvent = NetEventChat;
                    NetText = step.Text;
                }
                window->HandleNetEvent();
                EXPECT_TRUE(chat->isVisible());
            } else {
                chat->edNachricht->setText(QString::fromStdString(step.Text));
                QTest::keyClick(chat->edNachricht, Qt::Key_Return);
                EXPECT_TRUE(chat->edNachricht->text().isEmpty());
            }
        }
        EXPECT_EQ(PeerLines, row.Sent);
        EXPECT_EQ(History(*chat->RdChat), row.History);
        EXPECT_EQ(NetEvent, NetEventNone);
    }
}

TEST_F(ChatTest, TheHistoryShowsItsLastLineAndKeepsNoSelection) {
    chat->show();
    // Forty lines are meant to overflow the view. The check that the maximum is above 0 proves it;
    // without it, value equal to maximum could hold as 0 and 0.
    for (int i = 0; i < 40; ++i) chat->AddChatLine("line " + std::to_string(i), ChatOwnColour);
    {
        std::lock_guard<TCriticalSection> lock(*GameLock);
        NetEvent = NetEventChat;
        NetText = "last";
    }
    window->HandleNetEvent();
    QCoreApplication::processEvents();
    const QScrollBar* bar = chat->RdChat->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(chat->RdChat->textCursor().atEnd());

    chat->RdChat->selectAll();
    EXPECT_FALSE(chat->RdChat->textCursor().hasSelection());
    QTextCursor part(chat->RdChat->document());
    part.setPosition(2);
    part.setPosition(9, QTextCursor::KeepAnchor);
    chat->RdChat->setTextCursor(part);
    EXPECT_FALSE(chat->RdChat->textCursor().hasSelection());
    EXPECT_TRUE(chat->RdChat->isReadOnly());
    EXPECT_EQ(chat->windowTitle().toStdString(), "Send message");
}

TEST_F(ChatTest, TheKeysShowTheWindowOnlyWithoutAPanel) {
    // The key goes to the native window, not to a chosen widget, and the main window is activated
    // first because a chat window shown by the previous key may have become the active one.
    const auto press = [this](Qt::Key key) {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window->windowHandle(), key);
    };
    window->OpenOptionsPanel();
    press(Qt::Key_C);
    EXPECT_FALSE(chat->isVisible());
    window->btOptionsCloseClick();
    // Hiding the chat before each key makes every key prove by itself that it shows the window.
    for (const Qt::Key key : {Qt::Key_C, Qt::Key_N, Qt::Key_F6}) {
        chat->hide();
        press(key);
        EXPECT_TRUE(chat->isVisible()) << key;
    }
}

TEST(ChatSnap, ToTheScreensEdgesAsOneTable) {
    const QRect screen(0, 0, 1280, 1024);
    struct TRow {
        QRect Window;
        QPoint At;
    };
    // With a distance of 10, the third window ends at 870 + 416 = 1286, 6 past the right edge, and
    // moves to 1280 - 416 = 864. Its bottom at 775 + 246 = 1021 is 3 short, so it moves to 1024 -
    // 246 = 778. A left edge at 11 is just out of reach.
    const TRow rows[] = {
        {{5, 300, 416, 246}, {0, 300}},      // near the left edge
        {{300, -8, 416, 246}, {300, 0}},     // just above the top
        {{870, 775, 416, 246}, {864, 778}},  // near right and bottom
        {{11, 300, 416, 246}, {11, 300}},    // too far to snap
        {{400, 400, 416, 246}, {400, 400}},  // in the middle
    };
    for (const TRow& row : rows) EXPECT_EQ(SnapToScreenEdges(row.Window, screen, 10), row.At);
}

}  // namespace
