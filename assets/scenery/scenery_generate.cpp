// Writes the scenes' height maps, textures and pictures into the program
// folder (categories heightmaps, textures-scene, images-scene) and the
// scenery models into Data/ (category scenery).
//
//   scenery_generate <category> --out DIR --manifest FILE --made FILE
//   scenery_generate --preview DIR
//
// With --preview the height maps are written as PNGs with the flat board
// area outlined, and their pixel rectangles are printed.
#include "assets/common/generator.h"
#include "assets/common/pictures.h"
#include "assets/scenery/landscapes.h"
#include "assets/scenery/catalog.h"
#include "assets/scenery/scenetextures.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>

#include <cstdio>
#include <vector>
#include <cstring>

namespace {

using namespace assets;

bool WriteHeightMaps(Output& out) {
    for (const scenery::Landscape& l : scenery::Landscapes())
        if (!out.Write(std::string("Textures/") + l.file, EncodeBmp24(scenery::HeightMap(l))))
            return false;
    return true;
}

// An uncompressed 32-bit TGA as the encoder writes it (Qt reads no TGA).
QImage FromTga(const QByteArray& b) {
    if (b.size() < 18) return {};
    const auto* d = reinterpret_cast<const uchar*>(b.constData());
    const int w = d[12] | (d[13] << 8), h = d[14] | (d[15] << 8);
    if (d[2] != 2 || d[16] != 32 || b.size() < 18 + d[0] + 4 * w * h) return {};
    QImage img = QImage(d + 18 + d[0], w, h, 4 * w, QImage::Format_ARGB32).copy();
    return (d[17] & 0x20) ? img : img.mirrored();
}

bool WriteModels(Output& out) {
    for (const scenery::SceneryModel& m : scenery::AllSceneryModels())
        if (out.Listed().Contains(std::string("Data/") + m.file) &&
            !out.Write(std::string("Data/") + m.file,
                       QByteArray::fromStdString(scenery::SceneryXFile(m))))
            return false;
    return true;
}

int Preview(const char* dir) {
    QDir().mkpath(dir);
    for (const scenery::Landscape& l : scenery::Landscapes()) {
        QImage img = scenery::HeightMap(l).convertToFormat(QImage::Format_RGB32);
        const scenery::PixelRect r = scenery::FlatPixels(l);
        QPainter p(&img);
        p.setPen(Qt::red);
        p.drawRect(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
        p.end();
        img.scaled(img.width() * 4, img.height() * 4).save(QString("%1/%2.png").arg(dir, l.file));
        std::printf("%s %dx%d  %d x %d cells  flat pixels x %d..%d y %d..%d at %d\n", l.file,
                    l.width, l.height, scenery::Cols(l), scenery::Rows(l), r.x0, r.x1, r.y0, r.y1,
                    l.level);
    }
    // Every texture and picture on one page, each twice side by side so that
    // a seam would show; pictures with alpha over magenta.
    std::vector<textures::TextureFile> all = scenery::SceneTextures();
    for (textures::TextureFile& f : scenery::SceneImages()) all.push_back(f);
    const int tile = 96, perRow = 6;
    QImage page(perRow * 2 * tile, int((all.size() + perRow - 1) / perRow) * tile,
                QImage::Format_RGB32);
    page.fill(Qt::darkGray);
    QPainter p(&page);
    for (std::size_t k = 0; k < all.size(); ++k) {
        const QByteArray bytes = all[k].make();
        QImage img = all[k].name.ends_with(".tga") ? FromTga(bytes) : QImage::fromData(bytes);
        if (img.isNull()) continue;
        img = img.scaled(tile, tile, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const int x = int(k % perRow) * 2 * tile, y = int(k / perRow) * tile;
        p.fillRect(x, y, 2 * tile, tile, Qt::magenta);
        p.drawImage(x, y, img);
        p.drawImage(x + tile, y, img);
    }
    p.end();
    page.save(QString("%1/all.png").arg(dir));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--preview") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        return Preview(argv[2]);
    }
    return RunGenerator(
        argc, argv,
        {{"heightmaps", WriteHeightMaps},
         {"scenery", WriteModels},
         {"textures-scene",
          [](Output& out) { return textures::WriteTextures(scenery::SceneTextures(), out); }},
         {"images-scene",
          [](Output& out) { return textures::WriteTextures(scenery::SceneImages(), out); }}});
}
