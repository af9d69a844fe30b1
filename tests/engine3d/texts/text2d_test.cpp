// The 2D text on the null device: the board's labels, cells and alignment
// in the scene, the centring width on the screen, the character lookup,
// missing pictures and the removal when it leaves the view.
#include "textsfixture.h"

#include <cmath>

namespace {

// Lays out texts character by character and checks them in two coordinate systems: cell corners in
// the scene and sprite places in pixels on the screen. The description string ties characters to
// the picture files that SetUp writes, so these have to exist before a text is made. SetText does
// the layout, after which Characters holds the entries to check. The last test goes through the
// engine's own list and RenderFrame instead.
constexpr float Pi = 3.1415927f;
// Characters before the bar, picture names after it, matched by position: E is fourth and takes
// FE.
const std::string Description = "A,B,C,E|FA,FB,FC,FE";

class Text2DTest : public TextsTest {
protected:
    void SetUp() override {
        TextsTest::SetUp();
        folder.Write("Textures/FA.jpg", fixtures::Jpeg(16, 16, Qt::white));
        // Twice as wide as A's picture, so the pixel widths in the screen test can be told apart.
        folder.Write("Textures/FB.jpg", fixtures::Jpeg(32, 32, Qt::white));
        folder.Write("Textures/FE.jpg", fixtures::Jpeg(16, 16, Qt::white));
        // No FC.jpg: C has no picture.
    }
    // The size is half a cell, so size 1 gives cells 2 wide. The constructor takes the
    // description, and SetText then lays the characters out.
    std::unique_ptr<TD2DText> Text(const std::string& text, float size,
                                   std::uint8_t alignment = TextCentred, bool screen = false,
                                   const D3DVECTOR& at = {0, 0, 0}) {
        auto t =
            std::make_unique<TD2DText>(Description, at, size, size, screen, false, alignment, 255);
        t->SetText(text);
        return t;
    }
    // Corner k of character i in the scene.
    static TD3DVector Corner(const TD2DText& t, std::size_t i, int k) {
        const TVertexPCST& v = t.Characters[i].Unlit[k];
        D3DXVECTOR3 in(v.x, v.y, v.z), out;
        // Orientation holds rotation and position together, so this gives a scene point.
        D3DXVec3TransformCoord(&out, &in, &t.Orientation);
        return TD3DVector(out.x, out.y, out.z);
    }
};

TEST_F(Text2DTest, TheBoardsLabelsLieFlatInOneSquareCellOnTheirAnchor) {
    const D3DVECTOR anchor{1.5f, 0.25f, -2};
    // The half turn about y swaps opposite edges but must leave the same square, x 1.2 to 1.8 and
    // z -2.3 to -1.7.
    for (const D3DVECTOR rotation : {D3DVECTOR{Pi / 2, 0, 0}, D3DVECTOR{Pi / 2, Pi, 0}}) {
        SCOPED_TRACE(rotation.y);
        auto t = Text("E", 0.3f, TextCentred, false, anchor);
        t->SetRotation(rotation);
        ASSERT_EQ(t->Characters.size(), 1u);
        float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
        for (int k = 0; k < 4; ++k) {
            const TD3DVector c = Corner(*t, 0, k);
            EXPECT_NEAR(c.y, anchor.y, 1e-5);  // flat
            minX = std::min(minX, c.x);
            maxX = std::max(maxX, c.x);
            minZ = std::min(minZ, c.z);
            maxZ = std::max(maxZ, c.z);
        }
        EXPECT_NEAR(minX, anchor.x - 0.3f, 1e-5);
        EXPECT_NEAR(maxX, anchor.x + 0.3f, 1e-5);
        EXPECT_NEAR(minZ, anchor.z - 0.3f, 1e-5);
        EXPECT_NEAR(maxZ, anchor.z + 0.3f, 1e-5);
        // The box is the cell.
        EXPECT_NEAR(t->WorldBox.MinX, anchor.x - 0.3f, 1e-5);
        EXPECT_NEAR(t->WorldBox.MaxZ, anchor.z + 0.3f, 1e-5);
    }
}

TEST_F(Text2DTest, CellsAlignmentAndSpaces) {
    struct Case {
        const char* name;
        std::string text;
        std::uint8_t alignment;
        std::vector<float> lefts;  // each character's left edge (size 1: cells 2 wide)
    } cases[] = {
        {"centred: the first character on the position", "AB", TextCentred, {-1, 1}},
        {"ends at: one character ends there", "A", TextEndsAt, {-2}},
        {"ends at: longer texts run past it", "AB", TextEndsAt, {-2, 0}},
        {"starts at", "AB", TextStartsAt, {0, 2}},
        {"a space takes no cell", "A B", TextCentred, {-1, 1}},
        {"a missing picture shifts nothing", "ACB", TextCentred, {-1, 1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = Text(c.text, 1, c.alignment);
        // Spaces make no entry, so "A B" has two; a character without a picture has one and keeps
        // its cell, which puts the B of "ACB" at 3.
        ASSERT_EQ(t->Characters.size(), c.lefts.size());
        for (std::size_t i = 0; i < c.lefts.size(); ++i) {
            EXPECT_FLOAT_EQ(t->Characters[i].Unlit[0].x, c.lefts[i]) << i;
            EXPECT_FLOAT_EQ(t->Characters[i].Unlit[3].x, c.lefts[i] + 2) << i;
        }
    }
}

TEST_F(Text2DTest, OnTheScreenASpaceOnlyWidensTheCentringWidth) {
    // A is 16 pixels wide, B 32; size x 1.
    auto t = Text("A B", 1, TextCentred, true, D3DVECTOR{100, 50, 0});
    ASSERT_EQ(t->Characters.size(), 2u);
    // The space counts as wide as the A before it, 16, giving 64.
    EXPECT_FLOAT_EQ(t->TotalWidth, 16 + 16 + 32);
    // Half of 64 to the left: A at 68, B at 84, right after A's 16 pixels with no gap for the
    // space.
    EXPECT_FLOAT_EQ(t->Characters[0].SpriteX, 100 - 32);
    EXPECT_FLOAT_EQ(t->Characters[1].SpriteX, 100 - 32 + 16);
    EXPECT_FLOAT_EQ(t->Characters[0].SpriteY, 50 - 1);
    // A leading space widens by its cell's size x.
    EXPECT_FLOAT_EQ(Text(" A", 1, TextCentred, true)->TotalWidth, 1 + 16);
}

TEST_F(Text2DTest, LookupIgnoresCaseLastMatchWinsAndMissingCharactersTakeTheFirst) {
    TD2DText t("A,b,B|FA,FB,FE", D3DVECTOR{0, 0, 0}, 1, 1, false, false, TextCentred, 255);
    EXPECT_EQ(t.FindChar('a'), 0);
    // The entries b at 1 and B at 2 both match; the later one is returned.
    EXPECT_EQ(t.FindChar('B'), 2);
    EXPECT_EQ(t.FindChar('z'), 0);
    auto lower = Text("a", 1);
    auto upper = Text("A", 1);
    auto unknown = Text("Z", 1);
    // Separate texts that use the same picture file get the same texture index.
    EXPECT_EQ(lower->Characters[0].Texture, upper->Characters[0].Texture);
    EXPECT_EQ(unknown->Characters[0].Texture, upper->Characters[0].Texture);
}

TEST_F(Text2DTest, ACharacterWithoutPictureDrawsNothing) {
    auto t = Text("ACB", 1);
    EXPECT_EQ(t->Characters[1].Texture, -1);
    LogDevice().StreamDetail = true;
    CallLog().Clear();
    t->Render();
    // One strip for A and one for B.
    EXPECT_EQ(Entries({"StripUP"}).size(), 2u);
}

TEST_F(Text2DTest, AnOutOfViewTextGoesInTheFrameItLeavesTheView) {
    engine->SetCurrentCameraPosition(D3DVECTOR{0, 0, 0}, true);
    engine->SetCurrentCameraRotation(D3DVECTOR{0, 0, 0}, true);
    const std::int32_t i = engine->Add2DText("AB", D3DVECTOR{0, 0, 10}, 0.5f, 0.5f, false, false,
                                             false, Description, true, TextCentred, 255);
    ASSERT_EQ(i, 0);
    engine->RenderFrame();
    ASSERT_NE(engine->Texts2D[0], nullptr);
    EXPECT_TRUE(engine->Texts2D[0]->Visible);
    // Half a turn puts the text at z 10 behind the camera.
    engine->SetCurrentCameraRotation(D3DVECTOR{0, Pi, 0}, true);
    engine->RenderFrame();
    // The list keeps the slot, now null, so index 0 can still be read.
    EXPECT_EQ(engine->Texts2D[0], nullptr);
}

}  // namespace
