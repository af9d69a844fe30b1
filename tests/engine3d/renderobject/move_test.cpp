// Straight-line moves with their notices, rotation animations and attached
// objects, with the engine's frame time set by hand.
#include "fixture.h"

#include "engine3d/objects/images.h"
#include "engine3d/objects/models.h"

#include <vector>

namespace {

struct Notice {
    bool arrived;
    std::int32_t index;
    float x;
};
std::vector<Notice> gNotices;
TRenderobject* gNotified = nullptr;
bool RecordNotice(std::uint8_t event, std::int32_t index, const TMove* move) {
    EXPECT_NE(move, nullptr);
    gNotices.push_back({event == MoveEventArrival, index, gNotified ? gNotified->Position.x : 0});
    return true;
}

class MoveTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        gNotices.clear();
        engine->FrameTime = 0.03;
    }
};

using LinkTest = EngineTest;

// A plain unit quad of the engine's image list.
TD3DImage* Image(std::int32_t index, const TD3DVector& position) {
    return new TD3DImage(index, 1, 1, position, TD3DVector(0, 0, 0), 0, false, false, ImageFixed,
                         0xFFFFFFFF, ImageOpaque, 1, 4);
}

}  // namespace

TEST_F(MoveTest, StraightMoveNotifiesNearAndArrivalOnceAndStopsShort) {
    TTestObject* o = Make(Box(1, 1, 1), 6);
    gNotified = o;
    o->MoveNotify = RecordNotice;
    o->SetMoveNotify(1 | 2);
    o->MoveTo(TD3DVector(10, 0, 0), 9, 1, 0);
    EXPECT_EQ(o->Move.Tag, 9);
    EXPECT_EQ(o->Move.Cell.X, -1);
    int frames = 0;
    while (o->Move.Active && frames < 1000) {
        o->Update();
        ++frames;
    }
    ASSERT_FALSE(o->Move.Active);
    ASSERT_EQ(gNotices.size(), 2u);
    EXPECT_FALSE(gNotices[0].arrived);
    EXPECT_EQ(gNotices[0].index, 6);
    EXPECT_NEAR(gNotices[0].x, 9.5f, 0.031f);
    EXPECT_TRUE(gNotices[1].arrived);
    EXPECT_EQ(o->MoveNotifyMask, 0);
    // Not snapped onto the target: it stays where the last frame left it.
    EXPECT_GT(o->Position.x, 9.95f - 0.031f);
    EXPECT_LT(o->Position.x, 10.0f - 0.005f);
    EXPECT_EQ(o->Move.NearFrames, 15);  // 0.45 of the near zone in steps of 0.03
    const float x = o->Position.x;
    o->Update();
    EXPECT_EQ(o->Position.x, x);
    EXPECT_EQ(gNotices.size(), 2u);
}

TEST_F(MoveTest, AccelerationRaisesTheSpeedEachFrame) {
    TTestObject* o = Make(Box(1, 1, 1));
    o->MoveTo(TD3DVector(0, 0, 100), 0, 1, 2);
    o->Update();
    EXPECT_NEAR(o->Position.z, 0.03f, 1e-6f);
    EXPECT_NEAR(o->Move.Speed, 1.06f, 1e-6f);
    o->Update();
    EXPECT_NEAR(o->Position.z, 0.03f + 1.06f * 0.03f, 1e-6f);
    EXPECT_NEAR(o->Move.Speed, 1.12f, 1e-6f);
    EXPECT_NEAR(o->RemainingMoveDistance(), 100 - o->Position.z, 1e-4f);
}

TEST_F(MoveTest, RotationAnimationRunsUntilMoveToEndsIt) {
    TTestObject* o = Make(Box(1, 1, 1));
    o->SetRotationAnimation(TD3DVector(0, 1, 0), TD3DVector(0, 10, 0));
    o->Update();
    EXPECT_NEAR(o->Rotation.y, 0.03f, 1e-6f);
    EXPECT_NEAR(o->Move.AngularVelocity.y, 1.3f, 1e-6f);
    o->Update();
    EXPECT_NEAR(o->Rotation.y, 0.03f + 1.3f * 0.03f, 1e-6f);
    // The matrix follows the angle.
    EXPECT_NEAR(o->RotationMatrix._11, std::cos(o->Rotation.y), 1e-5f);
    EXPECT_NEAR(o->World._13, -std::sin(o->Rotation.y), 1e-5f);

    o->MoveTo(TD3DVector(1, 0, 0), 0, 1, 0);
    EXPECT_FALSE(o->Move.Rotating);
    const float yaw = o->Rotation.y;
    o->Update();
    EXPECT_EQ(o->Rotation.y, yaw);
}

TEST_F(LinkTest, LinksFollowTheObjectUntilTheirSlotChanges) {
    // A kind-1 object and an image in the engine's lists.
    engine->D3DObjects.push_back(
        new TD3DObject(-1, TD3DVector(0, 0, 0), TD3DVector(0, 0, 0), 5, 0));
    auto* image = Image(0, TD3DVector(9, 9, 9));
    engine->Images.push_back(image);

    TTestObject* o = Make(Box(1, 1, 1), 2, 2);
    EXPECT_EQ(o->LinkObject(o->Info.Id), -1);
    EXPECT_EQ(o->LinkObject(100000), -1);  // kind 1
    EXPECT_EQ(o->LinkObject(400007), -1);  // no such slot
    EXPECT_TRUE(o->Links.empty());
    EXPECT_EQ(o->LinkObject(400000), 0);
    ASSERT_EQ(o->Links.size(), 1u);
    // Linking already brings the image to the object.
    EXPECT_EQ(image->Position, o->Position);

    o->SetPosition(TD3DVector(1, 2, 3));
    EXPECT_EQ(image->Position, TD3DVector(1, 2, 3));

    // The image is removed and its slot reused: another unique number.
    delete image;
    image = Image(0, TD3DVector(9, 9, 9));
    engine->Images[0] = image;
    o->SetPosition(TD3DVector(4, 5, 6));
    EXPECT_TRUE(o->Links.empty());
    EXPECT_EQ(image->Position, TD3DVector(9, 9, 9));

    EXPECT_FALSE(o->UnlinkObject(0));
}

TEST_F(LinkTest, RemovingLinksRemovesOnlyObjectsStillInTheirSlots) {
    for (int i = 0; i < 2; ++i) engine->Images.push_back(Image(i, TD3DVector(0, 0, 0)));
    TTestObject* o = Make(Box(1, 1, 1), 2, 2);
    ASSERT_EQ(o->LinkObject(400000), 0);
    ASSERT_EQ(o->LinkObject(400001), 1);
    // Slot 1 is freed and taken by another image before the links go.
    ASSERT_TRUE(engine->RemoveObject(4, 1));
    auto* stranger = Image(1, TD3DVector(0, 0, 0));
    engine->Images[1] = stranger;

    o->RemoveLinkedObjects();
    EXPECT_TRUE(o->Links.empty());
    EXPECT_EQ(engine->Images[0], nullptr);
    EXPECT_EQ(engine->Images[1], stranger);

    // Destroying an object takes its attached objects with it.
    auto* image = Image(0, TD3DVector(0, 0, 0));
    engine->Images[0] = image;
    auto* owner = new TTestObject(3, 2, Box(1, 1, 1));
    ASSERT_EQ(owner->LinkObject(400000), 0);
    delete owner;
    EXPECT_EQ(engine->Images[0], nullptr);
}
