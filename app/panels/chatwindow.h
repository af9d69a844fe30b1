// TFChat, the chat window of a network game: the history RdChat (read-only,
// every line bold, this machine's own lines blue, the opponent's red) and
// the edit edNachricht, whose Enter sends the line as command 12. The
// history takes the peer's text as plain text only, never as markup, lets no
// text be marked in it and keeps its last ChatHistoryLines lines (the oldest
// go); the edit takes MaxChatLineChars characters (netlimits.h).
#pragma once

#include <QWidget>

#include <cstdint>
#include <string>

#include "app/shellhooks.h"
#include "platform/base/pascal.h"

class QLineEdit;
class QTextEdit;

inline constexpr TColor ChatOwnColour = 0xFF0000;   // blue
inline constexpr TColor ChatPeerColour = 0x0000FF;  // red

class TFChat : public QWidget {
public:
    // Becomes the shell's chat window (FChat, which the hooks AddChatLine and
    // ShowChatWindow reach).
    explicit TFChat(QWidget* parent = nullptr);
    ~TFChat() override;
    TFChat(const TFChat&) = delete;
    TFChat& operator=(const TFChat&) = delete;

    // Sends the edit's text in a network game, adds it in blue either way
    // and empties the edit.
    void SendText();
    // Appends Text as a new bold line in Colour; the history shows its end.
    void AddChatLine(const std::string& text, TColor colour);
    void edNachrichtKeyDown(std::uint16_t key);
    // Any selection in the history is removed at once.
    void RdChatSelectionChange();
    // Shown and raised without taking the main window's keys away.
    void ShowChat();

    QTextEdit* RdChat = nullptr;
    QLineEdit* edNachricht = nullptr;

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void FormCreate();

    // The history's lines so far (an empty document may hold one empty line).
    int lines_ = 0;
    bool snapping_ = false;
};

// A window's top-left corner moved onto a screen edge when it comes within
// Distance pixels of it (the window's size and the screen's area given).
QPoint SnapToScreenEdges(const QRect& window, const QRect& screen, int distance);

// The window, created at start-up after the data module; null before and
// after.
extern TFChat* FChat;
