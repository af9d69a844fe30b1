/*
 * Drives the engine's Add functions and checks the objects they leave in its lists. A test writes
 * the files or pack it needs, calls Start to get an engine on the null device, adds objects and
 * then reads the slots, LastObjectIndex and the call log. Files come before Start where the pack
 * is concerned, because the engine reads it while initialising. The cases share one contract: a
 * successful call yields the slot index, while a failed one yields -1 or false and leaves no
 * half-built object behind. Recording classes and stub switches stand in for the real ones to
 * observe or force outcomes.
 */
#include <gtest/gtest.h>

#include "enginefixture.h"
#include "engine3d/core/pictures.h"
#include "engine3d/core/renderobject.h"
#include "engine3d/objects/images.h"
#include "engine3d/objects/light.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/objectclasses.h"
#include "engine3d/objects/scenery.h"
#include "engine3d/objects/simpleobj.h"
#include "engine3d/objects/sprites.h"
#include "engine3d/objects/texts.h"
#include "platform/base/gui/messagebox.h"
#include "tests/engine3d/support/recording2d.h"

using namespace fixtures;

namespace {

using Factories = EngineTest;

const TD3DVector Origin(0, 0, 0), One(1, 1, 1);

// Adds a solid unit cube, the cheapest object for slot tests. Cubes are kind 11, the number that
// removal, logging and ids use for them.
std::int32_t Cube(TEngine& e) {
    return e.AddCube(Origin, Origin, One, 0xFFFFFFFF, true);
}

// A fixed, centred, opaque unit image of the frames.
std::int32_t Image(TEngine& e, const TArrAnimInfo& frames) {
    return e.AddImage(Origin, Origin, frames, 1, 1, 0, 0, false, false, true, 1, 0, 1, 1,
                      0xFFFFFFFF);
}

// The file name behind a texture index.
std::string TextureName(std::int32_t index) {
    // Yields an empty string without an engine or for an index outside the list, so a texture that
    // did not load fails the comparison instead of reading out of bounds. A leading '*' is
    // dropped, so callers compare the bare name.
    if (!GameEngine || index < 0 || std::size_t(index) >= GameEngine->Textures.size()) return "";
    std::string name = GameEngine->Textures[std::size_t(index)]->GetName();
    if (!name.empty() && name[0] == '*') name.erase(0, 1);
    return name;
}

// A flat terrain built without a height map. The tag ends up in Info.Category.
std::int32_t Grid(TEngine& e, std::uint8_t infoTag) {
    return e.AddTerrain("", Origin, 2, 2, 1, 1, 1, 1, false, infoTag);
}

std::int32_t HeightMap(TEngine& e, const std::string& name, std::uint8_t infoTag) {
    return e.AddTerrainFromBitmap(name, "", Origin, 1, 1, 1, 2, 2, 1, 1, false, false, infoTag);
}

}  // namespace

TEST_F(Factories, FreeSlotsFirstThenAppend) {
    TEngine& e = Start();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Cube(e), i);
    // Removing cube 1 empties its slot without moving the others, so indices held elsewhere stay
    // valid. The next cube takes slot 1; with no gap left, the one after is appended as 3.
    ASSERT_TRUE(e.RemoveObject(11, 1));
    EXPECT_EQ(Cube(e), 1);
    EXPECT_EQ(LastObjectIndex, 1);
    EXPECT_EQ(Cube(e), 3);
    EXPECT_EQ(LastObjectIndex, 3);
    EXPECT_EQ(e.SimpleObjects[3]->Info.Index, 3);
}

TEST_F(Factories, RecordingGroupsOfObjects) {
    TEngine& e = Start();
    ASSERT_EQ(Cube(e), 0);  // recording off: not logged
    EXPECT_TRUE(e.LoggedObjects.empty());
    e.RecordObjects = true;
    ASSERT_EQ(Cube(e), 1);
    // Logging is keyed by kind and index, so the cube entered by its own factory is not entered
    // twice. The list ends up as cube 1, sphere 2 and the sky dome.
    e.LogObject(11, 1);  // the same object again adds nothing
    ASSERT_EQ(e.AddSphere(Origin, 0xFFFFFFFF, 1.0f, false, 8, 8), 2);
    ASSERT_TRUE(e.AddSkyDome("sky.jpg"));
    ASSERT_EQ(e.LoggedObjects.size(), 3u);
    EXPECT_EQ(e.LoggedObjects[0].Kind, 11);
    EXPECT_EQ(e.LoggedObjects[0].Index, 1);
    // The sky dome is kind 22 and has no list of its own, so it is logged with index 0.
    EXPECT_EQ(e.LoggedObjects[2].Kind, 22);
    EXPECT_EQ(e.LoggedObjects[2].Index, 0);

    // Only logged objects go, so cube 0, made before recording, survives. The call also ends
    // recording, which is why the cube added afterwards reuses slot 1 without being logged.
    e.RemoveLoggedObjects();
    EXPECT_FALSE(e.RecordObjects);
    EXPECT_TRUE(e.LoggedObjects.empty());
    EXPECT_NE(e.SimpleObjects[0], nullptr);
    EXPECT_EQ(e.SimpleObjects[1], nullptr);
    EXPECT_EQ(e.SimpleObjects[2], nullptr);
    EXPECT_EQ(e.SkyDome, nullptr);
    ASSERT_EQ(Cube(e), 1);
    EXPECT_TRUE(e.LoggedObjects.empty());
}

TEST_F(Factories, SolidsAndTheirPlacement) {
    TEngine& e = Start();
    // Two opposite corners become a centre and a size: (0 + 2) / 2 = 1 and 2 - 0 = 2 in x,
    // likewise in y and z. The last argument asks for a solid, so false gives wireframe.
    ASSERT_EQ(e.AddCubeBetween(Origin, TD3DVector(2, 4, 6), 0xFF00FF00, false), 0);
    TSimpleObj* cube = e.SimpleObjects[0];
    EXPECT_TRUE(VecEqual(cube->Position, TD3DVector(1, 2, 3)));
    EXPECT_TRUE(VecEqual(cube->Scale, TD3DVector(2, 4, 6)));
    EXPECT_TRUE(VecEqual(cube->Rotation, Origin));
    EXPECT_TRUE(cube->Wireframe);
    ASSERT_EQ(e.AddCubeBetween(TD3DVector(2, 2, 2), Origin, 0xFF00FF00, true), 1);
    // B before A: the centre is the same, the solid takes the size's magnitude.
    EXPECT_TRUE(VecEqual(e.SimpleObjects[1]->Position, TD3DVector(1, 1, 1)));
    EXPECT_TRUE(VecEqual(e.SimpleObjects[1]->Scale, TD3DVector(2, 2, 2)));
    EXPECT_FALSE(e.SimpleObjects[1]->Wireframe);
    ASSERT_EQ(e.AddSphere(TD3DVector(0, 1, 0), 0xFFFFFFFF, 3.0f, true, 12, 6), 2);
    auto* sphere = static_cast<TSObjSphere*>(e.SimpleObjects[2]);
    EXPECT_EQ(sphere->Slices, 12);
    EXPECT_EQ(sphere->Stacks, 6);
}

TEST_F(Factories, ObjectExistsAndLinks) {
    TEngine& e = Start();
    ASSERT_EQ(Cube(e), 0);
    ASSERT_EQ(Cube(e), 1);
    EXPECT_FALSE(e.ObjectExists(0));
    EXPECT_FALSE(e.ObjectExists(-1100000));
    // Ids split into kind and index: 1100000 is kind 11, slot 0. With two cubes, 1100002 points
    // just past the end and is refused, as are zero and negative ids.
    EXPECT_TRUE(e.ObjectExists(1100000));
    EXPECT_TRUE(e.ObjectExists(1100001));
    EXPECT_FALSE(e.ObjectExists(1100002));
    // A null list is answered with false rather than dereferenced; the cast only selects the
    // element type for the template.
    EXPECT_FALSE(TEngine::IsValidSlot(static_cast<std::vector<TSimpleObj*>*>(nullptr), 0));
    EXPECT_FALSE(TEngine::IsValidSlot(&e.SimpleObjects, 2));
    EXPECT_TRUE(TEngine::IsValidSlot(&e.SimpleObjects, 1));
}

TEST_F(Factories, TextsAndTheirChecks) {
    TEngine& e = Start();
    struct Case {
        const char* font;
        std::int32_t size;
        std::int32_t result;
    };
    // An empty font name or a size below 1 is refused; 1 is the smallest size accepted.
    const Case cases[] = {{"", 12, -1}, {"Arial", 0, -1}, {"Arial", -3, -1}, {"Arial", 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        // Seeded with a value no case expects, so a factory that returned early without setting
        // LastObjectIndex would be noticed.
        LastObjectIndex = 99;
        EXPECT_EQ(e.Add3DText(c.font, "Check", c.size, RGB(255, 0, 0), Origin, One, 2, {}, 51, 0),
                  c.result);
        EXPECT_EQ(LastObjectIndex, c.result);
    }
    // The three refused calls left no empty slots: the one success is the only entry.
    ASSERT_EQ(e.Texts3D.size(), 1u);
    // The 51 passed above works as transparency: (255 - 51) / 255 = 0.8.
    EXPECT_FLOAT_EQ(e.Texts3D[0]->Colour.a, 0.8f);  // SetAlpha
    EXPECT_EQ(e.Texts3D[0]->TextInfo.FontName, "Arial");
    EXPECT_EQ(e.Texts3D[0]->TextInfo.ShadowOffset, 2);
    EXPECT_EQ(e.Texts3D[0]->TextInfo.TextureIndex, -1);

    ASSERT_EQ(e.Add2DText("Hello", D3DVECTOR{1, 2, 3}, 0.5f, 0.25f, false, false, true,
                          "H,E|FH,FE", true, 8, 200),
              0);
    EXPECT_EQ(e.Texts2D[0]->Text, "Hello");
    // The part before '|' is split at the commas into the character list, here H and E.
    EXPECT_EQ(e.Texts2D[0]->CharList, (std::vector<std::string>{"H", "E"}));
    EXPECT_EQ(e.Texts2D[0]->Alignment, 8);
    EXPECT_EQ(e.Texts2D[0]->Alpha, 200);
    EXPECT_TRUE(e.Texts2D[0]->Lit);
    EXPECT_TRUE(e.Texts2D[0]->RemoveWhenOutOfView);

    // The engine creates fonts through this replaceable function, so the test can supply a
    // recording font and read back the text it received.
    ObjectClasses().TextureFont = [](const std::string&, const std::string& s,
                                     const D3DVECTOR& p, TColor, bool, std::int32_t,
                                     bool) -> TD3DTextureFont* {
        return new TRecordingTextureFont(s, p);
    };
    ASSERT_EQ(e.AddTextureFont("font.bmp", "abc", D3DVECTOR{0, 0, 0}, false, 0, false), 0);
    EXPECT_EQ(e.TextureFonts[0]->Text, "abc");
}

TEST_F(Factories, UnusableFontsAndMirrorsAreDropped) {
    TEngine& e = Start();
    ObjectClasses().TextureFont = [](const std::string&, const std::string& s,
                                     const D3DVECTOR& p, TColor, bool, std::int32_t,
                                     bool) -> TD3DTextureFont* {
        auto* font = new TRecordingTextureFont(s, p);
        // The text itself selects the failure, so one replacement serves both the good and the bad
        // call.
        font->Usable = s != "broken";
        return font;
    };
    ObjectClasses().EnvMirror = [](const TD3DVector corners[4], const std::string& f) {
        auto* mirror = new TRecordingEnvMirror(corners, f);
        mirror->Valid = f != "broken.x";
        return static_cast<TD3DEnvMirror*>(mirror);
    };
    ASSERT_EQ(e.AddTextureFont("font.bmp", "fine", D3DVECTOR{0, 0, 0}, false, 0, false), 0);
    // The font is created first and then found unusable, so the factory has to take it out again:
    // the list keeps just the first font.
    EXPECT_EQ(e.AddTextureFont("font.bmp", "broken", D3DVECTOR{0, 0, 0}, false, 0, false), -1);
    EXPECT_EQ(LastObjectIndex, -1);
    EXPECT_EQ(e.TextureFonts.size(), 1u);
    EXPECT_TRUE(e.AddEnvMirror(Origin, One, One, Origin, "frame.x"));
    EXPECT_FALSE(e.AddEnvMirror(Origin, One, One, Origin, "broken.x"));
    // The failed call leaves no mirror at all; the valid one added just before is not kept.
    EXPECT_EQ(e.EnvMirror, nullptr);
}

TEST_F(Factories, LinksAttachChildrenToTheirParent) {
    folder.Write("Textures/leaf.bmp", Bmp(4, 4, Qt::green));
    TEngine& e = Start();
    ASSERT_EQ(Cube(e), 0);
    ASSERT_EQ(Image(e, {MakeAnimInfo("leaf.bmp", 0, 0, 0, 1, 1, 1, 0)}), 0);
    // The parent comes first and the child second: cube 0 receives image 0 as its first link. A
    // parent id with no object behind it gives -1.
    EXPECT_EQ(e.LinkObjects(1100000, 400000), 0);
    EXPECT_EQ(e.SimpleObjects[0]->Links.size(), 1u);
    EXPECT_EQ(e.LinkObjects(1100007, 400000), -1);
}

TEST_F(Factories, SkyDomeAndMirrorAreSingle) {
    TEngine& e = Start();
    ASSERT_TRUE(e.AddSkyDome("a.jpg"));
    // There is one place for a sky dome, so the second replaces the first. The call log shows that
    // the old dome was destroyed at that moment and not merely overwritten.
    ASSERT_TRUE(e.AddSkyDome("b.jpg"));
    ASSERT_NE(e.SkyDome, nullptr);
    EXPECT_EQ(static_cast<TRecordingSkyDome*>(e.SkyDome)->TextureName, "b.jpg");
    EXPECT_EQ(CallLog().Of("Destroy"), std::vector<std::string>{"TD3DSkyDome 0"});
    EXPECT_TRUE(e.AddEnvMirror(Origin, One, One, Origin, "frame.x"));
    EXPECT_EQ(static_cast<TRecordingEnvMirror*>(e.EnvMirror)->ModelName, "frame.x");
}

TEST_F(Factories, TerrainsThatFailToBuildLeaveNoObject) {
    folder.Write("Textures/height.bmp", Bmp(8, 8, QColor(0, 0, 40)));
    TEngine& e = Start();
    ASSERT_EQ(Grid(e, 5), 0);
    EXPECT_EQ(e.Terrains[0]->Info.Category, 5);
    // The bitmap lies in Textures, yet a name with another folder finds it: the lookup goes by the
    // file name.
    ASSERT_EQ(HeightMap(e, "Maps\\height.bmp", 3), 1);
    EXPECT_EQ(HeightMap(e, "nowhere.bmp", 3), -1);
    EXPECT_EQ(e.Terrains.size(), 2u);

    // From here each build fails after the object has been given a slot, which tests the clean-up
    // rather than the check for a missing bitmap.
    StubSwitches().TerrainsBuild = false;
    EXPECT_EQ(Grid(e, 5), -1);
    EXPECT_EQ(e.Terrains.size(), 2u);  // the last slot goes again
    // Opens a gap at slot 0, which the failing terrain then takes. Clearing that slot must not
    // shorten the list, because terrain 1 behind it would change its index; only a failed slot at
    // the end is removed.
    ASSERT_TRUE(e.RemoveObject(9, 0));
    EXPECT_EQ(HeightMap(e, "height.bmp", 3), -1);
    ASSERT_EQ(e.Terrains.size(), 2u);
    EXPECT_EQ(e.Terrains[0], nullptr);  // a slot inside the list stays empty
    EXPECT_EQ(LastObjectIndex, -1);
}

TEST_F(Factories, HeightMapsComeFromTheEnginesPack) {
    // The pack is saved before Start, as the engine reads it during Init. No loose copy exists, so
    // finding the picture proves that it came from the pack.
    PakWriter().Add("dunes.bmp", Bmp(8, 4, QColor(0, 0, 90))).Save(folder.PakPath());
    TEngine& e = Start();
    EXPECT_EQ(HeightMap(e, "Maps\\dunes.bmp", 3), 0);
    // The picture loaders use the pack of the engine that exists.
    QImage picture;
    EXPECT_TRUE(LoadPictureFile(picture, "dunes.bmp", false, 0));
    EXPECT_EQ(picture.size(), QSize(8, 4));
    // With the engine gone its pack is out of reach, so the same picture is no longer found.
    engine.reset();
    EXPECT_FALSE(LoadPictureFile(picture, "DUNES.BMP", false, 0));
}

TEST_F(Factories, SpriteFramesFromBitmapsNeverShareAName) {
    TEngine& e = Start();
    // Bitmaps in memory bring no file name, so the engine has to make one up for each. Different
    // colours reveal a second sprite that was given the first one's texture.
    QImage red = Picture(4, 4, Qt::red, Qt::red), blue = Picture(4, 4, Qt::blue, Qt::blue);
    ASSERT_EQ(e.AddSprite(&red, D3DXVECTOR2(0, 0), D3DXVECTOR2(10, 10), 0, 0xFFFFFFFF), 0);
    ASSERT_EQ(e.AddSprite(&blue, D3DXVECTOR2(0, 0), D3DXVECTOR2(10, 10), 0, 0xFFFFFFFF), 1);
    ASSERT_NE(e.SpriteHolder, nullptr);
    std::int32_t a = e.Sprites[0]->Animations[0]->GetTexture(),
                 b = e.Sprites[1]->Animations[0]->GetTexture();
    // Checked before the indices are used on the texture list, where -1 would turn into a huge
    // unsigned subscript.
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_NE(e.Textures[std::size_t(a)]->GetName(), e.Textures[std::size_t(b)]->GetName());
    // Texels read as ARGB: opaque red is FF FF 00 00 and opaque blue FF 00 00 FF.
    EXPECT_EQ(TexelOf(a, 1, 1), 0xFFFF0000u);
    EXPECT_EQ(TexelOf(b, 1, 1), 0xFF0000FFu);
    // An empty frame list gives no sprite, and LastObjectIndex follows the failure.
    EXPECT_EQ(e.AddSpriteFrames(D3DXVECTOR2(0, 0), D3DXVECTOR2(1, 1), {}, 0, 0), -1);
    EXPECT_EQ(LastObjectIndex, -1);
}

TEST_F(Factories, ImagesTakeTheirListAndLoadTheirFrames) {
    folder.Write("Textures/leaf.bmp", Bmp(8, 4, Qt::green));
    TEngine& e = Start();
    // Mode, frame count, columns, rows, speed.
    TArrAnimInfo frames{MakeAnimInfo("leaf.bmp", 0, 0, 8, 4, 2, 2, 10),
                        MakeAnimInfo("leaf.bmp", 0, 0, 2, 3, 3, 1, 20)};
    // The arguments are mostly distinct, so a swapped pair would show in the checks below. The
    // single 7 is expected in both Tag and UserByte.
    ASSERT_EQ(e.AddImage(TD3DVector(1, 2, 3), TD3DVector(0.5f, 0, 0), frames, 4, 2, 7, 2, true,
                         true, false, 12, 1, 2, 3, 0x80FF0000),
              0);
    TD3DImage* image = e.Images[0];
    EXPECT_EQ(image->Info.Kind, 4);
    EXPECT_EQ(image->Position, TD3DVector(1, 2, 3));
    EXPECT_FLOAT_EQ(image->Rotation.x, 0.5f);  // the upright billboard turns only its yaw
    EXPECT_FLOAT_EQ(image->Scale.x, 4);
    EXPECT_FLOAT_EQ(image->Scale.y, 2);
    EXPECT_EQ(image->Tag, 7);
    EXPECT_EQ(image->UserByte, 7);
    EXPECT_EQ(image->BillboardMode, 2);
    EXPECT_TRUE(image->Specular);
    EXPECT_TRUE(image->TwoSided);
    EXPECT_FALSE(image->Pickable);
    EXPECT_EQ(image->Anchor, 12);
    EXPECT_EQ(image->BlendMode, 1);
    EXPECT_FLOAT_EQ(image->TextureScaleU, 2.0f);
    EXPECT_FLOAT_EQ(image->TextureScaleV, 3.0f);
    // The top byte of the colour is its alpha: 0x80 is 128, or about 0.502.
    EXPECT_NEAR(image->Colour.a, 128 / 255.0f, 1e-6);
    ASSERT_EQ(image->Animations.size(), 2u);
    // The second entry is examined because its values differ from the first, which shows that each
    // animation took its own entry and not a shared one.
    const TAnimation& second = *image->Animations[1];
    EXPECT_EQ(second.Mode, 2);
    EXPECT_EQ(second.Speed, 20);
    EXPECT_EQ(second.FrameCount, 3);
    EXPECT_EQ(second.Columns, 3);
    EXPECT_EQ(second.Rows, 1);
    EXPECT_EQ(TextureName(second.GetTexture()), "leaf.bmp");
    EXPECT_EQ(
        e.AddImage(Origin, Origin, {}, 1, 1, 0, 0, false, false, true, 1, 0, 1, 1, 0xFFFFFFFF), -1);

    QImage picture = Picture(4, 4, Qt::yellow, Qt::yellow);
    TAnimInfo frame;
    frame.V1 = frame.V2 = frame.V3 = 1;
    // This frame takes its picture from memory instead of a file, so its texture gets a generated
    // name.
    frame.Picture = &picture;
    // Slot 1 also shows that the refused call with an empty frame list used up no index.
    ASSERT_EQ(e.AddImageAnim(Origin, Origin, frame, 1, 1, 0, 0, false, false, true, 1, 0, 1, 1,
                             0xFFFFFFFF),
              1);
    EXPECT_TRUE(e.Images[1]->Pickable);
    EXPECT_EQ(TextureName(e.Images[1]->Animations[0]->GetTexture()), "Img1");
}

// An animation whose texture did not load, or whose values do not fit,
// raises inside the factory: the image goes and the slot with it.
TEST_F(Factories, AnImageWhoseAnimationRaisesLeavesNoObject) {
    folder.Write("Textures/leaf.bmp", Bmp(4, 4, Qt::green));
    TEngine& e = Start();
    ASSERT_EQ(Image(e, {MakeAnimInfo("leaf.bmp", 0, 0, 0, 1, 1, 1, 0)}), 0);
    // In the first case the leaf frame loads before the missing one raises, so an image that
    // already owns a good animation has to be dropped as a whole.
    const TArrAnimInfo broken[] = {
        {MakeAnimInfo("leaf.bmp", 0, 0, 0, 1, 1, 1, 0),
         MakeAnimInfo("gone.bmp", 0, 0, 0, 1, 1, 1, 0)},
        {MakeAnimInfo("leaf.bmp", 0, 0, 0, 1, 0, 1, 0)},    // no columns
        {MakeAnimInfo("leaf.bmp", 0, 0, 0, 1, 1, 1, 200)},  // a speed beyond 8 bits
    };
    for (const TArrAnimInfo& frames : broken) {
        EXPECT_EQ(Image(e, frames), -1);
        EXPECT_EQ(LastObjectIndex, -1);
        // The image added at the start stays alone: failed calls neither disturb it nor leave an
        // empty slot after it.
        EXPECT_EQ(e.Images.size(), 1u);
    }
    TAnimInfo gone = MakeAnimInfo("gone.bmp", 0, 0, 0, 1, 1, 1, 0);
    // The single-frame factory turns the same exception into -1.
    EXPECT_EQ(e.AddImageAnim(Origin, Origin, gone, 1, 1, 0, 0, false, false, true, 1, 0, 1, 1,
                             0xFFFFFFFF),
              -1);
    EXPECT_EQ(e.Images.size(), 1u);
}

TEST_F(Factories, LightsCamerasAndTheMessageBox) {
    TEngine& e = Start();
    // Counted beforehand so the expected indices hold even if a new engine already has lights.
    std::size_t lights = e.Lights.size(), sources = e.LightSources.size();
    EXPECT_EQ(e.AddLight("sun"), std::int32_t(lights));
    EXPECT_EQ(e.AddLightSource(One, MakeColorValue(1, 1, 1, 1), MakeColorValue(0, 0, 0, 1),
                               MakeColorValue(1, 1, 1, 1), 0.3f, 0.6f, 20, 2),
              std::int32_t(sources));
    const TLightSource& l = e.LightSources.back();
    EXPECT_FLOAT_EQ(l.InnerAngle, 0.3f);
    EXPECT_FLOAT_EQ(l.OuterAngle, 0.6f);
    EXPECT_FLOAT_EQ(l.Range, 20);
    EXPECT_EQ(l.LightType, 2);
    EXPECT_TRUE(l.Enabled);
    EXPECT_TRUE(e.LoggedObjects.empty());

    std::vector<std::string> shown;
    // The handler receives the text in place of a message box on screen. It refers to the local
    // list, so it is removed right after the call.
    SetMessageBoxHandler([&](std::string_view text) { shown.emplace_back(text); });
    e.ShowMessage("No scene");
    SetMessageBoxHandler(nullptr);
    EXPECT_EQ(shown, std::vector<std::string>{"No scene"});
}
