// The static piece models as the game reads them: one table over all 30
// files. Each is made again into a temporary folder and compared with the
// build's copy, read back through the D3DX layer, and checked for what the
// game and its stencil shadows rely on.
#include <gtest/gtest.h>

#include "platform/d3dx/meshalgo.h"
#include "platform/d3dx/xfilemodel.h"
#include "platform/d3dx/xfileparse.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

namespace {

using V3 = std::array<float, 3>;

// The sizes assets/README.md gives: model scale s, height and base diameter
// in squares (a square is 0.54 units; a piece is shown at s x 1.4).
struct ModelCase {
    const char* file;
    float s;
    float height;
    float base;
    bool knight;
};

const ModelCase kModels[] = {
    {"bauer0.x", 0.002f, 0.95f, 0.46f, false},    {"turm0.x", 0.002f, 1.10f, 0.54f, false},
    {"laeufer0.x", 0.002f, 1.40f, 0.52f, false},  {"springer0.x", 0.0018f, 1.27f, 0.54f, true},
    {"dame0.x", 0.0018f, 1.62f, 0.58f, false},    {"koenig0.x", 0.0018f, 1.80f, 0.60f, false},
    {"bauer1.x", 0.002f, 0.78f, 0.56f, false},    {"turm1.x", 0.002f, 0.92f, 0.64f, false},
    {"laeufer1.x", 0.002f, 1.15f, 0.62f, false},  {"springer1.x", 0.002f, 1.06f, 0.64f, true},
    {"dame1.x", 0.002f, 1.33f, 0.68f, false},     {"koenig1.x", 0.002f, 1.48f, 0.70f, false},
    {"bauer2.x", 0.0022f, 0.85f, 0.55f, false},   {"turm2.x", 0.0021f, 1.00f, 0.64f, false},
    {"laeufer2.x", 0.0021f, 1.25f, 0.62f, false}, {"springer2.x", 0.0021f, 1.15f, 0.64f, true},
    {"dame2.x", 0.002f, 1.45f, 0.70f, false},     {"koenig2.x", 0.002f, 1.60f, 0.72f, false},
    {"bauer3.x", 0.002f, 0.88f, 0.60f, false},    {"turm3.x", 0.002f, 1.04f, 0.70f, false},
    {"laeufer3.x", 0.002f, 1.30f, 0.66f, false},  {"springer3.x", 0.002f, 1.20f, 0.70f, true},
    {"dame3.x", 0.002f, 1.52f, 0.74f, false},     {"koenig3.x", 0.002f, 1.68f, 0.78f, false},
    {"vexpawn.x", 0.25f, 0.80f, 0.52f, false},    {"vexrook.x", 0.25f, 1.10f, 0.58f, false},
    {"vexbishop.x", 0.25f, 1.25f, 0.58f, false},  {"vexknight.x", 0.26f, 1.18f, 0.62f, true},
    {"vexqueen.x", 0.25f, 1.42f, 0.64f, false},   {"vexking.x", 0.25f, 1.55f, 0.68f, false},
};

V3 Sub(V3 a, V3 b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
V3 Cross(V3 a, V3 b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float Dot(V3 a, V3 b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
float Len(V3 a) {
    return std::sqrt(Dot(a, a));
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class PieceModels : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir();
        ASSERT_TRUE(dir_->isValid());
        const std::string cmd = std::string("QT_QPA_PLATFORM=offscreen ") + PIECE_MODELS_GENERATE +
                                " pieces-static --out " + dir_->path().toStdString() +
                                " --manifest " + PIECES_MANIFEST + " > /dev/null 2>&1";
        runResult_ = std::system(cmd.c_str());
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static QTemporaryDir* dir_;
    static int runResult_;
};

QTemporaryDir* PieceModels::dir_ = nullptr;
int PieceModels::runResult_ = -1;

TEST_F(PieceModels, EveryModelIsClosedOutwardSizedAndMadeAlike) {
    ASSERT_EQ(runResult_, 0);
    for (const ModelCase& c : kModels) {
        SCOPED_TRACE(c.file);
        const QByteArray made = ReadAll(QDir(dir_->path()).filePath(QString("Data/") + c.file));
        ASSERT_FALSE(made.isEmpty());
        // A second run gives the same bytes as the build's.
        EXPECT_TRUE(made == ReadAll(QString(REDUDE_PROGRAM_DIR) + "/Data/" + c.file));

        namespace xf = d3dx::xfile;
        xf::XDocument doc;
        xf::XSceneData scene;
        xf::XFlatMesh flat;
        std::string error;
        ASSERT_TRUE(xf::ParseXFile(made.constData(), std::size_t(made.size()), doc, &error))
            << error;
        ASSERT_TRUE(xf::ReadScene(doc, scene, &error)) << error;
        ASSERT_TRUE(xf::FlattenScene(scene, flat, &error)) << error;
        EXPECT_TRUE(flat.hasNormals);
        EXPECT_TRUE(flat.hasTexCoords);
        ASSERT_FALSE(flat.indices.empty());

        const float square = 0.54f / (c.s * 1.4f);  // model units per square
        V3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
        for (const auto& v : flat.vertices)
            for (int k = 0; k < 3; ++k)
                lo[k] = std::min(lo[k], v.pos[k]), hi[k] = std::max(hi[k], v.pos[k]);
        const float height = hi[1] - lo[1];

        // Welded by position, every edge has exactly two faces running it
        // in opposite directions; no face is degenerate.
        d3dx::meshalgo::CpuMesh cpu;
        cpu.layout.stride = 12;
        cpu.layout.parts.push_back({d3dx::meshalgo::Part::Position, 0, 12});
        for (const auto& v : flat.vertices)
            cpu.vertices.insert(cpu.vertices.end(),
                                reinterpret_cast<const std::uint8_t*>(v.pos.data()),
                                reinterpret_cast<const std::uint8_t*>(v.pos.data()) + 12);
        cpu.indices = flat.indices;
        d3dx::meshalgo::WeldTolerances tol;
        tol.position = 1e-5f * height;
        d3dx::meshalgo::WeldVertices(
            cpu, d3dx::meshalgo::weld::WeldAll | d3dx::meshalgo::weld::DoNotRemoveVertices, tol,
            nullptr);
        std::map<std::pair<std::uint32_t, std::uint32_t>, int>
            edges;  // +1 low->high, +16 high->low
        int degenerate = 0, against = 0;
        double volume = 0, agreement = 0, area = 0;
        for (std::size_t f = 0; f + 2 < cpu.indices.size(); f += 3) {
            const std::uint32_t w[3] = {cpu.indices[f], cpu.indices[f + 1], cpu.indices[f + 2]};
            const V3 p0 = flat.vertices[flat.indices[f]].pos,
                     p1 = flat.vertices[flat.indices[f + 1]].pos,
                     p2 = flat.vertices[flat.indices[f + 2]].pos;
            const V3 n = Cross(Sub(p1, p0), Sub(p2, p0));
            const float a = Len(n) / 2;
            if (w[0] == w[1] || w[1] == w[2] || w[0] == w[2] || a < 1e-10f * height * height)
                ++degenerate;
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t x = w[k], y = w[(k + 1) % 3];
                edges[{std::min(x, y), std::max(x, y)}] += x < y ? 1 : 16;
            }
            volume += Dot(p0, Cross(p1, p2)) / 6.0;
            // The vertex normals lean the way the winding faces.
            V3 sum{0, 0, 0};
            for (int k = 0; k < 3; ++k)
                for (int j = 0; j < 3; ++j)
                    sum[j] += flat.vertices[flat.indices[f + std::size_t(k)]].normal[j];
            if (a > 0 && Len(sum) > 0) {
                const float cosine = Dot(n, sum) / (Len(n) * Len(sum));
                agreement += cosine * a;
                area += a;
                if (cosine < -0.2f) ++against;
            }
        }
        int badEdges = 0;
        for (const auto& [key, use] : edges) badEdges += use != 17;
        EXPECT_EQ(degenerate, 0);
        EXPECT_EQ(badEdges, 0);
        EXPECT_GT(volume, 0);
        EXPECT_EQ(against, 0);
        EXPECT_GT(agreement / area, 0.9);

        // Standing on y 0 with the README's height and base, nothing wider than 0.8.
        EXPECT_NEAR(lo[1], 0, 1e-4f * height);
        EXPECT_NEAR(height / square, c.height, 0.02f);
        float foot = 0;
        for (const auto& v : flat.vertices)
            if (v.pos[1] < 0.02f * height) foot = std::max(foot, std::hypot(v.pos[0], v.pos[2]));
        EXPECT_NEAR(2 * foot / square, c.base, 0.02f);
        EXPECT_LE(std::max(hi[0] - lo[0], hi[2] - lo[2]) / square, 0.8f);

        if (c.knight) {
            // The head (the upper half) reaches much farther toward -z, where
            // its muzzle is, than toward +z.
            float front = 0, back = 0;
            for (const auto& v : flat.vertices)
                if (v.pos[1] > 0.5f * height)
                    front = std::max(front, -v.pos[2]), back = std::max(back, v.pos[2]);
            EXPECT_GT(front, 1.3f * back);
        }
    }
}

}  // namespace
