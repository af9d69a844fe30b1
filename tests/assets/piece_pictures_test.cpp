// The 2D piece pictures: made again and compared with the build's, their
// sizes and key, and each of the build's sheets on the 2D board in the start
// position.
#include <gtest/gtest.h>

#include "chess/board.h"
#include "chess/board2d/brett.h"
#include "platform/vcl/vclbitmap.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdlib>
#include <string>

namespace {

constexpr QRgb kBlue = 0x0000FF;

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class PiecePictures : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "assets_piece_pictures_test";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }
    // The build's copy in the program folder.
    static QString Built(const QString& name) {
        return QString(REDUDE_PROGRAM_DIR) + "/Textures/" + name;
    }
};

TEST_F(PiecePictures, FilesAreRowsOfKeyedCellsMadeAlike) {
    // A second run into a temporary folder.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* category : {"sheets-2d", "glyphs"}) {
        const std::string cmd = std::string(PIECE_PICTURES_GENERATE) + " " + category + " --out " +
                                dir.path().toStdString() + " --manifest " + MANIFEST_DIR + "/" +
                                category + ".txt > /dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << category;
    }
    struct Case {
        const char* file;
        int cells;
        int size;
    };
    const Case cases[] = {
        {"fig2d0.bmp", 12, 64},  {"fig2d1.bmp", 12, 64},  {"fig2d2.bmp", 12, 64},
        {"fig2d3.bmp", 12, 64},  {"fig2d4.bmp", 12, 64},  {"fig2d5.bmp", 12, 64},
        {"fig2d6.bmp", 12, 64},  {"fig2d7.bmp", 12, 64},  {"fig2d8.bmp", 12, 64},
        {"fig2d9w.bmp", 6, 64},  {"fig2d9s.bmp", 6, 64},  {"fig2d10w.bmp", 6, 64},
        {"fig2d10s.bmp", 6, 64}, {"fig2d11w.bmp", 6, 64}, {"fig2d11s.bmp", 6, 64},
        {"fig2d12w.bmp", 6, 64}, {"fig2d12s.bmp", 6, 64}, {"redudew.bmp", 1, 24},
        {"redudes.bmp", 1, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray bytes = ReadAll(QDir(dir.path()).filePath(QString("Textures/") + c.file));
        ASSERT_GT(bytes.size(), 54);
        EXPECT_TRUE(bytes == ReadAll(Built(c.file)));
        EXPECT_EQ(bytes.mid(0, 2), QByteArray("BM"));
        EXPECT_EQ(int(std::uint8_t(bytes[28])), 24);  // bits per pixel
        QImage image;
        ASSERT_TRUE(image.loadFromData(bytes, "BMP"));
        ASSERT_EQ(image.size(), QSize(c.cells * c.size, c.size));
        for (int cell = 0; cell < c.cells; ++cell) {
            // Key in the corners, a piece in the middle.
            const int x0 = cell * c.size;
            EXPECT_EQ(image.pixel(x0, 0) & 0xFFFFFF, kBlue);
            EXPECT_EQ(image.pixel(x0 + c.size - 1, 0) & 0xFFFFFF, kBlue);
            int piece = 0;
            for (int y = 0; y < c.size; ++y)
                for (int x = x0; x < x0 + c.size; ++x)
                    piece += (image.pixel(x, y) & 0xFFFFFF) != kBlue;
            EXPECT_GT(piece, c.size * c.size / 12) << "cell " << cell;
        }
    }
}

// The board draws its squares and each sheet's pieces, key left out.
TEST_F(PiecePictures, SheetsOnTheBoardShowNoKeyAndTheSquareAroundAPawn) {
    struct Case {
        QString white, black;  // black empty: one sheet with both rows side by side
    };
    std::vector<Case> cases;
    for (int c = 0; c <= 8; ++c) cases.push_back({QString("fig2d%1.bmp").arg(c), QString()});
    for (int c = 9; c <= 12; ++c)
        cases.push_back({QString("fig2d%1w.bmp").arg(c), QString("fig2d%1s.bmp").arg(c)});
    TBrett board;
    board.resize(8 * 64, 8 * 64);
    board.SetGrundstellung(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.white.toStdString());
        QImage sheet = QImage(Built(c.white)).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(sheet.isNull());
        if (!c.black.isEmpty()) {
            // The game joins the two rows of a creature class side by side.
            const QImage black(Built(c.black));
            QImage joined(sheet.width() + black.width(), sheet.height(), QImage::Format_RGB32);
            QPainter p(&joined);
            p.drawImage(0, 0, sheet);
            p.drawImage(sheet.width(), 0, black);
            p.end();
            sheet = joined;
        }
        ASSERT_EQ(sheet.width(), 12 * 64);
        vcl::TBitmap bitmap(sheet.width(), sheet.height());
        bitmap.SetImage(sheet);
        board.AssignPieceSheet(bitmap, board.Figuren());
        board.RedrawAll();
        const QImage shown = board.Picture().Image().convertToFormat(QImage::Format_RGB32);
        int blue = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) blue += (shown.pixel(x, y) & 0xFFFFFF) == kBlue;
        EXPECT_EQ(blue, 0);
        // e2 holds a white pawn and e4, of the same colour, nothing: the
        // square's own colour shows at e2's corners but not in its middle.
        const QRect e2 = board.SquareRect(CellToSquare(CellOf(2, 5))).ToQRect();
        const QRect e4 = board.SquareRect(CellToSquare(CellOf(4, 5))).ToQRect();
        const QRgb square = shown.pixel(e4.left() + 1, e4.top() + 1) & 0xFFFFFF;
        EXPECT_EQ(shown.pixel(e2.left() + 1, e2.top() + 1) & 0xFFFFFF, square);
        EXPECT_EQ(shown.pixel(e2.right() - 1, e2.top() + 1) & 0xFFFFFF, square);
        EXPECT_NE(shown.pixel(e2.center().x(), e2.center().y()) & 0xFFFFFF, square);
    }
}

}  // namespace
