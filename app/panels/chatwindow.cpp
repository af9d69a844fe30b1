/*
 * Shows the chat in a small tool window that stays on top, fades when inactive and snaps to the
 * screen edges. Return in the input field goes through eventFilter to SendText, which sends the
 * text as command 12 during a network game and adds it to the history. Other code reaches the
 * window through two shell hooks that look up FChat at each call, so they outlive the window.
 */
#include "app/panels/chatwindow.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMoveEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cstdlib>

#include "app/net/netlimits.h"
#include "app/net/netsend.h"
#include "app/shelllog.h"
#include "app/widgets.h"
#include "game/state.h"

TFChat* FChat = nullptr;

namespace {

constexpr int ActiveAlpha = 220;
constexpr int InactiveAlpha = 100;
constexpr int SnapDistance = 10;

}  // namespace

// Each axis is handled on its own, and the left or top edge wins when both are near. QRect's
// right() is left + width - 1, hence the + 1: on a screen ending at 1919, a window 400 wide goes
// to 1520.
QPoint SnapToScreenEdges(const QRect& window, const QRect& screen, int distance) {
    QPoint at = window.topLeft();
    if (std::abs(window.left() - screen.left()) <= distance)
        at.setX(screen.left());
    else if (std::abs(window.right() - screen.right()) <= distance)
        at.setX(screen.right() - window.width() + 1);
    if (std::abs(window.top() - screen.top()) <= distance)
        at.setY(screen.top());
    else if (std::abs(window.bottom() - screen.bottom()) <= distance)
        at.setY(screen.bottom() - window.height() + 1);
    return at;
}

TFChat::TFChat(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName("FChat");
    setWindowTitle("Chat");
    resize(416, 246);

    RdChat = MakeControl<QTextEdit>(this, "RdChat");
    RdChat->setReadOnly(true);
    RdChat->setAcceptRichText(false);
    RdChat->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QObject::connect(RdChat, &QTextEdit::selectionChanged, this,
                     [this] { RdChatSelectionChange(); });
    // The history keeps its last lines only; a line sent is as long as one
    // the peer may send.
    RdChat->document()->setMaximumBlockCount(ChatHistoryLines);
    edNachricht = MakeControl<QLineEdit>(this, "edNachricht");
    // QLineEdit counts UTF-16 units and the receiver counts code points, which are never more, so
    // a text typed here is not cut on arrival.
    edNachricht->setMaxLength(int(MaxChatLineChars));
    edNachricht->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(RdChat, 1);
    layout->addWidget(edNachricht);

    // Must follow the creation of RdChat, whose font it reads; it also replaces the window title
    // set above.
    FormCreate();

    // The newest window is the chat window; the hooks reach it through FChat.
    FChat = this;
    TShellHooks& hooks = ShellHooks();
    hooks.AddChatLine = [](const std::string& text, TColor colour) {
        // Without a window the line goes to the log instead of being lost.
        if (!FChat) {
            ShellLog("chat: " + text);
            return;
        }
        FChat->ShowChat();
        FChat->AddChatLine(text, colour);
    };
    hooks.ShowChatWindow = [] {
        if (FChat) FChat->ShowChat();
    };
}

TFChat::~TFChat() {
    // An older window being destroyed must not clear the pointer to a newer one.
    if (FChat == this) FChat = nullptr;
}

void TFChat::FormCreate() {
    setWindowTitle("Send message");
    QFont bold = RdChat->font();
    bold.setBold(true);
    RdChat->document()->setDefaultFont(bold);
    setWindowOpacity(InactiveAlpha / 255.0);
}

void TFChat::ShowChat() {
    show();
    raise();
}

void TFChat::SendText() {
    const std::string text = edNachricht->text().toStdString();
    // Outside a network game the text is only shown here, not sent.
    if (game::NetworkGame) SendCommand(12, text);
    AddChatLine(text, ChatOwnColour);
    edNachricht->clear();
}

void TFChat::AddChatLine(const std::string& text, TColor colour) {
    QTextCharFormat format;
    format.setForeground(ToQColor(colour));
    format.setFontWeight(QFont::Bold);
    QTextCursor cursor(RdChat->document());
    cursor.movePosition(QTextCursor::End);
    // An empty document already has one block, which the first line uses; a break before it would
    // leave a blank line on top. lines_ keeps counting when the history drops old blocks, so it is
    // not the number of lines shown.
    if (lines_ > 0) cursor.insertBlock();
    cursor.setBlockCharFormat(format);
    // Plain text: whatever the peer wrote is shown as it stands.
    cursor.insertText(QString::fromStdString(text), format);
    ++lines_;
    RdChat->setTextCursor(cursor);
    RdChat->ensureCursorVisible();
    QScrollBar* bar = RdChat->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void TFChat::edNachrichtKeyDown(std::uint16_t key) {
    if (key == 13) SendText();
}

void TFChat::RdChatSelectionChange() {
    QTextCursor cursor = RdChat->textCursor();
    // Setting the cleared cursor can signal another selection change; this check ends that second
    // call.
    if (!cursor.hasSelection()) return;
    cursor.clearSelection();
    RdChat->setTextCursor(cursor);
}

bool TFChat::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edNachricht && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            edNachrichtKeyDown(13);
            // True consumes the key press, so the input field does not handle it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFChat::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange)
        setWindowOpacity((isActiveWindow() ? ActiveAlpha : InactiveAlpha) / 255.0);
    QWidget::changeEvent(event);
}

void TFChat::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    const QScreen* s = screen();
    // move() below can bring another move event while this one is still running; snapping_ stops
    // that from snapping again.
    if (snapping_ || !s || !isVisible()) return;
    // The frame is measured, not the client area, because move() places a window by its frame.
    const QRect frame = frameGeometry();
    const QPoint at = SnapToScreenEdges(frame, s->availableGeometry(), SnapDistance);
    if (at == frame.topLeft()) return;
    snapping_ = true;
    move(at);
    snapping_ = false;
}
