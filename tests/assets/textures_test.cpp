// The board designs', piece materials' and tables' textures, normal maps and
// cube maps as the game loads them: every listed file decodes through the
// D3DX layer at its size, cube maps have six square faces, tileable pictures
// meet themselves without a step and normal maps point out of the surface.
// The textures are made a second time and compared with the build's.
#include <gtest/gtest.h>

#include "assets/common/generator.h"
#include "platform/d3dx/imagedecode.h"
#include "tests/assets/xmodelcheck.h"

#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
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

const std::set<std::string> kNormalMaps = {"woodn.jpg", "bPlatte2.jpg", "bPlatte4.jpg",
                                           "wood_n.jpg", "oldstonen.jpg"};
// Pictures that are laid once, not tiled.
const std::set<std::string> kWhole = {"brettqz_d.jpg", "h2.jpg"};

TEST(GeneratedTextures, EveryFileDecodesTilesAndIsMadeAlike) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Category {
        const char* name;
        const char* generator;
    };
    int files = 0;
    for (const Category& c :
         {Category{"textures-board", TEXTURE_GENERATE},
          Category{"textures-material", TEXTURE_GENERATE}, Category{"cubemaps", TEXTURE_GENERATE},
          Category{"tables", TABLE_MODELS_GENERATE},
          Category{"heightmaps-board", BOARD_MODELS_GENERATE}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(RunCategory(c.generator, c.name,
                                std::string(MANIFEST_DIR) + "/" + c.name + ".txt",
                                dir.path().toStdString()));
        for (const std::string& name : Listed(c.name)) {
            if (name.rfind("Textures/", 0) != 0) continue;  // the tables' models
            SCOPED_TRACE(name);
            ++files;
            const std::string base = name.substr(9);
            const QByteArray made = ReadAll(dir.path().toStdString() + "/" + name);
            ASSERT_FALSE(made.isEmpty());
            EXPECT_TRUE(made == ReadAll(std::string(REDUDE_PROGRAM_DIR) + "/" + name));
            d3dx::DecodedImage img;
            std::string error;
            ASSERT_TRUE(d3dx::DecodeImage(made.constData(), std::size_t(made.size()), img, &error))
                << error;
            const int w = img.width(), h = img.height();
            if (base.ends_with(".dds")) {
                // A studio seen from inside: six square faces, uncompressed.
                EXPECT_TRUE(img.cube);
                ASSERT_EQ(img.faces.size(), 6u);
                EXPECT_TRUE(w == 128 || w == 256) << w;
                EXPECT_EQ(w, h);
                continue;
            }
            ASSERT_EQ(img.faces.size(), 1u);
            if (base == "h2.jpg") {
                EXPECT_EQ(w, 8);  // one pixel a square
                EXPECT_EQ(h, 8);
                continue;
            }
            EXPECT_EQ(w, h);
            EXPECT_TRUE(w == 256 || w == 512 || w == 1024) << w;
            if (!kWhole.count(base)) {
                const d3dx::PixelImage& p = img.faces[0][0];
                EXPECT_LT(SeamStep(p, true), 1.6f);
                EXPECT_LT(SeamStep(p, false), 1.6f);
            }
            if (kNormalMaps.count(base)) {
                // Mostly facing out, slopes balanced both ways.
                double x = 0, y = 0, z = 0;
                for (std::uint32_t t : img.faces[0][0].texels) {
                    x += ((t >> 16) & 0xFF) / 127.5 - 1;
                    y += ((t >> 8) & 0xFF) / 127.5 - 1;
                    z += (t & 0xFF) / 127.5 - 1;
                }
                const double n = double(w) * h;
                EXPECT_GT(z / n, 0.8);
                EXPECT_LT(std::fabs(x / n), 0.05);
                EXPECT_LT(std::fabs(y / n), 0.05);
            }
        }
    }
    EXPECT_EQ(files, 38 + 30 + 6 + 5 + 1);
}

// The coordinate labels are keyed on black: the border must decode exactly
// black (else the label shows as a dark square), the glyph bright, and no
// two labels alike.
TEST(GeneratedTextures, CoordinateLabelsAreLightGlyphsOnKeyedBlack) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(RunCategory(TEXTURE_GENERATE, "labels", std::string(MANIFEST_DIR) + "/labels.txt",
                            dir.path().toStdString()));
    const std::vector<std::string> names = Listed("labels");
    ASSERT_EQ(names.size(), 16u);
    std::set<QByteArray> distinct;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const QByteArray made = ReadAll(dir.path().toStdString() + "/" + name);
        ASSERT_FALSE(made.isEmpty());
        EXPECT_TRUE(made == ReadAll(std::string(REDUDE_PROGRAM_DIR) + "/" + name));
        distinct.insert(made);
        d3dx::DecodedImage img;
        std::string error;
        ASSERT_TRUE(d3dx::DecodeImage(made.constData(), std::size_t(made.size()), img, &error))
            << error;
        const d3dx::PixelImage& p = img.faces[0][0];
        ASSERT_EQ(p.width, 128);
        ASSERT_EQ(p.height, 128);
        int border = 0, bright = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                const std::uint32_t rgb = p.at(x, y) & 0xFFFFFF;
                if ((x < 8 || x >= 120 || y < 8 || y >= 120) && rgb != 0) ++border;
                if (((rgb >> 16) & 0xFF) > 200) ++bright;
            }
        EXPECT_EQ(border, 0);
        EXPECT_GT(bright, 300);
    }
    EXPECT_EQ(distinct.size(), names.size());
}

}  // namespace
