// Writes the environments' tables into Data/ and their textures and normal
// maps into Textures/ (category tables).
//
//   table_models_generate tables --out DIR --manifest FILE --made FILE
//   table_models_generate --preview DIR
//
// With --preview each table is drawn by the software rasterizer into DIR
// and its size, top and topology are printed.
#include "assets/common/generator.h"
#include "assets/common/raster.h"
#include "assets/tables/tables.h"
#include "assets/textures/catalog.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

using namespace assets;

// Stops at the first write that fails, leaving the textures unmade if a model could not be
// written.
bool WriteTables(Output& out) {
    for (const tables::TableModel& t : tables::TableModels())
        if (!out.Write(std::string("Data/") + t.file,
                       QByteArray::fromStdString(tables::TableXFile(t))))
            return false;
    // These are not all the textures the models name: ewalnut.jpg and wood39.jpg come from
    // BoardTextures, where they double as board frames.
    return textures::WriteTextures(textures::TableTextures(), out);
}

int Preview(const char* dir) {
    QDir().mkpath(dir);
    for (const tables::TableModel& t : tables::TableModels()) {
        const Mesh m = tables::BuildTable(t);
        const Box3 box = Bounds(m);
        const float size = std::max({box.Size().x, box.Size().y, box.Size().z});
        const Vec3 centre = (box.min + box.max) * 0.5f;
        // The scale follows the largest extent, so a table 300 units wide and one of 7 fill the
        // picture alike.
        RasterBuffer buf(RasterView::Orbit(centre, -0.5f, 0.35f, size * 1.3f / 600, 600, 600));
        buf.Draw(m);
        const RasterView& v = buf.View();
        QImage img(v.width, v.height, QImage::Format_RGB32);
        const Vec3 key = Normalize(Vec3{-0.5f, 0.8f, -0.4f});
        for (int y = 0; y < v.height; ++y)
            for (int x = 0; x < v.width; ++x) {
                const RasterSample& s = buf.At(x, y);
                // Ambient 0.2 plus diffuse 0.8, times 230: a face turned to the light gets 230,
                // one turned away about 46, and the background 50.
                const int c =
                    s.hit ? int(Clamp(0.2f + 0.8f * std::max(0.0f, Dot(s.normal, key)), 0, 1) * 230)
                          : 50;
                img.setPixel(x, y, qRgb(c, c, c));
            }
        img.save(QString("%1/%2.png").arg(dir, t.file));
        // The tolerances follow the model's units, the length with size and the area with its
        // square: a size of 300 gives 0.03 and 0.000009.
        const Topology top = CheckTopology(m, 1e-4f * size, 1e-10f * size * size);
        std::printf(
            "%-10s %6zu tris  x %.2f..%.2f  y %.2f..%.2f  z %.2f..%.2f  open %zu over %zu "
            "flip %zu degen %zu  vol %.1f\n",
            t.file, m.TriangleCount(), box.min.x, box.max.x, box.min.y, box.max.y, box.min.z,
            box.max.z, top.openEdges, top.overusedEdges, top.flippedPairs, top.degenerate,
            SignedVolume(m));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--preview") == 0) {
        // Must come before the application object, which picks its platform plugin on
        // construction; this lets the preview run without a display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        return Preview(argv[2]);
    }
    return RunGenerator(argc, argv, {{"tables", WriteTables}});
}
