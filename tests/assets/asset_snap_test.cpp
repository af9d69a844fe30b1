// The generated pieces drawn by the engine on the OpenGL device, through
// scene-snap (under xvfb-run): every set's row of twelve and set 2's start
// position, saved below the test output folder for review, with probes for
// gross faults: a missing piece, an inside-out (dark) model, White and Black
// alike, a king no taller than a pawn. Skipped without a display.
#include <gtest/gtest.h>

#include "platform/base/d3dxmath.h"

#include <QDir>
#include <QImage>

#include <algorithm>
#include <cstdlib>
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
    const std::string cmd = std::string(SCENE_SNAP) + " --case " + name + " --out " + out +
                            " --size " + std::to_string(size) + " > /dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return {};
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

TEST_F(AssetSnaps, TheStartPositionShowsWhiteAndBlackKings) {
    const int size = 768;
    const QImage img = Snap("asset_pieces", size);
    ASSERT_FALSE(img.isNull());
    // The kings' middles as the case's camera sees them.
    D3DMATRIX view, proj;
    const D3DVECTOR eye{0, 12, -25}, at{0.4f, 0, 0}, up{0, 1, 0};
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&proj, 0.2617994f, 1.0f, 0.2f, 100.0f);
    auto pixel = [&](D3DVECTOR p) {
        D3DVECTOR v, c;
        D3DXVec3TransformCoord(&v, &p, &view);
        D3DXVec3TransformCoord(&c, &v, &proj);
        return QPoint(int((c.x + 1) / 2 * size), int((1 - c.y) / 2 * size));
    };
    auto around = [&](QPoint p) {  // the brightest of a small patch
        int best = 0;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                best = std::max(best, Luma(img.pixel(p.x() + dx, p.y() + dy)));
        return best;
    };
    const int white = around(pixel({0.27f, 0.45f, -1.89f})),
              black = around(pixel({0.27f, 0.45f, 1.89f}));
    EXPECT_GT(white, black + 25);
    EXPECT_GT(black, 20);
}

}  // namespace
