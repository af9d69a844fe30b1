/*
 * Drives a TBrett from tests and reads back what it drew. SetUp builds the board with callbacks
 * that play its owner; Press, MoveTo and Release send it mouse events through Send, and Drag and
 * Click are built from those. A test then looks at the fields the callbacks filled or at squares
 * cut out of the picture. Cells and squares are separate numberings, so a cell goes through
 * CellToSquare before its rectangle is looked up.
 */
#include "board_fixture.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>

void EnsureApplication() {
    if (QApplication::instance()) return;
    // QApplication keeps using argc and argv for as long as it lives, so they are static; the
    // application itself stays until the process ends.
    static int argc = 1;
    static char name[] = "board2d_test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

QString TestOutputDir() {
    const QString dir = QStringLiteral(REDUDE_TEST_OUTPUT_DIR) + QStringLiteral("/board2d");
    QDir().mkpath(dir);
    return dir;
}

int Cell(const char* square) {
    // Rank first, then the file counted from 1: "e4" becomes CellOf(4, 5).
    return CellOf(square[1] - '0', square[0] - 'a' + 1);
}

QImage SquareImage(const TBrett& board, int cell) {
    const int s = CellToSquare(cell);
    // A mirrored board shows square s in rectangle 63 - s, so a1 (0) is found at 63.
    const TSquareRect& r = board.SquareRect(board.Mirrored() ? 63 - s : s);
    return board.Picture().Image().copy(r.ToQRect()).convertToFormat(QImage::Format_RGB32);
}

int CountColor(const QImage& image, QRgb color) {
    // The masks drop alpha, so 0xFFFFFF and qRgb(255, 255, 255) both count white.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF)) ++n;
    return n;
}

::testing::AssertionResult SameImage(const QImage& a, const QImage& b) {
    // Ends here on different sizes, before pixel() could be asked for a point outside b.
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "sizes " << a.width() << "x" << a.height()
                                             << " and " << b.width() << "x" << b.height();
    int n = 0;
    QRect where;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF)) {
                ++n;
                where |= QRect(x, y, 1, 1);
            }
    if (n == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << n << " pixels differ within (" << where.left() << "," << where.top() << ")-("
           << where.right() << "," << where.bottom() << ")";
}

QRgb SquareColorAt(const TBrett& board, int cell) {
    return SquareImage(board, cell).pixel(0, 0) & 0xFFFFFF;
}

void BoardTest::SetUp() {
    EnsureApplication();
    // The handler is static and captures this fixture, so TearDown has to remove it.
    TBrett::SetMessageHandler([this](const QString& m) { messages.push_back(m); });
    board = std::make_unique<TBrett>();
    board->SetFiguren(F32);
    board->OnMoveTry = [this](TBrett* sender, bool& legal) {
        const TZug z = sender->GetZug();
        tried.emplace_back(z.From, z.To);
        legal = acceptMoves;
        if (legal && !sender->SetupMode()) {
            // Moves one piece and overwrites the target; a castling rook or a pawn taken en
            // passant is not handled. In setup mode a move is accepted but not written here.
            TRedudebrett& b = *sender->StellungPtr();
            b[z.To] = b[z.From];
            b[z.From] = Empty;
        }
    };
    board->OnMoveDone = [this](TBrett*) { ++movesDone; };
    board->SetGrundstellung(true);
    board->SetZug([] {
        TZug z;
        z.CastlingRights = CastleAll;
        z.SideToMove = 1;
        return z;
    }());
    board->RedrawAll();
}

void BoardTest::TearDown() {
    // The board goes first, while the handler and the fields its callbacks write to still exist.
    board.reset();
    TBrett::SetMessageHandler(nullptr);
}

void BoardTest::SetPosition(const std::vector<std::pair<const char*, int>>& pieces, int side,
                            std::uint8_t castling) {
    TRedudebrett b = EmptyBoard;
    for (const auto& [square, piece] : pieces) b[Cell(square)] = piece;
    board->SetStellung(b);
    TZug z;
    z.CastlingRights = castling;
    z.SideToMove = static_cast<std::int8_t>(side);
    board->SetZug(z);
    board->RedrawAll();
}

QPoint BoardTest::Centre(int cell) const {
    const int s = CellToSquare(cell);
    const TSquareRect& r = board->SquareRect(board->Mirrored() ? 63 - s : s);
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

namespace {
void Send(QWidget* w, QEvent::Type type, const QPoint& at, Qt::MouseButton button,
          Qt::MouseButtons buttons, Qt::KeyboardModifiers keys) {
    QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, buttons, keys);
    // sendEvent runs the handlers before it returns, so a test can check results at once and the
    // event may live on the stack.
    QApplication::sendEvent(w, &event);
}
}  // namespace

void BoardTest::Press(const QPoint& at, Qt::KeyboardModifiers keys) {
    Send(board.get(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, keys);
}

void BoardTest::MoveTo(const QPoint& at, Qt::KeyboardModifiers keys, Qt::MouseButtons held) {
    Send(board.get(), QEvent::MouseMove, at, Qt::NoButton, held, keys);
}

void BoardTest::Release(const QPoint& at, Qt::KeyboardModifiers keys) {
    Send(board.get(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, keys);
}

void BoardTest::Drag(int fromCell, int toCell, Qt::KeyboardModifiers keys) {
    const QPoint a = Centre(fromCell), b = Centre(toCell);
    Press(a, keys);
    // Two moves make the drag pass a point in between: unmirrored at square size 32, e2 to e4 goes
    // from (144, 208) through (144, 176) to (144, 144).
    MoveTo((a + b) / 2, keys);
    MoveTo(b, keys);
    Release(b, keys);
}

void BoardTest::Click(int cell, Qt::KeyboardModifiers keys) {
    Press(Centre(cell), keys);
    Release(Centre(cell), keys);
}
