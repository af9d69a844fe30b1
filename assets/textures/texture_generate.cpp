// Writes the board designs' and piece materials' textures, the cube maps and
// the board's coordinate labels.
//
//   texture_generate CATEGORY --out DIR --manifest FILE --made FILE
//   texture_generate --preview DIR [NAME...]
//
// With --preview the named files (all when none is named) are written below
// DIR as PNG copies, cube maps as their six faces side by side, for a look.
#include "assets/common/generator.h"
#include "assets/textures/catalog.h"
#include "assets/textures/labels.h"
#include "platform/d3dx/imagedecode.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Preview(int argc, char** argv) {
    const char* dir = argv[2];
    QDir().mkpath(dir);
    std::vector<std::pair<std::string, QImage>> sheet;
    std::vector<textures::TextureFile> all;
    for (auto list : {textures::BoardTextures(), textures::MaterialTextures(), textures::CubeMaps(),
                      textures::TableTextures()})
        all.insert(all.end(), list.begin(), list.end());
    for (const textures::TextureFile& f : all) {
        const std::string base = f.name.substr(f.name.find('/') + 1);
        bool wanted = argc <= 3;
        for (int i = 3; i < argc; ++i) wanted |= base == argv[i];
        if (!wanted) continue;
        const QByteArray bytes = f.make();
        d3dx::DecodedImage img;
        std::string error;
        if (!d3dx::DecodeImage(bytes.constData(), std::size_t(bytes.size()), img, &error)) {
            std::printf("%s: %s\n", base.c_str(), error.c_str());
            continue;
        }
        const int w = img.width(), h = img.height(), faces = int(img.faces.size());
        QImage out(w * faces, h, QImage::Format_RGB32);
        for (int face = 0; face < faces; ++face)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    out.setPixel(face * w + x, y, img.faces[std::size_t(face)][0].at(x, y));
        out.save(QString("%1/%2.png").arg(dir, QString::fromStdString(base)));
        sheet.push_back({base, out.scaledToHeight(192, Qt::SmoothTransformation)});
        std::printf("%-18s %4d x %-4d %d face(s) %7lld bytes\n", base.c_str(), w, h, faces,
                    static_cast<long long>(bytes.size()));
    }
    // Everything on one page, two tiles of each picture side by side so
    // that a seam would show.
    const int cols = 6, cell = 400, rows = int((sheet.size() + cols - 1) / cols);
    QImage page(cols * cell, rows * 220, QImage::Format_RGB32);
    page.fill(qRgb(32, 34, 38));
    QPainter p(&page);
    for (std::size_t i = 0; i < sheet.size(); ++i) {
        const int x = int(i % cols) * cell, y = int(i / cols) * 220;
        const QImage& t = sheet[i].second;
        if (t.width() > t.height()) {
            p.drawImage(QRect(x + 4, y + 4, 384, 64), t);  // a cube map's six faces
        } else {
            p.drawImage(x + 4, y + 4, t);
            p.drawImage(x + 4 + t.width(), y + 4, t);
        }
        p.setPen(Qt::white);
        p.drawText(x + 6, y + 212, QString::fromStdString(sheet[i].first));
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
        return Preview(argc, argv);
    }
    return assets::RunGenerator(
        argc, argv,
        {{"textures-board",
          [](assets::Output& out) {
              return textures::WriteTextures(textures::BoardTextures(), out);
          }},
         {"textures-material",
          [](assets::Output& out) {
              return textures::WriteTextures(textures::MaterialTextures(), out);
          }},
         {"cubemaps",
          [](assets::Output& out) { return textures::WriteTextures(textures::CubeMaps(), out); }},
         {"labels", [](assets::Output& out) { return textures::WriteLabels(out); }}});
}
