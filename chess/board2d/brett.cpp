/*
 * Draws the board into an off-screen bitmap, which paintEvent copies to the widget. Setters change
 * the state and call Redraw: a forced redraw draws all 64 squares, an unforced one just those
 * whose piece differs from lastDrawn_. Each square gets its background first and its piece after
 * it. While the widget is hidden, a forced redraw stores a record of the drawing state instead,
 * and EnsurePicture draws from that record before the bitmap is next used. Rectangles are numbered
 * by display square, so mirroring changes the lookup and not the rectangles.
 */
#include "chess/board2d/brett.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPainter>

#include <cstdlib>

#include "chess/board2d/piecesheets.h"
#include "platform/vcl/vclcursor.h"

namespace {

// Differs from every piece code and from OffBoard, so a playing cell holding it is drawn by the
// next unforced redraw.
constexpr int NeverDrawn = -100;
constexpr TColor SheetKeyColor = 0xFF0000;  // $FF0000 of an assigned sheet
constexpr TColor DotKeyColor = 0xFFFFFF;

// TColor keeps red in its low byte, so 0xFF0000 becomes pure blue here.
QColor ToQColor(TColor c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// One handler serves all boards. The local static is built on first use, so a handler can be set
// before any board exists.
TBrett::TMessageHandler& MessageHandler() {
    static TBrett::TMessageHandler handler;
    return handler;
}

// Without a handler the message box is modal, and the caller waits until it is closed. Setting an
// empty handler brings the box back.
void ShowError(const QString& message) {
    if (MessageHandler()) {
        MessageHandler()(message);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), message, QMessageBox::Ok);
    box.exec();
}

}  // namespace

void TBrett::SetMessageHandler(TMessageHandler handler) {
    MessageHandler() = std::move(handler);
}

TBrett::TBrett(QWidget* parent)
    : QWidget(parent),
      picture_(8 * 32, 8 * 32, vcl::TPixelFormat::pf32bit),
      tile_(32, 32),
      // The background under a dragged piece keeps the picture's own colours.
      saveUnder_(32, 32, vcl::TPixelFormat::pf32bit) {
    picture_.FillRect(QRect(0, 0, picture_.Width(), picture_.Height()), Qt::white);
    if (const board2d::TBitmapResource* dot = board2d::FindBitmapResource("dot")) {
        QImage image(dot->Width, dot->Height, QImage::Format_RGB32);
        // The alpha byte is forced to opaque; white pixels drop out later through the key colour,
        // not through alpha.
        for (int y = 0; y < dot->Height; ++y)
            for (int x = 0; x < dot->Width; ++x)
                image.setPixel(x, y, 0xFF000000u | dot->Pixels[y * dot->Width + x]);
        dot_.SetImage(image);
    }
    dot_.Transparent = true;
    dot_.TransparentColor = ToQColor(DotKeyColor);

    position_ = StartBoard;
    // Border cells hold the value they have in position_, while playing cells get NeverDrawn, so
    // the first unforced redraw covers all 64 squares.
    lastDrawn_.fill(OffBoard);
    for (int s = 0; s < 64; ++s) lastDrawn_[SquareToCell(s)] = NeverDrawn;
    ComputeRects();
    setFixedSize(8 * size_, 8 * size_);
    setMouseTracking(true);  // the chosen set-up piece follows the mouse
}

TBrett::~TBrett() = default;

QSize TBrett::sizeHint() const {
    return QSize(8 * size_, 8 * size_);
}

// Display square 0 is at the bottom left: at size 32 it spans x 0 to 32 and y 224 to 256. Must run
// again after each change of size_, since all drawing and hit testing reads rects_.
void TBrett::ComputeRects() {
    for (int d = 0; d < 64; ++d) {
        const int c = d % 8, r = d / 8;
        rects_[d] = {c * size_, (7 - r) * size_, c * size_ + size_, (7 - r) * size_ + size_};
    }
}

// ---- Properties -------------------------------------------------------------

void TBrett::SetFiguren(TFigurenset value) {
    // User only records the choice; the sheet shown now stays until a file or a bitmap replaces
    // it.
    if (value == User) {
        figuren_ = User;
        return;
    }
    if (value > WinboardF80) value = F32;
    if (value == figuren_) return;
    BuildSheet(value);
    figuren_ = value;
    Redraw(true);
    // Forgetting the name lets SetUserFiguren load the same file again; with the name kept, it
    // would return early as unchanged.
    userFiguren_.clear();
}

// Decodes the run lengths column by column into a sheet of 12 x 2 cells. Runs alternate white and
// black, and each column starts white, so a column that begins black needs a first run of 0. At
// size 32 a column has 64 rows, and runs 10, 4, 50 blacken rows 10 to 13. If the table ends early,
// the rest stays white.
void TBrett::BuildSheet(int set) {
    vcl::TWaitCursor wait;
    const board2d::TPieceRunTable& table = board2d::BuiltInPieceTable(set);
    const int s = table.Size;
    QImage sheet(12 * s, 2 * s, QImage::Format_RGB16);
    sheet.fill(Qt::white);
    int next = 0;
    for (int x = 0; x < 12 * s; ++x) {
        int y = 0;
        bool black = false;
        while (y < 2 * s && next < table.Length) {
            const int run = table.Runs[next++];
            for (int i = 0; i < run && y + i < 2 * s; ++i)
                if (black) sheet.setPixel(x, y + i, 0);
            y += run;
            black = !black;
        }
    }
    sheet_.SetImage(sheet);
    sheetKeyed_ = false;
}

void TBrett::SetUserFiguren(const QString& fileName) {
    if (fileName.isEmpty() || fileName == userFiguren_) {
        userFiguren_ = fileName;
        return;
    }
    if (!QFileInfo(fileName).isFile()) {
        ShowError(QStringLiteral("File not found."));
        return;
    }
    // A refused file keeps the sheet that is shown now.
    if (!LoadUserSheet(fileName)) return;
    Redraw(true);
    figuren_ = User;
    userFiguren_ = fileName;
}

bool TBrett::LoadUserSheet(const QString& fileName) {
    vcl::TBitmap loaded(0, 0);
    if (!loaded.LoadFromFile(fileName))
        ShowError(QStringLiteral("Bitmap konnte nicht geladen werden."));
    // The sheet is two rows of 12 cells, so half its height is the cell size: 480 x 80 pixels give
    // 40. The member sheet is replaced only after these checks.
    const int s = loaded.Height() / 2;
    if (loaded.Empty() || s < 10 || s > 100 || loaded.Width() < 12 * s) {
        ShowError(QStringLiteral("Ungültige Maße der Bitmap."));
        return false;
    }
    sheet_.SetImage(loaded.Image());
    sheetKeyed_ = false;
    return true;
}

void TBrett::SetGroesse(std::int8_t value) {
    // Widening to int first keeps abs defined for -128. The sign is dropped, so -40 means 40, and
    // sizes outside 10 to 99 are ignored.
    const int g = std::abs(int(value));
    if (g == size_ || g <= 9 || g >= 100) return;
    setFixedSize(8 * g, 8 * g);
    // A deferred picture has been freed and gets its size when it is drawn, so there is nothing to
    // resize.
    if (!pictureDeferred_) picture_.SetSize(8 * g, 8 * g);
    saveUnder_.SetSize(g, g);
    size_ = g;
    ComputeRects();
    Redraw(true);
}

void TBrett::SetGrundstellung(bool value) {
    for (int s = 0; s < 64; ++s) {
        const int cell = SquareToCell(s);
        position_[cell] = value ? StartBoard[cell] : Empty;
    }
    // The two reserved bytes outlive the reset of the move record.
    const std::uint8_t keep11 = zug_.Reserved1, keep12 = zug_.Reserved2;
    zug_ = TZug{};
    zug_.CastlingRights = 31;
    zug_.SideToMove = 1;
    zug_.Reserved1 = keep11;
    zug_.Reserved2 = keep12;
    // The handler gets the position and the record by reference and may change both, so the redraw
    // comes after it. Grundstellung() still returns the old value during the call.
    if (OnNewPosition) OnNewPosition(this, position_, zug_, 1);
    Redraw(false);
    grundstellung_ = value;
}

void TBrett::SetWhiteSquareColor(TColor color) {
    if (color == whiteColor_) return;
    whiteColor_ = color;
    // Forced, because lastDrawn_ tracks pieces only and would not notice a new colour.
    Redraw(true);
}

void TBrett::SetBlackSquareColor(TColor color) {
    if (color == blackColor_) return;
    blackColor_ = color;
    Redraw(true);
}

void TBrett::SetWhiteSquarePattern(const vcl::TBitmap* pattern) {
    // A caller may pass the board's own pattern back. Clearing it first would then destroy the
    // source, so that case only redraws.
    if (pattern != &whitePattern_) {
        whitePattern_ = vcl::TBitmap(0, 0);
        if (pattern) whitePattern_.SetImage(pattern->Image());
    }
    Redraw(true);
}

void TBrett::SetBlackSquarePattern(const vcl::TBitmap* pattern) {
    if (pattern != &blackPattern_) {
        blackPattern_ = vcl::TBitmap(0, 0);
        if (pattern) blackPattern_.SetImage(pattern->Image());
    }
    Redraw(true);
}

// ---- Position -----------------------------------------------------------------

void TBrett::SetSquare(int cell, int piece) {
    if (cell < 0 || cell > 119) throw RangeError();
    position_[cell] = piece;
}

void TBrett::ClearPosition() {
    for (int s = 0; s < 64; ++s) position_[SquareToCell(s)] = Empty;
    Redraw(true);
}

bool TBrett::OwnPiece(int cell) const {
    // Equal signs give a positive product: a black rook, -2, with Black to move, -1, gives 2. An
    // empty cell gives 0. The cell must be a playing one, since OffBoard is positive too.
    return position_[cell] * zug_.SideToMove > 0;
}

// ---- Drawing --------------------------------------------------------------------

void TBrett::Redraw(bool force) {
    if (force && !isVisible()) {
        DeferPicture();
        // The record counts as drawn, because EnsurePicture will draw this very position. A later
        // unforced redraw then adds only the squares changed since.
        lastDrawn_ = position_;
        update();
        return;
    }
    // A complete redraw does not need the picture it replaces.
    if (force && pictureDeferred_) {
        // The flag is cleared before the loop; otherwise the first DrawSquare would draw the whole
        // recorded board just to have it painted over.
        pictureDeferred_ = false;
        deferred_ = TDeferredPicture{};
        picture_ = vcl::TBitmap(8 * size_, 8 * size_, vcl::TPixelFormat::pf32bit);
    }
    for (int s = 0; s < 64; ++s) {
        const int cell = SquareToCell(s);
        if (!force && lastDrawn_[cell] == position_[cell]) continue;
        DrawSquare(s);
        DrawPiece(s, position_[cell]);
    }
    lastDrawn_ = position_;
    update();
}

// Changeable state that the drawing methods read needs an entry here and in the exchange in
// EnsurePicture. If one is missing, the deferred picture shows its later value instead of the
// recorded one.
void TBrett::DeferPicture() {
    TDeferredPicture& d = deferred_;
    d.Position = position_;
    d.Size = size_;
    d.Mirror = mirror_;
    d.Marks = marks_;
    d.ClickMode = clickMode_;
    // Stored as a value because the flag belongs to the owner and can change before the picture is
    // drawn.
    d.SetupActive = SetupActive();
    d.ClickFirst = clickFirst_;
    d.ClickSecond = clickSecond_;
    d.FrameColor = FrameColor;
    d.WhiteColor = whiteColor_;
    d.BlackColor = blackColor_;
    d.WhitePattern = whitePattern_;
    d.BlackPattern = blackPattern_;
    d.Sheet = sheet_;
    d.SheetKeyed = sheetKeyed_;
    pictureDeferred_ = true;
    picture_ = vcl::TBitmap(0, 0, vcl::TPixelFormat::pf32bit);
}

void TBrett::EnsurePicture() {
    if (!pictureDeferred_) return;
    // Cleared first because DrawSquare and DrawPieceAt call this method again; with the flag still
    // set they would recurse without end.
    pictureDeferred_ = false;
    // The recorded state in place of the board's own while the squares are
    // drawn as Redraw(true) drew them.
    TDeferredPicture d = std::move(deferred_);
    deferred_ = TDeferredPicture{};
    TBoardSetupState setup;
    setup.SetupActive = d.SetupActive;
    TBoardSetupState* const ownSetup = setup_;
    // Swapping instead of copying lets the same lambda run twice: the first call puts the recorded
    // state in place, the second gives the board its own state back.
    const auto exchange = [&] {
        std::swap(position_, d.Position);
        std::swap(size_, d.Size);
        std::swap(mirror_, d.Mirror);
        std::swap(marks_, d.Marks);
        std::swap(clickMode_, d.ClickMode);
        std::swap(clickFirst_, d.ClickFirst);
        std::swap(clickSecond_, d.ClickSecond);
        std::swap(FrameColor, d.FrameColor);
        std::swap(whiteColor_, d.WhiteColor);
        std::swap(blackColor_, d.BlackColor);
        std::swap(whitePattern_, d.WhitePattern);
        std::swap(blackPattern_, d.BlackPattern);
        std::swap(sheet_, d.Sheet);
        std::swap(sheetKeyed_, d.SheetKeyed);
    };
    exchange();
    setup_ = &setup;
    // rects_ depends on size_, so it is rebuilt after each exchange.
    ComputeRects();
    picture_ = vcl::TBitmap(8 * size_, 8 * size_, vcl::TPixelFormat::pf32bit);
    // Redraw(true) cannot be used here: on a hidden board it would defer again. This loop also
    // leaves lastDrawn_ alone.
    for (int s = 0; s < 64; ++s) {
        DrawSquare(s);
        DrawPiece(s, position_[SquareToCell(s)]);
    }
    setup_ = ownSetup;
    exchange();
    ComputeRects();
    // A size set since keeps its own picture size, as SetGroesse gives it.
    if (picture_.Width() != 8 * size_) picture_.SetSize(8 * size_, 8 * size_);
}

// The reference is to the member itself, so later drawing shows through it, and a forced redraw of
// a hidden board empties it. Call again instead of keeping it.
const vcl::TBitmap& TBrett::Picture() const {
    const_cast<TBrett*>(this)->EnsurePicture();
    return picture_;
}

void TBrett::RedrawAll() {
    Redraw(true);
}

void TBrett::RedrawSquare(int cell) {
    // Border cells are ignored as well, since CellToSquare has no valid square for them.
    if (cell < 0 || cell > 119 || !IsPlayingCell(cell)) return;
    const int s = CellToSquare(cell);
    DrawSquare(s);
    DrawPiece(s, position_[cell]);
    lastDrawn_[cell] = position_[cell];
    update();
}

void TBrett::DrawSquare(int square) {
    EnsurePicture();
    const int d = DisplaySquare(square);
    const QRect rect = rects_[d].ToQRect();
    // The colour follows the display square: 0 gives 0 + 0, dark, and 1 gives 1 + 0, light.
    // Mirroring turns the sum into 14 minus itself, so the parity and each square's colour stay
    // the same.
    const bool dark = (d % 8 + d / 8) % 2 == 0;
    const vcl::TBitmap& pattern = dark ? blackPattern_ : whitePattern_;
    if (pattern.Empty())
        picture_.FillRect(rect, ToQColor(dark ? blackColor_ : whiteColor_));
    else
        picture_.StretchDraw(rect, pattern);

    const int cell = SquareToCell(square);
    // The background has just covered any frame, so it is drawn again here. A click cell of 0
    // means none and never equals a playing cell.
    if (clickMode_ && !SetupActive() && (cell == clickFirst_ || cell == clickSecond_))
        DrawFrame(cell);

    if (dot_.Empty()) return;
    // Each call draws the dots of all marks, not just its own. They are centred: a dot 8 wide in a
    // square from 64 to 96 starts at (64 + 96 - 8) / 2 = 76.
    for (int mark : marks_) {
        const TSquareRect& r = rects_[DisplaySquare(mark)];
        picture_.Draw((r.Left + r.Right - dot_.Width()) / 2, (r.Top + r.Bottom - dot_.Height()) / 2,
                      dot_);
    }
}

void TBrett::DrawPiece(int square, int piece) {
    const TSquareRect& r = rects_[DisplaySquare(square)];
    DrawPieceAt(QPoint(r.Left, r.Top), piece);
}

void TBrett::DrawPieceAt(const QPoint& topLeft, int piece) {
    EnsurePicture();
    if (piece == 0 || piece < -6 || piece > 6 || sheet_.Empty()) return;
    const int w = sheet_.Width() / 12;
    if (w <= 0) return;
    // White pieces use columns 1 to 6 and Black 7 to 12: piece -4 becomes 10, whose cell starts at
    // 9 x w.
    const int n = piece > 0 ? piece : -piece + 6;
    const QRect cellRect((n - 1) * w, 0, w, sheet_.Height());
    cell_.SetSize(w, sheet_.Height());
    cell_.CopyRect(QRect(0, 0, w, sheet_.Height()), sheet_, cellRect);
    tile_.SetSize(size_, size_);
    const QRect whole(0, 0, size_, size_);

    if (sheetKeyed_) {
        // One row of square pieces; the key colour shows the board through.
        tile_.CopyRect(whole, cell_, QRect(0, 0, cell_.Width(), cell_.Height()));
        tile_.Transparent = true;
        tile_.TransparentColor = ToQColor(SheetKeyColor);
        picture_.Draw(topLeft.x(), topLeft.y(), tile_);
        return;
    }
    // Pictures over silhouettes: the picture is drawn where its silhouette
    // is black, so that the square shows around the piece.
    const int s = sheet_.Height() / 2;
    if (s <= 0) return;
    tile_.CopyRect(whole, cell_, QRect(0, 0, w, s));
    vcl::TBitmap mask(size_, size_);
    mask.CopyRect(whole, cell_, QRect(0, s, w, s));
    // The format needs an alpha channel, because the loop below writes 0 to make light silhouette
    // pixels fully transparent. Picture and silhouette are already scaled to the same size, so
    // their pixels match one to one.
    QImage piecePicture = tile_.Image().convertToFormat(QImage::Format_ARGB32);
    const QImage& maskImage = mask.Image();
    for (int y = 0; y < size_; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(piecePicture.scanLine(y));
        for (int x = 0; x < size_; ++x)
            if (qGray(maskImage.pixel(x, y)) >= 128) line[x] = 0;
    }
    QPainter painter(&picture_.Image());
    painter.drawImage(topLeft, piecePicture);
}

void TBrett::DrawFrame(int cell) {
    EnsurePicture();
    const TSquareRect& r = rects_[DisplaySquare(CellToSquare(cell))];
    // A QRect made from two points includes both, so a square from 32 to 64 gives 33 to 63, and
    // both corners lie inside the square.
    picture_.FrameRect(QRect(QPoint(r.Left + 1, r.Top + 1), QPoint(r.Right - 1, r.Bottom - 1)),
                       ToQColor(FrameColor), 2);
}

// There is a single buffer, so each save replaces the last one. RestoreUnder must get the same
// rectangle to put the pixels back in place; it may be larger than a square.
void TBrett::SaveUnder(const TSquareRect& rect) {
    EnsurePicture();
    saveUnder_.SetSize(std::max(size_, rect.Width()), std::max(size_, rect.Height()));
    saveUnder_.CopyRect(QRect(0, 0, rect.Width(), rect.Height()), picture_, rect.ToQRect());
}

void TBrett::RestoreUnder(const TSquareRect& rect) {
    EnsurePicture();
    if (rect.Width() <= 0 || rect.Height() <= 0) return;
    picture_.CopyRect(rect.ToQRect(), saveUnder_, QRect(0, 0, rect.Width(), rect.Height()));
}

void TBrett::ToggleMirror() {
    mirror_ = !mirror_;
    // Only the click selection is dropped. Marks are board squares and move with the mirrored
    // board.
    clickFirst_ = clickSecond_ = 0;
    Redraw(true);
}

void TBrett::SetClickMode(bool on) {
    if (on == clickMode_) return;
    clickMode_ = on;
    // The mode is already off here, so redrawing the first clicked square removes its frame.
    if (!on && clickFirst_ != 0) RedrawSquare(clickFirst_);
}

void TBrett::MarkSquare(int cell) {
    if (!IsPlayingCell(cell)) throw RangeError();
    // Takes a cell but stores a square index, which is what DrawSquare looks up.
    marks_.push_back(CellToSquare(cell));
    RedrawSquare(cell);
}

void TBrett::ClearMarks() {
    if (marks_.empty()) return;
    marks_.clear();
    // Forced, because removed dots change no piece and an unforced redraw would skip their
    // squares.
    Redraw(true);
}

// Nothing is redrawn here, so the new pieces appear with the next redraw. A later SetFiguren with
// the same value returns early and keeps this sheet.
void TBrett::AssignPieceSheet(const vcl::TBitmap& sheet, TFigurenset value) {
    sheet_.SetImage(sheet.Image());
    sheetKeyed_ = true;
    tile_.Transparent = true;
    tile_.TransparentColor = ToQColor(SheetKeyColor);
    cell_.SetSize(sheet_.Width() / 12, sheet_.Height());
    figuren_ = value;
    userFiguren_.clear();
}

int TBrett::SquareAt(int x, int y) const {
    for (int d = 0; d < 64; ++d) {
        const TSquareRect& r = rects_[d];
        // Both edges count and the first match wins, so at size 32 the point x = 32, y = 240
        // belongs to display square 0, not 1. The result 63 - d undoes the mapping of
        // DisplaySquare.
        if (r.Left <= x && x <= r.Right && r.Top <= y && y <= r.Bottom) return mirror_ ? 63 - d : d;
    }
    return -1;
}

void TBrett::paintEvent(QPaintEvent*) {
    // A board redrawn while hidden gets its picture here, at the first paint after it is shown.
    EnsurePicture();
    QPainter painter(this);
    painter.drawImage(rect(), picture_.Image());
}
