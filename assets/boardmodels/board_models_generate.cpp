// Writes the board designs' models into Data/ and the board surface's height
// map into Textures/.
//
//   board_models_generate boards|heightmaps-board --out DIR --manifest FILE --made FILE
//   board_models_generate --preview DIR
//
// With --preview each model is drawn by the software rasterizer (a corner
// from above and a cross-section) into DIR, and its size, rim and
// topology are printed.
#include "assets/boardmodels/boards.h"
#include "assets/common/generator.h"
#include "assets/common/pictures.h"
#include "assets/common/raster.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

using namespace assets;

bool WriteBoards(Output& out) {
    for (const boards::BoardModel& m : boards::BoardModels())
        if (!out.Write(std::string("Data/") + m.file,
                       QByteArray::fromStdString(boards::BoardXFile(m))))
            return false;
    return true;
}

// 8 x 8 pixels of one grey: the surface is flat (the game builds it at
// height scale 0), and each pixel becomes one square.
bool WriteHeightMap(Output& out) {
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(qRgb(128, 128, 128));
    return out.Write("Textures/h2.jpg", EncodeJpeg(img, 95));
}

QImage Shade(const RasterBuffer& buf) {
    const RasterView& v = buf.View();
    QImage img(v.width, v.height, QImage::Format_RGB32);
    const Vec3 key = Normalize(Vec3{-0.5f, 0.8f, -0.4f});
    for (int y = 0; y < v.height; ++y)
        for (int x = 0; x < v.width; ++x) {
            const RasterSample& s = buf.At(x, y);
            if (!s.hit) {
                img.setPixel(x, y, qRgb(60, 66, 74));
                continue;
            }
            const Vec3 n = s.normal;
            const float d = std::max(0.0f, Dot(n, key));
            const Vec3 h = Normalize(key + v.Toward());
            const float sp = std::pow(std::max(0.0f, Dot(n, h)), 40.0f);
            const Vec3 base =
                s.tag == 1 ? Vec3{0.9f, 0.8f, 0.5f}
                           : (s.tag == 2 ? Vec3{0.4f, 0.4f, 0.45f} : Vec3{0.7f, 0.55f, 0.4f});
            auto c = [&](float b) {
                return int(Clamp(b * (0.2f + 0.8f * d) + 0.4f * sp, 0, 1) * 255);
            };
            img.setPixel(x, y, qRgb(c(base.x), c(base.y), c(base.z)));
        }
    return img;
}

int Preview(const char* dir) {
    QDir().mkpath(dir);
    for (const boards::BoardModel& m : boards::BoardModels()) {
        const boards::BuiltBoard b = boards::BuildBoard(m);
        // Split the mesh by material for the tags.
        std::vector<Mesh> parts(b.materials.size());
        for (std::size_t t = 0; t < b.mesh.triangles.size(); ++t) {
            Mesh& p = parts[b.faceMaterial[t]];
            const Triangle& tri = b.mesh.triangles[t];
            std::uint32_t k[3];
            for (int i = 0; i < 3; ++i)
                k[i] = p.AddVertex(b.mesh.positions[tri[i]], b.mesh.normals[tri[i]],
                                   b.mesh.uvs[tri[i]]);
            p.AddTriangle(k[0], k[1], k[2]);
        }
        const float half = boards::kPlayArea / 2;
        const RasterView corner =
            RasterView::Orbit({half - 4, 4, -half + 4}, -0.6f, 0.55f, 0.045f, 700, 500);
        RasterBuffer buf(corner);
        for (std::size_t i = 0; i < parts.size(); ++i) buf.Draw(parts[i], std::uint32_t(i));
        Shade(buf).save(QString("%1/%2_corner.png").arg(dir, m.file));
        // The cross-section, 100 pixels a unit, the playing level dotted.
        const std::vector<Vec2> s = boards::BoardSection(m);
        QImage img(800, 1000, QImage::Format_RGB32);
        img.fill(qRgb(40, 44, 50));
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        auto at = [](Vec2 q) { return QPointF(50 + q.x * 100, 950 - q.y * 100); };
        QPolygonF poly;
        for (const Vec2& q : s) poly << at(q);
        poly << at({-0.5f, s.back().y}) << at({-0.5f, 0});
        p.setBrush(QColor(170, 130, 90));
        p.setPen(QPen(QColor(250, 240, 220), 1.5));
        p.drawPolygon(poly);
        p.setPen(QPen(QColor(120, 200, 255), 1, Qt::DashLine));
        p.drawLine(at({-0.5f, boards::kPlayLevel}), at({7, boards::kPlayLevel}));
        p.end();
        img.save(QString("%1/%2_section.png").arg(dir, m.file));
        const Box3 box = Bounds(b.mesh);
        const Topology t = CheckTopology(b.mesh, 1e-4f, 1e-8f);
        std::printf(
            "%-10s %6zu tris  size %.2f x %.2f x %.2f  rim %.2f  open %zu over %zu flip %zu "
            "degen %zu  vol %.0f\n",
            m.file, b.mesh.TriangleCount(), box.Size().x, box.Size().y, box.Size().z,
            box.max.y - boards::kPlayLevel, t.openEdges, t.overusedEdges, t.flippedPairs,
            t.degenerate, SignedVolume(b.mesh));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--preview") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        return Preview(argv[2]);
    }
    return RunGenerator(argc, argv,
                        {{"boards", WriteBoards}, {"heightmaps-board", WriteHeightMap}});
}
