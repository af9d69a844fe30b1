// The animated figures as the game reads them: every MD2 file of the build
// through the engine's MD2 reader, its frames against the frame table and
// the table against the game's piece-set entries; the skins and effect
// textures as pictures; and a second run of the generator, byte for byte.
#include <gtest/gtest.h>

#include "assets/common/generator.h"
#include "assets/figures/frames.h"
#include "engine3d/core/global.h"
#include "engine3d/objects/md2.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using figures::FrameTable;

std::vector<FrameTable> Tables() {
    std::vector<FrameTable> t;
    std::string error;
    EXPECT_TRUE(figures::ReadFrameTables(MD2_FRAMES, t, &error)) << error;
    return t;
}

assets::Manifest Listed(const std::string& category) {
    assets::Manifest m;
    std::string error;
    EXPECT_TRUE(
        assets::ReadManifest(std::string(MANIFEST_DIR) + "/" + category + ".txt", m, &error))
        << error;
    return m;
}

struct Box {
    float low = 1e9f, high = -1e9f;
};

// The height range of one key frame's triangles as the reader built them.
Box Heights(const TQuakeModel& m, int frame) {
    Box b;
    for (const TModelTriangle& t : m.FrameTriangles(frame))
        for (const TModelVertex& v : t.V)
            b.low = std::min(b.low, v.y), b.high = std::max(b.high, v.y);
    return b;
}

// Six times the enclosed volume: positive when every triangle's corners run
// so that (p1 - p0) x (p2 - p0) points out of the body.
double SignedVolume(const TQuakeModel& m, int frame) {
    double sum = 0;
    for (const TModelTriangle& t : m.FrameTriangles(frame)) {
        const auto& a = t.V[0];
        const auto& b = t.V[1];
        const auto& c = t.V[2];
        sum += double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) -
               double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
               double(a.z) * (double(b.x) * c.y - double(b.y) * c.x);
    }
    return sum;
}

// The directed edges (by vertex index, as the reader turns the commands'
// triangles) that no triangle meets the other way: none on a closed surface.
int UnpairedEdges(const TQuakeModel& m) {
    std::map<std::pair<int, int>, int> edges;
    const auto add = [&](int a, int b, int c) {
        for (const auto& [p, q] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) ++edges[{p, q}];
    };
    for (const TGLCommand& c : m.GLCommands) {
        const auto& v = c.Vertices;
        for (std::size_t j = 2; j < v.size(); ++j) {
            const int a = v[c.Count > 0 ? j - 2 : 0].VertexIndex, b = v[j - 1].VertexIndex, d = v[j].VertexIndex;
            if (c.Count < 0 || (j - 2) % 2 == 0)
                add(d, b, a);
            else
                add(b, d, a);
        }
    }
    int unpaired = 0;
    for (const auto& [e, n] : edges) {
        const auto back = edges.find({e.second, e.first});
        if (back == edges.end() || back->second != n) unpaired += n;
    }
    return unpaired;
}

// The game's animation entries of the creatures (defaults overridden by the
// piece-set table), as entry: start-end; and the step window.
struct Golden {
    const char* model;
    std::map<int, std::pair<int, int>> entries;
    int step1 = 10, step2 = 13;
};

const std::vector<Golden>& Creatures() {
    static const std::vector<Golden> g = {
        {"goblin", {}},
        {"ogro", {}},
        {"moench", {}},
        {"centaur", {}},
        {"hydra", {}},
        {"wraith", {{1, {0, 9}}, {2, {10, 15}}, {5, {16, 23}}, {7, {24, 27}}, {4, {28, 33}}}},
        {"hogman", {{1, {0, 3}}, {2, {4, 7}}, {5, {12, 18}}, {4, {19, 24}}, {9, {0, 24}}}, 5, 7},
        {"berzerka", {{1, {0, 3}}, {2, {4, 7}}, {5, {12, 18}}, {4, {19, 24}}, {9, {0, 24}}}, 5, 7},
        {"minotaur", {{1, {0, 3}}, {2, {4, 7}}, {5, {30, 33}}, {4, {34, 37}}, {9, {0, 37}}}, 5, 7},
        {"dogotaur",
         {{1, {12, 15}}, {2, {20, 25}}, {5, {30, 34}}, {4, {35, 45}}, {9, {0, 45}}},
         20,
         23},
        {"sorceres",
         {{1, {0, 9}}, {2, {10, 27}}, {5, {28, 45}}, {4, {46, 55}}, {9, {0, 45}}},
         15,
         20},
        {"viking",
         {{1, {0, 6}}, {2, {7, 10}}, {5, {29, 31}}, {7, {23, 28}}, {4, {32, 40}}, {9, {0, 40}}},
         8,
         10},
        {"avatar", {}},
        {"turm", {}},
        {"zauberer", {}},
        {"khorse", {}},
        {"angle", {{4, {25, 40}}}},
        {"sman", {}},
        {"r5d5", {{5, {16, 23}}}},
        {"devestator", {{5, {16, 23}}}},
        {"fstorm", {}},
        {"slingshot", {}},
        {"spider", {{5, {16, 23}}}},
        {"ontra", {}},
        {"pig", {{2, {0, 12}}, {1, {76, 90}}, {5, {13, 31}}, {4, {50, 74}}, {9, {0, 74}}}, 3, 7},
        {"zombie", {{1, {50, 64}}, {2, {0, 17}}, {5, {41, 46}}, {4, {27, 33}}, {9, {0, 81}}}, 2, 6},
        {"skeleton", {}},
        {"sukubus",
         {{1, {0, 39}}, {2, {40, 45}}, {5, {46, 53}}, {4, {66, 73}}, {9, {0, 73}}},
         41,
         43},
        {"witch", {}},
        {"belzebub",
         {{1, {0, 39}}, {2, {40, 45}}, {5, {46, 53}}, {7, {54, 70}}, {4, {83, 90}}, {9, {0, 90}}}},
        {"hellhound",
         {{1, {0, 25}}, {2, {26, 51}}, {5, {52, 77}}, {4, {89, 110}}, {9, {0, 110}}},
         31,
         42},
        {"corpse",
         {{1, {0, 39}}, {2, {40, 45}}, {5, {46, 53}}, {4, {84, 89}}, {9, {0, 89}}},
         41,
         44},
        {"mummy",
         {{1, {0, 25}}, {2, {26, 42}}, {5, {52, 77}}, {4, {89, 139}}, {9, {0, 139}}},
         41,
         43},
        {"mutant",
         {{1, {0, 25}}, {2, {32, 48}}, {5, {52, 77}}, {4, {89, 139}}, {9, {0, 139}}},
         41,
         43},
        {"spectre",
         {{1, {0, 25}}, {2, {26, 46}}, {5, {47, 72}}, {4, {84, 134}}, {9, {0, 134}}},
         41,
         43},
        {"drfreak",
         {{1, {0, 39}},
          {2, {40, 45}},
          {5, {46, 53}},
          {7, {60, 71}},
          {4, {106, 111}},
          {9, {0, 111}}}},
    };
    return g;
}

// A 32-bit uncompressed TGA whose first row is at the top, as the
// generators write them; a null image for anything else.
QImage ReadTga(const QString& path) {
    QByteArray b;
    if (!assets::ReadFileBytes(path.toStdString(), b) || b.size() < 18) return {};
    const auto u8 = [&](int i) { return int(static_cast<unsigned char>(b[i])); };
    const int w = u8(12) | u8(13) << 8, h = u8(14) | u8(15) << 8;
    if (u8(2) != 2 || u8(16) != 32 || !(u8(17) & 0x20) || b.size() < 18 + 4 * w * h) return {};
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int o = 18 + 4 * (y * w + x);
            img.setPixel(x, y, qRgba(u8(o + 2), u8(o + 1), u8(o), u8(o + 3)));
        }
    return img;
}

class FiguresTest : public ::testing::Test {
protected:
    void SetUp() override { ProgramFolder = REDUDE_PROGRAM_DIR; }
};

TEST_F(FiguresTest, TheFrameTableHoldsTheGamesAnimationEntries) {
    const std::pair<int, int> defaults[10] = {{0, 0},   {0, 9},   {10, 15}, {0, 0}, {24, 33},
                                              {16, 23}, {24, 33}, {24, 33}, {0, 0}, {0, 33}};
    std::map<std::string, FrameTable> byModel;
    for (const FrameTable& t : Tables()) byModel[t.model] = t;
    ASSERT_EQ(Creatures().size(), 36u);
    for (const Golden& g : Creatures()) {
        SCOPED_TRACE(g.model);
        ASSERT_TRUE(byModel.count(g.model));
        const FrameTable& t = byModel[g.model];
        for (int e = 0; e < 10; ++e) {
            const auto want = g.entries.count(e) ? g.entries.at(e) : defaults[e];
            EXPECT_EQ(t.entries[std::size_t(e)].start, want.first) << "entry " << e;
            EXPECT_EQ(t.entries[std::size_t(e)].end, want.second) << "entry " << e;
        }
        EXPECT_EQ(t.step1, g.step1);
        EXPECT_EQ(t.step2, g.step2);
    }
    // Every listed model has its table.
    for (const std::string& name : Listed("md2").names)
        EXPECT_TRUE(byModel.count(QFileInfo(QString::fromStdString(name)).baseName().toStdString()))
            << name;
}

TEST_F(FiguresTest, EveryModelReadsWithItsFramesStandingAndFallingAsTheTableSays) {
    for (const FrameTable& t : Tables()) {
        SCOPED_TRACE(t.model);
        TQuakeModel m;
        try {
            ASSERT_TRUE(m.LoadFromFile(t.model + ".md2"));
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
        ASSERT_TRUE(m.Loaded);
        ASSERT_GE(m.NumFrames(), t.FrameCount());
        EXPECT_LE(m.Header.NumVertices, TQuakeModel::MaxVertices);
        // Tessellated for the largest size it is shown (the smallest pieces
        // about 600 vertices), never coarsely.
        EXPECT_GT(m.Header.NumVertices, 500);
        EXPECT_EQ(std::int32_t(m.Frames[0].Triangles.size()), m.Header.NumTriangles);
        EXPECT_GT(SignedVolume(m, 0), 0) << "inside out";
        // Closed, so that its shadow volumes are too (the fans at the parts'
        // ends once turned against the strips beside them).
        EXPECT_EQ(UnpairedEdges(m), 0);
        // The idle frames stand on the ground.
        const auto& idle = t.entries[1];
        for (int f = idle.start; f <= idle.end; ++f)
            EXPECT_NEAR(Heights(m, f).low, 0, 0.02f * Heights(m, 0).high);
        // The run's feet come down at the step frames.
        const auto& run = t.entries[2];
        for (int f : {t.step1, t.step2}) {
            if (f >= run.start && f <= run.end) {
                EXPECT_NEAR(Heights(m, f).low, 0, 0.02f * Heights(m, 0).high) << "step " << f;
            }
        }
        // A creature's death ends lying lower than it stands.
        if (t.entries[4].end > 0) {
            EXPECT_LT(Heights(m, t.entries[4].end).high, 0.9f * Heights(m, idle.start).high);
        }
        // Texture coordinates stay on the skin.
        for (const TModelTriangle& tri : m.Frames[0].Triangles)
            for (const TModelVertex& v : tri.V) {
                ASSERT_GE(v.u, 0.0f);
                ASSERT_LE(v.u, 1.0f);
                ASSERT_GE(v.v, 0.0f);
                ASSERT_LE(v.v, 1.0f);
            }
    }
}

TEST_F(FiguresTest, SkinsAndEffectTexturesArePicturesOfTheirKind) {
    for (const std::string& name : Listed("skins").names) {
        const QImage img(QString(REDUDE_PROGRAM_DIR) + "/" + QString::fromStdString(name));
        ASSERT_FALSE(img.isNull()) << name;
        EXPECT_EQ(img.size(), QSize(256, 256)) << name;
    }
    for (const std::string& name : Listed("textures-effects").names) {
        const QString path = QString(REDUDE_PROGRAM_DIR) + "/" + QString::fromStdString(name);
        const QImage img = path.endsWith(".tga") ? ReadTga(path) : QImage(path);
        ASSERT_FALSE(img.isNull()) << name;
        EXPECT_GE(img.width(), 64) << name;
        EXPECT_LE(img.width(), 128) << name;
        // Alpha pictures fade out at their corners; black-keyed ones are
        // pure black there.
        const QRgb corner = img.pixel(0, 0);
        if (path.endsWith(".tga")) {
            EXPECT_TRUE(img.hasAlphaChannel()) << name;
            if (!path.endsWith("select.tga")) {  // the cell mark's frame runs to the edge
                EXPECT_LT(qAlpha(corner), 8) << name;
            }
        } else {
            EXPECT_LT(qRed(corner) + qGreen(corner) + qBlue(corner), 12) << name;
        }
        // Something is drawn.
        int lit = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb c = img.pixel(x, y);
                lit += (path.endsWith(".tga") ? qAlpha(c) : qRed(c) + qGreen(c) + qBlue(c)) > 60;
            }
        EXPECT_GT(lit, img.width() * img.height() / 50) << name;
    }
}

TEST_F(FiguresTest, ASecondRunWritesTheSameBytes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* category : {"md2", "skins", "textures-effects"}) {
        const std::string cmd = std::string("QT_QPA_PLATFORM=offscreen ") + FIGURES_GENERATE + " " +
                                category + " --out " + dir.path().toStdString() + " --manifest " +
                                MANIFEST_DIR + "/" + category + ".txt --made " +
                                dir.path().toStdString() + "/made.txt > /dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << category;
        for (const std::string& name : Listed(category).names) {
            QByteArray a, b;
            ASSERT_TRUE(assets::ReadFileBytes(std::string(REDUDE_PROGRAM_DIR) + "/" + name, a))
                << name;
            ASSERT_TRUE(assets::ReadFileBytes(dir.path().toStdString() + "/" + name, b)) << name;
            EXPECT_TRUE(a == b) << name;
        }
    }
}

}  // namespace
