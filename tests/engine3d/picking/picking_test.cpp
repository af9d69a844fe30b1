// Picking with stand-ins that answer what each case tells them, the rays
// from a pixel, the ground height and the no-culling switch.
#include "tests/engine3d/cameras/camfixture.h"

#include "engine3d/core/water.h"
#include "engine3d/objects/images.h"
#include "engine3d/objects/particles.h"
#include "engine3d/objects/simpleobj.h"
#include "tests/engine3d/support/recording.h"

#include <stdexcept>

namespace {

// Builds an answer that reports a hit. The point's x repeats the distance, and its y is read back
// by the ground height test: Hit(1, 7.5f) puts the ground at 7.5.
TStubRayAnswer Hit(float distance, float y = 0) {
    TStubRayAnswer a;
    a.Set = a.Hit = true;
    a.Distance = distance;
    a.Point = TD3DVector(distance, y, 0);
    return a;
}

// The lists handed to the handlers, copied out.
TArrCollisionInfo lastList;
// The handlers write their results to namespace-scope variables, so these outlive a test and SetUp
// must reset them before the next one.
TCollisionInfo lastNearest;
int listCalls = 0;
bool handlerThrows = false;
bool handlerPicks = false;
// Starts true so that a false afterwards proves the inner pick ran and was refused.
bool innerPick = true;

// Copies the list because PickAt empties PickHits before it returns, which leaves nothing to read
// there. The call is counted before the throw, so a failing handler still shows up in listCalls.
bool RecordList(const TArrCollisionInfo& hits) {
    ++listCalls;
    lastList = hits;
    // Runs while the outer PickAt is still inside its handler call, which is the re-entry case.
    if (handlerPicks) innerPick = GameEngine->PickAt(true);
    if (handlerThrows) throw std::runtime_error("pick handler failed");
    return true;
}

// Fills the engine's lists with recording objects whose ray answers are scripted, so most cases
// test the engine's filtering, sorting and reporting rather than geometry. The Add helpers leave
// the new object in the engine's list, and the tests do not delete it.
class PickingTest : public CameraEngineTest {
protected:
    void SetUp() override {
        CameraEngineTest::SetUp();
        lastList.clear();
        lastNearest = TCollisionInfo{};
        listCalls = 0;
        handlerThrows = handlerPicks = false;
        innerPick = true;
        engine->OnPickList = RecordList;
        engine->OnPick = [](const TCollisionInfo& hit) { lastNearest = hit; };
        // The bit number is the kind number: 1 objects, 2 MD2 models, 4 images, 8 texts, 9
        // terrains. Water (10), solids (11) and particle systems (12) are left out, so their tests
        // pass a mask of their own.
        engine->PickKinds = (1u << 1) | (1u << 2) | (1u << 4) | (1u << 8) | (1u << 9);
        MouseState.X = 100;
        MouseState.Y = 50;
    }
    // The index is the list size before the push, so it equals the slot the object lands in. The
    // exclusion test and the reported Info.Index depend on that match.
    TRecordingD3DObject* AddObject(const TStubRayAnswer& answer) {
        auto index = std::int32_t(engine->D3DObjects.size());
        auto* o = new TRecordingD3DObject(-1, D3DVECTOR{0, 0, 0}, D3DVECTOR{0, 0, 0}, 0, index);
        o->RayAnswer = answer;
        engine->D3DObjects.push_back(o);
        return o;
    }
    TRecordingImage* AddImage(const TStubRayAnswer& answer) {
        auto index = std::int32_t(engine->Images.size());
        auto* o = new TRecordingImage(index, D3DVECTOR{0, 0, 0}, D3DVECTOR{1, 1, 1});
        o->RayAnswer = answer;
        engine->Images.push_back(o);
        return o;
    }
    TD3DMD2* AddMD2(const TStubRayAnswer& answer) {
        auto index = std::int32_t(engine->MD2Objects.size());
        auto* o = new TRecordingMD2(-1, -1, 1, 0, index);
        o->RayAnswer = answer;
        engine->MD2Objects.push_back(o);
        return o;
    }
    TRecordingText3D* AddText(const TStubRayAnswer& answer) {
        auto index = std::int32_t(engine->Texts3D.size());
        auto* o = new TRecordingText3D(index, D3DVECTOR{0, 0, 0});
        o->RayAnswer = answer;
        engine->Texts3D.push_back(o);
        return o;
    }
    // Reads the handler's copy, so it is of use after PickAt. Tests that call PickRay look at
    // engine->PickHits instead.
    std::vector<std::uint8_t> Kinds() const {
        std::vector<std::uint8_t> kinds;
        for (const TCollisionInfo& h : lastList) kinds.push_back(h.Info.Kind);
        return kinds;
    }
    // Casts from the origin along +z. The second vector is a point the ray passes through, not a
    // direction; from the origin the two are the same, but the water test shows the difference.
    // The default exclusion, index -1 and kind 0, skips nothing. The hit points are dropped here
    // because the tests read PickHits.
    bool PickRay(std::uint32_t kinds, float maxDistance, bool includeHidden,
                 std::int16_t excludeIndex = -1, std::uint8_t excludeKind = 0) {
        TD3DVector hit, second;
        return engine->PickRay(kinds, D3DVECTOR{0, 0, 0}, D3DVECTOR{0, 0, 1}, hit, second,
                               maxDistance, true, includeHidden, excludeIndex, excludeKind);
    }
};

// Both edges of the 200 by 100 view count as inside: x = 200 and y = 100 still pick, while 201,
// 101 and -1 do not.
TEST_F(PickingTest, MousePositionMustLieInTheView) {
    AddImage(Hit(5));
    struct Case {
        std::int32_t x, y;
        bool picks;
    } cases[] = {{100, 50, true},   {200, 50, true}, {100, 100, true},
                 {200, 100, true},  {0, 0, true},    {201, 50, false},
                 {100, 101, false}, {-1, 50, false}, {100, -1, false}};
    for (const Case& c : cases) {
        MouseState.X = c.x;
        MouseState.Y = c.y;
        EXPECT_EQ(engine->PickAt(true), c.picks) << c.x << "," << c.y;
    }
    engine->HasDirect3D = false;
    MouseState.X = 100;
    EXPECT_FALSE(engine->PickAt(true));
}

// Hits at one distance stay in the order of the kinds; each kind's record
// carries its own extra values.
TEST_F(PickingTest, HitsKeepKindOrderAndTheirValues) {
    // With everything at distance 5 the sort has nothing to decide, so the result shows the order
    // in which the kinds are collected.
    TStubRayAnswer terrain = Hit(5);
    terrain.CellU = 3;
    terrain.CellV = 4;
    AddTerrain(-1, 1, -1, 1, 0)->RayAnswer = terrain;
    TStubRayAnswer object = Hit(5);
    object.Frame = 7;
    AddObject(object);
    TStubRayAnswer image = Hit(5);
    image.Side = 1;  // the detail flag
    image.Point2 = TD3DVector(9, 9, 9);
    AddImage(image);
    AddMD2(Hit(5));
    AddText(Hit(5));
    ASSERT_TRUE(engine->PickAt(true));
    ASSERT_EQ(listCalls, 1);
    // Terrain, object, image, MD2, text. This order holds only as long as CollectHit puts a new
    // hit behind equal ones.
    EXPECT_EQ(Kinds(), (std::vector<std::uint8_t>{9, 1, 4, 2, 8}));
    EXPECT_EQ(lastList[0].CellU, 3);
    EXPECT_EQ(lastList[0].CellV, 4);
    EXPECT_EQ(lastList[0].Frame, -1);
    EXPECT_EQ(lastList[1].Frame, 7);
    // The terrain's cell values 3 and 4 do not leak into the object's record that follows it.
    EXPECT_EQ(lastList[1].CellU, 0);
    EXPECT_TRUE(lastList[2].Point2 == TD3DVector(9, 9, 9));
    // The object's answer sets no second point, so its record repeats the first one.
    EXPECT_TRUE(lastList[1].Point2 == lastList[1].Point);
    EXPECT_EQ(lastList[0].Side, 0);
    EXPECT_EQ(lastList[2].Side, 1);
    EXPECT_EQ(lastList[3].Side, 1);  // the side stays as the image test left it
    // Once the handlers are done, the working list is emptied and the guard against nested picks
    // is released.
    EXPECT_TRUE(engine->PickHits.empty());
    EXPECT_FALSE(engine->PickInProgress);
}

// With both the hits and the limit at 5, the terrain and the object drop out, while the image and
// the MD2 model stay. Raising the limit to 5.01 brings the terrain back.
TEST_F(PickingTest, MaxDistanceIsExclusiveForTerrainsAndModels) {
    AddTerrain(-1, 1, -1, 1, 0)->RayAnswer = Hit(5);
    AddObject(Hit(5));
    AddImage(Hit(5));
    AddMD2(Hit(5));
    EXPECT_TRUE(PickRay(engine->PickKinds, 5.0f, true));
    std::vector<std::uint8_t> kinds;
    for (const TCollisionInfo& h : engine->PickHits) kinds.push_back(h.Info.Kind);
    EXPECT_EQ(kinds, (std::vector<std::uint8_t>{4, 2}));
    EXPECT_FALSE(PickRay(1u << 9, 5.0f, true));
    EXPECT_TRUE(PickRay(1u << 9, 5.01f, true));
}

// An object needs Pickable, and also Visible unless hidden ones are asked for. A text is hit in
// all five rows, whatever its flags say.
TEST_F(PickingTest, HiddenAndUnpickableObjects) {
    struct Case {
        bool visible, pickable, includeHidden;
        bool objectHit, textHit;
    } cases[] = {
        {true, true, false, true, true},   {false, true, false, false, true},
        {false, true, true, true, true},   {true, false, true, false, true},
        {false, false, true, false, true},
    };
    TD3DObject* object = AddObject(Hit(3));
    TD3DText* text = AddText(Hit(4));
    for (const Case& c : cases) {
        object->Visible = text->Visible = c.visible;
        object->Pickable = text->Pickable = c.pickable;
        // The return value is of no use here, since the text makes it true in each row; the two
        // kinds are looked up separately in PickHits.
        PickRay((1u << 1) | (1u << 8), 100, c.includeHidden);
        bool objectHit = false, textHit = false;
        for (const TCollisionInfo& h : engine->PickHits) {
            objectHit |= h.Info.Kind == 1;
            textHit |= h.Info.Kind == 8;
        }
        EXPECT_EQ(objectHit, c.objectHit) << c.visible << c.pickable << c.includeHidden;
        EXPECT_EQ(textHit, c.textHit) << c.visible << c.pickable << c.includeHidden;
    }
}

// Excluding index 0 of kind 1 removes the object at distance 3. The image also has index 0 but
// stays, so the image at 4 and the second object at 6 remain.
TEST_F(PickingTest, ExcludedObjectIsSkippedOnlyInItsKind) {
    AddObject(Hit(3));
    AddObject(Hit(6));
    AddImage(Hit(4));
    EXPECT_TRUE(PickRay((1u << 1) | (1u << 4), 100, true, 0, 1));
    ASSERT_EQ(engine->PickHits.size(), 2u);
    EXPECT_EQ(engine->PickHits[0].Info.Kind, 4);
    EXPECT_EQ(engine->PickHits[0].Info.Index, 0);
    EXPECT_EQ(engine->PickHits[1].Info.Kind, 1);
    EXPECT_EQ(engine->PickHits[1].Info.Index, 1);
    // Kind 0 or index -1 skip nothing.
    EXPECT_TRUE(PickRay((1u << 1) | (1u << 4), 100, true, 0, 0));
    // Three hits, not five: PickRay starts its list afresh and does not add to the two hits of the
    // call before.
    EXPECT_EQ(engine->PickHits.size(), 3u);
    EXPECT_TRUE(PickRay((1u << 1) | (1u << 4), 100, true, -1, 1));
    EXPECT_EQ(engine->PickHits.size(), 3u);
}

TEST_F(PickingTest, HandlersGetTheNearestAndTheSortedList) {
    AddTerrain(-1, 1, -1, 1, 0)->RayAnswer = Hit(5);
    AddObject(Hit(7));
    AddImage(Hit(3));
    AddObject(Hit(1000));
    // Set without Hit scripts a miss, so the MD2 model is tested but must not appear in the list.
    TStubRayAnswer miss;
    miss.Set = true;
    AddMD2(miss);
    ASSERT_TRUE(engine->PickAt(true));
    std::vector<float> distances;
    for (const TCollisionInfo& h : lastList) distances.push_back(h.Distance);
    // The objects were added as 7 and then 1000, with the terrain at 5 and the image at 3 between
    // kinds. The handler gets them sorted, and the miss leaves no entry.
    EXPECT_EQ(distances, (std::vector<float>{3, 5, 7, 1000}));
    EXPECT_EQ(lastNearest.Info.Kind, 4);
    EXPECT_EQ(lastNearest.Distance, 3);
    // LastPick is the engine's own record of the nearest hit, equal to what OnPick received.
    EXPECT_EQ(engine->LastPick.Info.Kind, 4);
    EXPECT_EQ(engine->LastPick.Distance, 3);

    // Nothing hit: no handler call, and the last pick stays.
    for (TD3DImage* i : engine->Images) static_cast<TRecordingImage*>(i)->RayAnswer = miss;
    // The casts hold because the Add helpers put nothing but recording types into these lists.
    for (TD3DObject* o : engine->D3DObjects) static_cast<TRecordingD3DObject*>(o)->RayAnswer = miss;
    static_cast<TRecordingTerrain*>(engine->Terrains[0])->RayAnswer = miss;
    EXPECT_FALSE(engine->PickAt(true));
    EXPECT_EQ(listCalls, 1);
    EXPECT_EQ(engine->LastPick.Distance, 3);
}

// A pick started from within a handler is refused, and a handler that throws must not leave the
// engine locked.
TEST_F(PickingTest, PickInsideTheHandlerAndAThrowingHandler) {
    AddImage(Hit(3));
    handlerPicks = true;
    EXPECT_TRUE(engine->PickAt(true));
    EXPECT_FALSE(innerPick);
    // One call shows that the refused inner pick did not reach the handler again.
    EXPECT_EQ(listCalls, 1);

    handlerPicks = false;
    handlerThrows = true;
    EXPECT_THROW(engine->PickAt(true), std::runtime_error);
    // The exception passes through to the caller, yet the flag and the list are reset on the way
    // out. If the flag stayed set, later picks would be refused as the nested one was.
    EXPECT_FALSE(engine->PickInProgress);
    EXPECT_TRUE(engine->PickHits.empty());
    handlerThrows = false;
    EXPECT_TRUE(engine->PickAt(true));
    // One call from the nested case, one that threw and one that succeeded.
    EXPECT_EQ(listCalls, 3);
}

// Solids are tested against their mesh, particle systems by their bounds;
// both give frame -1 and no cell values.
TEST_F(PickingTest, SolidsAndParticleSystems) {
    // A unit cube centred at z = 5.5 has its front face at 5.0, which is the distance expected
    // below.
    engine->SimpleObjects.push_back(new TSObjCube(0, D3DVECTOR{0, 0, 5.5f}, D3DVECTOR{0, 0, 0},
                                                  D3DVECTOR{1, 1, 1}, 0xFFFFFFFF));
    auto* particles = new TRecordingParticleSystem(0, D3DVECTOR{0, 0, 8}, 10, -1);
    particles->Pickable = true;  // systems are made unpickable; the engine still tests them
    particles->LocalBox = MakeBoundingBox(-1, 1, -1, 1, -1, 1);
    // Must come after LocalBox is set, so that the placed bounds are built from the new box.
    particles->UpdateMatrix();
    engine->ParticleSystems.push_back(particles);
    const std::uint32_t kinds = (1u << 11) | (1u << 12);
    ASSERT_TRUE(PickRay(kinds, 100, true));
    ASSERT_EQ(engine->PickHits.size(), 2u);
    EXPECT_EQ(engine->PickHits[0].Info.Kind, 11);
    EXPECT_NEAR(engine->PickHits[0].Distance, 5.0f, 1e-4);
    EXPECT_NEAR(engine->PickHits[0].Point.z, 5.0f, 1e-4);
    EXPECT_EQ(engine->PickHits[1].Info.Kind, 12);
    // The system's box reaches from z = 7 to 9, but the reported distance is 8: that of its
    // centre, not of the face the ray enters.
    EXPECT_NEAR(engine->PickHits[1].Distance, 8.0f, 1e-4);
    for (const TCollisionInfo& h : engine->PickHits) {
        EXPECT_EQ(h.Frame, -1);
        EXPECT_EQ(h.CellU, 0);
    }
    // Clearing Pickable rules both out, even though the ray asks for hidden objects.
    particles->Pickable = false;
    engine->SimpleObjects[0]->Pickable = false;
    EXPECT_FALSE(PickRay(kinds, 100, true));
}

// A water surface is hit through its grid and reported by kind and index only.
TEST_F(PickingTest, WaterIsPickedThroughItsGrid) {
    auto* water = new TD3DWater(D3DVECTOR{0, 0, 0}, 10, 10, "water.png");
    // An empty slot in front puts the water at index 1, so the engine has to step over null
    // entries and still report the right index.
    engine->Waters.push_back(nullptr);
    engine->Waters.push_back(water);
    TD3DVector hit, second;
    ASSERT_NE(water->Grid, nullptr);  // the water makes its own surface
    TSObjGrid* grid = water->Grid;
    // Taken out for one call and put back afterwards, so that the water has its surface again for
    // the rest of the test.
    water->Grid = nullptr;
    EXPECT_FALSE(engine->PickRay(1u << 10, D3DVECTOR{0, 5, 0}, D3DVECTOR{0, 4, 0}, hit, second, 100,
                                 true, false, -1, 0));  // no grid
    water->Grid = grid;
    // The ray starts at y = 5 and passes through y = 4, so it points down and meets the surface at
    // y = 0 after 5 units.
    ASSERT_TRUE(engine->PickRay(1u << 10, D3DVECTOR{0, 5, 0}, D3DVECTOR{0, 4, 0}, hit, second, 100,
                                true, false, -1, 0));
    ASSERT_EQ(engine->PickHits.size(), 1u);
    const TCollisionInfo& h = engine->PickHits[0];
    EXPECT_EQ(h.Info.Kind, 10);
    EXPECT_EQ(h.Info.Index, 1);
    EXPECT_EQ(h.Info.Id, 0);
    EXPECT_NEAR(h.Distance, 5.0f, 1e-2);
    EXPECT_NEAR(hit.y, 0.0f, 1e-2);
    EXPECT_FALSE(engine->PickRay(1u << 10, D3DVECTOR{0, 5, 0}, D3DVECTOR{0, 4, 0}, hit, second, 100,
                                 true, false, 1, 10));  // excluded
}

// CollectHit is static, so this runs without an engine. It returns the position where the hit went
// in: the second 5 goes behind the first at 2, then 4 slots in between 3 and 5 at 1.
TEST(CollectHit, InsertsInDistanceOrderBehindEqualOnes) {
    TArrCollisionInfo list;
    struct Case {
        float distance;
        std::int32_t position;
    } cases[] = {{5, 0}, {3, 0}, {5, 2}, {4, 1}, {9, 4}, {0, 0}};
    for (std::int32_t i = 0; i < std::int32_t(std::size(cases)); ++i) {
        TCollisionInfo hit;
        hit.Distance = cases[i].distance;
        // Frame carries the order of insertion, which tells the two hits at distance 5 apart.
        hit.Frame = i;
        EXPECT_EQ(TEngine::CollectHit(list, hit), cases[i].position) << i;
    }
    std::vector<std::int32_t> frames;
    for (const TCollisionInfo& h : list) frames.push_back(h.Frame);
    // The distances now read 0, 3, 4, 5, 5, 9, so the frames are 5, 1, 3, 0, 2, 4, with the older
    // 5 (frame 0) ahead of the newer (frame 2).
    EXPECT_EQ(frames, (std::vector<std::int32_t>{5, 1, 3, 0, 2, 4}));
}

// The centre pixel's ray runs along the look axis from close to the near
// plane to the far plane, for both near-plane cases of the viewport.
TEST_F(PickingTest, ScreenToWorldAndMouseRay) {
    struct Case {
        float nearPlane, farPlane;
    } cases[] = {{0.1f, 150.0f}, {1.0f, 100.0f}, {0.2f, 150.0f}};
    for (const Case& c : cases) {
        engine->SetProjection(c.nearPlane, c.farPlane, 0.2617994f);
        engine->MoveCamera(D3DVECTOR{1, 3, -4}, D3DVECTOR{0.3f, 0.6f, 0}, true);
        const TKamera& cam = Cam();
        TD3DVector nearPoint, farPoint;
        engine->ScreenToWorld(POINT{100, 50}, nearPoint, farPoint);
        const TD3DVector n = nearPoint - cam.Position, f = farPoint - cam.Position;
        // The cross product of two unit vectors has the sine of their angle as its length, so near
        // zero means parallel. It would also be zero for opposite directions; the dot products
        // below settle the sign.
        EXPECT_LT(VecLength(VecCross(VecNormalize(n), cam.Look)), 1e-3) << c.nearPlane;
        EXPECT_LT(VecLength(VecCross(VecNormalize(f), cam.Look)), 1e-3) << c.nearPlane;
        // The tolerance grows with the plane: 1 percent of the near distance, 0.1 percent of the
        // far one, which is 0.15 at 150.
        EXPECT_NEAR(VecDot(n, cam.Look), c.nearPlane, c.nearPlane * 0.01f) << c.nearPlane;
        EXPECT_NEAR(VecDot(f, cam.Look), c.farPlane, c.farPlane * 1e-3f) << c.nearPlane;

        for (POINT p : {POINT{100, 50}, POINT{30, 70}, POINT{190, 5}}) {
            TD3DVector a, b, ma, mb;
            engine->ScreenToWorld(p, a, b);
            engine->MouseRay(p, ma, mb);
            // Compares unit directions, because the two functions need not return segments of
            // equal length.
            EXPECT_LT(VecLength(VecNormalize(b - a) - VecNormalize(mb - ma)), 1e-3)
                << p.x << "," << p.y;
            // MouseRay's start is nearPlane away from the camera in a straight line, for
            // off-centre pixels too. It therefore lies on a sphere around the camera and not on
            // the flat near plane.
            EXPECT_NEAR(VecLength(ma - cam.Position), c.nearPlane, 1e-4);
        }
    }
}

// The last argument of AddTerrain is the category, and the include and exclude masks hold one bit
// per category. A mask of 0 sets no restriction.
TEST_F(PickingTest, GroundHeight) {
    AddTerrain(-10, 10, -10, 10, 2.0f, 1);
    AddTerrain(0, 20, 0, 20, 5.0f, 2);
    AddTerrain(30, 40, 30, 40, -3.0f, 3);
    struct Case {
        float x, z;
        std::uint8_t include, exclude;
        bool found;
        float height;
    } cases[] = {
        {5, 5, 0, 0, true, 5.0f},         // the higher of two
        {-5, -5, 0, 0, true, 2.0f},       // only the first
        {35, 35, 0, 0, true, -3.0f},      // only the third, below zero
        {25, 25, 0, 0, false, 0.0f},      // nothing there
        {5, 5, 1u << 1, 0, true, 2.0f},   // include category 1 only
        {5, 5, 0, 1u << 2, true, 2.0f},   // exclude category 2
        {5, 5, 1u << 3, 0, false, 0.0f},  // no terrain of category 3 there
        {10, 10, 0, 0, true, 5.0f},       // bounds inclusive
    };
    for (const Case& c : cases) {
        // A value no terrain has, so the comparison below shows that the height is written even
        // when nothing is found, as 0.
        float h = 99;
        EXPECT_EQ(engine->GetGroundHeight(h, 0, c.x, c.z, c.include, c.exclude), c.found)
            << c.x << "," << c.z;
        EXPECT_EQ(h, c.height) << c.x << "," << c.z;
        // GetHeightAt returns the height alone, so a 0 from it can mean ground at zero or no
        // ground.
        EXPECT_EQ(engine->GetHeightAt(1u << 9, c.include, c.x, c.z, c.exclude), c.height);
    }
    // Only other kinds asked for: the terrains do not count.
    float h = 99;
    // No object has been added yet, so asking for kind 1 finds nothing even though two terrains
    // lie at this point.
    EXPECT_FALSE(engine->GetGroundHeight(h, 1u << 1, 5, 5, 0, 0));
    // A model under the point counts by its hit point.
    TD3DObject* o = AddObject(Hit(1, 7.5f));
    o->SetPosition(D3DVECTOR{5, 0, 5});
    // A kind mask of 0 lets models count as well, and 7.5 beats the terrain's 5.
    EXPECT_EQ(engine->GetHeightAt(0, 0, 5, 5, 0), 7.5f);
    // A hidden model no longer counts, so the height falls back to the higher terrain.
    o->Visible = false;
    EXPECT_EQ(engine->GetHeightAt(0, 0, 5, 5, 0), 5.0f);

    // Both terrains cover (5, 5), and the first in the list is returned, not the higher one that
    // GetGroundHeight would use.
    EXPECT_EQ(engine->FindTerrainAt(5, 5), 0);
    EXPECT_EQ(engine->FindTerrainAt(15, 15), 1);
    EXPECT_EQ(engine->FindTerrainAt(25, 25), -1);
}

// With no rotation the camera at the origin looks along +z, so shapes at negative z lie behind it.
TEST_F(PickingTest, NoCullingSwitchPassesEveryFrustumTest) {
    engine->MoveCamera(D3DVECTOR{0, 0, 0}, D3DVECTOR{0, 0, 0}, true);
    const TBoundingBox behind = MakeBoundingBox(-1, 1, -1, 1, -20, -10);
    const TBoundingBox ahead = MakeBoundingBox(-1, 1, -1, 1, 10, 20);
    const TBoundingSphere sphere{TD3DVector(0, 0, -15), 1};
    EXPECT_FALSE(engine->BoxInFrustum(behind));
    EXPECT_TRUE(engine->BoxInFrustum(ahead));
    EXPECT_FALSE(engine->SphereInFrustum(sphere));
    EXPECT_FALSE(engine->PointInFrustum(D3DVECTOR{0, 0, -15}));
    // RenderNoCulling is a bit number, not a mask, and has to be shifted. With the bit set, the
    // shapes rejected above pass.
    engine->RenderOptions |= 1u << RenderNoCulling;
    EXPECT_TRUE(engine->BoxInFrustum(behind));
    EXPECT_TRUE(engine->SphereInFrustum(sphere));
    EXPECT_TRUE(engine->PointInFrustum(D3DVECTOR{0, 0, -15}));
}

}  // namespace
