// The scenes' height maps, textures and pictures as the game loads them.
// The landscapes are built through the terrain class with the values the
// scenes pass: one height over the board's cells and the ring around them,
// relief elsewhere, the board near the scene's origin. Every texture
// decodes, tiles where it is tiled, normal maps point out, pictures with
// alpha are see-through round their shapes, and a second run gives the
// build's bytes. The default scene's room and furniture are read back as
// the scene places them.
#include <gtest/gtest.h>

#include "assets/common/generator.h"
#include "assets/scenery/landscapes.h"
#include "engine3d/objects/terrain.h"
#include "platform/d3dx/imagedecode.h"
#include "tests/assets/xmodelcheck.h"
#include "tests/engine3d/support/nullengine.h"

#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace {

using namespace assettest;

std::vector<std::string> Listed(const std::string& category) {
    assets::Manifest m;
    std::string error;
    EXPECT_TRUE(
        assets::ReadManifest(std::string(MANIFEST_DIR) + "/" + category + ".txt", m, &error))
        << error;
    return m.names;
}

d3dx::DecodedImage Decode(const QByteArray& bytes) {
    d3dx::DecodedImage img;
    std::string error;
    EXPECT_TRUE(d3dx::DecodeImage(bytes.constData(), std::size_t(bytes.size()), img, &error))
        << error;
    return img;
}

class SceneryTest : public NullEngineTest {
protected:
    SceneryTest() : NullEngineTest("scenery") {}
};

// The landscapes as the scenes make them: file, position, spacing, step,
// the board's first cell and the board's position in the scene.
TEST_F(SceneryTest, LandscapesAreFlatUnderTheBoardAndHillyElsewhere) {
    struct Case {
        const char* file;
        D3DVECTOR position;
        float scaleX, scaleZ;
        int step, col, row;
        float boardX, boardY, boardZ;
    } cases[] = {
        {"amap2.bmp", {0, -6.5f, 0}, 0.8f, 1.0f, 4, 12, 10, -0.5f, -6.0f, 2.3f},
        {"amap1.bmp", {10, -0.1f, -20}, 1.6f, 1.6f, 2, 27, 27, 1.35f, 0.8f, 1.35f},
    };
    TEngine& e = Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QImage picture;
        ASSERT_TRUE(picture.load(
            QString::fromStdString(std::string(REDUDE_PROGRAM_DIR) + "/Textures/" + c.file)));
        EXPECT_EQ(picture.depth(), 32);  // loaded as RGB32 from the 24-bit file
        auto* t = new TD3DTerrain(c.position, 0, std::int32_t(e.Terrains.size()));
        e.Terrains.push_back(t);
        ASSERT_TRUE(t->BuildFromHeightMap(&picture, -1, 10, 10, 0.05f, c.scaleX, c.scaleZ, c.step,
                                          c.step, false, true));
        // Every corner of the board's cells and of the ring around them.
        const int rows = t->Rows;
        std::set<float> flat;
        for (int i = c.col - 1; i <= c.col + 9; ++i)
            for (int r = c.row - 1; r <= c.row + 9; ++r) {
                const int j = rows - r;  // cell row r spans quads j = Rows - 1 - r and its top
                TTerrainVertex v{};
                t->GetVertex(std::int32_t(t->VertexIndexAt(i, j)), v);
                flat.insert(v.Position.y);
            }
        ASSERT_EQ(flat.size(), 1u);
        float lo = 1e9f, hi = -1e9f;
        for (const TTerrainVertex& v : t->Vertices) {
            lo = std::min(lo, v.Position.y);
            hi = std::max(hi, v.Position.y);
        }
        EXPECT_GT(hi - lo, 5.0f);
        // The board's centre near the scene's board position, at its level.
        const TD3DVector a = t->GetCellPoint(MakePos(c.col + 3, c.row + 3), 0);
        const TD3DVector b = t->GetCellPoint(MakePos(c.col + 4, c.row + 4), 0);
        EXPECT_NEAR(0.5f * (a.x + b.x), c.boardX, 3.0f);
        EXPECT_NEAR(0.5f * (a.z + b.z), c.boardZ, 3.0f);
        EXPECT_NEAR(a.y, c.boardY, 0.06f);
        // The terrain reaches well beyond the board on every side.
        EXPECT_GT(t->Cols * t->CellSizeX, 100.0f);
        EXPECT_GT(t->Rows * t->CellSizeZ, 100.0f);
    }
}

const std::set<std::string> kNormalMaps = {
    "room1wallb.jpg", "backg10n.jpg",     "marblewb.jpg",   "walln.jpg",   "plankn.jpg",
    "granitbump.jpg", "crWall_Trimn.jpg", "stoneoldbb.jpg", "podestn.jpg", "envhfloorn.jpg",
    "dirtb.jpg",      "t1_nr.jpg",        "floor2b.jpg"};
// Animation sheets, laid cell by cell, not tiled.
const std::set<std::string> kCells = {"env33.jpg", "env34.jpg", "env35.jpg", "env36.jpg",
                                      "env37.jpg"};

TEST(SceneTextures, EveryFileDecodesTilesAndIsMadeAlike) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int files = 0;
    for (const char* category : {"heightmaps", "textures-scene", "images-scene"}) {
        SCOPED_TRACE(category);
        ASSERT_TRUE(RunCategory(SCENERY_GENERATE, category,
                                std::string(MANIFEST_DIR) + "/" + category + ".txt",
                                dir.path().toStdString()));
        for (const std::string& name : Listed(category)) {
            SCOPED_TRACE(name);
            ++files;
            const std::string base = name.substr(name.rfind('/') + 1);
            const QByteArray made = ReadAll(dir.path().toStdString() + "/" + name);
            ASSERT_FALSE(made.isEmpty());
            EXPECT_TRUE(made == ReadAll(std::string(REDUDE_PROGRAM_DIR) + "/" + name));
            const d3dx::DecodedImage img = Decode(made);
            ASSERT_EQ(img.faces.size(), 1u);
            const d3dx::PixelImage& p = img.faces[0][0];
            if (base.ends_with(".bmp")) {
                EXPECT_EQ(img.kind, d3dx::ImageFileKind::Bmp);
                continue;
            }
            EXPECT_EQ(p.width, p.height);
            EXPECT_TRUE(p.width == 64 || p.width == 128 || p.width == 256 || p.width == 512)
                << p.width;
            if (base.ends_with(".tga")) {
                // See-through at the corners, solid somewhere inside.
                ASSERT_TRUE(img.hasAlpha);
                EXPECT_LT(p.at(0, 0) >> 24, 8u);
                EXPECT_LT(p.at(p.width - 1, 0) >> 24, 8u);
                std::uint32_t most = 0;
                for (std::uint32_t t : p.texels) most = std::max(most, t >> 24);
                EXPECT_GT(most, 200u);
                continue;
            }
            if (!kCells.count(base)) {
                EXPECT_LT(SeamStep(p, true), 1.6f);
                EXPECT_LT(SeamStep(p, false), 1.6f);
            }
            if (kNormalMaps.count(base)) {
                double x = 0, y = 0, z = 0;
                for (std::uint32_t t : p.texels) {
                    x += ((t >> 16) & 0xFF) / 127.5 - 1;
                    y += ((t >> 8) & 0xFF) / 127.5 - 1;
                    z += (t & 0xFF) / 127.5 - 1;
                }
                const double n = double(p.width) * p.height;
                EXPECT_GT(z / n, 0.8);
                EXPECT_LT(std::fabs(x / n), 0.05);
                EXPECT_LT(std::fabs(y / n), 0.05);
            }
        }
    }
    EXPECT_EQ(files, 2 + 37 + 6);
}

// The default scene's models as the scene places them (position, scale,
// yaw): closed and facing out where they cast shadows, the shell facing in
// round the camera box, furniture standing on the floor (or the table) and
// inside the room.
TEST(SceneryModels, TheRoomEnclosesTheSceneAndItsFurnitureStandsOnTheFloor) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(RunCategory(SCENERY_GENERATE, "scenery", std::string(MANIFEST_DIR) + "/scenery.txt",
                            dir.path().toStdString()));
    constexpr float kFloor = -6.4f, kNone = 1e9f;
    const V3 table{-0.55f, 0.62f, -0.28f};
    auto moved = [&](V3 by) { return V3{table[0] + by[0], table[1] + by[1], table[2] + by[2]}; };
    struct Case {
        const char* file;
        V3 position;
        V3 scale;
        float yaw;
        float foot;  // the lowest world y, kNone when it hangs
    } cases[] = {
        {"room1.x", {0, 0, 0}, {0.7f, 0.7f, 0.7f}, 0, kFloor},
        {"room1f.x", {0, 0, 0}, {0.7f, 0.7f, 0.7f}, 0, kFloor - 1},
        {"room1d.x", {0, 0, 0}, {0.7f, 0.7f, 0.7f}, 0, kFloor},
        {"room1w.x", {0, 0, 0}, {0.7f, 0.7f, 0.7f}, 0, kNone},
        {"room1s.x", {0, 0, 0}, {0.7f, 0.7f, 0.7f}, 0, kFloor},
        {"room1sb.x", {0, 0, 0}, {0.7f, 0.7f, 0.7f}, 0, kFloor},
        {"room11.x", {3, 1.2f, 7.5f}, {0.052f, 0.052f, 0.052f}, 0, -0.298f},
        {"room12.x", table, {0.052f, 0.052f, 0.052f}, 0, kFloor},
        {"room13.x", moved({6, -0.6f, 1}), {0.052f, 0.052f, 0.052f}, 0, kFloor},
        {"room14.x", moved({-4, 0.6f, 3}), {0.052f, 0.052f, 0.052f}, 0, kFloor},
        {"room15.x", table, {0.052f, 0.052f, 0.052f}, 0, kFloor + 6},
        {"room16.x", table, {0.052f, 0.052f, 0.052f}, 0, kNone},
        {"room17.x", table, {0.052f, 0.052f, 0.052f}, 0, kFloor},
        {"room18.x", table, {0.052f, 0.052f, 0.052f}, 0, kNone},
        {"room19.x", table, {0.052f, 0.052f, 0.052f}, 0, kNone},
        {"room20.x", moved({6, -0.8f, 1.3f}), {0.052f, 0.052f, 0.052f}, 1, kFloor},
        {"ctable.x", {24.5f, -6.5f, -4.3f}, {0.2f, 0.2f, 0.2f}, 0, -6.5f},
        {"lamp6.x", {-24.5f, -6.4f, -14}, {0.3f, 0.2f, 0.3f}, 0, kFloor},
    };
    const std::vector<std::string> listed = Listed("scenery");
    for (const Case& c : cases)
        EXPECT_NE(std::find(listed.begin(), listed.end(), std::string("Data/") + c.file),
                  listed.end())
            << c.file;
    // The room's inside, from its shell.
    V3 roomLo{}, roomHi{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray made = ReadAll(dir.path().toStdString() + "/Data/" + c.file);
        ASSERT_FALSE(made.isEmpty());
        EXPECT_TRUE(made == ReadAll(std::string(REDUDE_PROGRAM_DIR) + "/Data/" + c.file));
        const XModelCheck m = CheckXModel(made);
        ASSERT_TRUE(m.read) << m.error;
        EXPECT_TRUE(m.hasNormals);
        EXPECT_TRUE(m.hasTexCoords);
        EXPECT_EQ(m.degenerate, 0);
        std::vector<V3> world;
        const float cy = std::cos(c.yaw), sy = std::sin(c.yaw);
        V3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        for (const V3& q : m.positions) {
            const V3 s{q[0] * c.scale[0], q[1] * c.scale[1], q[2] * c.scale[2]};
            const V3 w{c.position[0] + s[0] * cy + s[2] * sy, c.position[1] + s[1],
                       c.position[2] - s[0] * sy + s[2] * cy};
            for (int k = 0; k < 3; ++k)
                lo[k] = std::min(lo[k], w[k]), hi[k] = std::max(hi[k], w[k]);
            world.push_back(w);
        }
        if (c.foot != kNone) {
            EXPECT_NEAR(lo[1], c.foot, 0.05f);
        }
        if (std::string(c.file) == "room1.x") {
            // Every face looks toward the room's middle; the walls stand
            // round the default camera box (x -0.5 +- 28.87, z 3 - 28.87 ..
            // 3 + 25) and reach above the board.
            const V3 mid{0.5f * (lo[0] + hi[0]), 0, 0.5f * (lo[2] + hi[2])};
            int outward = 0;
            for (std::size_t f = 0; f + 2 < m.indices.size(); f += 3) {
                const V3 &a = world[m.indices[f]], &b = world[m.indices[f + 1]],
                         &d = world[m.indices[f + 2]];
                const V3 e1{b[0] - a[0], b[1] - a[1], b[2] - a[2]},
                    e2{d[0] - a[0], d[1] - a[1], d[2] - a[2]};
                const V3 n{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                           e1[0] * e2[1] - e1[1] * e2[0]};
                outward += n[0] * (mid[0] - a[0]) + n[2] * (mid[2] - a[2]) <= 0;
            }
            EXPECT_EQ(outward, 0);
            EXPECT_LT(lo[0], -0.5f - 28.87f);
            EXPECT_GT(hi[0], -0.5f + 28.87f);
            EXPECT_LT(lo[2], 3 - 28.87f);
            EXPECT_GT(hi[2], 3 + 25.0f);
            EXPECT_GT(hi[1], 10.0f);
            roomLo = lo, roomHi = hi;
            continue;
        }
        // Closed, wound outward, smooth where it is smooth.
        EXPECT_EQ(m.badEdges, 0);
        EXPECT_GT(m.volume, 0);
        EXPECT_EQ(m.against, 0);
        for (int k : {0, 2}) {
            EXPECT_GE(lo[k], roomLo[k] - 0.01f);
            EXPECT_LE(hi[k], roomHi[k] + 0.01f);
        }
    }
}

// Every other scenery model read back: normals and texture coordinates, no
// degenerate face, the second run's bytes; room shells face inward (toward
// their middle, floors up), everything else is closed and wound outward,
// since it casts shadows or stands in the physics.
TEST(SceneryModels, EveryModelIsClosedOrAShellFacingIn) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(RunCategory(SCENERY_GENERATE, "scenery", std::string(MANIFEST_DIR) + "/scenery.txt",
                            dir.path().toStdString()));
    const std::set<std::string> shells = {"room1.x",         "room1wall.x",     "room1a.x",
                                          "room3.x",         "central_room1.x", "central_room2.x",
                                          "central_room3.x", "central_room4.x", "envhr1w.x",
                                          "envhr2w.x",       "envhr3w.x",       "envhr4w.x"};
    int models = 0;
    for (const std::string& name : Listed("scenery")) {
        const std::string file = name.substr(name.rfind('/') + 1);
        SCOPED_TRACE(file);
        ++models;
        const QByteArray made = ReadAll(dir.path().toStdString() + "/" + name);
        ASSERT_FALSE(made.isEmpty());
        EXPECT_TRUE(made == ReadAll(std::string(REDUDE_PROGRAM_DIR) + "/" + name));
        const XModelCheck m = CheckXModel(made);
        ASSERT_TRUE(m.read) << m.error;
        EXPECT_TRUE(m.hasNormals);
        EXPECT_TRUE(m.hasTexCoords);
        EXPECT_EQ(m.degenerate, 0);
        if (!shells.count(file)) {
            EXPECT_EQ(m.badEdges, 0);
            EXPECT_GT(m.volume, 0);
            EXPECT_EQ(m.against, 0);
            continue;
        }
        const V3 mid{0.5f * (m.lo[0] + m.hi[0]), 0, 0.5f * (m.lo[2] + m.hi[2])};
        int outward = 0;
        for (std::size_t f = 0; f + 2 < m.indices.size(); f += 3) {
            const V3 &a = m.positions[m.indices[f]], &b = m.positions[m.indices[f + 1]],
                     &d = m.positions[m.indices[f + 2]];
            const V3 e1{b[0] - a[0], b[1] - a[1], b[2] - a[2]},
                e2{d[0] - a[0], d[1] - a[1], d[2] - a[2]};
            const V3 n{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                       e1[0] * e2[1] - e1[1] * e2[0]};
            const float horizontal = n[0] * (mid[0] - a[0]) + n[2] * (mid[2] - a[2]);
            const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (std::fabs(n[1]) > 0.9f * length) continue;  // floors and ceilings
            outward += horizontal < 0;
        }
        EXPECT_EQ(outward, 0);
    }
    EXPECT_EQ(models, 108);
}

}  // namespace
