// The game's scenes through game-snap on the OpenGL device (under xvfb-run):
// the start-up view, another board design, the bare board and a game with a
// capture, saved below the test output folder for review, with probes of the
// picture at screen points game-snap reports: a1 dark and h1 light, the frame
// unlike both, the pieces not plain white, the table (not the background)
// beyond the board; the program's default settings draw the pieces' shadows
// and their images in the board mirror, which the switches take away; the
// board reads from the default camera of the scenes with scenery in front;
// White lighter than Black in every material. And a game to mate by clicks
// through game3d-demo.
// Skipped without a display.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

struct TSnap {
    QImage Image;
    std::map<std::string, QPoint> Points;
};

std::string OutputDir() {
    const QString dir = QString(REDUDE_TEST_OUTPUT_DIR) + "/game-snap";
    QDir().mkpath(dir);
    return dir.toStdString();
}

// A game-snap run under way; Finish reads its probes and its picture.
struct TSnapRun {
    FILE* Pipe = nullptr;
    std::string Out;
};

TSnapRun StartSnap(const std::string& name, const std::string& args) {
    TSnapRun r;
    r.Out = OutputDir() + "/" + name + ".png";
    const std::string cmd = std::string(GAME_SNAP) + " " + args + " --probe --out " + r.Out;
    r.Pipe = popen(cmd.c_str(), "r");
    return r;
}

TSnap Finish(TSnapRun& r) {
    TSnap s;
    if (!r.Pipe) return s;
    char line[256];
    while (std::fgets(line, sizeof line, r.Pipe)) {
        char what[32];
        int x = 0, y = 0;
        if (std::sscanf(line, "probe %31s %d %d", what, &x, &y) == 3) s.Points[what] = QPoint(x, y);
    }
    const int status = pclose(r.Pipe);
    r.Pipe = nullptr;
    if (status != 0) return s;
    s.Image = QImage(QString::fromStdString(r.Out));
    return s;
}

TSnap Snap(const std::string& name, const std::string& args) {
    TSnapRun r = StartSnap(name, args);
    return Finish(r);
}

// The mean colour of the 5 x 5 pixels round P.
QColor Mean(const QImage& img, QPoint p) {
    int r = 0, g = 0, b = 0, n = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const QPoint q = p + QPoint(dx, dy);
            if (!img.rect().contains(q)) continue;
            const QColor c = img.pixelColor(q);
            r += c.red(), g += c.green(), b += c.blue(), ++n;
        }
    return n ? QColor(r / n, g / n, b / n) : QColor();
}

int Luma(const QColor& c) {
    return (c.red() * 299 + c.green() * 587 + c.blue() * 114) / 1000;
}

int Distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

TEST(GameSnap, ScenesOfTheGame) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (xvfb-run)";
    struct Case {
        const char* name;
        const char* args;
        bool table;
    };
    const Case cases[] = {
        {"env1", "--env 1", true},
        {"env1-design2", "--env 1 --design 2", true},
        {"env0", "--env 0", false},
        {"env1-capture", "--env 1 --moves e2e4,e7e5,g1f3,b8c6,f1b5,a7a6,b5c6", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TSnap s = Snap(c.name, c.args);
        ASSERT_FALSE(s.Image.isNull());
        for (const char* p : {"a1", "h1", "frame", "table", "king"}) {
            ASSERT_TRUE(s.Points.count(p)) << p;
            ASSERT_TRUE(s.Image.rect().contains(s.Points.at(p))) << p;
        }
        const QColor a1 = Mean(s.Image, s.Points.at("a1")), h1 = Mean(s.Image, s.Points.at("h1"));
        const QColor frame = Mean(s.Image, s.Points.at("frame"));
        EXPECT_GT(Luma(h1), Luma(a1) + 30) << "a1 dark, h1 light";
        EXPECT_GT(Distance(frame, a1), 10) << "frame unlike a1";
        EXPECT_GT(Distance(frame, h1), 10) << "frame unlike h1";
        // The king's body: a lit texture, not plain white and not black.
        const QColor king = Mean(s.Image, s.Points.at("king"));
        EXPECT_FALSE(king.red() > 245 && king.green() > 245 && king.blue() > 245);
        EXPECT_GT(Luma(king), 20);
        // Beyond the board's frame the table, not the background colour.
        if (c.table) {
            EXPECT_GT(Luma(Mean(s.Image, s.Points.at("table"))), 15);
        }
    }
}

// Mean grey level of the 7 x 7 patch round P.
double GreyPatch(const QImage& img, QPoint p) {
    double sum = 0;
    int n = 0;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
            const QPoint q = p + QPoint(dx, dy);
            if (!img.rect().contains(q)) continue;
            sum += qGray(img.pixel(q));
            ++n;
        }
    return n ? sum / n : -1;
}

// Grey standard deviation over the box between the a1, h1 and d8 probes:
// low where something covers the board or it lies in the dark.
double BoardDeviation(const TSnap& s) {
    const QPoint a1 = s.Points.at("a1"), h1 = s.Points.at("h1"), d8 = s.Points.at("queen8");
    const QRect box = QRect(QPoint(std::min(a1.x(), h1.x()), std::min(a1.y(), d8.y())),
                            QPoint(std::max(a1.x(), h1.x()), std::max(a1.y(), d8.y())))
                          .intersected(s.Image.rect());
    double sum = 0, squares = 0;
    long n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const double g = qGray(s.Image.pixel(x, y));
            sum += g, squares += g * g, ++n;
        }
    if (!n) return 0;
    const double mean = sum / double(n);
    return std::sqrt(std::max(0.0, squares / double(n) - mean * mean));
}

// The scenes whose default camera looked at scenery instead of the board
// (the meadow's massif, the candle room's door jamb, a whole-board texture
// over the meadow) show the squares clearly.
TEST(GameSnap, TheBoardReadsFromTheDefaultCamera) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (xvfb-run)";
    const char* const cases[][2] = {
        {"env4", "--env 4"}, {"env4-design1", "--env 4 --design 1"}, {"env10", "--env 10"}};
    std::vector<TSnapRun> runs;
    for (const auto& c : cases)
        runs.push_back(StartSnap(c[0], std::string(c[1]) + " --size 800x600"));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(cases[i][0]);
        const TSnap s = Finish(runs[i]);
        ASSERT_FALSE(s.Image.isNull());
        for (const char* p : {"a1", "h1", "queen8"}) {
            ASSERT_TRUE(s.Points.count(p)) << p;
            ASSERT_TRUE(s.Image.rect().contains(s.Points.at(p))) << p;
        }
        EXPECT_GT(BoardDeviation(s), 30);
    }
}

// In the default scene White's pieces read light and Black's dark in every
// material whose sides show maps of their own (0, 7 and 16 share every map):
// the white king's body at least 100 of 255 and twice the black queen's.
TEST(GameSnap, WhiteReadsLighterThanBlackInEveryMaterial) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (xvfb-run)";
    const std::vector<int> materials = {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (std::size_t first = 0; first < materials.size(); first += 4) {
        std::vector<std::pair<int, TSnapRun>> runs;
        for (std::size_t k = first; k < std::min(first + 4, materials.size()); ++k) {
            const std::string m = std::to_string(materials[k]);
            runs.emplace_back(materials[k],
                              StartSnap("material" + m, "--env 1 --size 800x600 --material " + m));
        }
        for (auto& [m, run] : runs) {
            SCOPED_TRACE("material " + std::to_string(m));
            const TSnap s = Finish(run);
            ASSERT_FALSE(s.Image.isNull());
            ASSERT_TRUE(s.Points.count("king") && s.Points.count("queen8"));
            const double white = GreyPatch(s.Image, s.Points.at("king"));
            const double black = GreyPatch(s.Image, s.Points.at("queen8"));
            EXPECT_GE(white, 100) << white;
            EXPECT_GE(white, 2 * black) << white << " against " << black;
        }
    }
}

TEST(GameSnap, DefaultsDrawShadowsAndTheBoardMirror) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (xvfb-run)";
    const TSnap all = Snap("env1-defaults", "--env 1");
    const TSnap noShadows = Snap("env1-no-shadows", "--env 1 --no-shadows");
    const TSnap noMirror = Snap("env1-no-mirror", "--env 1 --no-mirror");
    for (const TSnap* s : {&all, &noShadows, &noMirror}) {
        ASSERT_FALSE(s->Image.isNull());
        for (const char* p : {"shadow", "reflection"}) {
            ASSERT_TRUE(s->Points.count(p)) << p;
            ASSERT_TRUE(s->Image.rect().contains(s->Points.at(p))) << p;
        }
    }
    // The h1 rook's shadow on the board, where the main light throws it.
    const QPoint shadow = all.Points.at("shadow");
    EXPECT_LT(Luma(Mean(all.Image, shadow)) + 8, Luma(Mean(noShadows.Image, shadow)));
    EXPECT_LE(Distance(Mean(all.Image, shadow), Mean(noMirror.Image, shadow)), 6)
        << "the mirror leaves the shadow as it is";
    // The d7 pawn's image in the board mirror, on d6.
    const QPoint reflection = all.Points.at("reflection");
    EXPECT_GT(Distance(Mean(all.Image, reflection), Mean(noMirror.Image, reflection)), 30);
    EXPECT_LE(Distance(Mean(all.Image, reflection), Mean(noShadows.Image, reflection)), 6)
        << "no shadow falls there";
}

// The engine's shortcuts (the shadow volumes kept to their receivers)
// leave every pixel as it is: the frames of the same run with and without
// them, the clock steady, are the same to the bit.
TEST(GameSnap, TheShortcutsLeaveThePictureAsItIs) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (xvfb-run)";
    struct Case {
        const char* name;
        const char* args;
    };
    const Case cases[] = {
        {"env1", "--env 1"},
        {"env1-camera", "--env 1 --camera 0.6,0.5,9"},
        {"env1-moves", "--env 1 --moves e2e4,d7d5,e4d5"},
        {"env1-no-mirror", "--env 1 --no-mirror --camera -0.5,0.35,10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string args = std::string(c.args) + " --steady";
        // Both at once: each draws its frames by its steady clock alone.
        TSnapRun fastRun = StartSnap(std::string(c.name) + "-shortcuts", args);
        TSnapRun plainRun = StartSnap(std::string(c.name) + "-reference", args + " --reference");
        const TSnap fast = Finish(fastRun);
        const TSnap plain = Finish(plainRun);
        ASSERT_FALSE(fast.Image.isNull());
        ASSERT_FALSE(plain.Image.isNull());
        ASSERT_EQ(fast.Image.size(), plain.Image.size());
        int differing = 0;
        for (int y = 0; y < fast.Image.height(); ++y)
            for (int x = 0; x < fast.Image.width(); ++x)
                differing += fast.Image.pixel(x, y) != plain.Image.pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
}

TEST(GameSnap, AGameToMateByClicks) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (xvfb-run)";
    const std::string shot = OutputDir() + "/demo-mate.png";
    const std::string cmd =
        // Moves from and to both back ranks.
        std::string(GAME3D_DEMO) + " --clicks e2e4,e7e5,f1c4,b8c6,d1h5,g8f6,h5f7 --shot " + shot;
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string output;
    char line[256];
    while (std::fgets(line, sizeof line, p)) output += line;
    EXPECT_EQ(pclose(p), 0) << output;
    EXPECT_NE(output.find("7 moves by clicks, mate"), std::string::npos) << output;
}

}  // namespace
