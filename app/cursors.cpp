/*
 * Keeps five cursors in a table, filled by LoadCursors, and puts at most one of them over the
 * application as Qt's override cursor. Setting a number first takes off the earlier override,
 * since Qt stacks them.
 */
#include "app/cursors.h"

#include <QGuiApplication>
#include <QPixmap>

#include <array>

#include "app/dmodul.h"

namespace {

struct TCursorEntry {
    const char* File;
    Qt::CursorShape Fallback;
    int HotX, HotY;
};
// The hot spots of the pictures assets/shell draws.
constexpr std::array<TCursorEntry, 4> Entries{{
    {"hand1.png", Qt::PointingHandCursor, 6, 1},
    {"hand2.png", Qt::OpenHandCursor, 12, 10},
    {"hand3.png", Qt::WaitCursor, 12, 10},
    {"lmove.png", Qt::SizeAllCursor, 15, 15},
}};

std::array<QCursor, 5>& Table() {
    // Built at the first call, as a QCursor must not be made before the QGuiApplication exists.
    static std::array<QCursor, 5> table;
    return table;
}

int current = 0;

}  // namespace

void LoadCursors() {
    Table()[0] = QCursor(Qt::ArrowCursor);
    for (std::size_t i = 0; i < Entries.size(); ++i) {
        const TCursorEntry& e = Entries[i];
        const QImage picture = LoadShellPicture(e.File);
        // Entry i becomes number i + 1, because 0 is the arrow: lmove.png, entry 3, is number 4.
        Table()[i + 1] = picture.isNull() ? QCursor(e.Fallback)
                                          : QCursor(QPixmap::fromImage(picture), e.HotX, e.HotY);
    }
}

QCursor CursorShape(int number) {
    if (number < 0 || number >= int(Table().size())) number = 0;
    return Table()[std::size_t(number)];
}

void SetScreenCursorNumber(int number) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    if (number == current) return;
    if (current != 0) QGuiApplication::restoreOverrideCursor();
    // A number out of range, such as -1 or 5, counts as 0.
    current = number < 0 || number > 4 ? 0 : number;
    if (current != 0) QGuiApplication::setOverrideCursor(CursorShape(current));
}

int ScreenCursorNumber() {
    return current;
}
