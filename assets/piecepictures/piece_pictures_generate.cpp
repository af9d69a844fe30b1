// Writes the 2D piece pictures into Textures/: the sheets of the picture
// classes (category sheets-2d) and the side glyphs (category glyphs).
//
//   piece_pictures_generate sheets-2d --out DIR --manifest FILE --made FILE
//   piece_pictures_generate glyphs --out DIR --manifest FILE --made FILE
//   piece_pictures_generate --preview DIR     (PNG copies, twice the size)
#include "assets/common/generator.h"
#include "assets/common/pictures.h"
#include "assets/piecemodels/pieceset.h"
#include "assets/piecepictures/modelcells.h"
#include "assets/piecepictures/silhouettes.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace assets;
using namespace assets::pictures;

struct Picture {
    std::string name;
    QImage image;
};

std::vector<Picture> Sheets() {
    std::vector<Picture> out;
    for (int cls = 0; cls < kMaterialClasses; ++cls)
        out.push_back({"Textures/fig2d" + std::to_string(cls) + ".bmp", ModelSheet(cls)});
    for (int cls = 9; cls <= 12; ++cls) {
        out.push_back({"Textures/fig2d" + std::to_string(cls) + "w.bmp", CreatureRow(cls, true)});
        out.push_back({"Textures/fig2d" + std::to_string(cls) + "s.bmp", CreatureRow(cls, false)});
    }
    return out;
}

std::vector<Picture> Glyphs() {
    return {{"Textures/redudew.bmp", ModelCell(0, pieces::King, true, 24)},
            {"Textures/redudes.bmp", ModelCell(0, pieces::King, false, 24)}};
}

bool WriteAll(Output& out, const std::vector<Picture>& pictures) {
    for (const Picture& p : pictures)
        if (!out.Write(p.name, EncodeBmp24(p.image))) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && !std::strcmp(argv[1], "--preview")) {
        QGuiApplication app(argc, argv);
        QDir().mkpath(argv[2]);
        std::vector<Picture> all = Sheets();
        for (Picture& g : Glyphs()) all.push_back(g);
        // All sheets on one page as well, on a square colour as the board shows them.
        QImage page(768 * 2, 64 * 2 * 13, QImage::Format_RGB32);
        page.fill(qRgb(181, 136, 99));
        QPainter painter(&page);
        int row = 0;
        for (const Picture& p : all) {
            const QString base =
                QString::fromStdString(p.name).section('/', -1).replace(".bmp", ".png");
            const QImage big = p.image.scaled(p.image.size() * 2);
            big.save(QDir(argv[2]).filePath(base));
            if (p.image.height() != 64) continue;
            QImage keyed = big.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < keyed.height(); ++y)
                for (int x = 0; x < keyed.width(); ++x)
                    if ((keyed.pixel(x, y) & 0xFFFFFF) == 0x0000FF) keyed.setPixel(x, y, 0);
            const bool second = base.contains("s.png");
            painter.drawImage(second ? 768 : 0, row * 128, keyed);
            if (!base.contains("w.png")) ++row;
        }
        painter.end();
        page.save(QDir(argv[2]).filePath("all.png"));
        return 0;
    }
    return RunGenerator(argc, argv,
                        {{"sheets-2d", [](Output& o) { return WriteAll(o, Sheets()); }},
                         {"glyphs", [](Output& o) { return WriteAll(o, Glyphs()); }}});
}
