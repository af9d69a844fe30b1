// The waiting state, the render loop that waits for a figure's arrival, the
// pause and the messages of the view.
#include "chess/board2d/brett.h"
#include "chess/notation/notation.h"
#include "engine3d/core/engine.h"
#include "engine3d/core/resources.h"
#include "engine3d/objects/sprites.h"
#include "game/options.h"
#include "game/messages.h"
#include "game/state.h"
#include "game_fixture.h"
#include "platform/base/log.h"
#include "platform/d3d9/d3d9test.h"

using namespace game;

// Base of the waiting tests. A test that needs a loop with a figure in it calls
// WithEngineAndFigure; the others run with the fixture's window alone. What that call changes
// outside the object (device, clock, debug sink, engine pointer) is undone in TearDown.
class WaitingTest : public GameTest {
protected:
    void TearDown() override {
        // The engine is deleted before the null device is switched off and the base class tears
        // down. Tests that made no engine delete a null pointer, which does nothing.
        delete engine;
        engine = nullptr;
        GameEngine = nullptr;
        D3D9UseNullDevice(nullptr);
        EngineClockTest::Reset();
        // The sink's lambda captures this and writes into log, so it has to go before the fixture
        // object does.
        SetDebugSink(nullptr);
        GameTest::TearDown();
    }
    // The null-device engine on the hand-driven clock, and one figure.
    TRecordingFigur& WithEngineAndFigure(bool moving) {
        // With the manual clock, a limit in RenderDelay runs out only when a test advances the
        // time itself.
        EngineClockTest::SetManual(true);
        D3D9UseNullDevice(&settings);
        engine = new TEngine();
        engine->Init(nullptr);
        EXPECT_TRUE(engine->Initialised);
        auto figure = std::make_unique<TRecordingFigur>(TBoardPos{4, 6}, 0, 1);
        figure->SetMoving(moving);
        // Taken before the move: moving the unique_ptr into Figures leaves the figure at its
        // address, so the reference stays good while Figures holds it.
        TRecordingFigur& f = *figure;
        Figures.push_back(std::move(figure));
        // Installed last, so that log holds nothing from the engine's start; one test expects
        // exactly one line.
        SetDebugSink([this](std::string_view text) { log.emplace_back(text); });
        return f;
    }
    D3D9NullSettings settings;
    TEngine* engine = nullptr;
    std::vector<std::string> log;
};

TEST_F(WaitingTest, RenderDelayCalledWhileOneRunsReturnsAtOnce) {
    // MoveAnimating marks a running loop. Set by hand, it makes the call below look nested: it
    // must return before it handles messages and leave the flag for the outer loop to clear.
    MoveAnimating = true;
    const int calls = window->ProcessMessagesCalls;
    RenderDelay(0);
    EXPECT_EQ(window->ProcessMessagesCalls, calls);
    EXPECT_TRUE(MoveAnimating);
    MoveAnimating = false;
}

TEST_F(WaitingTest, RenderDelayWithoutADeviceEndsAfterOnePass) {
    // 0 means no time limit, so here it is the absent engine that ends the loop.
    RenderDelay(0);
    EXPECT_FALSE(MoveAnimating);
    EXPECT_FALSE(WaitingState);
}

TEST_F(WaitingTest, RenderDelayEndsAfterItsLimit) {
    WithEngineAndFigure(true);
    int passes = 0;
    // Each pass moves the clock by 1, and the figure never stops moving. Only the limit of 20 can
    // end the loop, after 20 to 22 passes depending on where the time is compared.
    window->OnProcessMessages = [&] {
        ++passes;
        EngineClockTest::AdvanceManual(1.0);
    };
    RenderDelay(20);
    EXPECT_FALSE(MoveAnimating);
    EXPECT_GE(passes, 20);
    EXPECT_LE(passes, 22);
    EXPECT_FALSE(WaitingState);
}

TEST_F(WaitingTest, RenderDelayWithoutLimitEndsWhenNoFigureMoves) {
    WithEngineAndFigure(false);
    int passes = 0;
    window->OnProcessMessages = [&] { ++passes; };
    RenderDelay(0);
    EXPECT_FALSE(MoveAnimating);
    // Messages are handled once before the loop finds that nothing moves.
    EXPECT_EQ(passes, 1);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("no figure moves"), std::string::npos);
}

TEST_F(WaitingTest, RenderDelayWithoutLimitEndsWhenTheEngineStops) {
    WithEngineAndFigure(true);
    int passes = 0;
    window->OnProcessMessages = [&] {
        // The engine stops inside the third pass, and a fourth is still counted before the loop
        // ends. The figure is moving, so the stop has to be the reason.
        if (++passes == 3) engine->FreeAllObjects();
    };
    RenderDelay(0);
    EXPECT_FALSE(MoveAnimating);
    EXPECT_EQ(passes, 4);
    ASSERT_FALSE(log.empty());
    // Only the last line is checked, since freeing the objects may log lines of its own.
    EXPECT_NE(log.back().find("no longer initialised"), std::string::npos);
}

TEST_F(WaitingTest, ANestedWaitKeepsTheOuterOne) {
    int calls = 0, inner = -1, after = -1;
    // The depth goes 1 in the outer wait, 2 in the inner one, back to 1 and finally 0. A plain
    // flag would be cleared by the inner wait while the outer still runs. The start values of -1
    // show up if a branch is not reached.
    window->OnProcessMessages = [&] {
        ++calls;
        if (calls == 1) {
            WaitAndRender(0);  // its own pass is call 2
            after = WaitRenderingDepth();
        } else if (calls == 2) {
            inner = WaitRenderingDepth();
        }
    };
    WaitAndRender(20);
    EXPECT_EQ(inner, 2);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(WaitRenderingDepth(), 0);
}

TEST_F(WaitingTest, WaitAndRenderWithZeroStillHandlesMessages) {
    const int calls = window->ProcessMessagesCalls;
    WaitAndRender(0);
    EXPECT_EQ(window->ProcessMessagesCalls, calls + 1);
}

TEST_F(WaitingTest, PauseOnlyWithoutALocalHuman) {
    // With the fixture's default players the request is ignored: neither the flag nor the label
    // changes.
    TogglePause();
    EXPECT_FALSE(GamePaused);
    EXPECT_FALSE(window->MessageLabelVisible(TMessageLabelId::Message));

    Players[0].IsComputer = Players[1].IsComputer = true;
    TogglePause();
    EXPECT_TRUE(GamePaused);
    EXPECT_TRUE(window->MessageLabelVisible(TMessageLabelId::Message));
    EXPECT_EQ(window->Labels[TMessageLabelId::Message].Last.Caption, "Game paused");
    EXPECT_EQ(window->Labels[TMessageLabelId::Message].Last.Color, 0xFF0000);
    TogglePause();
    EXPECT_FALSE(GamePaused);
    EXPECT_FALSE(window->MessageLabelVisible(TMessageLabelId::Message));
    // -1 stands for no pause message on show.
    EXPECT_EQ(PauseMessageId, -1);
}

TEST_F(WaitingTest, WaitingTextShadows) {
    const std::pair<TColor, TColor> rows[] = {
        {0x000000, 0xA0A0A0}, {0x4FFFFF, 0xA0A0A0}, {0x50504F, 0xA0A0A0},
        {0x505050, 0x101010}, {0x505051, 0x101010}, {0xFFFFFF, 0x101010},
    };
    // The colour is compared as one number, not by channel: 0x4FFFFF has two full channels yet
    // lies below 0x505050 and gets the light shadow. 0x50504F and 0x505050 are the two sides of
    // the limit.
    for (auto [colour, shadow] : rows) {
        SCOPED_TRACE(colour);
        SetWaitState(true, "waiting", colour, nullptr);
        EXPECT_EQ(window->Labels[TMessageLabelId::ZugInfo].Last.ShadowColor, shadow);
        SetWaitState(false, "", 0xFFFFFF, nullptr);
    }
}

TEST_F(WaitingTest, WaitingWithoutATextLocksInputOnly) {
    // Down and disabled is the opposite of what the end of waiting must leave, so the last two
    // checks can't pass by accident.
    window->SetButtonDown(TButton::Suggest, true);
    window->SetButtonEnabled(TButton::Suggest, false);
    SetWaitState(true, "", 0xFFFFFF, nullptr);
    EXPECT_TRUE(WaitingState);
    EXPECT_FALSE(window->MessageLabelVisible(TMessageLabelId::ZugInfo));
    EXPECT_FALSE(window->Brett2D().Ziehenmoeglich());
    EXPECT_FALSE(window->Notation().isEnabled());
    EXPECT_EQ(window->ScreenCursor, CursorHand3);
    EXPECT_TRUE(window->ButtonDown(TButton::Suggest));  // untouched when switched on
    SetWaitState(false, "", 0xFFFFFF, nullptr);
    EXPECT_TRUE(window->Brett2D().Ziehenmoeglich());
    EXPECT_TRUE(window->Notation().isEnabled());
    EXPECT_EQ(window->ScreenCursor, CursorDefault);
    EXPECT_FALSE(window->ButtonDown(TButton::Suggest));
    EXPECT_TRUE(window->ButtonEnabled(TButton::Suggest));
}

TEST_F(WaitingTest, StatusLineAndCentreMessageIn2D) {
    ShowStatusLine("Calculating", 0xFFFFFF, 0x101010, nullptr, true);
    const auto& status = window->Labels[TMessageLabelId::ZugInfo].Last;
    EXPECT_TRUE(window->MessageLabelVisible(TMessageLabelId::ZugInfo));
    // The line spans the panel's width, with its top 60 pixels above the lower edge.
    EXPECT_EQ(status.Top, window->Panel2DH - 60);
    EXPECT_EQ(status.Width, window->Panel2DW);
    EXPECT_EQ(status.FontSize, 8);
    ShowStatusLine("", 0, 0, nullptr, false);
    EXPECT_FALSE(window->MessageLabelVisible(TMessageLabelId::ZugInfo));

    // The sixth argument sets how long the message stays: -1 leaves the timer off, 0 starts it. In
    // 2D the result is 0; the 3D test below uses it as a sprite id.
    EXPECT_EQ(ShowCenterMessage("Stays", 20, 100, 0xFF0000, 0, -1, nullptr), 0);
    EXPECT_FALSE(window->MessageTimerOn);
    ShowCenterMessage("Goes", 20, 100, 0xFF0000, 0, 0, nullptr);
    EXPECT_TRUE(window->MessageTimerOn);
    EXPECT_EQ(window->Labels[TMessageLabelId::Message].Last.Top, 10);
}

// The picture a screen text shows, from its texture; null when unreadable.
QImage ScreenTextPicture(const TEngine& engine, std::int32_t id) {
    const auto* st = dynamic_cast<const TScreenText*>(engine.Sprites.at(std::size_t(id)));
    if (!st || !TEngine::IsValidSlot(&engine.Textures, st->TextInfo.TextureIndex)) return {};
    IDirect3DTexture9* t = engine.Textures[std::size_t(st->TextInfo.TextureIndex)]->Texture;
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    // LockRect comes last in the chain, so leaving here never leaves the texture locked.
    if (!t || FAILED(t->GetLevelDesc(0, &desc)) || FAILED(t->LockRect(0, &locked, nullptr, 0)))
        return {};
    // The inner QImage only wraps the locked memory, with Pitch as its row length; copy() takes
    // the pixels out before UnlockRect ends access to them.
    const QImage image = QImage(static_cast<const uchar*>(locked.pBits), int(desc.Width),
                                int(desc.Height), locked.Pitch, QImage::Format_ARGB32)
                             .copy();
    t->UnlockRect(0);
    return image;
}

// In 3D the status line and the centre messages show their side glyph left
// of the text, 4 pixels apart, as the 2D labels do: the glyph's key colour
// and the text's background are left out (also where the picture grows to
// the next power of two: the long message), a centred text stays about
// centred with its glyph, and the same text without a glyph shows none.
TEST_F(WaitingTest, StatusLineAndCentreMessageIn3DShowTheirGlyph) {
    WithEngineAndFigure(false);
    GameOptions.GrafikMode = true;
    QImage picture(20, 20, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 255));
    // A red square of 12 x 12 at 4 to 15 leaves a border of 4 key-coloured pixels on each side.
    for (int y = 4; y < 16; ++y)
        for (int x = 4; x < 16; ++x) picture.setPixel(x, y, qRgb(220, 20, 20));
    vcl::TBitmap glyph;
    glyph.SetImage(picture);
    glyph.Transparent = true;
    glyph.TransparentColor = QColor(0, 0, 255);
    const struct {
        bool centre;
        const char* text;
    } cases[] = {{false, "Opening Book"}, {true, "Check"}, {true, "White is mated"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Gives the sprite id of the text shown: the status line keeps its id in StatusTextId, a
        // centre message returns it.
        auto show = [&](const vcl::TBitmap* g) {
            if (!c.centre) {
                ShowStatusLine(c.text, 0xFFFFFF, 0x101010, g, true);
                return StatusTextId;
            }
            return ShowCenterMessage(c.text, 28, 30, 0xFFFFFF, 0x303030, 0, g);
        };
        // The run without a glyph comes second, so a glyph left over from the first would be
        // found.
        for (const bool withGlyph : {true, false}) {
            SCOPED_TRACE(withGlyph);
            const QImage shown = ScreenTextPicture(*engine, show(withGlyph ? &glyph : nullptr));
            ASSERT_FALSE(shown.isNull());
            // A minimum at the width and a maximum at -1 mean that no such pixel was seen.
            int redMin = shown.width(), redMax = -1, textMin = shown.width(), textMax = -1;
            int blue = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x) {
                    const QRgb px = shown.pixel(x, y);
                    if (qAlpha(px) < 128) continue;
                    blue += qBlue(px) > 200 && qRed(px) < 60;
                    // Red needs low green, text high green. Blended edge pixels between the two
                    // count as neither.
                    if (qRed(px) > 180 && qGreen(px) < 80) {
                        redMin = std::min(redMin, x), redMax = std::max(redMax, x);
                    } else if (qRed(px) > 180 && qGreen(px) > 180) {
                        textMin = std::min(textMin, x), textMax = std::max(textMax, x);
                    }
                }
            EXPECT_EQ(blue, 0);
            ASSERT_GE(textMax, 0);
            if (!withGlyph) {
                EXPECT_EQ(redMax, -1);
                continue;
            }
            // The square's columns 4 to 15 differ by 11, so the glyph is drawn unscaled and uncut.
            ASSERT_EQ(redMax - redMin, 11);
            // Four border pixels plus the gap of four. With the glyph at 0, red ends at 15 and the
            // text area starts at 24, a distance of 9; the rest of the range is room for the first
            // letter's shape.
            EXPECT_GE(textMin - redMax, 4 + 4);
            EXPECT_LE(textMin - redMax, 4 + 4 + 3);
            if (c.centre) {
                // redMin - 4 is the glyph's left edge, so this is the middle of glyph and text
                // together. An eighth of the width is allowed, 32 pixels in a picture of 256.
                EXPECT_NEAR((redMin - 4 + textMax) / 2.0, shown.width() / 2.0, shown.width() / 8.0);
            }
        }
    }
}

TEST_F(WaitingTest, BoardPosToCell) {
    struct TRow {
        int X, Y, Cell;
    };
    // On the board the cell is 91 + X - 10 * Y: (4, 6) gives 91 + 4 - 60 = 35. Positions off the
    // board give 0.
    const TRow rows[] = {{0, 7, 21}, {7, 7, 28}, {0, 0, 91},   {7, 0, 98},
                         {4, 6, 35}, {3, 4, 54}, {-30, 30, 0}, {300, 0, 0}};
    for (const TRow& r : rows) EXPECT_EQ(BoardPosToCell(r.X, r.Y), r.Cell) << r.X << "," << r.Y;
}
