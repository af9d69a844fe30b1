// Object ids, decoding, free slots, counting and object numbers.
#include "hubfixture.h"

#include "engine3d/objects/models.h"
#include "engine3d/objects/sprites.h"
#include "tests/engine3d/support/recording.h"

namespace {

using IdsTest = NullEngineTest;

// The 5 ends up in Info.Category. The caller owns the object until it is put in an engine list,
// which then frees it.
TD3DObject* Obj(float x) {
    return new TRecordingD3DObject(-1, D3DVECTOR{x, 0, 0}, D3DVECTOR{0, 0, 0}, 5, 0);
}

TEST_F(IdsTest, DecodingTable) {
    TEngine& e = MakeInitialised();
    e.D3DObjects = {Obj(0), nullptr, Obj(2)};
    // The list is filled directly and Obj gives every object the id of slot 0, so the object in
    // slot 2 gets its index and id by hand.
    e.D3DObjects[2]->Info.Index = 2;
    e.D3DObjects[2]->Info.Id = 100002;
    e.Sprites.push_back(new TD3DSprite(0, D3DXVECTOR2{0, 0}, D3DXVECTOR2{1, 1}, 0, 0xFFFFFFFF));
    struct Case {
        std::int32_t id;
        bool decodes;
    } cases[] = {
        {0, false},       {-1, false},
        {-100002, false}, {300000, false},  // a sprite is no render object
        {100001, false},                    // removed slot
        {100003, false},                    // beyond the list
        {1300000, false}, {2147483647, false},
        {100000, true},   {100002, true},
    };
    // An id is kind * 100000 + slot: 100002 is kind 1, slot 2, while 300000 is kind 3, slot 0. The
    // record starts with stale values because a failed decode has to clear it and not just return
    // false.
    for (const auto& c : cases) {
        TObjectInfo info;
        info.Kind = 99;
        info.Name = "stale";
        info.Index = 77;
        EXPECT_EQ(e.DecodeObjectId(c.id, info), c.decodes) << c.id;
        EXPECT_EQ(e.GetRenderObject(c.id) != nullptr, c.decodes) << c.id;
        if (c.decodes) {
            EXPECT_EQ(info.Kind, 1);
            EXPECT_EQ(info.Id, c.id);
        } else {
            EXPECT_EQ(info.Kind, 0) << c.id;
            EXPECT_EQ(info.Index, 0) << c.id;
            EXPECT_TRUE(info.Name.empty()) << c.id;
        }
    }
}

TEST_F(IdsTest, ADecodedRecordIsACopy) {
    TEngine& e = MakeInitialised();
    e.D3DObjects.push_back(Obj(3));
    TObjectInfo info;
    ASSERT_TRUE(e.DecodeObjectId(100000, info));
    EXPECT_FLOAT_EQ(info.Position.x, 3);
    EXPECT_FLOAT_EQ(info.Box.MinX, 2.5f);
    // The box reaches 0.5 to either side of x = 3. Moving the object to 8 leaves the copy at 2.5
    // to 3.5 until it is decoded again.
    e.D3DObjects[0]->SetPosition(D3DVECTOR{8, 0, 0});
    EXPECT_FLOAT_EQ(info.Position.x, 3);
    EXPECT_FLOAT_EQ(info.Box.MaxX, 3.5f);
    ASSERT_TRUE(e.DecodeObjectId(100000, info));
    EXPECT_FLOAT_EQ(info.Position.x, 8);
}

TEST_F(IdsTest, FreeSlotsAreReusedLowestFirst) {
    TEngine& e = MakeInitialised();
    e.D3DObjects = {Obj(0), Obj(1), Obj(2)};
    delete e.D3DObjects[0];
    delete e.D3DObjects[2];
    // Cleared by hand, since a slot counts as free only when it is null and the engine would
    // otherwise delete these objects again.
    e.D3DObjects[0] = e.D3DObjects[2] = nullptr;
    EXPECT_EQ(TEngine::PlaceInList(e.D3DObjects, Obj(0)), 0);
    EXPECT_EQ(TEngine::PlaceInList(e.D3DObjects, Obj(0)), 2);
    // Slots 0 and 2 are filled by now, so the list of three grows and the new object gets index 3.
    EXPECT_EQ(TEngine::PlaceInList(e.D3DObjects, Obj(0)), 3);
    // A null list and an empty one both answer -1. The type is spelled out because nullptr gives
    // nothing to deduce it from.
    EXPECT_EQ(TEngine::FindFreeSlot<TD3DObject>(nullptr), -1);
    std::vector<TD3DObject*> empty;
    EXPECT_EQ(TEngine::FindFreeSlot(&empty), -1);
}

TEST_F(IdsTest, CountObjectsSkipsFreeSlots) {
    TEngine& e = MakeInitialised();
    e.D3DObjects = {Obj(0), nullptr, Obj(2), nullptr, Obj(4)};
    e.Sprites.push_back(new TD3DSprite(0, D3DXVECTOR2{0, 0}, D3DXVECTOR2{1, 1}, 0, 0xFFFFFFFF));
    struct Case {
        std::uint8_t kind;
        std::int32_t count;
    } cases[] = {{1, 3}, {2, 0}, {3, 1}, {5, 0}, {11, 0}, {20, 0}, {255, 0}};
    // Kind 1 counts three of five slots. Kinds without a list, such as 20 and 255, count 0.
    for (const auto& c : cases) EXPECT_EQ(e.CountObjects(c.kind), c.count) << int(c.kind);
    e.FadeSprite = new TD3DSprite(0, D3DXVECTOR2{0, 0}, D3DXVECTOR2{100, 100}, 0, 0xFF000000);
    // The fade sprite is held outside the Sprites list but counts as a sprite: 1 + 1 = 2.
    EXPECT_EQ(e.CountObjects(3), 2);
}

TEST_F(IdsTest, ObjectNumbersStartAtZeroAndKeepRising) {
    TEngine& e = Make();
    TD3DObject* a = Obj(0);
    TD3DObject* b = Obj(0);
    EXPECT_EQ(a->Info.Number, 0);
    EXPECT_EQ(b->Info.Number, 1);
    delete a;
    TD3DObject* c = Obj(0);
    // A freed number is not given out again: c gets 2 although a, which had 0, is gone.
    EXPECT_EQ(c->Info.Number, 2);
    EXPECT_EQ(c->Info.Category, 5);
    EXPECT_EQ(c->Info.Id, 100000);
    (void)e;
    // These objects are in no engine list, so the test deletes them itself.
    delete b;
    delete c;
}

TEST_F(IdsTest, KindListsOnlyForRenderObjectKinds) {
    TEngine& e = Make();
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
    // end.
    for (int kind = 0; kind < 256; ++kind) {
        TEngine::TKindList list;
        bool expected = kind == 1 || kind == 2 || kind == 4 || kind == 5 || kind == 8 ||
                        kind == 9 || kind == 11 || kind == 12;
        EXPECT_EQ(e.KindToList(std::uint8_t(kind), list), expected) << kind;
    }
}

}  // namespace
