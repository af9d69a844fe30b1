// The MD2 object on the null device: frame ranges, the animation modes with a
// frame time of the test's own, picking, the highlight, the fall-back from a
// refused technique, and the shadow copy.
#include "md2fixture.h"

#include "engine3d/core/effectlist.h"
#include "engine3d/core/shadow.h"

#include <utility>

namespace {

using Event = std::pair<bool, float>;  // ended, position

// Object() builds a model and an object with a chosen step per update, a test then sets a mode and
// range with SetAnimation(), and Updates() runs the object and hands back what its OnAnimation
// callback reported. The callback writes into the fixture's event list, so a test can check the
// order, the end flags and the positions together.
class MD2ObjectTest : public MD2Test {
protected:
    // An object of a numbered model of Frames key frames, updated with steps
    // of Step frames.
    TD3DMD2& Object(int frames, float step = 1) {
        // The file name holds the frame count alone. Repeated calls with the same count therefore
        // write identical content under that name, whatever step they ask for.
        Write("m" + std::to_string(frames) + ".md2", Numbered(3, frames, {Command(true, 3)}));
        const std::int32_t index =
            engine->AddMD2Object("m" + std::to_string(frames) + ".md2", "", D3DVECTOR{0, 0, 5},
                                 D3DVECTOR{0, 0, 0}, 1, 0);
        // An ASSERT cannot stand here: it returns without a value, and this method returns a
        // reference.
        EXPECT_GE(index, 0);
        TD3DMD2& o = *engine->MD2Objects[std::size_t(index)];
        engine->FrameTime = 0;
        // An update moves the position by SmoothFrameTime * Speed. At the initial speed of 5, a
        // step of 1 gives 0.2, and 0.2 * 5 is one frame. A later speed change would break this, so
        // the tests that count steps pass 0 as the speed.
        engine->SmoothFrameTime = step / o.Speed;
        o.OnAnimation = [this](bool ended, float position) {
            events.emplace_back(ended, position);
        };
        return o;
    }
    // Starts from an empty list and returns only the events of these n updates. There can be fewer
    // than n, because an object whose mode has gone to 0 reports nothing.
    std::vector<Event> Updates(TD3DMD2& o, int n) {
        events.clear();
        for (int i = 0; i < n; ++i) o.Update();
        return events;
    }

    // Filled by the callback and emptied in Updates() or by the test itself, not by Object().
    std::vector<Event> events;
};

// The size check comes first because the loop indexes both lists; when it fails it leaves this
// helper, not the calling test. Positions get a tolerance since they are sums of float steps.
void ExpectEvents(const std::vector<Event>& got, const std::vector<Event>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].first, want[i].first) << "update " << i;
        EXPECT_NEAR(got[i].second, want[i].second, 1e-4f) << "update " << i;
    }
}

TEST_F(MD2ObjectTest, TheRangeStaysWithinTheModel) {
    TD3DMD2& o = Object(20);
    // Twenty frames end at index 19, so both 40 and 30 are brought down to 19, and the position
    // starts there too.
    o.SetAnimation(1, -1, 40, 30, 0);
    EXPECT_EQ(o.StartFrame, 19);
    EXPECT_EQ(o.EndFrame, 19);
    EXPECT_EQ(o.FramePosition, 19);
    EXPECT_EQ(o.Speed, 5.0f);  // a speed of 0 keeps the one it had
    // The lower bound works the same way: -3 becomes 0. A speed other than 0 replaces the old one.
    o.SetAnimation(2, 0, -3, 2, 8);
    EXPECT_EQ(o.StartFrame, 0);
    EXPECT_EQ(o.Speed, 8.0f);
}

TEST_F(MD2ObjectTest, TheModesStepAndEndAsTheySay) {
    struct Case {
        const char* name;
        std::uint8_t mode;
        // What the count does depends on the mode: -1 keeps mode 9 turning but ends mode 4 after
        // one cycle, and 0 ends modes 2 and 6 the first time they finish.
        std::int32_t repeat;
        float start, end, step;
        // May be larger than the number of events: mode 2 without repeats gets five updates but
        // three events, which proves that the last two were silent.
        int updates;
        // In the repeating mode 2 case the position goes from 1 to 2, then 3 is past the end and
        // comes back as 1 with the end flag. The next time round no repeat is left, so the flag
        // comes with 0 and the mode stops.
        std::vector<Event> events;
        // Zero means that the animation has stopped; a mode that runs on keeps its own number.
        std::uint8_t modeAfter;
    } cases[] = {
        {"mode 2 without repeats ends at frame 0",
         2,
         0,
         0,
         2,
         1,
         5,
         {{false, 1}, {false, 2}, {true, 0}},
         0},
        {"mode 2 repeats from S",
         2,
         1,
         1,
         2,
         1,
         4,
         {{false, 2}, {true, 1}, {false, 2}, {true, 0}},
         0},
        {"mode 1 holds E and keeps reporting",
         1,
         -1,
         0,
         2,
         1,
         5,
         {{false, 1}, {false, 2}, {true, 2}, {true, 2}, {true, 2}},
         1},
        {"mode 5 runs down to frame 0, not to S",
         5,
         -1,
         4,
         6,
         2,
         5,
         {{false, 4}, {false, 2}, {false, 0}, {true, 6}, {false, 4}},
         5},
        {"mode 6 runs back to S, then to frame 0",
         6,
         0,
         4,
         6,
         1,
         4,
         {{false, 5}, {false, 4}, {true, 0}},
         0},
        {"mode 4 with -1 stops after one cycle",
         4,
         -1,
         0,
         2,
         1,
         7,
         {{false, 1}, {false, 2}, {true, 1}, {false, 0}, {true, 0}},
         0},
        {"mode 9 with -1 ping-pongs",
         9,
         -1,
         0,
         2,
         1,
         9,
         {{false, 1},
          {false, 2},
          {true, 1},
          {false, 0},
          {true, 1},
          {false, 2},
          {true, 1},
          {false, 0},
          {true, 1}},
         9},
        {"mode 9 without repeats stops where it turns",
         9,
         0,
         0,
         2,
         1,
         6,
         {{false, 1}, {false, 2}, {true, 1}, {false, 0}, {true, 1}},
         0},
        {"mode 3 only reports", 3, -1, 2, 4, 1, 2, {{false, 2}, {false, 2}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a new object, so no position, repeat count or mode carries over from the
        // case before.
        TD3DMD2& o = Object(10, c.step);
        o.SetAnimation(c.mode, c.repeat, c.start, c.end, 0);
        ExpectEvents(Updates(o, c.updates), c.events);
        EXPECT_EQ(o.AnimMode, c.modeAfter);
    }
}

// A new object is in mode 2 with nothing to play: its first update reports the end at 0 and sets
// the mode to 0, so the second update adds no event.
TEST_F(MD2ObjectTest, ANewObjectEndsOnItsFirstUpdate) {
    TD3DMD2& o = Object(10);
    EXPECT_EQ(o.AnimMode, 2);
    ExpectEvents(Updates(o, 2), {{true, 0}});
    EXPECT_EQ(o.AnimMode, 0);
}

// The range 4 to 9 is six frames long here, because the stretch from 9 to 10 blends frame 9 into
// frame 4. From 9.2 a step of 1.3 gives 10.5, and 10.5 - 6 = 4.5.
TEST_F(MD2ObjectTest, ModeEightBlendsTheLastFrameIntoTheFirstAndWraps) {
    TD3DMD2& o = Object(10, 1.3f);
    o.SetAnimation(8, -1, 4, 9, 0);
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    events.clear();
    // Updates() is not used here, since the frame pair has to be read after each single update.
    for (int i = 0; i < 5; ++i) {
        o.Update();
        pairs.emplace_back(o.FrameA, o.FrameB);
    }
    ExpectEvents(events,
                 {{false, 5.3f}, {false, 6.6f}, {false, 7.9f}, {false, 9.2f}, {true, 4.5f}});
    EXPECT_EQ(pairs[3], std::make_pair(9, 4));
    // The update that wraps leaves no explicit pair. With -1 for both, the frames to show follow
    // from the position alone.
    EXPECT_EQ(pairs[4], std::make_pair(-1, -1));
    // 10.2 comes back as 4.2.
    engine->SmoothFrameTime = 1.0 / o.Speed;
    o.FramePosition = 9.2f;
    ExpectEvents(Updates(o, 1), {{true, 4.2f}});
    EXPECT_EQ(o.AnimMode, 8);
}

TEST_F(MD2ObjectTest, APickFromInsideTheBoxTestsTheMesh) {
    // Two triangles facing each other along z, at z = 0 and z = 4.
    fixtures::MD2File m = Numbered(6, 1, {Command(true, 3), Command(true, 3)});
    // Local x, y and z each run from 0 to 4, and the object stands at x = 10. A ray at world (11,
    // 1) is at local (1, 1), within both triangles because 1 + 1 is less than 4.
    m.Frames[0].Vertices = {{0, 0, 0, 0}, {4, 0, 0, 0}, {0, 4, 0, 0},
                            {0, 0, 4, 0}, {4, 0, 4, 0}, {0, 4, 4, 0}};
    // Command() numbers its vertices from 0, so the second strip is pointed at raw vertices 3 to 5
    // by hand.
    m.Commands[1].Vertices = {{0, 0, 3}, {0, 0, 4}, {0, 0, 5}};
    Write("pair.md2", m);
    const std::int32_t index =
        engine->AddMD2Object("pair.md2", "", D3DVECTOR{10, 0, 0}, D3DVECTOR{0, 0, 0}, 1, 0);
    ASSERT_GE(index, 0);
    TD3DMD2& o = *engine->MD2Objects[std::size_t(index)];
    EXPECT_EQ(o.LocalBox.MaxZ, 4.0f);
    // RenderNoCulling is a bit number, not a mask, hence the shift.
    engine->RenderOptions = 1u << RenderNoCulling;
    ASSERT_EQ(o.Render(), 6);  // the mesh exists from the first draw
    struct Case {
        const char* name;
        // The second value is a point the ray passes through, not a direction: from z = 2 towards
        // z = 3 the triangle at z = 4 is 2 away.
        D3DVECTOR origin, point;
        // Asks for the mesh test from outside. The two cases that start inside the box leave it
        // false, and the mesh still decides: the sideways ray runs parallel to both triangles and
        // misses, although it is within the box.
        bool meshTest;
        bool hit;
        float distance;
    } cases[] = {
        {"box from outside", {11, 1, -5}, {11, 1, 0}, false, true, 5},
        {"mesh from outside", {11, 1, -5}, {11, 1, 0}, true, true, 5},
        {"inside, towards a triangle", {11, 1, 2}, {11, 1, 3}, false, true, 2},
        {"inside, sideways past the triangles", {11, 1, 2}, {12, 1, 2}, false, false, 0},
        {"outside, missing the box", {20, 1, -5}, {20, 1, 0}, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float u = 0, v = 0, distance = 0;
        TD3DVector hit{};
        EXPECT_EQ(o.Pick(c.origin, c.point, u, v, distance, hit, c.meshTest, false), c.hit);
        // A miss promises no distance, so the 0 in those rows is not compared.
        if (c.hit) {
            EXPECT_NEAR(distance, c.distance, 1e-4f);
        }
    }
    // Not pickable: only when told to ignore it.
    o.Pickable = false;
    float u = 0, v = 0, distance = 0;
    TD3DVector hit{};
    EXPECT_FALSE(
        o.Pick(D3DVECTOR{11, 1, -5}, D3DVECTOR{11, 1, 0}, u, v, distance, hit, false, false));
    EXPECT_TRUE(
        o.Pick(D3DVECTOR{11, 1, -5}, D3DVECTOR{11, 1, 0}, u, v, distance, hit, false, true));
}

TEST_F(MD2ObjectTest, TheHighlightGoesBackToTheBaseMaterial) {
    TD3DMD2& o = Object(2);
    // A copy by value, taken before the highlight, so that it cannot change along with the object.
    const D3DMATERIAL9 base = o.BaseMaterial;
    EXPECT_FLOAT_EQ(base.Diffuse.r, 0.9f);
    EXPECT_FLOAT_EQ(base.Power, 5.0f);
    o.SetHighlight(true);
    EXPECT_FLOAT_EQ(o.Material.Emissive.g, 1.0f);
    EXPECT_FLOAT_EQ(o.Material.Ambient.r, 0.8f);
    o.SetHighlight(false);
    // The structure is seventeen floats without padding, so comparing bytes checks every colour
    // and the power exactly.
    EXPECT_EQ(std::memcmp(&o.Material, &base, sizeof base), 0);
}

TEST_F(MD2ObjectTest, ARefusedTechniqueDrawsByFixedFunction) {
    // The test runs in a program folder of its own, so the effect file has to be put there before
    // AddEffect() is called.
    std::filesystem::create_directories(folder / "Shader");
    std::filesystem::copy_file(
        std::filesystem::path(REDUDE_SOURCE_DIR) / "assets" / "shaders" / "lights.fx",
        folder / "Shader" / "lights.fx");
    TD3DMD2& o = Object(2);
    o.SetPosition(D3DVECTOR{0, 0, 5});
    engine->RenderOptions = 1u << RenderNoCulling;
    // Drawn whole: the facing lists would leave out the triangle, which lies
    // below this view.
    engine->FrameShortcuts = false;
    LogDevice();
    engine->MD2Models[0]->RestoreDeviceObjects();  // the blocks on the logging device
    struct Case {
        const char* technique;
        bool fixedFunction;
    } cases[] = {{"NoSuchTechnique", true}, {"PerPixelPointLighting", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.technique);
        o.UpdateEffectState();
        // Adding succeeds even for a name the effect file does not have. The refusal shows only
        // when the object is drawn.
        ASSERT_TRUE(o.AddEffect(2, c.technique));
        // Entries from the case before would otherwise satisfy the searches below.
        CallLog().Clear();
        EXPECT_EQ(o.Render(), 3);
        const auto& e = CallLog().Entries;
        // A captured state block marks the fixed-function path; the effect path must not leave one
        // in the log. Both paths must draw.
        EXPECT_EQ(std::find(e.begin(), e.end(), "Block.Capture") != e.end(), c.fixedFunction);
        EXPECT_NE(std::find(e.begin(), e.end(), "Draw"), e.end());
    }
}

TEST_F(MD2ObjectTest, TheShadowFollowsTheObject) {
    TD3DMD2& o = Object(4);
    TLightSource lamp;
    lamp.Position = TD3DVector(0, 20, 5);
    lamp.Range = 100;
    lamp.Enabled = true;
    // The list is replaced by this one lamp, 20 above the object and well within its range of 100,
    // so exactly one shadow volume is expected.
    engine->LightSources = {lamp};
    engine->ShadowsOn = true;
    engine->RenderOptions = 1u << RenderNoCulling;
    EXPECT_FALSE(o.CreateShadowVolume());  // no copy before the first draw
    o.Render();
    ASSERT_NE(o.ShadowMesh, nullptr);
    // Kept only to compare addresses later; the object still owns the mesh.
    ID3DXMesh* copy = o.ShadowMesh;
    ASSERT_TRUE(o.CreateShadowVolume());
    ASSERT_EQ(o.ShadowVolumes.size(), 1u);
    EXPECT_EQ(std::memcmp(&o.ShadowVolumes[0]->World, &o.World, sizeof(D3DXMATRIX)), 0);
    // Standing still keeps the copy; a move takes the volume along.
    o.Render();
    EXPECT_EQ(o.ShadowMesh, copy);
    o.SetPosition(D3DVECTOR{3, 0, 5});
    // No draw comes between the move and this call, so CreateShadowVolume() itself has to bring
    // the new world matrix into the volume.
    ASSERT_TRUE(o.CreateShadowVolume());
    EXPECT_EQ(std::memcmp(&o.ShadowVolumes[0]->World, &o.World, sizeof(D3DXMATRIX)), 0);
    // Another animation position takes a new copy.
    o.FramePosition = 2;
    o.Render();
    // A new mesh could be given the address of the old one, so the pointer is checked for null and
    // not against the earlier copy.
    EXPECT_NE(o.ShadowMesh, nullptr);
    EXPECT_TRUE(o.Moved);
}

}  // namespace
