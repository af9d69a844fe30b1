// Screen texts with their reuse and fades, the full-screen fade and fog.
#include "textfixture.h"

#include "engine3d/objects/sprites.h"

#include <cstring>

namespace {

using ScreenTextTest = TextEngineTest;

// Unique is off by default, so a plain call adds a new text. The result is the text's index in
// Sprites, or -1 when nothing could be built.
std::int32_t Add(TEngine& e, const std::string& text, const D3DXVECTOR2& at, float opacity = 1,
                 float fadeSpeed = 0, bool unique = false, const std::string& font = "Arial",
                 std::int32_t size = 14) {
    return e.AddScreenText(font, text, size, 0xFFFFFF, at, 0, 0, 1, opacity, fadeSpeed, 0, 0,
                           unique);
}

// Sprites and texts share one list, so the cast gives null for a plain sprite or an emptied slot;
// an index past the end throws from at().
TScreenText* TextAt(TEngine& e, std::int32_t i) {
    return dynamic_cast<TScreenText*>(e.Sprites.at(std::size_t(i)));
}

TEST_F(ScreenTextTest, UniqueTextsReplaceTheTextAtTheirPosition) {
    TEngine& e = MakeInitialised();
    const D3DXVECTOR2 at{100, 40};
    ASSERT_EQ(Add(e, "White to move", at), 0);
    EXPECT_EQ(LastObjectIndex, 0);
    ASSERT_NE(e.SpriteHolder, nullptr);
    // This pointer is kept across the Unique calls below: they change the object in place, so the
    // new words and fades can be read through it.
    TScreenText* first = TextAt(e, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->TextInfo.Text, "White to move");
    EXPECT_GT(first->TextWidth, 0);

    // Same position, Unique: the text is reused, its fades replaced by one.
    ASSERT_EQ(Add(e, "Black to move", at, 1, 2.5f, true), 0);
    EXPECT_EQ(e.Sprites.size(), 1u);
    EXPECT_EQ(first->TextInfo.Text, "Black to move");
    ASSERT_EQ(first->Fades.size(), 1u);
    EXPECT_FLOAT_EQ(first->Fades[0].TargetAlpha, 1.0f);
    EXPECT_FLOAT_EQ(first->Fades[0].Speed, 2.5f);
    // A reused text is found even without a font.
    EXPECT_EQ(Add(e, "Check", at, 1, -1, true, ""), 0);
    // The negative speed asks for a fade to 0, where 2.5 asked for one to full. A count of one
    // again means the earlier fade was replaced, not queued behind.
    ASSERT_EQ(first->Fades.size(), 1u);
    EXPECT_FLOAT_EQ(first->Fades[0].TargetAlpha, 0.0f);

    // Another position, or no Unique, adds a text.
    EXPECT_EQ(Add(e, "Check", D3DXVECTOR2{100, 40.5f}, 1, 0, true), 1);
    EXPECT_EQ(Add(e, "Check", at), 2);
    EXPECT_EQ(e.Sprites.size(), 3u);
    // Without a font or a size nothing is built.
    EXPECT_EQ(Add(e, "Check", D3DXVECTOR2{0, 0}, 1, 0, false, ""), -1);
    EXPECT_EQ(Add(e, "Check", D3DXVECTOR2{0, 0}, 1, 0, false, "Arial", 0), -1);
    // The two refused calls leave no empty slot behind.
    EXPECT_EQ(e.Sprites.size(), 3u);
}

TEST_F(ScreenTextTest, OpacityIsHeldBetweenNoneAndFull) {
    TEngine& e = MakeInitialised();
    // The first fade's speed turns towards its target: 128 / 255 is above 0.5.
    struct Case {
        // Values outside 0 to 1 are clamped before use: 1.5 gives alpha 255 and target 1, -0.2
        // gives alpha 0 and target 0.
        float opacity;
        std::uint32_t alpha;
        // Only an alpha above its target makes the speed negative. Where the two are equal, as in
        // the cases at full and at none, it stays +4.
        float target, speed;
    } cases[] = {{1.5f, 255, 1.0f, 4.0f},
                 {1.0f, 255, 1.0f, 4.0f},
                 {0.5f, 128, 0.5f, -4.0f},
                 {-0.2f, 0, 0.0f, 4.0f}};
    float y = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opacity);
        const std::int32_t i = Add(e, "Mate", D3DXVECTOR2{0, y += 20}, c.opacity);
        ASSERT_GE(i, 0);
        TScreenText* st = TextAt(e, i);
        // Alpha sits in the top byte: 0.5 * 255 = 127.5, which is stored as 128.
        EXPECT_EQ(st->Colour >> 24, c.alpha);
        EXPECT_EQ(st->Colour & 0xFFFFFF, 0xFFFFFFu);  // white
        ASSERT_FALSE(st->Fades.empty());
        EXPECT_FLOAT_EQ(st->Fades[0].TargetAlpha, c.target);
        EXPECT_FLOAT_EQ(st->Fades[0].Speed, c.speed);
    }
}

TEST_F(ScreenTextTest, FadeOutTakesOnlyScreenTexts) {
    TEngine& e = MakeInitialised();
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::white);
    const std::int32_t sprite =
        e.AddSprite(&picture, D3DXVECTOR2{0, 0}, D3DXVECTOR2{8, 8}, 0, 0xFFFFFFFF);
    const std::int32_t text = Add(e, "Stalemate", D3DXVECTOR2{10, 10});
    ASSERT_GE(sprite, 0);
    ASSERT_GE(text, 0);
    EXPECT_FALSE(e.FadeOutScreenText(sprite));  // a plain sprite is no screen text
    EXPECT_FALSE(e.FadeOutScreenText(-1));
    EXPECT_FALSE(e.FadeOutScreenText(99));
    ASSERT_TRUE(e.FadeOutScreenText(text));
    // Adding the text had already given it a fade, so a single entry shows that the fade-out took
    // its place.
    ASSERT_EQ(TextAt(e, text)->Fades.size(), 1u);
    EXPECT_FLOAT_EQ(TextAt(e, text)->Fades[0].TargetAlpha, 0.0f);
    EXPECT_FLOAT_EQ(TextAt(e, text)->Fades[0].Speed, -2.0f);  // towards 0
    // The list holds plain pointers, so the slot must be nulled after the delete, or the next call
    // would read a freed object.
    delete e.Sprites[std::size_t(text)];
    e.Sprites[std::size_t(text)] = nullptr;
    EXPECT_FALSE(e.FadeOutScreenText(text));  // an empty slot
}

TEST_F(ScreenTextTest, FullScreenFade) {
    std::filesystem::create_directories(folder / "Textures");
    QImage black(8, 8, QImage::Format_RGB32);
    black.fill(Qt::black);
    // The picture must be on disk before StartFade runs; without it the fade sprite gets no
    // animation and the last check of the loop fails.
    ASSERT_TRUE(black.save(QString::fromStdString((folder / "Textures" / "black.jpg").string())));
    TEngine& e = MakeInitialised();
    EXPECT_FLOAT_EQ(e.GetFadeAlpha(), 1.0f);
    struct Case {
        float time;
        std::uint32_t alpha;
        float start, target;
        // A fade to clear carries end mode 1, which marks the sprite done when the step ends; a
        // fade to full carries 0, so the sprite stays.
        std::uint8_t mode;
    } cases[] = {{0, 255, 1.0f, 0.0f, 1}, {-1, 255, 1.0f, 0.0f, 1}, {2, 0, 0.0f, 1.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        e.StartFade(0x00336699, c.time);
        ASSERT_NE(e.FadeSprite, nullptr);
        EXPECT_FLOAT_EQ(e.GetFadeAlpha(), c.start);
        // The colour keeps its byte order here, unlike the fog colour: time 0 gives 0xFF336699,
        // time 2 gives 0x00336699.
        EXPECT_EQ(e.FadeSprite->Colour, c.alpha << 24 | 0x336699u);
        EXPECT_EQ(e.FadeSprite->Anchor, 5);
        // The same engine serves all three passes, so one entry also shows that fades do not pile
        // up from call to call.
        ASSERT_EQ(e.FadeSprite->Fades.size(), 1u);
        EXPECT_EQ(e.FadeSprite->Fades[0].EndMode, c.mode);
        EXPECT_FLOAT_EQ(e.FadeSprite->Fades[0].TargetAlpha, c.target);
        EXPECT_EQ(e.FadeSprite->Animations.size(), 1u);
    }
}

TEST_F(ScreenTextTest, FogSettings) {
    struct Case {
        bool capsFogRange, rangeFog;
        // Range fog needs both the device's capability and the caller's wish; either one missing
        // gives FALSE.
        DWORD expectRange;
    } cases[] = {{false, true, FALSE}, {true, true, TRUE}, {true, false, FALSE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capsFogRange);
        // The caps have to be set before MakeInitialised, which brings up the engine on a device
        // with these settings.
        if (c.capsFogRange)
            settings.caps.RasterCaps |= D3DPRASTERCAPS_FOGRANGE;
        else
            settings.caps.RasterCaps &= ~DWORD(D3DPRASTERCAPS_FOGRANGE);
        TEngine& e = MakeInitialised();
        e.SetFog(true, 0x00112233, 10.0f, 250.5f, c.rangeFog);  // TColor: blue 11, green 22, red 33
        EXPECT_TRUE(e.FogOn);
        DWORD v = 0;
        e.Device->GetRenderState(D3DRS_RANGEFOGENABLE, &v);
        EXPECT_EQ(v, c.expectRange);
        e.Device->GetRenderState(D3DRS_FOGCOLOR, &v);
        // Red and blue change places: 0x00112233 has red 33 in its low byte, and the device wants
        // red in the third, hence 0x00332211.
        EXPECT_EQ(v, 0x00332211u);
        e.Device->GetRenderState(D3DRS_FOGTABLEMODE, &v);
        EXPECT_EQ(v, DWORD(D3DFOG_NONE));
        e.Device->GetRenderState(D3DRS_FOGVERTEXMODE, &v);
        EXPECT_EQ(v, DWORD(D3DFOG_LINEAR));
        float f = 0;
        e.Device->GetRenderState(D3DRS_FOGSTART, &v);
        // The state holds the float's bits in a DWORD. Copying the bytes gives back 10.0, while a
        // cast would turn the bit pattern 0x41200000 into a huge number.
        std::memcpy(&f, &v, 4);
        EXPECT_EQ(f, 10.0f);
        e.Device->GetRenderState(D3DRS_FOGEND, &v);
        std::memcpy(&f, &v, 4);
        EXPECT_EQ(f, 250.5f);
        // The switch alone does not turn the device's fog on.
        e.Device->GetRenderState(D3DRS_FOGENABLE, &v);
        EXPECT_EQ(v, DWORD(FALSE));
        // Each pass needs a new engine to see its own caps. Both pointers are cleared so that
        // neither the next pass nor the teardown meets the freed one.
        delete engine;
        engine = nullptr;
        GameEngine = nullptr;
    }
}

}  // namespace
