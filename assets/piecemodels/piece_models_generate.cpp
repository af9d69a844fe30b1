// Writes the static piece sets' X models into Data/.
//
//   piece_models_generate pieces-static --out DIR --manifest FILE --made FILE
//   piece_models_generate --preview DIR
//
// With --preview the sets are drawn by the software rasterizer into PNG
// pictures (front and side views of each set) for looking at, with their
// silhouettes at four times the size the default camera shows them, and
// their sizes and triangle counts are printed.
#include "assets/common/generator.h"
#include "assets/common/raster.h"
#include "assets/piecemodels/pieceset.h"
#include "platform/d3dx/meshalgo.h"
#include "platform/d3dx/xfilemodel.h"
#include "platform/d3dx/xfileparse.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>
#include <vector>
#include <cstdlib>

namespace {

using namespace assets;

// Every piece is made on its own (a few at a time), then all are written in
// table order; the files do not depend on the threads.
bool WritePieces(Output& out) {
    const auto& shapes = pieces::PieceShapes();
    std::vector<std::string> texts(shapes.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < shapes.size(); i = next++)
            texts[i] = pieces::PieceXFile(shapes[i].set, shapes[i].kind);
    };
    const unsigned threads = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
    for (std::thread& t : pool) t.join();
    for (std::size_t i = 0; i < shapes.size(); ++i)
        if (!out.Write(std::string("Data/") + shapes[i].file, QByteArray::fromStdString(texts[i])))
            return false;
    return true;
}

// The piece as the game draws it and builds its shadow volume from: the X
// file read back, cleaned and simplified to the game's mesh detail; its
// triangles and the edges of its own indices not used once each way.
struct GameMesh {
    std::size_t triangles = 0, badEdges = 0;
};

GameMesh AsTheGameDrawsIt(const std::string& xText, float detail) {
    namespace xf = d3dx::xfile;
    namespace ma = d3dx::meshalgo;
    xf::XDocument doc;
    xf::XSceneData scene;
    xf::XFlatMesh flat;
    GameMesh out;
    if (!xf::ParseXFile(xText.data(), xText.size(), doc, nullptr) ||
        !xf::ReadScene(doc, scene, nullptr) || !xf::FlattenScene(scene, flat, nullptr))
        return out;
    ma::CpuMesh cpu;
    cpu.layout.stride = 12;
    cpu.layout.parts.push_back({ma::Part::Position, 0, 12});
    for (const auto& v : flat.vertices)
        cpu.vertices.insert(cpu.vertices.end(), reinterpret_cast<const std::uint8_t*>(v.pos.data()),
                            reinterpret_cast<const std::uint8_t*>(v.pos.data()) + 12);
    cpu.indices = flat.indices;
    ma::CleanBackFacing(cpu);
    ma::SimplifyToVertexCount(cpu, std::uint32_t(std::lround(double(cpu.VertexCount()) * detail)));
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> edges;
    for (std::size_t f = 0; f + 2 < cpu.indices.size(); f += 3)
        for (std::size_t k = 0; k < 3; ++k) {
            const std::uint32_t a = cpu.indices[f + k], b = cpu.indices[f + (k + 1) % 3];
            edges[{std::min(a, b), std::max(a, b)}] += a < b ? 1 : 16;
        }
    out.triangles = cpu.indices.size() / 3;
    for (const auto& [key, use] : edges) out.badEdges += use != 17;
    return out;
}

QImage ShadeView(const RasterBuffer& buf, int ss) {
    const RasterView& v = buf.View();
    QImage img(v.width / ss, v.height / ss, QImage::Format_RGB32);
    const Vec3 key = Normalize(Vec3{-0.55f, 0.75f, -0.45f});
    const Vec3 fill = Normalize(Vec3{0.7f, 0.2f, -0.3f});
    const Vec3 eye = v.Toward();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            float r = 0, g = 0, b = 0;
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx) {
                    const RasterSample& s = buf.At(x * ss + sx, y * ss + sy);
                    if (!s.hit) {
                        const float t = float(y) / float(img.height());
                        r += 0.30f + 0.1f * t, g += 0.32f + 0.1f * t, b += 0.36f + 0.1f * t;
                        continue;
                    }
                    const Vec3 n = s.normal;
                    const float d = std::max(0.0f, Dot(n, key)), f = std::max(0.0f, Dot(n, fill));
                    const Vec3 h = Normalize(key + eye);
                    const float sp = std::pow(std::max(0.0f, Dot(n, h)), 60.0f);
                    const float rim = std::pow(1 - std::max(0.0f, Dot(n, eye)), 3.0f) * 0.25f;
                    const Vec3 base = s.tag ? Vec3{0.25f, 0.16f, 0.1f} : Vec3{0.86f, 0.80f, 0.68f};
                    const float light = 0.16f + 0.78f * d + 0.22f * f + rim;
                    r += base.x * light + 0.55f * sp;
                    g += base.y * light + 0.55f * sp;
                    b += base.z * light + 0.55f * sp;
                }
            const float n = float(ss * ss);
            auto c = [&](float value) { return int(Clamp(value / n, 0, 1) * 255 + 0.5f); };
            img.setPixel(x, y, qRgb(c(r), c(g), c(b)));
        }
    return img;
}

int Preview(const char* dir, int only) {
    QDir().mkpath(dir);
    const int ss = 2;
    for (int set = 0; set < pieces::kSets; ++set) {
        if (only >= 0 && set != only) continue;
        std::vector<Mesh> meshes;
        for (int kind = 0; kind < pieces::kKinds; ++kind)
            meshes.push_back(pieces::BuildPieceDesign(set, kind));
        for (int view = 0; view < 3; ++view) {
            const float yaw = view == 0 ? 0.35f : (view == 1 ? 1.5708f : 3.14159f);
            RasterView rv =
                RasterView::Orbit({0, 95, 0}, yaw, 0.2f, 0.4f / float(ss), 1400 * ss, 560 * ss);
            RasterBuffer buf(rv);
            for (int kind = 0; kind < pieces::kKinds; ++kind) {
                Mesh m = meshes[std::size_t(kind)];
                // Lay the pieces out along the view's right axis.
                const float offset = (float(kind) - 2.5f) * 90;
                Translate(m, rv.right * offset);
                buf.Draw(m, 0);
            }
            const QString name = QString("%1/set%2_view%3.png").arg(dir).arg(set).arg(view);
            ShadeView(buf, ss).save(name);
        }
        // Silhouettes as the default camera sees the pieces (about 57 pixels
        // to a square, looking down by 0.5), drawn at four times that size,
        // for comparing two versions of a set pixel by pixel.
        for (int view = 0; view < 2; ++view) {
            RasterView rv = RasterView::Orbit({0, 95, 0}, view ? 1.5708f : 0.0f, 0.5f,
                                              100.0f / 57 / 4, 2400, 700);
            RasterBuffer buf(rv);
            for (int kind = 0; kind < pieces::kKinds; ++kind) {
                Mesh m = meshes[std::size_t(kind)];
                Translate(m, rv.right * ((float(kind) - 2.5f) * 90));
                buf.Draw(m, 0);
            }
            QImage mask(rv.width, rv.height, QImage::Format_Grayscale8);
            for (int y = 0; y < rv.height; ++y)
                for (int x = 0; x < rv.width; ++x)
                    mask.setPixel(x, y, buf.At(x, y).hit ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
            mask.save(QString("%1/set%2_mask%3.png").arg(dir).arg(set).arg(view));
        }
        for (int kind = 0; kind < pieces::kKinds; ++kind) {
            const pieces::PieceShape& shape = pieces::ShapeOf(set, kind);
            Mesh m = meshes[std::size_t(kind)];
            Scale(m, pieces::UnitsPerSquare(shape.s) / 100);
            const Box3 b = Bounds(m);
            const float sq = pieces::UnitsPerSquare(shape.s);
            const Topology t = CheckTopology(m, 1e-4f * sq, 1e-9f * sq * sq);
            const GameMesh g = AsTheGameDrawsIt(pieces::PieceXFile(set, kind), 0.75f);
            std::printf(
                "%-12s %5zu tris  height %.3f (%.2f)  width %.3f x %.3f  open %zu over %zu flip "
                "%zu degen %zu  vol %.0f  drawn %zu tris, %zu edges not paired by index\n",
                shape.file, m.TriangleCount(), b.Size().y / sq, shape.height, b.Size().x / sq,
                b.Size().z / sq, t.openEdges, t.overusedEdges, t.flippedPairs, t.degenerate,
                SignedVolume(m), g.triangles, g.badEdges);
        }
    }
    // A close look at a set's knight, bishop and king.
    for (int kind : {pieces::Knight, pieces::Bishop, pieces::King}) {
        const Mesh m = pieces::BuildPieceDesign(only < 0 ? 2 : only, kind);
        for (int view = 0; view < 3; ++view) {
            const float yaw = view * 1.2f - 0.5f;
            RasterView rv =
                RasterView::Orbit({0, 75, 0}, yaw, 0.15f, 0.12f / float(ss), 600 * ss, 800 * ss);
            RasterBuffer buf(rv);
            buf.Draw(m, 0);
            ShadeView(buf, ss).save(QString("%1/close%2_%3.png").arg(dir).arg(kind).arg(view));
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && !std::strcmp(argv[1], "--preview")) {
        QGuiApplication app(argc, argv);
        return Preview(argv[2], argc > 3 ? std::atoi(argv[3]) : -1);
    }
    return RunGenerator(argc, argv, {{"pieces-static", WritePieces}});
}
