// Screen sprites and screen texts on the null device: anchors and scale,
// the fade queue on the manual clock, the texts' layouts, their end and
// their textures.
#include "textfixture.h"

#include "engine3d/core/enginetimer.h"
#include "engine3d/core/resources.h"
#include "engine3d/objects/sprites.h"
#include "tests/engine3d/support/pictures.h"

#include <QPainter>

namespace {

class SpriteTest : public TextEngineTest {
protected:
    void SetUp() override {
        TextEngineTest::SetUp();
        EngineClockTest::SetManual(true);
        std::filesystem::create_directories(folder / "Textures");
        QImage cell(64, 32, QImage::Format_RGB32);
        cell.fill(Qt::white);
        ASSERT_TRUE(cell.save(QString::fromStdString((folder / "Textures" / "cell.bmp").string())));
        MakeInitialised();
        texture = engine->LoadTexture("cell.bmp", false, 0);
        ASSERT_GE(texture, 0);
        engine->FrameTime = 0.02;
    }
    void TearDown() override {
        TextEngineTest::TearDown();
        EngineClockTest::Reset();
    }
    // One frame of 20 ms on the manual clock.
    void Step(TD3DSprite& s) {
        EngineClockTest::AdvanceManual(0.02);
        s.Update();
    }
    std::int32_t texture = -1;
};

TEST_F(SpriteTest, AnchorsAndScalePlaceThePicture) {
    struct Case {
        std::uint8_t anchor;
        float scale;
        float minX, minY, maxX, maxY;
        float drawnX, drawnY;  // the picture's corner on the target
    } cases[] = {
        {1, 1, 68, 34, 132, 66, 68, 34},
        {5, 2, 100, 50, 228, 114, 200, 100},  // the transform scales the placement too
        {9, 1, 36, 18, 100, 50, 36, 18},
        {12, 1, 68, 18, 132, 50, 68, 18},
        {7, 1, 100, 50, 164, 82, 100, 50},  // no anchor: no offset
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.anchor));
        TD3DSprite s(0, D3DXVECTOR2{100, 50}, D3DXVECTOR2{c.scale, c.scale}, c.anchor, 0xFFFFFFFF);
        s.AddAnimation(texture, AnimStill, 0, 1, 1, 1);
        TRect2D r{};
        s.GetScreenRect(r);
        EXPECT_EQ(r.MinX, c.minX);
        EXPECT_EQ(r.MinY, c.minY);
        EXPECT_EQ(r.MaxX, c.maxX);
        EXPECT_EQ(r.MaxY, c.maxY);
        EXPECT_EQ((s.Position.x + s.Offset.x) * s.Scale.x, c.drawnX);
        EXPECT_EQ((s.Position.y + s.Offset.y) * s.Scale.y, c.drawnY);
    }
}

TEST_F(SpriteTest, FadeStepsRunOneAfterAnother) {
    // Waits 2 s, rises by 1 a second, and the step goes.
    for (std::uint8_t endMode : {0, 1}) {
        SCOPED_TRACE(int(endMode));
        TD3DSprite s(0, D3DXVECTOR2{0, 0}, D3DXVECTOR2{1, 1}, 5, 0x00FFFFFF);
        s.AddFade(endMode, 1.0f, 1.0f, 2.0f);
        double risen = -1;
        for (int k = 1; k <= 200 && risen < 0; ++k) {
            Step(s);
            if (k <= 100) { EXPECT_EQ(s.GetAlpha(), 0.0f) << k; }
            if (s.Fades.empty()) risen = k * 0.02;
        }
        EXPECT_NEAR(risen, 3.0, 0.05);
        EXPECT_EQ(s.Colour, 0xFFFFFFFFu);
        EXPECT_EQ(s.Done, endMode != 0);
    }
    {
        // The sign turns towards the target.
        TD3DSprite s(0, D3DXVECTOR2{0, 0}, D3DXVECTOR2{1, 1}, 5, 0xFFFFFFFF);
        s.AddFade(0, 1.0f, 0.0f, 0.0f);
        ASSERT_EQ(s.Fades.size(), 1u);
        EXPECT_EQ(s.Fades[0].Speed, -1.0f);
        // ClearFades takes -1 only.
        s.ClearFades(0);
        EXPECT_EQ(s.Fades.size(), 1u);
        s.ClearFades(-1);
        EXPECT_TRUE(s.Fades.empty());
    }
    {
        // The second step starts when the first ends, plus its delay.
        TD3DSprite s(0, D3DXVECTOR2{0, 0}, D3DXVECTOR2{1, 1}, 5, 0x00FFFFFF);
        s.AddFade(0, 4.0f, 1.0f, 0.0f);
        s.AddFade(0, 1.0f, 0.0f, 0.5f);
        EXPECT_EQ(s.Fades[1].Speed, 1.0f);  // signed from the alpha when added
        double firstEnded = -1;
        while (s.Fades.size() == 2) Step(s);
        firstEnded = engine->GetFrameTime();
        EXPECT_NEAR(s.Fades[0].StartTime, firstEnded + 0.5, 1e-9);
        EXPECT_EQ(s.GetAlpha(), 1.0f);
    }
}

TEST_F(SpriteTest, AnInvisibleSpriteNeitherDrawsNorEnds) {
    TScreenText t(0, D3DXVECTOR2{10, 10}, 5, 0x00FFFFFF);  // alpha 0, no step
    t.Visible = false;
    t.Draw(-1, nullptr);
    EXPECT_FALSE(t.Done);
    t.Visible = true;
    t.Draw(-1, nullptr);
    EXPECT_TRUE(t.Done);
    // A texture index outside the list is a range error.
    EXPECT_THROW(t.Draw(std::int32_t(engine->Textures.size()), nullptr), RangeError);
}

// Text and picture joined: sizes and where each goes.
TEST(ScreenTextLayoutTest, PicturesJoinTheTextOnTheirSide) {
    struct Case {
        int pw, ph;
        std::uint8_t placement;
        int w, h;
        QPoint text, picture;
    } cases[] = {
        {16, 16, 4, 56, 16, {16, 0}, {0, 0}},  {32, 32, 4, 72, 32, {32, 8}, {0, 0}},
        {32, 32, 13, 40, 48, {0, 32}, {0, 0}}, {32, 32, 0, 40, 48, {0, 0}, {4, 16}},
        {32, 32, 8, 72, 32, {0, 0}, {40, 0}},
    };
    QImage text(40, 16, QImage::Format_RGB32);
    text.fill(Qt::red);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.pw << " at " << int(c.placement));
        QImage picture(c.pw, c.ph, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QPoint textAt, pictureAt;
        const QImage joined =
            JoinTextPicture(text, picture, c.placement, qRgb(0, 0, 0), &textAt, &pictureAt);
        EXPECT_EQ(joined.width(), c.w);
        EXPECT_EQ(joined.height(), c.h);
        EXPECT_EQ(textAt, c.text);
        EXPECT_EQ(pictureAt, c.picture);
        EXPECT_EQ(joined.pixel(c.text), qRgb(255, 0, 0));
        EXPECT_EQ(joined.pixel(c.picture), qRgb(0, 0, 255));
    }
}

class ScreenTextLifeTest : public SpriteTest {
protected:
    TTextInfo Info() const {
        TTextInfo info;
        info.FontName = "Arial";
        info.Size = 14;
        info.Colour = 0xFFFFFF;
        return info;
    }
    std::size_t OccupiedTextures() const {
        std::size_t n = 0;
        for (const TTexture* t : engine->Textures) n += t != nullptr;
        return n;
    }
};

TEST_F(ScreenTextLifeTest, FadedOutTextsEndAndNewTextsShowAgain) {
    const std::int32_t i = engine->AddScreenText(
        "Arial", "Check", 14, 0xFFFFFF, D3DXVECTOR2{10, 10}, 0, -1, 5, 0.8f, 0, 0, 0, false);
    ASSERT_GE(i, 0);
    auto* t = dynamic_cast<TScreenText*>(engine->Sprites[std::size_t(i)]);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(engine->FadeOutScreenText(i));
    for (int k = 0; k < 40 && !t->Fades.empty(); ++k) Step(*t);
    EXPECT_EQ(t->Colour >> 24, 0u);
    EXPECT_FALSE(t->Done);  // only at its next drawing
    // A new text before then shows at the creation opacity again.
    t->SetText("Mate", nullptr, nullptr);
    EXPECT_EQ(t->Colour >> 24, 204u);
    t->SetAlpha(0);
    engine->RenderOverlay();
    EXPECT_EQ(engine->Sprites[std::size_t(i)], nullptr);  // done and removed
}

TEST_F(ScreenTextLifeTest, RectangleAndRepeatedText) {
    TScreenText t(3, D3DXVECTOR2{10, 10}, 5, 0xFFFFFFFF);
    TTextInfo info = Info();
    t.SetText("abc", nullptr, &info);
    ASSERT_GE(t.TextInfo.TextureIndex, 0);
    EXPECT_EQ(engine->Textures[std::size_t(t.TextInfo.TextureIndex)]->GetName(), "abcTxtIdx:3");
    t.TextWidth = 100;
    t.TextHeight = 20;
    TRect2D r{};
    t.GetScreenRect(r);
    EXPECT_EQ(r.MinX, 10);
    EXPECT_EQ(r.MinY, 10);
    EXPECT_EQ(r.MaxX, 110);
    EXPECT_EQ(r.MaxY, 30);
    // The same text again without a description changes nothing.
    const std::int32_t before = t.TextInfo.TextureIndex;
    t.SetAlpha(0.5f);
    t.SetText("abc", nullptr, nullptr);
    EXPECT_EQ(t.TextInfo.TextureIndex, before);
    EXPECT_EQ(t.TextWidth, 100);
    EXPECT_EQ(t.Colour >> 24, 128u);
}

// A sprite whose frame has no texture, and a text the painter cannot size,
// leave nothing behind: the factory gives -1.
TEST_F(ScreenTextLifeTest, FactoriesFreeWhatCannotBeBuilt) {
    const std::size_t sprites = engine->Sprites.size();
    TArrAnimInfo frames{MakeAnimInfo("missing.bmp", 0, 0, 0, 1, 1, 1, 0)};
    EXPECT_EQ(engine->AddSpriteFrames(D3DXVECTOR2{0, 0}, D3DXVECTOR2{1, 1}, frames, 5, 0xFFFFFFFF),
              -1);
    EXPECT_EQ(engine->AddScreenText("Arial", "", 14, 0xFFFFFF, D3DXVECTOR2{0, 0}, 0, -1, 5, 1, 0, 0,
                                    0, false),
              -1);
    EXPECT_EQ(LastObjectIndex, -1);
    EXPECT_EQ(engine->Sprites.size(), sprites);
    // Without "black.jpg" the full-screen fade still runs, showing nothing.
    engine->StartFade(0x000000, 2);
    ASSERT_NE(engine->FadeSprite, nullptr);
    EXPECT_TRUE(engine->FadeSprite->Animations.empty());
    EXPECT_EQ(engine->FadeSprite->Fades.size(), 1u);
}

// Every text gives its texture back: a thousand texts shown and freed one
// after another leave the texture list as it was, but for one slot.
TEST_F(ScreenTextLifeTest, FreedTextsLeaveNoTextures) {
    const std::size_t occupied = OccupiedTextures(), entries = engine->Textures.size();
    for (int n = 0; n < 1000; ++n) {
        const std::int32_t i =
            engine->AddScreenText("Arial", "Move " + std::to_string(n), 14, 0xFFFFFF,
                                  D3DXVECTOR2{10, 10}, 0, -1, 5, 1, 0, 0, 0, false);
        ASSERT_GE(i, 0);
        if (n % 2) {
            // A second text on the same sprite reuses its entry.
            TTextInfo info = Info();
            dynamic_cast<TScreenText*>(engine->Sprites[std::size_t(i)])
                ->SetText("again " + std::to_string(n), nullptr, &info);
        }
        engine->RemoveObject(3, i);
    }
    EXPECT_EQ(OccupiedTextures(), occupied);
    EXPECT_LE(engine->Textures.size(), entries + 1);
}

}  // namespace
