// The static piece models as the game reads them: one table over all 30
// files. Each is made again into a temporary folder and compared with the
// build's copy, read back through the D3DX layer, and checked for what the
// game and its stencil shadows rely on.
#include <gtest/gtest.h>

#include "tests/assets/xmodelcheck.h"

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

using namespace assettest;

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

// Triangles a model may have (each is drawn for the mirror, the scene and
// its shadow volume).
constexpr std::size_t kPieceBudget = 2000, kKnightBudget = 2400;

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
        const QByteArray made =
            ReadAll(QDir(dir_->path()).filePath(QString("Data/") + c.file).toStdString());
        ASSERT_FALSE(made.isEmpty());
        // A second run gives the same bytes as the build's.
        EXPECT_TRUE(made == ReadAll(std::string(REDUDE_PROGRAM_DIR) + "/Data/" + c.file));

        const XModelCheck m = CheckXModel(made);
        ASSERT_TRUE(m.read) << m.error;
        EXPECT_TRUE(m.hasNormals);
        EXPECT_TRUE(m.hasTexCoords);
        EXPECT_EQ(m.degenerate, 0);
        EXPECT_EQ(m.badEdges, 0);
        EXPECT_GT(m.volume, 0);
        EXPECT_EQ(m.against, 0);
        EXPECT_GT(m.agreement, 0.88);  // one normal per position: creases are shared
        // Welded: the shadow volumes pair a silhouette's faces by vertex
        // index, in the file and after the game's own simplification.
        EXPECT_EQ(m.sharedPositions, 0);
        EXPECT_EQ(BadEdgesAtDetail(m, 0.75f), 0);
        EXPECT_LE(m.indices.size() / 3, c.knight ? kKnightBudget : kPieceBudget);

        const float square = 0.54f / (c.s * 1.4f);  // model units per square
        const V3 lo = m.lo, hi = m.hi;
        const float height = hi[1] - lo[1];

        // Standing on y 0 with the README's height and base, nothing wider than 0.8.
        EXPECT_NEAR(lo[1], 0, 1e-4f * height);
        EXPECT_NEAR(height / square, c.height, 0.02f);
        float foot = 0;
        for (const V3& p : m.positions)
            if (p[1] < 0.02f * height) foot = std::max(foot, std::hypot(p[0], p[2]));
        EXPECT_NEAR(2 * foot / square, c.base, 0.02f);
        EXPECT_LE(std::max(hi[0] - lo[0], hi[2] - lo[2]) / square, 0.8f);

        if (c.knight) {
            // The head (the upper half) looks to the side, so that the camera
            // behind White sees it in profile: it reaches much farther toward
            // -x, where its muzzle is, than toward +x.
            float front = 0, back = 0;
            for (const V3& p : m.positions)
                if (p[1] > 0.5f * height)
                    front = std::max(front, -p[0]), back = std::max(back, p[0]);
            EXPECT_GT(front, 1.3f * back);
        }
    }
}

}  // namespace
