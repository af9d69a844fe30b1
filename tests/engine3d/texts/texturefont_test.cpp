// The texture font on the null device with a generated 512 x 512 atlas: its
// cells, the word wrap and centring of the layout, the batches of drawing,
// control codes, the end of temporary texts and a font that does not load.
#include "textsfixture.h"

#include "engine3d/core/enginetimer.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

class TextureFontTest : public TextsTest {
protected:
    void SetUp() override {
        EnsureGuiApplication();
        TextsTest::SetUp();
        folder.Write("Textures/font.bmp", EncodeAs(fixtures::FontAtlas(512), "BMP"));
        // Each draw's triangles, read from the buffer bound when it draws:
        // one batch per draw.
        TStateLogDevice& log = LogDevice();
        log.Logging = false;
        log.OnDraw = [this](D3DPRIMITIVETYPE type, UINT start, UINT count) {
            ASSERT_EQ(type, D3DPT_TRIANGLELIST);
            IDirect3DVertexBuffer9* vb = nullptr;
            UINT offset = 0, stride = 0;
            ASSERT_EQ(inner->GetStreamSource(0, &vb, &offset, &stride), D3D_OK);
            ASSERT_NE(vb, nullptr);
            ASSERT_EQ(stride, sizeof(TVertexRHW));
            void* data = nullptr;
            if (SUCCEEDED(vb->Lock(0, 0, &data, D3DLOCK_READONLY))) {
                const auto* first = static_cast<const TVertexRHW*>(data) + start;
                batches.emplace_back(first, first + 3 * count);
                vb->Unlock();
            }
            vb->Release();
        };
    }
    std::unique_ptr<TD3DTextureFont> Font(const std::string& text, float x = 0, float y = 0,
                                          bool centred = false, bool temporary = false,
                                          std::int32_t lifetime = 0) {
        return std::make_unique<TD3DTextureFont>("font.bmp", text, D3DVECTOR{x, y, 0}, 0,
                                                 temporary, lifetime, centred);
    }
    // The drawn vertices of every batch, in order (six per character that
    // makes a quad).
    std::vector<TVertexRHW> Drawn(TD3DTextureFont& f) {
        batches.clear();
        f.Render();
        std::vector<TVertexRHW> all;
        for (const std::vector<TVertexRHW>& batch : batches)
            all.insert(all.end(), batch.begin(), batch.end());
        return all;
    }

    std::vector<std::vector<TVertexRHW>> batches;
};

TEST_F(TextureFontTest, AtlasCellsAdvancesAndLineAdvance) {
    auto f = Font("AB\nC", 10, 20);
    ASSERT_TRUE(f->Usable);
    EXPECT_EQ(f->TextureWidth, 512);
    EXPECT_EQ(f->TextureHeight, 512);
    const std::vector<TVertexRHW> v = Drawn(*f);
    ASSERT_EQ(v.size(), 18u);
    struct Case {
        std::size_t quad;
        float x, y;
        char c;
    } cases[] = {{0, 10, 20, 'A'}, {1, 26, 20, 'B'}, {2, 10, 20 + 31.36f, 'C'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.c);
        const TVertexRHW* q = &v[c.quad * 6];
        // Top left (vertex 1) and bottom right (vertex 2): a 32 x 31.36 cell.
        EXPECT_FLOAT_EQ(q[1].x, c.x);
        EXPECT_NEAR(q[1].y, c.y, 1e-4);
        EXPECT_FLOAT_EQ(q[2].x, c.x + 32);
        EXPECT_NEAR(q[2].y, c.y + 31.36f, 1e-4);
        EXPECT_FLOAT_EQ(q[1].tu, float(c.c % 16) / 16);
        EXPECT_FLOAT_EQ(q[1].tv, float(c.c / 16) / 16);
        EXPECT_FLOAT_EQ(q[2].tv, (float(c.c / 16) + 0.98f) / 16);
        EXPECT_FLOAT_EQ(q[0].z, 0.2f);
        EXPECT_FLOAT_EQ(q[0].rhw, 1.0f);
        EXPECT_EQ(q[0].Diffuse, 0xFFFFFFFFu);
    }
}

TEST_F(TextureFontTest, LayoutWrapsAtSpacesAndCentresItsLines) {
    // 640 pixels, 16 per character: 40 characters a line.
    const std::string longWord(50, 'W');
    struct Case {
        const char* name;
        std::string text;
        bool centred;
        std::vector<TFontLine> lines;
    } cases[] = {
        {"a word wider than the screen runs past it", longWord, false, {{0, 0}}},
        {"a break at the last space",
         std::string(30, 'a') + " " + std::string(20, 'b'),
         false,
         {{0, 0}, {0, 30}}},
        // Centred on its width up to the space: (640 - 480) / 2.
        {"centred, broken at a space",
         std::string(30, 'a') + " " + std::string(20, 'b'),
         true,
         {{80, 0}, {160, 30}}},
        // Centred with one advance for the LF: (640 - 176) / 2.
        {"centred, ended by LF", std::string(10, 'c') + "\n" + "dd", true, {{232, 0}, {304, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = Font(c.text, 0, 0, c.centred);
        ASSERT_EQ(f->Lines.size(), c.lines.size());
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(f->Lines[i].Start, c.lines[i].Start) << i;
            EXPECT_EQ(f->Lines[i].First, c.lines[i].First) << i;
        }
    }
    // The long word's last glyph lies past the right edge.
    auto f = Font(longWord);
    const std::vector<TVertexRHW> v = Drawn(*f);
    ASSERT_EQ(v.size(), 50u * 6);
    EXPECT_FLOAT_EQ(v.back().x, 49 * 16.0f);
    EXPECT_GT(v[49 * 6 + 2].x, 640);
}

TEST_F(TextureFontTest, BrokenLinesStartOnTheirLinesAtTheirStarts) {
    auto f = Font(std::string(30, 'a') + " " + std::string(20, 'b'), 0, 100, true);
    const std::vector<TVertexRHW> v = Drawn(*f);
    ASSERT_EQ(v.size(), 50u * 6);  // the space at the break is not drawn
    EXPECT_FLOAT_EQ(v[1].x, 80);
    EXPECT_FLOAT_EQ(v[30 * 6 + 1].x, 160);
    EXPECT_NEAR(v[30 * 6 + 1].y, 100 + 31.36f, 1e-3);
}

TEST_F(TextureFontTest, ManyCharactersDrawInBatchesAsOneBatchWould) {
    const std::string text(120, 'Q');
    auto f = Font(text, 0, 0);
    const std::vector<TVertexRHW> v = Drawn(*f);
    EXPECT_EQ(batches.size(), 3u);  // 50, 50 and 20 characters
    ASSERT_EQ(v.size(), 120u * 6);
    auto one = Font("Q", 0, 0);
    const std::vector<TVertexRHW> single = Drawn(*one);
    for (std::size_t i = 0; i < 120; ++i)
        for (std::size_t k = 0; k < 6; ++k) {
            const TVertexRHW& got = v[i * 6 + k];
            const TVertexRHW& want = single[k];
            ASSERT_FLOAT_EQ(got.x, want.x + 16.0f * float(i)) << i << " " << k;
            ASSERT_FLOAT_EQ(got.y, want.y);
            ASSERT_FLOAT_EQ(got.tu, want.tu);
            ASSERT_FLOAT_EQ(got.tv, want.tv);
        }
}

TEST_F(TextureFontTest, ControlCodesKeepTheLineStarts) {
    const std::string text = std::string(29, 'a') + "\x01 " + std::string(20, 'b');
    auto f = Font(text, 0, 0, true);
    ASSERT_EQ(f->Lines.size(), 2u);
    EXPECT_EQ(f->Lines[1].First, 30);  // the space
    const std::vector<TVertexRHW> v = Drawn(*f);
    ASSERT_EQ(v.size(), 49u * 6);
    // The first b starts the second line at its start, one line down.
    EXPECT_FLOAT_EQ(v[29 * 6 + 1].x, float(f->Lines[1].Start));
    EXPECT_NEAR(v[29 * 6 + 1].y, 31.36f, 1e-3);
}

TEST_F(TextureFontTest, TemporaryTextsEnd) {
    // Empty: nothing drawn, and a temporary one is dead after its first draw.
    auto empty = Font("");
    EXPECT_TRUE(Drawn(*empty).empty());
    EXPECT_FALSE(empty->Dead);
    auto emptyTemporary = Font("", 0, 0, false, true);
    EXPECT_TRUE(Drawn(*emptyTemporary).empty());
    EXPECT_TRUE(emptyTemporary->Dead);
    // Above the top of the screen.
    auto above = Font("up", 0, -50, false, true);
    above->Render();
    EXPECT_TRUE(above->Dead);

    EngineClockTest::SetManual(true);
    EngineClockTest::SetManualSeconds(10);
    engine->GetTime(1);
    auto timed = Font("two seconds", 0, 10, false, true, 2);
    for (int frame = 0; frame < 4; ++frame) {
        EngineClockTest::AdvanceManual(0.5);
        engine->UpdateFrameStatistics();
        timed->Render();
        EXPECT_FALSE(timed->Dead) << frame;
    }
    EngineClockTest::AdvanceManual(0.5);
    engine->UpdateFrameStatistics();
    timed->Render();
    EXPECT_TRUE(timed->Dead);
    EngineClockTest::Reset();
}

TEST_F(TextureFontTest, AFontImageThatDoesNotLoadGivesNoFont) {
    EXPECT_THROW(TD3DTextureFont("missing.bmp", "x", D3DVECTOR{0, 0, 0}, 0, false, 0, false),
                 std::runtime_error);
    LastObjectIndex = 7;
    EXPECT_EQ(engine->AddTextureFont("missing.bmp", "x", D3DVECTOR{0, 0, 0}, false, 0, false), -1);
    EXPECT_EQ(LastObjectIndex, -1);
    EXPECT_TRUE(engine->TextureFonts.empty());
    const std::int32_t ok =
        engine->AddTextureFont("font.bmp", "fine", D3DVECTOR{0, 0, 0}, false, 0, false);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(engine->TextureFonts.size(), 1u);
}

}  // namespace
