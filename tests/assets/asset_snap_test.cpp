// The generated pieces drawn by the engine on the OpenGL device, through
// scene-snap (under xvfb-run): every set's row of twelve and set 2's start
// position, saved below the test output folder for review, with probes for
// gross faults: a missing piece, an inside-out (dark) model, White and Black
// alike, a king no taller than a pawn; the rooms round their boards, the
// landscapes under their skies.
// Skipped without a display.
#include <gtest/gtest.h>

#include "platform/base/d3dxmath.h"

#include <QDir>
#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

int Luma(QRgb c) {
    return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000;
}

QImage Snap(const std::string& name, int size) {
    const QString dir = QString(REDUDE_TEST_OUTPUT_DIR) + "/assets";
    QDir().mkpath(dir);
    const std::string out = (dir + "/" + QString::fromStdString(name) + ".png").toStdString();
    // Its output is shown only when it fails (an exit status of its own or
    // a sanitizer's report).
    const std::string log = out + ".log";
    const std::string cmd = std::string(SCENE_SNAP) + " --case " + name + " --out " + out +
                            " --size " + std::to_string(size) + " > " + log + " 2>&1";
    const int status = std::system(cmd.c_str());
    if (status != 0) {
        std::ostringstream text;
        text << std::ifstream(log).rdbuf();
        ADD_FAILURE() << "scene-snap --case " << name << ": status " << status << "\n"
                      << text.str();
        return {};
    }
    return QImage(QString::fromStdString(out));
}

struct Figure {
    int left = 0, right = 0, top = 1 << 30, bottom = -1;
    long lumaSum = 0;
    int pixels = 0;
    std::vector<int> lumas;
    int Height() const { return bottom - top + 1; }
    int Mean() const { return pixels ? int(lumaSum / pixels) : 0; }
    int Brightest(double share) const {  // the luma that `share` of the pixels stay below
        std::vector<int> l = lumas;
        std::sort(l.begin(), l.end());
        return l.empty() ? 0 : l[std::size_t(double(l.size() - 1) * share)];
    }
};

// The pieces of a row as runs of columns that hold something other than the
// background.
std::vector<Figure> Figures(const QImage& img) {
    const QRgb bg = img.pixel(1, 1);
    auto differs = [&](QRgb c) {
        return std::abs(qRed(c) - qRed(bg)) + std::abs(qGreen(c) - qGreen(bg)) +
                   std::abs(qBlue(c) - qBlue(bg)) >
               30;
    };
    std::vector<Figure> out;
    bool inside = false;
    for (int x = 0; x < img.width(); ++x) {
        bool any = false;
        for (int y = 0; y < img.height() && !any; ++y) any = differs(img.pixel(x, y));
        if (any && !inside) {
            out.emplace_back();
            out.back().left = x;
        }
        if (any) out.back().right = x;
        inside = any;
    }
    for (Figure& f : out)
        for (int x = f.left; x <= f.right; ++x)
            for (int y = 0; y < img.height(); ++y) {
                const QRgb c = img.pixel(x, y);
                if (!differs(c)) continue;
                f.top = std::min(f.top, y), f.bottom = std::max(f.bottom, y);
                f.lumaSum += Luma(c);
                ++f.pixels;
                f.lumas.push_back(Luma(c));
            }
    return out;
}

class AssetSnaps : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    }
};

TEST_F(AssetSnaps, EverySetShowsTwelveLitPiecesKingsAbovePawns) {
    for (int set = 0; set < 5; ++set) {
        SCOPED_TRACE("set " + std::to_string(set));
        const QImage img = Snap("asset_set" + std::to_string(set), 768);
        ASSERT_FALSE(img.isNull());
        const std::vector<Figure> f = Figures(img);
        ASSERT_EQ(f.size(), 12u);  // White's pawn .. king, then Black's
        for (int side = 0; side < 2; ++side) {
            const Figure& pawn = f[std::size_t(side * 6)];
            const Figure& king = f[std::size_t(side * 6 + 5)];
            EXPECT_GT(king.Height(), pawn.Height() * 14 / 10);
        }
        for (int k = 0; k < 6; ++k) {
            SCOPED_TRACE("kind " + std::to_string(k));
            const Figure& white = f[std::size_t(k)];
            const Figure& black = f[std::size_t(k + 6)];
            EXPECT_GT(white.Mean(), black.Mean() + 25);
            // Lit, not dark all over: the light's side shows well above the
            // ambient share alone (about 30 for White, 11 for Black; a model wound
            // inside out shows about 60 and 27).
            EXPECT_GT(white.Brightest(0.9), 110);
            EXPECT_GT(black.Brightest(0.95), 35);
        }
    }
}

// Where a world point lands in a square snap of `size` pixels seen from eye
// toward at with the game's field of view.
struct Camera {
    D3DMATRIX view, proj;
    int size;
    Camera(D3DVECTOR eye, D3DVECTOR at, int s) : size(s) {
        const D3DVECTOR up{0, 1, 0};
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&proj, 0.2617994f, 1.0f, 0.2f, 100.0f);
    }
    QPoint operator()(D3DVECTOR p) const {
        D3DVECTOR v, c;
        D3DXVec3TransformCoord(&v, &p, &view);
        D3DXVec3TransformCoord(&c, &v, &proj);
        return QPoint(int((c.x + 1) / 2 * size), int((1 - c.y) / 2 * size));
    }
};

// The brightest luma of a small patch.
int Around(const QImage& img, QPoint p) {
    int best = 0;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            best = std::max(best, Luma(img.pixel(p.x() + dx, p.y() + dy)));
    return best;
}

// The mean colour of a small patch.
QRgb Mean(const QImage& img, QPoint p) {
    int r = 0, g = 0, b = 0, n = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx, ++n) {
            const QRgb c = img.pixel(p.x() + dx, p.y() + dy);
            r += qRed(c), g += qGreen(c), b += qBlue(c);
        }
    return qRgb(r / n, g / n, b / n);
}

int Distance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
           std::abs(qBlue(a) - qBlue(b));
}

TEST_F(AssetSnaps, TheStartPositionShowsWhiteAndBlackKings) {
    const int size = 768;
    const QImage img = Snap("asset_pieces", size);
    ASSERT_FALSE(img.isNull());
    // The kings' middles as the case's camera sees them.
    const Camera pixel({0, 12, -25}, {0.4f, 0, 0}, size);
    const int white = Around(img, pixel({0.27f, 0.45f, -1.89f})),
              black = Around(img, pixel({0.27f, 0.45f, 1.89f}));
    EXPECT_GT(white, black + 25);
    EXPECT_GT(black, 20);
}

TEST_F(AssetSnaps, TheDefaultBoardLiesFramedOnItsTable) {
    const int size = 768;
    const QImage img = Snap("asset_board", size);
    ASSERT_FALSE(img.isNull());
    // The board's surface as the environment builder lays it: the model at
    // (-0.5, -0.3, 3.0), 6 units high at scale 0.03, design 1 sinks the
    // surface by 1 x 0.03; squares of 0.54, the frame 6 x 0.05222 wide.
    const float cx = -0.5f, y = -0.15f, cz = 3.0f, square = 0.54f;
    const Camera pixel({cx, 12, cz - 25}, {cx + 0.4f, y, cz}, size);
    // a1 and h1 on their near halves, in front of the rooks.
    auto near = [&](int file) {
        return pixel({cx + (float(file) - 3.5f) * square, y, cz - 3.5f * square - 0.2f});
    };
    const QRgb a1 = Mean(img, near(0)), h1 = Mean(img, near(7));
    EXPECT_GT(Luma(h1), Luma(a1) + 40) << "a1 dark, h1 light";
    EXPECT_LT(Luma(img.pixel(near(0))), 200) << "not a missing (white) texture";
    // The frame in front of d1 and e1 differs from both kinds of square.
    const QRgb frame = Mean(img, pixel({cx, y, cz - 4 * square - 0.16f}));
    EXPECT_GT(Distance(frame, a1), 30);
    EXPECT_GT(Distance(frame, h1), 30);
    // Around the board's foot, over the table top, no background shows.
    const QRgb clear = qRgb(0x5A, 0x6E, 0x8C);
    int background = 0;
    const float reach = 4 * square + 0.31f + 0.5f;
    for (float x = -reach; x <= reach; x += 0.1f)
        for (float z : {-reach, reach}) {
            const QPoint p = pixel({cx + x, -0.3f, cz + z});
            background += Distance(img.pixel(p), clear) < 12;
            const QPoint q = pixel({cx + z, -0.3f, cz + x});
            background += Distance(img.pixel(q), clear) < 12;
        }
    EXPECT_EQ(background, 0);
}

TEST_F(AssetSnaps, TheDesignsAndMaterialsAreDrawnForReview) {
    for (const char* name : {"asset_designs", "asset_materials"}) {
        SCOPED_TRACE(name);
        const QImage img = Snap(name, 1024);
        ASSERT_FALSE(img.isNull());
        // Mostly boards or pieces and their floor, little background.
        const QRgb bg = img.pixel(1, 1);
        int scene = 0;
        for (int y = 0; y < img.height(); y += 8)
            for (int x = 0; x < img.width(); x += 8) scene += Distance(img.pixel(x, y), bg) > 20;
        EXPECT_GT(scene, (img.width() / 8) * (img.height() / 8) / 4);
    }
}

TEST_F(AssetSnaps, TheCreatureSheetShowsLightAndDarkFiguresLit) {
    const QImage img = Snap("asset_md2", 1024);
    ASSERT_FALSE(img.isNull());
    // White's figures stand in the left half, Black's in the right: both
    // drawn, lit (an inside-out figure shows its dark back faces), the light
    // skins brighter than the dark ones.
    const QRgb bg = img.pixel(1, 1);
    long luma[2] = {0, 0};
    int count[2] = {0, 0}, bright[2] = {0, 0};
    for (int y = 0; y < img.height() * 3 / 4; ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            if (Distance(c, bg) <= 30) continue;
            const int half = x < img.width() / 2 ? 0 : 1;
            luma[half] += Luma(c);
            ++count[half];
            bright[half] += Luma(c) > 150;
        }
    ASSERT_GT(count[0], 4000);
    ASSERT_GT(count[1], 4000);
    EXPECT_GT(luma[0] / count[0], luma[1] / count[1] + 25);
    EXPECT_GT(bright[0], count[0] / 10);
}

// The default scene: the room's walls and furniture all round the board, so
// the clear colour shows nowhere (an inside-out shell would let it through),
// and the room beyond the table is lit wood, not a missing (white) texture.
TEST_F(AssetSnaps, TheDefaultRoomSurroundsTheBoard) {
    const QImage img = Snap("asset_env1", 512);
    ASSERT_FALSE(img.isNull());
    const QRgb clear = qRgb(0x5A, 0x6E, 0x8C);
    int background = 0;
    for (int y = 0; y < img.height(); y += 4)
        for (int x = 0; x < img.width(); x += 4) background += Distance(img.pixel(x, y), clear) < 8;
    EXPECT_LT(background, (img.width() / 4) * (img.height() / 4) / 100);
    const QRgb room = Mean(img, QPoint(img.width() / 2, 12));
    EXPECT_LT(Luma(room), 235);
    EXPECT_GT(Luma(room), 30);
}

// The other rooms from their start cameras: the board, its table and the
// room behind it fill the view, so the clear colour shows nowhere (the
// torch and candle rooms clear to black); the station's deck lies lit in
// the middle of space.
TEST_F(AssetSnaps, TheRoomsFillTheirStartViews) {
    const struct {
        const char* name;
        QRgb clear;
    } cases[] = {{"asset_env2", qRgb(0x5A, 0x6E, 0x8C)}, {"asset_env3", qRgb(0x5A, 0x6E, 0x8C)},
                 {"asset_env5", qRgb(0x5A, 0x6E, 0x8C)}, {"asset_env8", qRgb(0, 0, 0)},
                 {"asset_env9", qRgb(0, 0, 0)},          {"asset_env10", qRgb(0, 0, 0)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage img = Snap(c.name, 256);
        ASSERT_FALSE(img.isNull());
        int background = 0;
        for (int y = 0; y < img.height(); y += 4)
            for (int x = 0; x < img.width(); x += 4)
                background += Distance(img.pixel(x, y), c.clear) < 8;
        EXPECT_LT(background, (img.width() / 4) * (img.height() / 4) / 100);
    }
    const QImage station = Snap("asset_env7", 256);
    ASSERT_FALSE(station.isNull());
    const QRgb deck = Mean(station, QPoint(station.width() / 2, station.height() / 2));
    EXPECT_GT(Luma(deck), 40);
    EXPECT_LT(Luma(deck), 240);
}

// The landscapes under their skies: ground (neither a missing white texture
// nor sky) in the middle, where the board's cells lie, sky above.
TEST_F(AssetSnaps, TheLandscapesLieUnderTheirSkies) {
    for (const char* name : {"asset_env4", "asset_env6"}) {
        SCOPED_TRACE(name);
        const QImage img = Snap(name, 384);
        ASSERT_FALSE(img.isNull());
        const QRgb ground = Mean(img, QPoint(img.width() / 2, img.height() / 2));
        const QRgb sky = Mean(img, QPoint(img.width() / 2, 8));
        EXPECT_LT(Luma(ground), 230);
        EXPECT_GT(Luma(ground), 20);
        EXPECT_GT(Distance(ground, sky), 30);
    }
}

}  // namespace
