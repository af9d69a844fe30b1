// Builds the 2D board's built-in piece sets and its mark dot as C++ source.
//
//   piece_sheet_generator FONT.ttf OUT.cpp [PREVIEW_DIR]
//
// Each set is drawn from the chess glyphs of the given font at its own size,
// reduced to black and white, and written as the run tables the board decodes
// (see chess/board2d/piecesheets.h). With PREVIEW_DIR every sheet is also
// saved there as a PNG for looking at.

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Sizes in the order of the board's piece-set values 1..14.
constexpr std::array<int, 14> SetSizes = {32, 21, 25, 29, 33, 37, 40, 45, 49, 54, 58, 64, 72, 80};

// Cells 1..6: white pawn, rook, bishop, knight, queen, king; 7..12 the black ones.
constexpr std::array<char16_t, 12> Glyphs = {0x2659, 0x2656, 0x2657, 0x2658, 0x2655, 0x2654,
                                             0x265F, 0x265C, 0x265D, 0x265E, 0x265B, 0x265A};

// Darkness above which an anti-aliased pixel counts as black; below one half
// so that the thin outlines of the small sets stay closed.
constexpr int OutlineThreshold = 160;
constexpr int FillThreshold = 128;

QPainterPath GlyphPath(const QRawFont& font, char16_t code) {
    const QList<quint32> indexes = font.glyphIndexesForString(QString(QChar(code)));
    if (indexes.isEmpty() || indexes[0] == 0) return {};
    return font.pathForGlyph(indexes[0]);
}

// Coverage of a path on a size x size cell, white background, black fill.
QImage Render(const QPainterPath& path, const QTransform& transform, int size) {
    QImage image(size, size, QImage::Format_Grayscale8);
    image.fill(255);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawPath(transform.map(path));
    return image;
}

using Mask = std::vector<std::vector<bool>>;

Mask Threshold(const QImage& image, int threshold) {
    Mask mask(image.height(), std::vector<bool>(image.width()));
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) mask[y][x] = line[x] < threshold;
    }
    return mask;
}

// Fills every white area that is not reachable from the border: the inside of
// an outline becomes part of the silhouette.
Mask CloseHoles(const Mask& shape) {
    const int h = static_cast<int>(shape.size());
    const int w = h ? static_cast<int>(shape[0].size()) : 0;
    Mask outside(h, std::vector<bool>(w));
    std::vector<std::pair<int, int>> stack;
    auto push = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h || shape[y][x] || outside[y][x]) return;
        outside[y][x] = true;
        stack.emplace_back(x, y);
    };
    for (int x = 0; x < w; ++x) push(x, 0), push(x, h - 1);
    for (int y = 0; y < h; ++y) push(0, y), push(w - 1, y);
    while (!stack.empty()) {
        auto [x, y] = stack.back();
        stack.pop_back();
        push(x + 1, y), push(x - 1, y), push(x, y + 1), push(x, y - 1);
    }
    Mask closed(h, std::vector<bool>(w));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) closed[y][x] = !outside[y][x];
    return closed;
}

// The sheet of one set: 12 S x 2 S, white, pieces above, silhouettes below.
QImage BuildSheet(const QRawFont& font, int size) {
    std::array<QPainterPath, 12> paths;
    qreal maxWidth = 0, maxHeight = 0;
    for (int i = 0; i < 12; ++i) {
        paths[i] = GlyphPath(font, Glyphs[i]);
        const QRectF box = paths[i].boundingRect();
        maxWidth = std::max(maxWidth, box.width());
        maxHeight = std::max(maxHeight, box.height());
    }
    // One scale for the whole set, so that a pawn stays smaller than a king;
    // every piece stands on the same base line.
    const qreal scale = std::min(0.86 * size / maxHeight, 0.90 * size / maxWidth);
    const qreal base = (size + maxHeight * scale) / 2.0;

    QImage sheet(12 * size, 2 * size, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    for (int i = 0; i < 12; ++i) {
        const QRectF box = paths[i].boundingRect();
        const qreal dx = (size - box.width() * scale) / 2.0 - box.left() * scale;
        const qreal dy = base - box.bottom() * scale;
        // Whole-pixel offsets keep the left and right halves of a piece alike.
        const QTransform transform(scale, 0, 0, scale, std::round(dx), std::round(dy));

        const bool white = i < 6;
        const Mask picture =
            Threshold(Render(paths[i], transform, size), white ? OutlineThreshold : FillThreshold);
        // The silhouette is the filled glyph of the same kind joined with the
        // picture itself, with its holes closed.
        Mask solid = Threshold(Render(paths[white ? i + 6 : i], transform, size), FillThreshold);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) solid[y][x] = solid[y][x] || picture[y][x];
        const Mask silhouette = CloseHoles(solid);

        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                if (picture[y][x]) sheet.setPixel(i * size + x, y, qRgb(0, 0, 0));
                if (silhouette[y][x]) sheet.setPixel(i * size + x, size + y, qRgb(0, 0, 0));
            }
    }
    return sheet;
}

// Column-wise run lengths, each column starting white.
std::vector<int> Encode(const QImage& sheet) {
    std::vector<int> runs;
    for (int x = 0; x < sheet.width(); ++x) {
        bool black = false;
        int run = 0;
        for (int y = 0; y < sheet.height(); ++y) {
            const bool pixel = qRed(sheet.pixel(x, y)) < 128;
            if (pixel != black) {
                runs.push_back(run);
                run = 0;
                black = pixel;
            }
            ++run;
        }
        runs.push_back(run);
    }
    return runs;
}

// The mark dot: a filled disc on white, white being its transparent colour.
QImage BuildDot() {
    constexpr int size = 12;
    QImage dot(size, size, QImage::Format_RGB32);
    dot.fill(Qt::white);
    const double c = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot(x - c, y - c);
            if (d <= 5.2) dot.setPixel(x, y, d > 4.0 ? qRgb(16, 64, 16) : qRgb(48, 160, 48));
        }
    return dot;
}

void WriteNumbers(QTextStream& out, const std::vector<unsigned>& values, const char* format) {
    char buffer[16];
    for (size_t i = 0; i < values.size(); ++i) {
        if (i % 16 == 0) out << "\n   ";
        std::snprintf(buffer, sizeof buffer, format, values[i]);
        out << ' ' << buffer << ',';
    }
    out << '\n';
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: piece_sheet_generator FONT.ttf OUT.cpp [PREVIEW_DIR]\n");
        return 2;
    }
    const QString fontFile = QString::fromLocal8Bit(argv[1]);
    QRawFont font(fontFile, 1000);
    if (!font.isValid()) {
        std::fprintf(stderr, "piece_sheet_generator: cannot read font %s\n", argv[1]);
        return 1;
    }
    for (char16_t code : Glyphs)
        if (GlyphPath(font, code).isEmpty()) {
            std::fprintf(stderr, "piece_sheet_generator: font lacks U+%04X\n", unsigned(code));
            return 1;
        }

    QSaveFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        std::fprintf(stderr, "piece_sheet_generator: cannot write %s\n", argv[2]);
        return 1;
    }
    QTextStream out(&file);
    out << "// Generated by assets/pieces/piece_sheet_generator; do not edit.\n"
           "#include \"chess/board2d/piecesheets.h\"\n\n"
           "namespace board2d {\nnamespace {\n\n";

    for (size_t k = 0; k < SetSizes.size(); ++k) {
        const int size = SetSizes[k];
        const QImage sheet = BuildSheet(font, size);
        if (argc > 3) sheet.save(QStringLiteral("%1/pieces%2.png").arg(argv[3]).arg(size));
        const std::vector<int> runs = Encode(sheet);
        out << "const std::uint8_t Runs" << size << "[] = {";
        WriteNumbers(out, std::vector<unsigned>(runs.begin(), runs.end()), "%3u");
        out << "};\n\n";
    }
    out << "const TPieceRunTable Tables[BuiltInPieceSetCount] = {\n";
    for (int size : SetSizes)
        out << "    {" << size << ", int(sizeof Runs" << size << "), Runs" << size << "},\n";
    out << "};\n\n";

    const QImage dot = BuildDot();
    if (argc > 3) dot.save(QStringLiteral("%1/dot.png").arg(argv[3]));
    std::vector<unsigned> pixels;
    for (int y = 0; y < dot.height(); ++y)
        for (int x = 0; x < dot.width(); ++x) pixels.push_back(dot.pixel(x, y) & 0xFFFFFFu);
    out << "const std::uint32_t DotPixels[] = {";
    WriteNumbers(out, pixels, "0x%06X");
    out << "};\n\n"
        << "const TBitmapResource Dot = {" << dot.width() << ", " << dot.height()
        << ", DotPixels};\n\n"
           "}  // namespace\n\n"
           "const TPieceRunTable& BuiltInPieceTable(int k) {\n"
           "    return Tables[(k >= 1 && k <= BuiltInPieceSetCount) ? k - 1 : 0];\n"
           "}\n\n"
           "const TBitmapResource* FindBitmapResource(std::string_view name) {\n"
           "    return name == \"dot\" ? &Dot : nullptr;\n"
           "}\n\n"
           "}  // namespace board2d\n";
    out.flush();
    if (!file.commit()) {
        std::fprintf(stderr, "piece_sheet_generator: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
