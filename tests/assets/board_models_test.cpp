// The board designs' models and the environments' tables as the game reads
// them. Each category is made again into a temporary folder and compared with
// the build's copy, read back through the D3DX layer and checked for what the
// environment builder, the stencil shadows and the physics rely on. The
// figures come from the game's own tables: the board designs' heights and the
// environments' placements of tables and boards.
#include <gtest/gtest.h>

#include "game/designs/boarddesigns.h"
#include "tests/assets/xmodelcheck.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace {

using namespace assettest;

class GeneratedModels : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir();
        boardsMade_ = RunCategory(BOARD_MODELS_GENERATE, "boards",
                                  std::string(MANIFEST_DIR) + "/boards.txt", Dir());
        tablesMade_ = RunCategory(TABLE_MODELS_GENERATE, "tables",
                                  std::string(MANIFEST_DIR) + "/tables.txt", Dir());
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string Dir() { return dir_->path().toStdString(); }

    // Made again, equal to the build's copy, closed and wound outward.
    static XModelCheck Checked(const std::string& file) {
        const QByteArray made = ReadAll(Dir() + "/Data/" + file);
        EXPECT_FALSE(made.isEmpty());
        EXPECT_TRUE(made == ReadAll(std::string(REDUDE_PROGRAM_DIR) + "/Data/" + file));
        XModelCheck m = CheckXModel(made);
        EXPECT_TRUE(m.read) << m.error;
        EXPECT_TRUE(m.hasNormals);
        EXPECT_TRUE(m.hasTexCoords);
        EXPECT_EQ(m.degenerate, 0);
        EXPECT_EQ(m.badEdges, 0);
        EXPECT_GT(m.volume, 0);
        EXPECT_EQ(m.against, 0);
        EXPECT_GT(m.agreement, 0.9);
        return m;
    }

    static QTemporaryDir* dir_;
    static bool boardsMade_, tablesMade_;
};

QTemporaryDir* GeneratedModels::dir_ = nullptr;
bool GeneratedModels::boardsMade_ = false;
bool GeneratedModels::tablesMade_ = false;

// The board model's playing area and levels: the inner floor is the upper
// face straight down the middle, the playing level 0.3 above it; the
// opening's width is where rays from the middle, between floor and playing
// level, meet the inner wall.
struct BoardShape {
    float floor = 0, width = 0, depth = 0;
};

BoardShape Shape(const XModelCheck& m) {
    BoardShape s;
    // Off the middle, so that no ray runs along an edge of the caps.
    const float x0 = 1.37f, z0 = 0.61f;
    const std::vector<float> down = Crossings(m, {x0, m.hi[1] + 1, z0}, {0, -1, 0});
    if (down.size() != 2) return s;  // the floor and the bottom
    s.floor = m.hi[1] + 1 - down[0];
    const float y = s.floor + 0.15f;
    auto across = [&](V3 dir) {
        const std::vector<float> a = Crossings(m, {x0 * dir[0], y, z0 * dir[2]}, dir);
        const std::vector<float> b =
            Crossings(m, {x0 * dir[0], y, z0 * dir[2]}, {-dir[0], 0, -dir[2]});
        return a.empty() || b.empty() ? 0 : a[0] + b[0];
    };
    s.width = across({1, 0, 0});
    s.depth = across({0, 0, 1});
    return s;
}

TEST_F(GeneratedModels, EveryBoardDesignsModelFitsItsHeightAndTheSurface) {
    ASSERT_TRUE(boardsMade_);
    std::set<std::string> seen;
    for (int d = 0; d <= 12; ++d) {
        const TBoardDesign& design = BoardDesigns[d];
        SCOPED_TRACE("design " + std::to_string(d) + " " + design.BoardModel);
        const XModelCheck m = Checked(design.BoardModel);
        if (!m.read) continue;
        const BoardShape s = Shape(m);
        // The surface terrain is 4.32 units wide, the model shown at 0.05222.
        EXPECT_NEAR(s.width, 82.7f, 0.5f);
        EXPECT_NEAR(s.depth, 82.7f, 0.5f);
        EXPECT_NEAR(m.lo[1], 0, 1e-4f);
        // The environment builder lays the surface at the box's height plus
        // the design's (negative) height: the rim rises that far above it.
        const float level = s.floor + 0.3f;
        EXPECT_NEAR(m.hi[1] - level, -design.BoardHeight, 0.05f);
        // A frame about 6 units wide all round.
        EXPECT_NEAR(m.hi[0] - m.lo[0], 82.7f + 12, 1.5f);
        EXPECT_NEAR(m.hi[2] - m.lo[2], 82.7f + 12, 1.5f);
        seen.insert(design.BoardModel);
    }
    EXPECT_EQ(seen.size(), 12u);
}

// Each environment's table and board placement: the table's position and
// scale, the board model's position and scale, the floor its feet stand on.
struct TableCase {
    const char* file;
    float tx, ty, tz;
    float sx, sy, sz;
    float bx, by, bz;
    float bsx;
    float floor;
};

const TableCase kTables[] = {
    {"table1.x", -0.55f, -4.9f, -0.28f, 0.052f, 0.052f, 0.052f, -0.5f, -0.3f, 3.0f, 0.05222f,
     -6.4f},
    {"lrtable.x", -0.55f, -6.5f, 3.0f, 0.25f, 0.25f, 0.25f, 1.0f, -2.36f, 3.0f, 0.0523f, -7.0f},
    {"table7.x", 16, -4, 0, 2.2f, 2.2f, 2.2f, 15.9f, 3.18f, 0, 0.05222f, -4.0f},
    {"table2.x", 0, -0.95f, 0.5f, 0.7f, 0.7f, 1.0f, 0.7f, 4.16f, 0.5f, 0.05222f, -3.9f},
    {"table.x", -0.55f, 0.5f, -0.28f, 0.05f, 0.04f, 0.05f, -0.55f, -0.24f, 2.3f, 0.065f, -6.4f},
};

TEST_F(GeneratedModels, EveryTableCarriesItsBoardAndStandsOnTheFloor) {
    ASSERT_TRUE(tablesMade_);
    for (const TableCase& c : kTables) {
        SCOPED_TRACE(c.file);
        const XModelCheck m = Checked(c.file);
        if (!m.read) continue;
        // The top in the table's own units, under the board's centre.
        const float top = (c.by - c.ty) / c.sy;
        const float cx = (c.bx - c.tx) / c.sx, cz = (c.bz - c.tz) / c.sz;
        EXPECT_NEAR(m.hi[1], top, 0.005f * std::fabs(top));
        EXPECT_NEAR(m.lo[1], (c.floor - c.ty) / c.sy, 0.005f * std::fabs(top - m.lo[1]));
        // The top reaches a board width (95 model units) beyond the board
        // model on every side.
        const float board = 95 * c.bsx, reachX = 1.5f * board / c.sx, reachZ = 1.5f * board / c.sz;
        float lx = 1e30f, hx = -1e30f, lz = 1e30f, hz = -1e30f;
        const float slab = 0.02f * (m.hi[1] - m.lo[1]);
        for (const V3& p : m.positions)
            if (p[1] > m.hi[1] - slab) {
                lx = std::min(lx, p[0]), hx = std::max(hx, p[0]);
                lz = std::min(lz, p[2]), hz = std::max(hz, p[2]);
            }
        EXPECT_GE(std::min(cx - lx, hx - cx), reachX * 0.97f);
        EXPECT_GE(std::min(cz - lz, hz - cz), reachZ * 0.97f);
    }
}

}  // namespace
