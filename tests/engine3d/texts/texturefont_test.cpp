// The texture font on the null device with a generated 512 x 512 atlas: its
// cells, the word wrap and centring of the layout, the batches of drawing,
// control codes, the end of temporary texts and a font that does not load.
#include "textsfixture.h"

#include "engine3d/core/enginetimer.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// Hands every call on and keeps what each unlock leaves in the buffer: one
// batch of vertices per draw.
class TBatchBuffer final : public IDirect3DVertexBuffer9 {
public:
    explicit TBatchBuffer(IDirect3DVertexBuffer9* inner) : inner_(inner) {}
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG n = --refs_;
        if (n == 0) {
            inner_->Release();
            delete this;
        }
        return n;
    }
    HRESULT GetDevice(IDirect3DDevice9** d) override { return inner_->GetDevice(d); }
    DWORD SetPriority(DWORD p) override { return inner_->SetPriority(p); }
    DWORD GetPriority() override { return inner_->GetPriority(); }
    void PreLoad() override { inner_->PreLoad(); }
    D3DRESOURCETYPE GetType() override { return inner_->GetType(); }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override {
        const HRESULT hr = inner_->Lock(offset, size, data, flags);
        locked_ = static_cast<const TVertexRHW*>(*data);
        return hr;
    }
    HRESULT Unlock() override {
        Batches->emplace_back(locked_, locked_ + 300);
        return inner_->Unlock();
    }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override { return inner_->GetDesc(desc); }

    std::vector<std::vector<TVertexRHW>>* Batches = nullptr;

private:
    IDirect3DVertexBuffer9* inner_;
    const TVertexRHW* locked_ = nullptr;
    std::atomic<ULONG> refs_{1};
};

class TextureFontTest : public TextsTest {
protected:
    void SetUp() override {
        EnsureGuiApplication();
        TextsTest::SetUp();
        folder.Write("Textures/font.bmp", EncodeAs(fixtures::FontAtlas(512), "BMP"));
    }
    std::unique_ptr<TD3DTextureFont> Font(const std::string& text, float x = 0, float y = 0,
                                          bool centred = false, bool temporary = false,
                                          std::int32_t lifetime = 0) {
        auto f = std::make_unique<TD3DTextureFont>("font.bmp", text, D3DVECTOR{x, y, 0}, 0,
                                                   temporary, lifetime, centred);
        auto* wrapped = new TBatchBuffer(f->VertexBuffer);
        wrapped->Batches = &batches;
        f->VertexBuffer = wrapped;
        return f;
    }
    // The drawn vertices of every batch, in order (six per character that
    // makes a quad).
    std::vector<TVertexRHW> Drawn(TD3DTextureFont& f) {
        batches.clear();
        f.Render();
        std::size_t remaining = 0;
        for (char c : f.Text)
            if (c != ' ' && c != '\n' && !(c >= 1 && c <= 9)) remaining += 6;
        std::vector<TVertexRHW> all;
        for (const std::vector<TVertexRHW>& batch : batches) {
            const std::size_t n = std::min<std::size_t>(300, remaining);
            all.insert(all.end(), batch.begin(), batch.begin() + std::ptrdiff_t(n));
            remaining -= n;
        }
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
