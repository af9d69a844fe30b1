// The script driver's commands, one row each. A row names the command, its
// usage, its number of arguments and the function that runs it; a function
// returns Done, Again (try at the next tick) or Failed (after driver.Fail).
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/application.h"
#include "app/mainwindow.h"
#include "app/panels/promotion.h"
#include "app/script/screenshot.h"
#include "app/script/scriptdriver.h"
#include "app/widgets.h"
#include "chess/board2d/brett.h"
#include "chess/notation/notation.h"
#include "chess/notation/notationtree.h"
#include "chess/player.h"
#include "game/state.h"

namespace {

using TArgs = std::vector<std::string>;

// How long a move waits for the human's turn.
constexpr int MoveWaitMs = 30000;

// The whole text must be the number: from_chars stops at the first foreign character, so "12ms"
// fails, as do an empty text, a leading blank or plus sign, and a number too large for int. The
// value may have been written even then ("12ms" leaves 12), so callers must go by the result.
bool ToInt(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    const auto [p, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && p == end;
}

// What an object shows, for wait and expect.
std::string ObjectText(QWidget* w) {
    if (auto* x = qobject_cast<QLabel*>(w)) return x->text().toStdString();
    if (auto* x = qobject_cast<QLineEdit*>(w)) return x->text().toStdString();
    if (auto* x = qobject_cast<QAbstractButton*>(w)) return x->text().toStdString();
    if (auto* x = qobject_cast<QComboBox*>(w)) return x->currentText().toStdString();
    // A list shows its current item only; without one it counts as empty.
    if (auto* x = qobject_cast<QListWidget*>(w))
        return x->currentItem() ? x->currentItem()->text().toStdString() : "";
    if (auto* x = qobject_cast<QStatusBar*>(w)) return x->currentMessage().toStdString();
    if (auto* x = qobject_cast<QTextEdit*>(w)) return x->toPlainText().toStdString();
    if (auto* x = qobject_cast<QPlainTextEdit*>(w)) return x->toPlainText().toStdString();
    // The notation's text is its complete PGN, so comparing it with expect needs the whole game
    // text; wait-contains can look for a part.
    if (auto* x = dynamic_cast<TNotation*>(w)) {
        QString pgn;
        x->GetPGNText(pgn);
        return pgn.toStdString();
    }
    if (auto* x = dynamic_cast<TCaptionPanel*>(w)) return x->Caption();
    if (auto* x = dynamic_cast<TGlyphLabel*>(w)) return x->Caption();
    if (auto* x = dynamic_cast<TColorLabel*>(w)) return x->Caption();
    // Comes after the casts, so the title counts only for a window of none of those kinds. A
    // widget not known here shows "".
    if (w->isWindow()) return w->windowTitle().toStdString();
    return "";
}

// The half-moves of the notation's main line.
int Plies() {
    // Follows only the next links from the root line's first node, so moves in side lines do not
    // count. Without a root line the result is 0.
    int n = 0;
    const TVariante* line = MainForm->Notation().RootLine();
    for (const TBaum* node = line ? line->first : nullptr; node; node = node->next) ++n;
    return n;
}

// Records the failure itself, so a caller just returns Failed on null. The wait commands call
// FindObject directly instead, because for them an object that does not exist yet is a reason to
// try again.
QWidget* Object(TScriptDriver& d, const std::string& name) {
    QWidget* w = d.FindObject(name);
    if (!w) d.Fail("no object " + name);
    return w;
}

// sendEvent delivers at once, so both events have been handled on return. The release names the
// left button as its cause but no button as held, which is the state Qt reports after a real
// release.
void SendClick(QWidget* w, QPoint at) {
    const QPointF local(at), global(w->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

// Acts by the kind of widget: a list selects a row, a button is clicked through its own method,
// and anything else gets a mouse press and release at its centre.
TStep Click(TScriptDriver& d, const TArgs& a) {
    QWidget* w = Object(d, a[0]);
    if (!w) return TStep::Failed;
    int row = -1;
    if (a.size() > 1 && !ToInt(a[1], row)) return d.Fail("click: row " + a[1] + " is no number");
    if (auto* box = qobject_cast<QComboBox*>(w)) {
        if (row < 0 || row >= box->count()) return d.Fail("click: " + a[0] + " has no row " + a[1]);
        box->setCurrentIndex(row);
        // Changing the index from code does not emit activated, which a user's choice does;
        // handlers connected to that signal would otherwise not run.
        emit box->activated(row);
    } else if (auto* list = qobject_cast<QAbstractItemView*>(w)) {
        // A row past the end gives an invalid index, as does a view without a model, so the one
        // test below catches both.
        const QModelIndex index = list->model() ? list->model()->index(row, 0) : QModelIndex();
        if (!index.isValid()) return d.Fail("click: " + a[0] + " has no row " + a[1]);
        list->setCurrentIndex(index);
        emit list->clicked(index);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        // A disabled button ignores click(), and the step is Done all the same; expect-enabled or
        // wait-enabled can tell beforehand.
        button->click();
    } else {
        SendClick(w, w->rect().center());
    }
    return TStep::Done;
}

// Text fields take the string in one insert at the cursor, in addition to what they hold. Other
// widgets get a press and a release for each character with key code 0, so only handlers that read
// the event's text react to them.
TStep Type(TScriptDriver& d, const TArgs& a) {
    QWidget* w = Object(d, a[0]);
    if (!w) return TStep::Failed;
    const QString text = QString::fromStdString(a[1]);
    if (auto* x = qobject_cast<QLineEdit*>(w))
        x->insert(text);
    else if (auto* x = qobject_cast<QTextEdit*>(w))
        x->insertPlainText(text);
    else if (auto* x = qobject_cast<QPlainTextEdit*>(w))
        x->insertPlainText(text);
    else
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
            QApplication::sendEvent(w, &release);
        }
    return TStep::Done;
}

TStep Key(TScriptDriver& d, const TArgs& a) {
    QWidget* w = Object(d, a[0]);
    if (!w) return TStep::Failed;
    // A user types into the active window: without a window manager (xvfb)
    // nothing makes it active but the program itself.
    QWidget* top = w->window();
    // Again brings the command back at the next tick until the window is active. After a second
    // the keys are sent even if it never became so.
    if (!top->isActiveWindow() && d.ElapsedMs() < 1000) {
        top->activateWindow();
        return TStep::Again;
    }
    // A window's keys go through its window, as typed keys do, so that the
    // application's message event sees them.
    QObject* target = w;
    if (w->isWindow() && w->windowHandle()) target = w->windowHandle();
    const QKeySequence sequence = QKeySequence::fromString(QString::fromStdString(a[1]));
    if (sequence.isEmpty()) return d.Fail("key: no key " + a[1]);
    // Only the first combination of a sequence is sent: "Ctrl+K, Ctrl+C" gives Ctrl+K.
    const QKeyCombination k = sequence[0];
    // Codes below Key_Escape are character codes, so Key_A, 65, carries the text "a". Keys such as
    // Escape, Return or the arrows lie above and carry none.
    const QString text = k.key() < Qt::Key_Escape ? QString(QChar(k.key())).toLower() : QString();
    QKeyEvent press(QEvent::KeyPress, k.key(), k.keyboardModifiers(), text);
    QKeyEvent release(QEvent::KeyRelease, k.key(), k.keyboardModifiers(), text);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
    return TStep::Done;
}

// Adds to a list, so several answers keep their order. The line has to stand before the one whose
// action raises the question.
TStep Answer(TScriptDriver& d, const TArgs& a) {
    if (a[0] == "yes")
        d.Recorded().Answers.push_back(TAnswer::Yes);
    else if (a[0] == "no")
        d.Recorded().Answers.push_back(TAnswer::No);
    else
        return d.Fail("answer: yes or no, not " + a[0]);
    return TStep::Done;
}

// The square's centre on the board, in the board's picture pixels.
bool SquareCentre(TBrett& board, const std::string& name, QPoint& at) {
    if (name.size() != 2 || name[0] < 'a' || name[0] > 'h' || name[1] < '1' || name[1] > '8')
        return false;
    // Squares count from a1 as 0 along each rank: e2 is 1 * 8 + 4 = 12. On a mirrored board it is
    // drawn where 63 - 12 = 51 would otherwise be.
    const int square = (name[1] - '1') * 8 + (name[0] - 'a');
    const TSquareRect& r = board.SquareRect(board.Mirrored() ? 63 - square : square);
    at = QPoint(r.Left + r.Width() / 2, r.Top + r.Height() / 2);
    return true;
}

// Plays a move by dragging on the 2D board as a user does, so that it passes through the board's
// own checks. It succeeds only when the board has tried the move and its handler has accepted it.
TStep Move(TScriptDriver& d, const TArgs& a) {
    const std::string& m = a[0];
    TBrett& board = MainForm->Brett2D();
    QPoint from, to;
    if ((m.size() != 4 && m.size() != 5) || !SquareCentre(board, m.substr(0, 2), from) ||
        !SquareCentre(board, m.substr(2, 2), to))
        return d.Fail("move: " + m + " is no move like e2e4 or e7e8q");
    // As a user waits for the turn: the hand-over of the last move done and
    // the board taking drags.
    if (game::SideSwitched || !board.Ziehenmoeglich()) {
        // This return stands before the promotion piece is recorded; a repeated attempt would
        // otherwise add it once more at each tick.
        if (d.ElapsedMs() < MoveWaitMs) return TStep::Again;
        return d.Fail("move: " + m + ": not the human's turn");
    }
    // The piece must be recorded before the drag, which is what raises the question. Both lists go
    // by the same places: in e7e8n the letter is at 3, and kinds[3] is 4, the knight. The code is
    // positive for Black as well.
    if (m.size() == 5) {
        const std::string pieces = "qrbn";
        const std::size_t p = pieces.find(m[4]);
        if (p == std::string::npos) return d.Fail("move: promotion to q, r, b or n");
        const int kinds[] = {5, 2, 3, 4};
        d.Recorded().Promotions.push_back(kinds[p]);
    }
    // The board's own handler, watched for the answer.
    bool tried = false, legal = false;
    // The handler is copied so that the wrapper can still call it and can be replaced by it
    // afterwards. The wrapper runs it first, because its verdict in ok is what gets noted.
    const auto original = board.OnMoveTry;
    board.OnMoveTry = [&](TBrett* sender, bool& ok) {
        if (original) original(sender, ok);
        tried = true;
        legal = ok;
    };
    board.MouseDown(TMouseButton::mbLeft, ssLeft, from.x(), from.y());
    board.MouseMove(ssLeft, to.x(), to.y());
    board.MouseUp(TMouseButton::mbLeft, 0, to.x(), to.y());
    // The wrapper refers to local variables, so it has to be gone before any of the returns below.
    board.OnMoveTry = original;
    if (!tried) return d.Fail("move: " + m + " was not taken");
    if (!legal) return d.Fail("move: " + m + " was refused");
    return TStep::Done;
}

// The text is compared before the time is, so a wait of 0 ms still tests once. An object that is
// missing counts as not ready and is looked for again at each try.
TStep WaitText(TScriptDriver& d, const TArgs& a) {
    int ms = 0;
    if (!ToInt(a[2], ms)) return d.Fail("wait: " + a[2] + " is no number of milliseconds");
    QWidget* w = d.FindObject(a[0]);
    if (w && ObjectText(w) == a[1]) return TStep::Done;
    if (d.ElapsedMs() < ms) return TStep::Again;
    return d.Fail("wait: " + a[0] + (w ? " shows \"" + ObjectText(w) + "\"" : " not found") +
                  ", not \"" + a[1] + "\"");
}

// A missing object fails here too; it does not pass as one that shows something else.
TStep ExpectNot(TScriptDriver& d, const TArgs& a) {
    QWidget* w = Object(d, a[0]);
    if (!w) return TStep::Failed;
    if (ObjectText(w) == a[1]) return d.Fail("expect-not: " + a[0] + " shows \"" + a[1] + "\"");
    return TStep::Done;
}

// A list item by its row or text, a slider's value through the mouse (a
// press and release where the slider gives it), a latching button down or up.
TStep Option(TScriptDriver& d, const TArgs& a) {
    QWidget* w = Object(d, a[0]);
    if (!w) return TStep::Failed;
    const std::string& value = a[1];
    int number = 0;
    // For a list a number always means the row, counted from 0: "3" selects the fourth item, even
    // if another item's text is "3".
    const bool isNumber = ToInt(value, number);
    if (auto* box = qobject_cast<QComboBox*>(w)) {
        const int row = isNumber ? number : box->findText(QString::fromStdString(value));
        if (row < 0 || row >= box->count())
            return d.Fail("option: " + a[0] + " has no item " + value);
        // Code can change a disabled list but a user cannot, so this is refused explicitly.
        if (!box->isEnabled()) return d.Fail("option: " + a[0] + " is disabled");
        box->setCurrentIndex(row);
        emit box->activated(row);
        return TStep::Done;
    }
    if (auto* slider = dynamic_cast<TProgressSlider*>(w)) {
        if (!isNumber) return d.Fail("option: " + value + " is no number");
        if (!slider->ValueAt) return d.Fail("option: " + a[0] + " takes no mouse");
        // The slider turns mouse positions into values, so the pixels are tried from the left
        // until one gives the wanted number. A narrow slider may have no pixel for some values,
        // which ends in the failure below.
        for (int x = 0; x <= slider->width(); ++x)
            if (slider->ValueAt(x) == number) {
                const QPoint at(x, slider->height() / 2);
                const QPointF local(at), global(slider->mapToGlobal(at));
                QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton,
                                  Qt::LeftButton, Qt::NoModifier);
                QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton,
                                    Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(slider, &press);
                QApplication::sendEvent(slider, &release);
                return TStep::Done;
            }
        return d.Fail("option: no place on " + a[0] + " gives " + value);
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w); button && button->isCheckable()) {
        if (value != "down" && value != "up") return d.Fail("option: down or up, not " + value);
        // A click toggles the button, so it is sent only when the state differs; asking for the
        // present state changes nothing.
        if (button->isChecked() != (value == "down")) button->click();
        return TStep::Done;
    }
    return d.Fail("option: " + a[0] + " is no list, slider or latching button");
}

TStep Expect(TScriptDriver& d, const TArgs& a) {
    QWidget* w = Object(d, a[0]);
    if (!w) return TStep::Failed;
    // The text is read once, so the message reports exactly what was compared.
    const std::string shown = ObjectText(w);
    if (shown != a[1])
        return d.Fail("expect: " + a[0] + " shows \"" + shown + "\", not \"" + a[1] + "\"");
    return TStep::Done;
}

TStep ExpectVisible(TScriptDriver& d, const TArgs& a) {
    QWidget* w = Object(d, a[0]);
    if (!w) return TStep::Failed;
    if (a[1] != "yes" && a[1] != "no") return d.Fail("expect-visible: yes or no");
    // isVisible is also false for a widget whose parent is hidden, even if the widget itself was
    // never hidden.
    if (w->isVisible() != (a[1] == "yes"))
        return d.Fail("expect-visible: " + a[0] + (w->isVisible() ? " is" : " is not") +
                      " visible");
    return TStep::Done;
}

// Writes value only for a valid word. Otherwise the failure is already recorded and the caller
// just returns Failed.
bool YesNo(TScriptDriver& d, const std::string& word, bool& value) {
    if (word != "yes" && word != "no") {
        d.Fail("yes or no, not " + word);
        return false;
    }
    value = word == "yes";
    return true;
}

// A missing object meets neither wish: waiting for "no" needs an object that exists and is hidden.
TStep WaitVisible(TScriptDriver& d, const TArgs& a) {
    bool visible = false;
    int ms = 0;
    if (!YesNo(d, a[1], visible)) return TStep::Failed;
    if (!ToInt(a[2], ms)) return d.Fail("wait-visible: " + a[2] + " is no number of milliseconds");
    QWidget* w = d.FindObject(a[0]);
    if (w && w->isVisible() == visible) return TStep::Done;
    if (d.ElapsedMs() < ms) return TStep::Again;
    return d.Fail("wait-visible: " + a[0] +
                  (w ? (w->isVisible() ? " is" : " is not") : " not found") + " visible");
}

// A button's state: enabled, or down (latched, pressed).
TStep ExpectButton(TScriptDriver& d, const TArgs& a, bool down) {
    QWidget* w = Object(d, a[0]);
    if (!w) return TStep::Failed;
    bool wanted = false;
    if (!YesNo(d, a[1], wanted)) return TStep::Failed;
    // Enabled can be asked of any widget, while down needs a button and replaces this state below.
    bool state = w->isEnabled();
    if (down) {
        auto* b = qobject_cast<QAbstractButton*>(w);
        if (!b) return d.Fail("expect-down: " + a[0] + " is no button");
        // A latching button counts by its latched state, any other by whether it is being held
        // down at this moment.
        state = b->isCheckable() ? b->isChecked() : b->isDown();
    }
    if (state != wanted)
        return d.Fail(std::string(down ? "expect-down: " : "expect-enabled: ") + a[0] + " is" +
                      (state ? "" : " not") + (down ? " down" : " enabled"));
    return TStep::Done;
}

TStep ExpectEnabled(TScriptDriver& d, const TArgs& a) {
    return ExpectButton(d, a, false);
}

TStep ExpectDown(TScriptDriver& d, const TArgs& a) {
    return ExpectButton(d, a, true);
}

// The next save dialog's answer ("" cancels).
TStep SaveAs(TScriptDriver& d, const TArgs& a) {
    // The name is only stored here, so the line has to stand before the one that opens the dialog.
    d.Recorded().PictureNames.push_back(a[0]);
    return TStep::Done;
}

// The next promotion shows the real dialog, for the script to click.
TStep PromotionDialog(TScriptDriver& d, const TArgs&) {
    // WandleUm blocks until the dialog closes. The move that raises it therefore has to be started
    // through later, or the script could not go on to click a piece. Without a dialog the result
    // is 0, the same as closing it without a choice.
    d.Recorded().NextPromotion = [](bool white) {
        return FWandleUm ? FWandleUm->WandleUm(white) : 0;
    };
    return TStep::Done;
}

// Who plays each side: human or computer (the built-in player).
TStep Players(TScriptDriver& d, const TArgs& a) {
    for (int side = 0; side < 2; ++side) {
        const std::string& who = a[std::size_t(side)];
        if (who != "human" && who != "computer")
            return d.Fail("players: human or computer, not " + who);
        game::TPlayerInfo& p = game::Players[side];
        p.IsComputer = who == "computer";
        p.IsRemote = false;
        // The player record and the list are both set, since changing the list's index from code
        // does not emit activated. The list's positions 0 and 1 are the human and the built-in
        // player.
        p.EngineIndex = p.IsComputer ? game::BuiltInEngine : game::HumanEngine;
        QComboBox* list = side == 0 ? MainForm->cbOptWhitePlayer : MainForm->cbOptBlackPlayer;
        list->setCurrentIndex(p.IsComputer ? 1 : 0);
    }
    // Comes after the loop, because the side to move may just have changed between human and
    // computer, and the board should take drags only from a local human.
    MainForm->Brett2D().SetZiehenmoeglich(game::IsLocalHumanSide(GamePlayer().SideToMove));
    return TStep::Done;
}

// A command run from the event loop outside the script's step, so that a
// modal window it opens leaves the script running: the line is done once
// the command has begun (or ended); it is tried again while it asks to.
struct TLaterRun {
    // The command's name followed by its arguments.
    std::vector<std::string> Words;
    // Scheduled lasts from the line's first try until the line is left, Running while the command
    // is inside its function. Finished means that it returned something other than Again, Passed
    // that the script has moved on.
    bool Scheduled = false, Running = false, Finished = false, Passed = false;
    TStep Result = TStep::Done;
};
// Kept outside Later because the command may outlive the script line that started it.
TLaterRun LaterRun;

// Names must match exactly, including case. The pointer leads into the table and is only good
// while no row is added.
const TScriptCommand* CommandNamed(const std::string& name) {
    for (const TScriptCommand& c : ScriptCommands())
        if (name == c.Name) return &c;
    return nullptr;
}

void RunLater(TScriptDriver* d) {
    // The name was found by Later before the call was scheduled, so the row exists.
    const TScriptCommand* c = CommandNamed(LaterRun.Words[0]);
    const TArgs args(LaterRun.Words.begin() + 1, LaterRun.Words.end());
    // Must be set before the call: if the command opens a modal window, Later is called from that
    // window's event loop and learns from this flag that the command has begun.
    LaterRun.Running = true;
    const TStep step = c->Run(*d, args);
    LaterRun.Running = false;
    if (step == TStep::Again) {
        // Between two attempts neither Running nor Finished is set, so the script keeps waiting on
        // its line. The driver is the timer's context, so the call is dropped if the driver is
        // destroyed first.
        QTimer::singleShot(20, d, [d] { RunLater(d); });
        return;
    }
    LaterRun.Finished = true;
    LaterRun.Result = step;
    // The script went on already: a failure still ends it.
    if (step == TStep::Failed && LaterRun.Passed) RequestQuit();
}

// Called again and again for one script line. The first call checks the command and schedules it,
// the next ones wait until RunLater has begun or ended it, and the last one lets the script go on.
TStep Later(TScriptDriver& d, const TArgs& a) {
    if (!LaterRun.Scheduled) {
        const TScriptCommand* c = CommandNamed(a[0]);
        // The command's name is not counted: "later key X Return" has three words in a and gives
        // 2. The row for later only bounds the total, so the inner command's own limits are
        // checked here. A nested later is refused, as both would share LaterRun.
        const int args = int(a.size()) - 1;
        if (!c || c->Run == nullptr || std::string(c->Name) == "later" || args < c->MinArgs ||
            args > c->MaxArgs)
            return d.Fail("later: " +
                          (c ? std::string("usage: ") + c->Usage : "unknown command " + a[0]));
        LaterRun = TLaterRun{};
        LaterRun.Words = a;
        LaterRun.Scheduled = true;
        // Even with 0 ms the call comes from the event loop, after this step has returned.
        QTimer::singleShot(0, &d, [&d] { RunLater(&d); });
        return TStep::Again;
    }
    if (!LaterRun.Running && !LaterRun.Finished) return TStep::Again;
    LaterRun.Scheduled = false;
    LaterRun.Passed = true;
    // A command that is still running passes as Done. Should it fail afterwards, RunLater ends the
    // program, because this line can no longer report it.
    return LaterRun.Finished && LaterRun.Result == TStep::Failed ? TStep::Failed : TStep::Done;
}

TStep WaitPlies(TScriptDriver& d, const TArgs& a) {
    int plies = 0, ms = 0;
    if (!ToInt(a[0], plies) || !ToInt(a[1], ms)) return d.Fail("wait-plies: two numbers");
    // More half-moves than asked for are enough too, so a fast reply between two ticks cannot be
    // missed.
    if (Plies() >= plies) return TStep::Done;
    if (d.ElapsedMs() < ms) return TStep::Again;
    return d.Fail("wait-plies: " + std::to_string(Plies()) + " of " + a[0] + " half-moves");
}

// Until the game has ended or the main line has n half-moves.
TStep WaitGame(TScriptDriver& d, const TArgs& a) {
    int plies = 0, ms = 0;
    if (!ToInt(a[0], plies) || !ToInt(a[1], ms)) return d.Fail("wait-game: two numbers");
    // The end counts with any number of half-moves, so a short game does not run into the time
    // limit.
    if (GamePlayer().MatedFlag || Plies() >= plies) return TStep::Done;
    if (d.ElapsedMs() < ms) return TStep::Again;
    return d.Fail("wait-game: " + std::to_string(Plies()) + " of " + a[0] +
                  " half-moves and no end");
}

TStep DumpPgn(TScriptDriver& d, const TArgs& a) {
    QString pgn;
    MainForm->Notation().GetPGNText(pgn);
    // Binary mode leaves the line ends as the notation made them, and an existing file is
    // replaced. The test after the write also catches a file that could not be opened.
    std::ofstream out(a[0], std::ios::binary | std::ios::trunc);
    const std::string text = pgn.toStdString();
    out.write(text.data(), std::streamsize(text.size()));
    if (!out) return d.Fail("dump-pgn: cannot write " + a[0]);
    return TStep::Done;
}

TStep Screenshot(TScriptDriver& d, const TArgs& a) {
    if (!SaveScreenshot(a[0])) return d.Fail("screenshot: cannot write " + a[0]);
    return TStep::Done;
}

TStep Sleep(TScriptDriver& d, const TArgs& a) {
    int ms = 0;
    if (!ToInt(a[0], ms)) return d.Fail("sleep: " + a[0] + " is no number");
    // Does not block: control returns to the event loop between the tries, so the game goes on
    // during the pause.
    return d.ElapsedMs() < ms ? TStep::Again : TStep::Done;
}

TStep WaitContains(TScriptDriver& d, const TArgs& a) {
    int ms = 0;
    if (!ToInt(a[2], ms)) return d.Fail("wait-contains: " + a[2] + " is no number of milliseconds");
    QWidget* w = d.FindObject(a[0]);
    // An empty text is contained in any other, so with "" this only waits for the object to exist.
    if (w && ObjectText(w).find(a[1]) != std::string::npos) return TStep::Done;
    if (d.ElapsedMs() < ms) return TStep::Again;
    return d.Fail("wait-contains: " + a[0] +
                  (w ? " shows \"" + ObjectText(w) + "\"" : " not found") + ", without \"" + a[1] +
                  "\"");
}

TStep WaitEnabled(TScriptDriver& d, const TArgs& a) {
    bool enabled = false;
    int ms = 0;
    if (!YesNo(d, a[1], enabled)) return TStep::Failed;
    if (!ToInt(a[2], ms)) return d.Fail("wait-enabled: " + a[2] + " is no number of milliseconds");
    // The object is looked up at each try, so one that is created during the wait is found.
    QWidget* w = d.FindObject(a[0]);
    if (w && w->isEnabled() == enabled) return TStep::Done;
    if (d.ElapsedMs() < ms) return TStep::Again;
    return d.Fail("wait-enabled: " + a[0] +
                  (w ? (w->isEnabled() ? " is" : " is not") : " not found") + " enabled");
}

// The colours of a text history's lines, each as 0xBBGGRR in hexadecimal
// ("FF0000,0000FF": blue, then red).
TStep ExpectLineColours(TScriptDriver& d, const TArgs& a) {
    QWidget* w = Object(d, a[0]);
    if (!w) return TStep::Failed;
    auto* text = qobject_cast<QTextEdit*>(w);
    if (!text) return d.Fail("expect-line-colours: " + a[0] + " is no text history");
    std::string shown;
    for (QTextBlock b = text->document()->begin(); b.isValid(); b = b.next()) {
        QTextCursor c(b);
        c.movePosition(QTextCursor::EndOfBlock);
        // A block's length includes its separator, so 1 means an empty line, which has no
        // character to ask and gives the block's own format. Otherwise the cursor at the end
        // reports the character before it: the last character's colour stands for the whole line.
        const QColor q = (b.length() > 1 ? c.charFormat() : b.charFormat()).foreground().color();
        char hex[8];
        // Blue is written first, so pure red appears as 0000FF. The six digits and the terminator
        // fit into the eight bytes.
        std::snprintf(hex, sizeof hex, "%02X%02X%02X", q.blue(), q.green(), q.red());
        shown += (shown.empty() ? "" : ",") + std::string(hex);
    }
    if (shown != a[1])
        return d.Fail("expect-line-colours: " + a[0] + " has " + shown + ", not " + a[1]);
    return TStep::Done;
}

// What an object shows, into a file.
TStep DumpText(TScriptDriver& d, const TArgs& a) {
    QWidget* w = Object(d, a[0]);
    if (!w) return TStep::Failed;
    std::ofstream out(a[1], std::ios::binary | std::ios::trunc);
    // An object that shows nothing gives an empty file, which is no failure.
    out << ObjectText(w);
    if (!out) return d.Fail("dump-text: cannot write " + a[1]);
    return TStep::Done;
}

// Files as signals between the scripts of two programs.
TStep Touch(TScriptDriver& d, const TArgs& a) {
    // Append mode creates a missing file and leaves the contents of an existing one alone.
    std::ofstream out(a[0], std::ios::binary | std::ios::app);
    if (!out) return d.Fail("touch: cannot write " + a[0]);
    return TStep::Done;
}

TStep WaitFile(TScriptDriver& d, const TArgs& a) {
    int ms = 0;
    if (!ToInt(a[1], ms)) return d.Fail("wait-file: " + a[1] + " is no number of milliseconds");
    std::error_code ec;
    // This overload does not throw; a path that cannot be examined counts as not there yet and is
    // tried again until the time is up.
    if (std::filesystem::exists(a[0], ec)) return TStep::Done;
    if (d.ElapsedMs() < ms) return TStep::Again;
    return d.Fail("wait-file: no " + a[0]);
}

TStep Quit(TScriptDriver&, const TArgs&) {
    RequestQuit();
    return TStep::Done;
}

}  // namespace

// The table is built at the first call and returned by reference, so rows can be changed or added
// by callers. The two numbers in a row are the fewest and the most arguments. Whoever runs a
// command has to check them first, as Later does: WaitText, for one, reads a[2] without looking at
// the size.
std::vector<TScriptCommand>& ScriptCommands() {
    static std::vector<TScriptCommand> table = {
        {"click", "click <object> [row]", 1, 2, Click},
        {"type", "type <object> <text>", 2, 2, Type},
        {"key", "key <object> <key>", 2, 2, Key},
        {"answer", "answer yes|no", 1, 1, Answer},
        {"move", "move e2e4", 1, 1, Move},
        {"wait", "wait <object> <text> <ms>", 3, 3, WaitText},
        {"expect", "expect <object> <text>", 2, 2, Expect},
        {"expect-not", "expect-not <object> <text>", 2, 2, ExpectNot},
        {"option", "option <object> <item|value|down|up>", 2, 2, Option},
        {"wait-game", "wait-game <half-moves> <ms>", 2, 2, WaitGame},
        {"expect-visible", "expect-visible <object> yes|no", 2, 2, ExpectVisible},
        {"wait-visible", "wait-visible <object> yes|no <ms>", 3, 3, WaitVisible},
        {"expect-enabled", "expect-enabled <object> yes|no", 2, 2, ExpectEnabled},
        {"expect-down", "expect-down <button> yes|no", 2, 2, ExpectDown},
        {"save-as", "save-as FILE (\"\" cancels)", 1, 1, SaveAs},
        {"promotion-dialog", "promotion-dialog", 0, 0, PromotionDialog},
        {"players", "players human|computer human|computer", 2, 2, Players},
        {"later", "later <command> [arguments]", 1, 8, Later},
        {"wait-plies", "wait-plies <half-moves> <ms>", 2, 2, WaitPlies},
        {"dump-pgn", "dump-pgn FILE", 1, 1, DumpPgn},
        {"screenshot", "screenshot FILE.png", 1, 1, Screenshot},
        {"sleep", "sleep <ms>", 1, 1, Sleep},
        {"wait-contains", "wait-contains <object> <text> <ms>", 3, 3, WaitContains},
        {"wait-enabled", "wait-enabled <object> yes|no <ms>", 3, 3, WaitEnabled},
        {"expect-line-colours", "expect-line-colours <object> BBGGRR[,BBGGRR...]", 2, 2,
         ExpectLineColours},
        {"dump-text", "dump-text <object> FILE", 2, 2, DumpText},
        {"touch", "touch FILE", 1, 1, Touch},
        {"wait-file", "wait-file FILE <ms>", 2, 2, WaitFile},
        {"quit", "quit", 0, 0, Quit},
    };
    return table;
}
