// Writes the shell's pictures (category shell): in Shell/ the splash picture,
// the four cursors, the data module's glyphs and the 12 scene previews; in
// Textures/ the left and lower borders of the 2D board with their
// coordinates, for either side at the bottom.
//
//   shell_picture_generator shell --out DIR --manifest FILE --made FILE
//   shell_picture_generator --preview FILE.png   (one sheet of all of them)
#include "assets/common/generator.h"
#include "assets/common/pictures.h"

#include <QBuffer>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>
#include <string>

namespace {

// Shared by every Font() call and empty until UseFont() fills it. The two ways into the drawing
// code, the preview branch of main and WriteShell, both call UseFont() before Pictures(). Drawn
// earlier, the labels and king glyphs would leave the choice of typeface to Qt.
QString fontFamily;

// Sizes are in pixels, not points, so a label keeps its size in the fixed picture grids whatever
// resolution the screen or platform reports.
QFont Font(int pixels, bool bold = false) {
    QFont f(fontFamily);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// A board of 8 x 8 squares seen at a slant: the square corners from a
// projection of the board plane.
void DrawBoardInPerspective(QPainter& p, QPointF centre, double width, double depth, double tilt,
                            QColor light, QColor dark) {
    // The width shrinks linearly with distance while the rows keep equal heights. With width 420,
    // depth 150 and tilt 0.45, as on the splash, the far edge is 420 * 0.55 = 231 wide and the
    // near edge the full 420.
    auto at = [&](double u, double v) {  // u, v in 0..1, v = 0 the far edge
        const double scale = 1.0 - tilt * (1.0 - v);
        return QPointF(centre.x() + (u - 0.5) * width * scale, centre.y() + (v - 0.5) * depth);
    };
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col) {
            QPolygonF q;
            // The corners go round the square in order; swapping the last two would give a bow tie
            // instead of a tile.
            q << at(col / 8.0, row / 8.0) << at((col + 1) / 8.0, row / 8.0)
              << at((col + 1) / 8.0, (row + 1) / 8.0) << at(col / 8.0, (row + 1) / 8.0);
            p.setPen(Qt::NoPen);
            // Row 0 is the far row, so the near right corner (7 + 7 = 14, even) comes out light
            // and the near left one dark, as on a real chessboard seen from either player's side.
            p.setBrush((row + col) % 2 ? dark : light);
            p.drawPolygon(q);
        }
}

QImage Splash() {
    // A new QImage holds undefined pixels. The sky fill below covers the whole rectangle, so it
    // has to stay the first thing painted.
    QImage image(632, 415, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 415);
    sky.setColorAt(0, QColor(10, 16, 40));
    sky.setColorAt(0.55, QColor(40, 60, 110));
    sky.setColorAt(1, QColor(14, 18, 30));
    p.fillRect(image.rect(), sky);
    // The colour is the same at both stops and just the alpha falls, from 110 to 0. Beyond the
    // radius of 260 the last stop carries on, so the sky stays untouched there.
    QRadialGradient glow(QPointF(316, 250), 260);
    glow.setColorAt(0, QColor(255, 210, 140, 110));
    glow.setColorAt(1, QColor(255, 210, 140, 0));
    p.fillRect(image.rect(), glow);
    DrawBoardInPerspective(p, QPointF(316, 300), 420, 150, 0.45, QColor(236, 218, 180),
                           QColor(120, 74, 40));
    // Two kings standing on the board.
    for (const bool white : {true, false}) {
        // The king is taken as a path rather than drawn as text, so that pen and brush can give it
        // an outline and a filling of different colours. Both sides use the solid glyph; the brush
        // makes one of them white.
        QPainterPath king;
        king.addText(0, 0, Font(110), QString(QChar(0x265A)));
        const QRectF b = king.boundingRect();
        // Placed by its bounding box, not by the text baseline: centred on x 236 or 396, which is
        // 80 to either side of the board's middle, with its foot at y 262. The board spans y 225
        // to 375, so the kings stand about two rows in from the far edge.
        king.translate((white ? 236 : 396) - b.center().x(), 262 - b.bottom());
        p.setPen(QPen(white ? QColor(40, 30, 20) : QColor(230, 230, 230), 2));
        p.setBrush(white ? QColor(250, 248, 240) : QColor(22, 22, 26));
        p.drawPath(king);
    }
    p.setFont(Font(64, true));
    // The translucent black copy is drawn first and 4 pixels lower and further right, so that the
    // golden title painted next leaves it showing as a shadow.
    p.setPen(QColor(0, 0, 0, 140));
    p.drawText(QRectF(4, 34, 632, 80), Qt::AlignHCenter, "Quendal");
    p.setPen(QColor(255, 226, 150));
    p.drawText(QRectF(0, 30, 632, 80), Qt::AlignHCenter, "Quendal");
    p.setFont(Font(20));
    p.setPen(QColor(210, 220, 240));
    p.drawText(QRectF(0, 104, 632, 30), Qt::AlignHCenter, "3D Schach");
    return image;
}

// Cursors of 32 x 32 with alpha: a black outline around a white fill.
QImage CursorCanvas() {
    // The format needs an alpha channel for the see-through part of the cursor, and the fill is
    // needed because a new image starts with undefined pixels.
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// The pen is centred on the path, so half of its 1.5 pixels falls outside the shape. A shape
// touching the edge of the canvas would lose that part of its outline.
void DrawOutlined(QPainter& p, const QPainterPath& path) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(Qt::white);
    p.drawPath(path);
}

// A hand with the index finger up (hot spot at its tip, 6,1), or, with open,
// a flat hand of four fingers.
QImage Hand(bool open) {
    QImage image = CursorCanvas();
    QPainter p(&image);
    QPainterPath hand;
    if (!open) {
        hand.addRoundedRect(QRectF(4, 1, 5, 16), 2.5, 2.5);  // index finger
        hand.addRoundedRect(QRectF(4, 12, 17, 15), 4, 4);    // palm
        // Three folded fingers at x 9, 13 and 17, each 4 wide: they start where the index finger
        // ends and stop at 21, the right edge of the palm.
        for (int i = 0; i < 3; ++i) hand.addRoundedRect(QRectF(9 + i * 4, 9, 4, 8), 2, 2);
        hand.addRoundedRect(QRectF(0, 15, 6, 5), 2.5, 2.5);  // thumb
    } else {
        // Fingers start at x 6, 10.5, 15 and 19.5, and i % 3 puts their tips at y 2, 3, 4 and 2,
        // so they are not all of one height.
        for (int i = 0; i < 4; ++i)
            hand.addRoundedRect(QRectF(6 + i * 4.5, 2 + (i % 3), 4, 14), 2, 2);
        hand.addRoundedRect(QRectF(6, 12, 18, 15), 4, 4);
        hand.addRoundedRect(QRectF(1, 14, 8, 5), 2.5, 2.5);
    }
    DrawOutlined(p, hand.simplified());
    return image;
}

// The open hand with a small hourglass: the computer is busy.
QImage WaitingHand() {
    QImage image = Hand(true);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPolygonF glass;
    // The outline passes through the waist (24, 24) twice, which makes two triangles meeting in a
    // point. The glass keeps to the lower right of the canvas, so the fingertips stay visible.
    glass << QPointF(18, 17) << QPointF(30, 17) << QPointF(24, 24) << QPointF(30, 31)
          << QPointF(18, 31) << QPointF(24, 24);
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(QColor(255, 214, 90));
    p.drawPolygon(glass);
    return image;
}

// Four arrows from the centre (hot spot 15,15).
QImage MoveCross() {
    QImage image = CursorCanvas();
    QPainter p(&image);
    QPainterPath cross;
    cross.addRect(QRectF(13, 6, 5, 20));
    cross.addRect(QRectF(6, 13, 20, 5));
    const QPointF c(15.5, 15.5);
    // Each turn is a quarter circle. As y grows downwards in an image, k = 0 points right, 1 down,
    // 2 left and 3 up.
    for (int k = 0; k < 4; ++k) {
        const double a = k * M_PI / 2;
        auto pt = [&](double along, double side) {
            return QPointF(c.x() + std::cos(a) * along - std::sin(a) * side,
                           c.y() + std::sin(a) * along + std::cos(a) * side);
        };
        QPolygonF head;
        // The tip lies 15 from the centre and the base 9, so the right arrow runs from x 24.5 to
        // 30.5 and still fits the 32 pixel canvas.
        head << pt(15, 0) << pt(9, -6) << pt(9, 6);
        cross.addPolygon(head);
        // addPolygon leaves its outline open; without closing it the pen would miss one side of
        // the arrow head.
        cross.closeSubpath();
    }
    DrawOutlined(p, cross.simplified());
    return image;
}

// A glyph of 20 x 20 on pure blue, the key colour of the glyphs.
QImage GlyphCanvas() {
    // This format has no alpha, so background is marked by colour alone and a drawn shape must not
    // use pure blue itself.
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    return image;
}

// A king: the solid glyph filled, and for White the outline glyph over it.
QImage KingGlyph(bool white) {
    QImage image = GlyphCanvas();
    QPainter p(&image);
    // With antialiasing off the edge pixels are not mixed with the blue background; mixed ones
    // would no longer equal the key colour and would remain as a fringe.
    p.setRenderHint(QPainter::Antialiasing, false);
    auto path = [](QChar c) {
        QPainterPath k;
        k.addText(0, 0, Font(19), QString(c));
        return k;
    };
    QPainterPath solid = path(QChar(0x265A));
    // Centres the solid king's bounding box on the canvas. The outline glyph gets the same shift
    // instead of being centred on its own, which keeps the two drawings lined up.
    const QPointF shift = QPointF(10, 10) - solid.boundingRect().center();
    solid.translate(shift);
    p.setPen(Qt::NoPen);
    p.setBrush(white ? Qt::white : Qt::black);
    p.drawPath(solid);
    if (white) {
        QPainterPath outline = path(QChar(0x2654));
        outline.translate(shift);
        p.setBrush(Qt::black);
        p.drawPath(outline);
    }
    return image;
}

// A one pixel pen makes an integer rectangle cover one pixel more than its size: the head reaches
// from x 6 to 14 and the body from 3 to 17, so both are centred on 10.
QImage Human() {
    QImage image = GlyphCanvas();
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(240, 200, 160));
    p.drawEllipse(QRect(6, 2, 8, 8));
    p.setBrush(QColor(60, 110, 200));
    p.drawRoundedRect(QRect(3, 11, 14, 8), 3, 3);
    return image;
}

QImage Engine() {
    QImage image = GlyphCanvas();
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(70, 70, 80));
    p.drawRect(QRect(3, 3, 14, 14));
    p.setPen(QColor(200, 200, 210));
    // Pins at x 5, 8, 11 and 14, above and below the chip, which itself covers 3 to 17.
    for (int i = 0; i < 4; ++i) {
        p.drawLine(5 + i * 3, 0, 5 + i * 3, 2);
        p.drawLine(5 + i * 3, 18, 5 + i * 3, 19);
    }
    p.setFont(Font(7, true));
    p.setPen(QColor(120, 230, 120));
    p.drawText(QRect(3, 3, 14, 14), Qt::AlignCenter, "UCI");
    return image;
}

// The cover is painted first and the smaller page over it, leaving a red rim. The text lines fall
// at y 6, 9, 12 and 15, inside the page.
QImage Book() {
    QImage image = GlyphCanvas();
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(150, 40, 30));
    p.drawRect(QRect(3, 2, 13, 16));
    p.setBrush(QColor(245, 240, 220));
    p.drawRect(QRect(5, 3, 10, 14));
    p.setPen(QColor(120, 100, 80));
    for (int y = 6; y < 16; y += 3) p.drawLine(7, y, 13, y);
    return image;
}

QImage Computer() {
    QImage image = GlyphCanvas();
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRect(2, 2, 16, 12));
    p.setBrush(QColor(30, 60, 120));
    p.drawRect(QRect(4, 4, 12, 8));
    p.setBrush(QColor(160, 160, 160));
    p.drawRect(QRect(6, 15, 8, 3));
    return image;
}

// Crosses itself at (10, 10) in the same way as the hourglass of the busy cursor, but fills nearly
// the whole glyph.
QImage NetworkWait() {
    QImage image = GlyphCanvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPolygonF glass;
    glass << QPointF(4, 2) << QPointF(16, 2) << QPointF(10, 10) << QPointF(16, 18) << QPointF(4, 18)
          << QPointF(10, 10);
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(QColor(255, 214, 90));
    p.drawPolygon(glass);
    return image;
}

// The flag switches background, text colour and sign together: a dark "!" on yellow or a white "i"
// on blue.
QImage MessageGlyph(bool warning) {
    QImage image = GlyphCanvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(warning ? QColor(255, 200, 40) : QColor(60, 140, 230));
    p.drawEllipse(QRect(1, 1, 18, 18));
    p.setFont(Font(14, true));
    p.setPen(warning ? Qt::black : Qt::white);
    p.drawText(QRect(1, 1, 18, 18), Qt::AlignCenter, warning ? "!" : "i");
    return image;
}

// Scene n: the plain 2D board for 0, 11 the framed board alone in the dark
// (the scene builds nothing round it), else a sky, a ground and a board.
QImage ScenePreview(int n) {
    QImage image(64, 48, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (n == 0) {
        image.fill(QColor(38, 44, 52));
        // Eight squares of 4 pixels make 32, so a left margin of 16 centres the board in the 64
        // wide picture. It ends at y 35 and the label starts at 36.
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                p.fillRect(QRect(16 + c * 4, 3 + r * 4, 4, 4),
                           (r + c) % 2 ? QColor(190, 190, 190) : QColor(250, 250, 250));
        p.setPen(Qt::white);
        p.setFont(Font(9, true));
        p.drawText(QRect(0, 36, 64, 12), Qt::AlignCenter, "2D");
        return image;
    }
    if (n == 11) {
        image.fill(QColor(0, 0, 0));
        // The frame leaves about 3 pixels of rim at the sides of the board drawn later, whose far
        // edge runs from x 12 to 52 and whose near edge from 7 to 57. The strip below it is the
        // front face of the frame.
        const QPolygonF frame({QPointF(9, 22), QPointF(55, 22), QPointF(60, 42), QPointF(4, 42)});
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(96, 40, 30));
        p.drawPolygon(frame);
        p.setBrush(QColor(60, 24, 18));
        p.drawRect(QRectF(4, 42, 56, 3));
        DrawBoardInPerspective(p, QPointF(32, 32), 50, 17, 0.2, QColor(236, 228, 220),
                               QColor(140, 40, 30));
        p.setPen(QColor(255, 255, 255, 220));
        p.setFont(Font(9, true));
        p.drawText(QRect(2, 1, 20, 12), Qt::AlignLeft, QString::number(n));
        return image;
    }
    struct TLook {
        QColor Top, Horizon, Ground;
    };
    const TLook looks[] = {
        {QColor(60, 40, 30), QColor(140, 100, 70), QColor(90, 60, 40)},        // 1 room
        {QColor(40, 40, 60), QColor(120, 110, 140), QColor(70, 60, 80)},       // 2 hall
        {QColor(30, 50, 40), QColor(100, 140, 110), QColor(60, 80, 60)},       // 3 library
        {QColor(70, 130, 220), QColor(200, 230, 250), QColor(70, 140, 60)},    // 4 meadow
        {QColor(50, 30, 50), QColor(130, 90, 120), QColor(80, 50, 70)},        // 5 castle
        {QColor(230, 150, 80), QColor(250, 220, 160), QColor(200, 170, 110)},  // 6 desert
        {QColor(0, 0, 10), QColor(20, 20, 60), QColor(30, 30, 40)},            // 7 space
        {QColor(20, 10, 5), QColor(120, 60, 20), QColor(50, 30, 20)},          // 8 torches
        {QColor(15, 10, 10), QColor(150, 110, 60), QColor(60, 40, 30)},        // 9 candles
        {QColor(10, 10, 20), QColor(90, 70, 40), QColor(40, 35, 30)},          // 10 crypt
    };
    // The numbers 0 and 11 have returned by now, so 1 to 10 map to rows 0 to 9. The remainder
    // keeps larger numbers inside the table, but n must not be negative.
    const TLook& l = looks[(n - 1) % 10];
    QLinearGradient g(0, 0, 0, 48);
    g.setColorAt(0, l.Top);
    g.setColorAt(0.5, l.Horizon);
    // The stops at 0.5 and 0.52 are 0.96 of a pixel apart on 48 rows, which turns the gradient
    // into a sharp horizon at mid height.
    g.setColorAt(0.52, l.Ground);
    g.setColorAt(1, l.Ground.darker(140));
    p.fillRect(image.rect(), g);
    // Stars are placed by remainders instead of chance, so each run gives the same picture. 37 and
    // 64 share no factor, so the 30 stars get 30 different columns, and rows 0 to 21 stay above
    // the horizon at 24.
    if (n == 7)
        for (int i = 0; i < 30; ++i)
            p.fillRect(QRect((i * 37) % 64, (i * 23) % 22, 1, 1), Qt::white);
    DrawBoardInPerspective(p, QPointF(32, 34), 40, 14, 0.4, QColor(236, 218, 180),
                           QColor(120, 74, 40));
    p.setPen(QColor(255, 255, 255, 220));
    p.setFont(Font(9, true));
    p.drawText(QRect(2, 1, 20, 12), Qt::AlignLeft, QString::number(n));
    return image;
}

// The left border (B x (8S + 2B)) with the ranks and the lower border
// (8S x B) with the files, at a square size S of 65 and B of 40; the board
// stretches them to its size.
QImage Border(bool left, bool whiteAtBottom) {
    const int b = 40, s = 65;
    // The left strip is 40 x 600 because it includes both corners; the lower one is 520 x 40 and
    // leaves them out.
    QImage image(left ? b : 8 * s, left ? 8 * s + 2 * b : b, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The shading runs across the short side, lighter in the middle, so the strip looks rounded
    // along its whole length.
    QLinearGradient wood(0, 0, left ? b : 0, left ? 0 : b);
    wood.setColorAt(0, QColor(112, 72, 38));
    wood.setColorAt(0.5, QColor(138, 92, 52));
    wood.setColorAt(1, QColor(96, 60, 30));
    p.fillRect(image.rect(), wood);
    p.setPen(QColor(70, 44, 20, 120));
    for (int i = 0; i < 12; ++i) {
        const int at = (i * 53) % (left ? image.height() : image.width());
        if (left)
            p.drawLine(0, at, b, at + 6);
        else
            p.drawLine(at, 0, at + 8, b);
    }
    p.setFont(Font(22, true));
    for (int i = 0; i < 8; ++i) {
        // Counting starts at the top or the left. With White at the bottom that reads 8 down to 1
        // and a to h; from the other side both run backwards.
        const QString label = left ? QString::number(whiteAtBottom ? 8 - i : i + 1)
                                   : QString(QChar(whiteAtBottom ? 'a' + i : 'h' - i));
        // On the left strip the cells begin 40 down, past the corner, so rank cell 0 spans y 40 to
        // 105 and the last ends at 560.
        const QRect cell = left ? QRect(0, b + i * s, b, s) : QRect(i * s, 0, s, b);
        p.setPen(QColor(40, 24, 10));
        p.drawText(cell.translated(1, 1), Qt::AlignCenter, label);
        p.setPen(QColor(245, 225, 180));
        p.drawText(cell, Qt::AlignCenter, label);
    }
    return image;
}

// Name is the path below the output directory, and its last three letters also choose the file
// format in Encode().
struct TPicture {
    std::string Name;
    QImage Image;
};

// Draws everything in memory before anything is stored, and serves both the generator and the
// preview sheet, so a picture added here appears in both.
std::vector<TPicture> Pictures() {
    std::vector<TPicture> all = {{"Shell/Splash.jpg", Splash()},
                                 {"Shell/hand1.png", Hand(false)},
                                 {"Shell/hand2.png", Hand(true)},
                                 {"Shell/hand3.png", WaitingHand()},
                                 {"Shell/lmove.png", MoveCross()}};
    // The position in this array becomes the number in the file name: BmpList0 is the white king,
    // BmpList6 the hourglass. Reordering it would swap the pictures behind the names.
    const QImage glyphs[] = {KingGlyph(true), KingGlyph(false), Human(),      Engine(),
                             Book(),          Computer(),       NetworkWait()};
    for (int i = 0; i < 7; ++i)
        all.push_back({"Shell/BmpList" + std::to_string(i) + ".bmp", glyphs[i]});
    all.push_back({"Shell/Bmp2DMessage0.bmp", MessageGlyph(true)});
    all.push_back({"Shell/Bmp2DMessage1.bmp", MessageGlyph(false)});
    // The number is padded to two digits, giving Scene00 up to Scene11.
    for (int n = 0; n < 12; ++n)
        all.push_back({QString("Shell/Scene%1.jpg").arg(n, 2, 10, QChar('0')).toStdString(),
                       ScenePreview(n)});
    // Suffix 1 is the set with White at the bottom, 2 the one with Black; l is the left strip and
    // u the lower one.
    all.push_back({"Textures/Borderl1.jpg", Border(true, true)});
    all.push_back({"Textures/Borderu1.jpg", Border(false, true)});
    all.push_back({"Textures/Borderl2.jpg", Border(true, false)});
    all.push_back({"Textures/Borderu2.jpg", Border(false, false)});
    return all;
}

QByteArray Png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Any extension other than jpg and bmp is encoded as PNG. The name needs at least three
// characters, or substr would throw.
QByteArray Encode(const TPicture& p) {
    const std::string ext = p.Name.substr(p.Name.size() - 3);
    if (ext == "jpg") return assets::EncodeJpeg(p.Image);
    if (ext == "bmp") return assets::EncodeBmp24(p.Image);
    return Png(p.Image);
}

// An installed font is preferred and the file is the fallback. addApplicationFont returns -1 on
// failure; the name then stays as it is and Qt picks a substitute. Qt's font database needs a
// running QGuiApplication.
void UseFont() {
    fontFamily = "DejaVu Sans";
    if (QFontDatabase::families().contains(fontFamily)) return;
    const int id =
        QFontDatabase::addApplicationFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (id >= 0) fontFamily = QFontDatabase::applicationFontFamilies(id).value(0);
}

// Stops at the first picture that cannot be written and reports failure; those written before it
// stay on disk.
bool WriteShell(assets::Output& out) {
    UseFont();
    for (const TPicture& p : Pictures())
        if (!out.Write(p.Name, Encode(p))) return false;
    return true;
}

// Every picture on one sheet, the small ones enlarged.
QImage PreviewSheet() {
    QImage sheet(1100, 1400, QImage::Format_RGB32);
    sheet.fill(QColor(128, 128, 128));
    QPainter p(&sheet);
    int x = 0, y = 0, rowHeight = 0;
    for (const TPicture& picture : Pictures()) {
        QSize size = picture.Image.size();
        // Cursors grow from 32 to 128 pixels and glyphs from 20 to 80. The left borders, exactly
        // 40 wide, keep their size.
        if (size.width() < 40) size *= 4;
        if (size.width() > 640) size.scale(640, 420, Qt::KeepAspectRatio);
        // Pictures fill rows from left to right, and the tallest one sets the row's height. The
        // splash and three cursors bring x to 1048; the next cursor would end at 1176, past 1100,
        // so it starts a new row at y 415 + 8 = 423.
        if (x + size.width() > sheet.width()) {
            x = 0;
            y += rowHeight + 8;
            rowHeight = 0;
        }
        p.drawImage(QRect(QPoint(x, y), size), picture.Image);
        x += size.width() + 8;
        rowHeight = std::max(rowHeight, size.height());
    }
    return sheet;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && !std::strcmp(argv[1], "--preview")) {
        // The application object must exist before UseFont() and any text drawing, which rely on
        // Qt's font system.
        QGuiApplication app(argc, argv);
        UseFont();
        return PreviewSheet().save(argv[2], "PNG") ? 0 : 1;
    }
    // Any other command line, including --preview without a file name, is left to the common
    // generator, which gets WriteShell for the category shell.
    return assets::RunGenerator(argc, argv, {{"shell", WriteShell}});
}
