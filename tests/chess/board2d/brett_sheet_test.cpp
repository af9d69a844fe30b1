// Piece sheets: the fourteen built-in sets, user sheet files of the right and
// the wrong size, and a sheet handed over by the owner.

#include "board_fixture.h"

#include <QFile>
#include <QTemporaryDir>

#include "chess/board2d/piecesheets.h"

namespace {

// These have no alpha byte, so pixels are masked with 0xFFFFFF before they are compared.
constexpr QRgb Red = 0xFF0000, Green = 0x00FF00;

// A user sheet file: 12 cells of `cell` pixels across, each picture filled
// red with its left half green, above a silhouette that covers the cell.
QString WriteUserSheet(const QTemporaryDir& dir, const char* name, int width, int height) {
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::white);
    // The upper s rows hold the pictures and the next s the silhouettes. With an odd height such
    // as 21, s is 10 and the last row stays white from the fill.
    const int s = height / 2;
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < 2 * s; ++y) {
            if (y < s)
                img.setPixel(x, y,
                             (x % (width / 12)) < (width / 24) ? qRgb(0, 255, 0) : qRgb(255, 0, 0));
            else
                img.setPixel(x, y, qRgb(0, 0, 0));
        }
    const QString path = dir.filePath(QString::fromLatin1(name));
    EXPECT_TRUE(img.save(path, "BMP"));
    return path;
}

}  // namespace

// The runs go down one column after another. For set 1, of size 32, that means 384 columns whose
// runs must each add up to exactly 64 pixels; no run may continue into the next column.
TEST(PieceTables, EveryBuiltInSetEndsExactlyAtItsLastByte) {
    const int sizes[] = {32, 21, 25, 29, 33, 37, 40, 45, 49, 54, 58, 64, 72, 80};
    for (int k = 1; k <= board2d::BuiltInPieceSetCount; ++k) {
        const board2d::TPieceRunTable& t = board2d::BuiltInPieceTable(k);
        EXPECT_EQ(t.Size, sizes[k - 1]);
        int i = 0;
        for (int x = 0; x < 12 * t.Size; ++x) {
            int y = 0;
            while (y < 2 * t.Size) {
                // Checked before the read below, so a table that is too short stops the test
                // instead of being read past its end.
                ASSERT_LT(i, t.Length) << "set " << k << " column " << x;
                y += t.Runs[i++];
            }
            ASSERT_EQ(y, 2 * t.Size) << "set " << k << " column " << x;
        }
        // Equality here also rules out bytes left over after the last column.
        EXPECT_EQ(i, t.Length) << "set " << k;
    }
    // Numbers outside 1 to 14 fall back to the first set; comparing addresses shows that it is the
    // same table and not a copy.
    EXPECT_EQ(&board2d::BuiltInPieceTable(0), &board2d::BuiltInPieceTable(1));
    EXPECT_EQ(&board2d::BuiltInPieceTable(15), &board2d::BuiltInPieceTable(1));
    ASSERT_NE(board2d::FindBitmapResource("dot"), nullptr);
    EXPECT_EQ(board2d::FindBitmapResource("nope"), nullptr);
}

TEST_F(BoardTest, BuiltInSetsBuildSheetsOfTheirSize) {
    // F32 comes last because the check after the loop expects its sheet, 384 pixels wide, to
    // remain when User is set.
    const std::pair<TFigurenset, int> sets[] = {
        {WinboardF21, 21}, {WinboardF33, 33}, {WinboardF80, 80}, {F32, 32}};
    for (const auto& [set, size] : sets) {
        board->SetFiguren(set);
        EXPECT_EQ(board->Figuren(), set);
        EXPECT_EQ(board->PieceSheet().Width(), 12 * size);
        EXPECT_EQ(board->PieceSheet().Height(), 2 * size);
        EXPECT_EQ(board->PieceSheet().PixelFormat(), vcl::TPixelFormat::pf16bit);
        // Columns start white: the top-left pixel of every cell.
        for (int n = 0; n < 12; ++n)
            EXPECT_EQ(board->PieceSheet().Pixel(n * size, 0), QColor(Qt::white));
    }
    board->SetFiguren(User);  // only stored
    EXPECT_EQ(board->Figuren(), User);
    EXPECT_EQ(board->PieceSheet().Width(), 12 * 32);
}

TEST_F(BoardTest, UserSheetOfTheRightSizeIsShown) {
    QTemporaryDir dir;
    // 120 by 21 gives cells of 10 pixels plus a spare row. Stretched to a 32-pixel square, column
    // 2 falls in the green half and column 29 in the red one.
    const QString path = WriteUserSheet(dir, "pieces.bmp", 120, 21);
    board->SetUserFiguren(path);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(board->Figuren(), User);
    EXPECT_EQ(board->UserFiguren(), path);
    // The picture covers the whole square: left half green, right half red.
    const QImage e1 = SquareImage(*board, Cell("e1"));
    EXPECT_EQ(e1.pixel(2, 16) & 0xFFFFFF, Green);
    EXPECT_EQ(e1.pixel(29, 16) & 0xFFFFFF, Red);
    EXPECT_EQ(CountColor(SquareImage(*board, Cell("e4")), Red), 0);

    // The same name again does nothing, even when the file changed.
    WriteUserSheet(dir, "pieces.bmp", 240, 40);
    board->SetUserFiguren(path);
    // Loading the rewritten file would have given a width of 240.
    EXPECT_EQ(board->PieceSheet().Width(), 120);
    EXPECT_TRUE(messages.empty());
}

TEST_F(BoardTest, RefusedUserSheetsKeepTheCurrentSheet) {
    QTemporaryDir dir;
    QFile garbage(dir.filePath("garbage.bmp"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // The text starts with the two letters that mark a BMP file, but no valid header follows, so
    // the file exists and still cannot be decoded.
    garbage.write("BM this is not a bitmap at all");
    // Closing writes the buffered bytes out before the board opens the file.
    garbage.close();
    struct Case {
        QString file;
        // Messages are compared in order. The undecodable file gives two, the load failure and
        // then the size complaint, while the missing file gives just one.
        std::vector<QString> expected;
    };
    const QString badSize = QStringLiteral("Ungültige Maße der Bitmap.");
    const Case cases[] = {
        {WriteUserSheet(dir, "narrow.bmp", 119, 21), {badSize}},
        {WriteUserSheet(dir, "low.bmp", 120, 19), {badSize}},
        {WriteUserSheet(dir, "tall.bmp", 2424, 202), {badSize}},
        {dir.filePath("missing.bmp"), {QStringLiteral("File not found.")}},
        {garbage.fileName(), {QStringLiteral("Bitmap konnte nicht geladen werden."), badSize}},
    };
    const QImage shown = board->Picture().Image();
    for (const Case& c : cases) {
        // Messages pile up across calls, so each case starts with an empty list.
        messages.clear();
        board->SetUserFiguren(c.file);
        EXPECT_EQ(messages, c.expected) << c.file.toStdString();
        // A refusal must leave the chosen set, the stored file name, the sheet and the picture as
        // they were.
        EXPECT_EQ(board->Figuren(), F32);
        EXPECT_TRUE(board->UserFiguren().isEmpty());
        EXPECT_EQ(board->PieceSheet().Width(), 12 * 32);
        EXPECT_TRUE(SameImage(board->Picture().Image(), shown));
    }
    // The smallest and largest accepted sheets.
    messages.clear();
    board->SetUserFiguren(WriteUserSheet(dir, "small.bmp", 120, 20));
    // 201 rows are two rows of 100-pixel cells and one spare, which the sheet keeps. The list is
    // not cleared between the two loads, so a complaint about either would show.
    board->SetUserFiguren(WriteUserSheet(dir, "large.bmp", 1200, 201));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(board->PieceSheet().Height(), 201);
}

TEST_F(BoardTest, AssignedSheetIsDrawnWithItsKeyColourTransparent) {
    // 12 cells of 16 x 16 in one row: blue ($FF0000) with a green centre.
    vcl::TBitmap sheet(12 * 16, 16);
    sheet.FillRect(QRect(0, 0, 12 * 16, 16), QColor(0, 0, 255));
    // The green centre covers pixels 4 to 11 of each cell. Doubled in size it covers 8 to 23 of
    // the square, which gives the 16 * 16 green pixels counted below.
    for (int n = 0; n < 12; ++n) sheet.FillRect(QRect(n * 16 + 4, 4, 8, 8), QColor(0, 255, 0));
    board->SetUserFiguren(QString());  // only stored
    board->AssignPieceSheet(sheet, User);
    EXPECT_EQ(board->Figuren(), User);
    board->RedrawAll();
    const QImage e1 = SquareImage(*board, Cell("e1"));  // dark square, cell stretched 2x
    EXPECT_EQ(e1.pixel(16, 16) & 0xFFFFFF, Green);
    // Pixel (2, 2) comes from the blue border of the cell, so the dark square's own colour must
    // show through there.
    EXPECT_EQ(e1.pixel(2, 2) & 0xFFFFFF, 0xC0C0C0u);
    EXPECT_EQ(CountColor(e1, Green), 16 * 16);
    EXPECT_EQ(CountColor(e1, 0x0000FF), 0);
    // A black piece is checked too, since it is drawn from a different cell of the sheet than the
    // white king.
    const QImage d8 = SquareImage(*board, Cell("d8"));
    EXPECT_EQ(CountColor(d8, Green), 16 * 16);
    EXPECT_EQ(CountColor(SquareImage(*board, Cell("e4")), Green), 0);
}
