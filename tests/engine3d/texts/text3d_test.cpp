// The 3D text on the null device: its texture named after the text and
// shared by texts of one text, picking, its two-sided drawing, colours.
#include "textsfixture.h"

#include <algorithm>

namespace {

// Checks how 3D texts hold their textures, along with colours, picking and culling. A text's
// picture lives in an engine texture named after the text, so a second text with the same words
// finds that texture and raises its reference count. SetText repaints in place while the text is
// the only user and takes another texture when it is not; destroying the last user frees the slot.
// Named and Refs read this state from the engine's texture list.
class Text3DTest : public TextsTest {
protected:
    void SetUp() override {
        // Painting a text needs Qt's fonts, so the application must exist before the first text is
        // made.
        EnsureGuiApplication();
        TextsTest::SetUp();
    }
    std::unique_ptr<TD3DText> Text(const std::string& text, std::uint8_t billboard = ImageFixed,
                                   D3DCOLOR colour = 0x40FFFFFF) {
        TTextInfo info;
        info.Text = text;
        info.FontName = "Arial";
        info.Size = 12;
        info.Colour = 0xFFFFFF;
        return std::make_unique<TD3DText>(0, D3DVECTOR{0, 0, 0}, D3DVECTOR{0, 0, 0}, info, false,
                                          billboard, colour, 1, 0, 0);
    }
    std::int32_t Named(const std::string& name) {
        return engine->FindResource(&engine->Textures, name);
    }
    std::int32_t Refs(std::int32_t texture) {
        return engine->IsValidSlot(&engine->Textures, texture)
                   ? engine->Textures[std::size_t(texture)]->RefCount()
                   : 0;
    }
};

TEST_F(Text3DTest, FirstTextMakesItsTextureAndAnotherTextRepaintsIt) {
    auto t = Text("Check");
    const std::int32_t texture = t->TextureIndex;
    ASSERT_GE(texture, 0);
    EXPECT_EQ(Named("Check"), texture);
    const std::size_t entries = engine->Textures.size();
    t->SetText("Mate");
    EXPECT_EQ(t->TextureIndex, texture);
    EXPECT_EQ(Named("Mate"), texture);
    EXPECT_EQ(Named("Check"), -1);
    // No entry was added: the same slot was repainted and renamed.
    EXPECT_EQ(engine->Textures.size(), entries);
    EXPECT_EQ(t->TextInfo.Text, "Mate");
}

TEST_F(Text3DTest, OpaqueColoursConstructAndTheTextIsNeverPicked) {
    // Alpha 255, 128 and 0, each of which must survive the trip through the float colour
    // unchanged.
    for (D3DCOLOR colour : {0xFFFFFFFFu, 0x80FF0000u, 0x00000000u}) {
        SCOPED_TRACE(colour);
        std::unique_ptr<TD3DText> t;
        ASSERT_NO_THROW(t = Text("Opaque", ImageFixed, colour));
        EXPECT_EQ(ColorValueToARGB(t->Colour), colour);
        EXPECT_FALSE(t->Pickable);
        float u = 0, v = 0, distance = 0;
        bool detail = false;
        TD3DVector local, world;
        // Straight through the middle of the quad.
        EXPECT_FALSE(
            t->Pick(D3DVECTOR{0, 0, -5}, D3DVECTOR{0, 0, 5}, u, v, distance, local, world, detail));
    }
    // The factory's TColor becomes the opaque ARGB colour.
    const std::int32_t i = engine->Add3DText("Arial", "Red", 12, 0x0000FF, D3DVECTOR{0, 0, 0},
                                             D3DVECTOR{0, 0, 0}, 0, {}, 0, 0);
    ASSERT_GE(i, 0);
    // TColor has red in the lowest byte, ARGB in the third, and alpha is set to 255: 0x0000FF
    // becomes 0xFFFF0000.
    EXPECT_EQ(ColorValueToARGB(engine->Texts3D[std::size_t(i)]->Colour), 0xFFFF0000u);
    // The engine's ray finds no 3D text either.
    TD3DVector hit, second;
    EXPECT_FALSE(engine->PickRay(1u << 8, D3DVECTOR{0, 0, -5}, D3DVECTOR{0, 0, 5}, hit, second, 100,
                                 false, true, -1, 0));
}

TEST_F(Text3DTest, FixedTextsDrawTwoSidedBillboardsOneSided) {
    struct Case {
        std::uint8_t billboard;
        bool twoSided;
    } cases[] = {{ImageFixed, true}, {ImageTilted, false}, {ImageUpright, false}};
    LookAt(D3DVECTOR{0, 0, -5}, D3DVECTOR{0, 0, 0});
    LogDevice();
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.billboard));
        auto t = Text("Side", c.billboard);
        // Cleared after construction, so only the state changes of Render are counted.
        CallLog().Clear();
        EXPECT_EQ(t->Render(), 4);
        const std::vector<std::string> culls = Entries({"RS CULLMODE"});
        const std::string none = "RS CULLMODE " + std::to_string(D3DCULL_NONE);
        // A fixed text can be seen from behind, so culling is switched off exactly once; a
        // billboard does not switch it off.
        EXPECT_EQ(std::count(culls.begin(), culls.end(), none), c.twoSided ? 1 : 0);
    }
}

TEST_F(Text3DTest, TextsOfOneTextShareTheTextureUntilTheLastGoes) {
    auto a = Text("Shared");
    auto b = Text("Shared");
    const std::int32_t texture = a->TextureIndex;
    ASSERT_GE(texture, 0);
    EXPECT_EQ(b->TextureIndex, texture);
    EXPECT_EQ(Refs(texture), 2);
    // The first to go only lowers the count; b still needs the device texture.
    a.reset();
    ASSERT_TRUE(engine->IsValidSlot(&engine->Textures, texture));
    EXPECT_EQ(Refs(texture), 1);
    EXPECT_EQ(b->TextureIndex, texture);
    EXPECT_NE(engine->Textures[std::size_t(texture)]->Texture, nullptr);
    b.reset();
    EXPECT_FALSE(engine->IsValidSlot(&engine->Textures, texture));
}

TEST_F(Text3DTest, ANewTextOfASharedTextureLeavesTheOtherTextItsPicture) {
    auto a = Text("Shared");
    auto b = Text("Shared");
    const std::int32_t shared = a->TextureIndex;
    // Two texts use the texture here, so repainting it in place would change a's picture too.
    b->SetText("Own");
    EXPECT_NE(b->TextureIndex, shared);
    EXPECT_EQ(Named("Own"), b->TextureIndex);
    EXPECT_EQ(Named("Shared"), shared);
    EXPECT_EQ(Refs(shared), 1);
}

TEST_F(Text3DTest, ATextWhoseTextureWasRemovedGetsANewOne) {
    auto t = Text("Gone");
    const std::int32_t texture = t->TextureIndex;
    // Taken away behind the text's back, which leaves t with an index it no longer owns.
    ASSERT_TRUE(engine->RemoveObject(13, texture));
    // Its slot taken by another picture, which the text must not paint over.
    folder.Write("Textures/other.bmp", fixtures::Bmp(4, 4, Qt::red));
    const std::int32_t other = engine->LoadTexture("other.bmp");
    // The old index may be in use again, so a valid slot alone does not prove that the texture is
    // the text's own.
    t->SetText("Back");
    EXPECT_GE(t->TextureIndex, 0);
    EXPECT_EQ(Named("Back"), t->TextureIndex);
    EXPECT_EQ(Named("other.bmp"), other);
    t.reset();
    EXPECT_EQ(Refs(other), 1);  // its destruction left the other picture alone
}

}  // namespace
