/*
 * Builds small keyframed animation sets in memory and checks how they are sampled, compressed and
 * played through a controller. A helper makes the same one-second swing for each test, varying
 * only the playback type and the callback keys, so expected poses follow by simple proportion. In
 * the controller test, tracks hold sets, and each AdvanceTime moves the tracks, blends the enabled
 * ones and writes the result into matrices the test registered. Its steps build on each other:
 * track positions, the clock and the registered sets carry over from one check to the next.
 */
#include "platform/d3dx/d3dx9animctl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Keeps each callback in the order it arrives, so a test can check how many fired and which data
// pointer each one carried.
struct Recorder final : ID3DXAnimationCallbackHandler {
    HRESULT HandleCallback(UINT track, void* data) override {
        calls.push_back({track, data});
        return S_OK;
    }
    std::vector<std::pair<UINT, void*>> calls;
};

// One animation "Arm": translation 0 -> (10, 0, 0) over 100 ticks, a
// quarter turn about y over the same time; 100 ticks per second.
ID3DXKeyframedAnimationSet* MakeSet(D3DXPLAYBACK_TYPE playback, std::vector<D3DXKEY_CALLBACK> callbacks = {}) {
    ID3DXKeyframedAnimationSet* set = nullptr;
    // With no callbacks the key pointer is null and the count zero. The failed expectation would
    // not stop the helper, so callers rely on creation having worked.
    EXPECT_EQ(D3DXCreateKeyframedAnimationSet("Swing", 100, playback, 1, UINT(callbacks.size()),
                                              callbacks.empty() ? nullptr : callbacks.data(), &set),
              D3D_OK);
    // Key times are in ticks, not seconds: at 100 ticks per second, tick 100 is one second.
    D3DXKEY_VECTOR3 t[2] = {{0, D3DXVECTOR3(0, 0, 0)}, {100, D3DXVECTOR3(10, 0, 0)}};
    D3DXQUATERNION q0{0, 0, 0, 1}, q1;
    D3DXVECTOR3 up(0, 1, 0);
    D3DXQuaternionRotationAxis(&q1, &up, 3.14159265f / 2);
    D3DXKEY_QUATERNION r[2] = {{0, q0}, {100, q1}};
    // The counts are 0 scale, 2 rotation and 2 translation keys, so the scale pointer may be null.
    EXPECT_EQ(set->RegisterAnimationSRTKeys("Arm", 0, 2, 2, nullptr, r, t, nullptr), D3D_OK);
    return set;
}

}  // namespace

TEST(AnimationSet, KeysPeriodsAndPlayback) {
    ID3DXKeyframedAnimationSet* set = MakeSet(D3DXPLAY_LOOP);
    EXPECT_DOUBLE_EQ(set->GetPeriod(), 1.0);
    struct Case {
        D3DXPLAYBACK_TYPE playback;
        double position, periodic;
    };
    // With a period of 1, looping wraps: 1.25 gives 0.25 and -0.25 gives 0.75. Playing once clamps
    // to the range 0 to 1. Ping-pong runs backwards in the second period, so 1.25 gives 2 - 1.25 =
    // 0.75.
    const Case cases[] = {{D3DXPLAY_LOOP, 1.25, 0.25}, {D3DXPLAY_LOOP, -0.25, 0.75}, {D3DXPLAY_ONCE, 1.25, 1.0},
                          {D3DXPLAY_ONCE, -1, 0.0},    {D3DXPLAY_PINGPONG, 1.25, 0.75}};
    for (const Case& c : cases) {
        ID3DXKeyframedAnimationSet* s = MakeSet(c.playback);
        EXPECT_NEAR(s->GetPeriodicPosition(c.position), c.periodic, 1e-9) << c.playback << " " << c.position;
        s->Release();
    }
    D3DXVECTOR3 scale, trans;
    D3DXQUATERNION rot;
    // Starts at a value that is not a valid index here, so the 0 checked below must have been
    // written by the call.
    UINT index = 9;
    ASSERT_EQ(set->GetAnimationIndexByName("Arm", &index), D3D_OK);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(set->GetAnimationIndexByName("Leg", &index), D3DERR_NOTFOUND);
    ASSERT_EQ(set->GetSRT(0.5, 0, &scale, &rot, &trans), D3D_OK);
    EXPECT_FLOAT_EQ(scale.x, 1.0f);  // no scale keys
    EXPECT_FLOAT_EQ(trans.x, 5.0f);
    // Half of the quarter turn is an angle of pi/4, and a quaternion stores the sine and cosine of
    // half its angle, hence pi/8.
    EXPECT_NEAR(rot.y, std::sin(3.14159265f / 8), 1e-5f);  // half of the quarter turn
    EXPECT_NEAR(rot.w, std::cos(3.14159265f / 8), 1e-5f);

    // The compressed copy answers the same.
    ID3DXBuffer* data = nullptr;
    ASSERT_EQ(set->Compress(D3DXCOMPRESS_DEFAULT, 0.5f, nullptr, &data), D3D_OK);
    D3DXKEY_CALLBACK end{100.0f, set};
    ID3DXCompressedAnimationSet* packed = nullptr;
    ASSERT_EQ(D3DXCreateCompressedAnimationSet("Swing", 100, D3DXPLAY_ONCE, data, 1, &end, &packed), D3D_OK);
    // The buffer is released before the packed set is sampled, so the set has to work without the
    // caller's reference.
    data->Release();
    D3DXVECTOR3 t2;
    // Null pointers leave out the parts that are not wanted; only the translation is asked for.
    packed->GetSRT(0.5, 0, nullptr, nullptr, &t2);
    EXPECT_FLOAT_EQ(t2.x, 5.0f);
    EXPECT_EQ(packed->GetNumCallbackKeys(), 1u);
    EXPECT_EQ(packed->GetPlaybackType(), D3DXPLAY_ONCE);
    packed->Release();
    EXPECT_EQ(set->Release(), 0u);
}

TEST(AnimationController, TracksBlendWriteOutputsAndCallBack) {
    ID3DXAnimationController* ctl = nullptr;
    // The limits are 2 outputs, 2 sets, 2 tracks and 30 events. The refusals below come from going
    // past them: a third output, and track index 2 where only 0 and 1 exist.
    ASSERT_EQ(D3DXCreateAnimationController(2, 2, 2, 30, &ctl), D3D_OK);
    D3DXMATRIX arm, other;
    D3DXMatrixTranslation(&other, 7, 7, 7);
    ASSERT_EQ(ctl->RegisterAnimationOutput("Arm", &arm, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_EQ(ctl->RegisterAnimationOutput("Other", &other, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(ctl->RegisterAnimationOutput("Third", &other, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    int marker = 0;
    ID3DXKeyframedAnimationSet* once = MakeSet(D3DXPLAY_ONCE, {{100.0f, &marker}});
    ASSERT_EQ(ctl->RegisterAnimationSet(once), D3D_OK);
    EXPECT_EQ(ctl->RegisterAnimationSet(once), D3DERR_INVALIDCALL);
    ASSERT_EQ(ctl->SetTrackAnimationSet(0, once), D3D_OK);
    EXPECT_EQ(ctl->SetTrackAnimationSet(2, once), D3DERR_INVALIDCALL);

    Recorder rec;
    // A quarter of the one-second move of 10 gives x = 2.5. The callback sits at the end, so it
    // has not fired yet.
    ASSERT_EQ(ctl->AdvanceTime(0.25, &rec), D3D_OK);
    EXPECT_NEAR(arm._41, 2.5f, 1e-5f);
    EXPECT_FLOAT_EQ(other._41, 7.0f);  // no track animates it
    EXPECT_TRUE(rec.calls.empty());
    ctl->AdvanceTime(1.0, &rec);  // passes the end once
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].second, &marker);
    EXPECT_NEAR(arm._41, 10.0f, 1e-5f);  // played once: holds the last pose
    // The track is already past its end, so the callback does not fire again. The clock still runs
    // on: 0.25 + 1 + 5 = 6.25.
    ctl->AdvanceTime(5.0, &rec);
    EXPECT_EQ(rec.calls.size(), 1u);
    EXPECT_DOUBLE_EQ(ctl->GetTime(), 6.25);
    ctl->ResetTime();
    EXPECT_DOUBLE_EQ(ctl->GetTime(), 0.0);

    // Two tracks of equal weight: halfway between their poses.
    ID3DXKeyframedAnimationSet* loop = MakeSet(D3DXPLAY_LOOP);
    ASSERT_EQ(ctl->RegisterAnimationSet(loop), D3D_OK);
    ctl->SetTrackAnimationSet(1, loop);
    // The fields are priority, weight, speed, position and enable. The weight of 1 is the same as
    // track 0's, so the two poses count equally.
    D3DXTRACK_DESC d{D3DXPRIORITY_LOW, 1.0f, 1.0f, 0.0, TRUE};
    ctl->SetTrackDesc(1, &d);
    ctl->SetTrackPosition(0, 1.0);  // track 0 at its end: x = 10
    // Advancing by zero moves no track but still works out the blend and writes it: (10 + 0) / 2 =
    // 5.
    ctl->AdvanceTime(0.0, nullptr);
    EXPECT_NEAR(arm._41, 5.0f, 1e-4f);
    ctl->SetTrackEnable(0, FALSE);
    ctl->AdvanceTime(0.5, nullptr);  // only track 1, at 0.5
    EXPECT_NEAR(arm._41, 5.0f, 1e-4f);
    D3DXTRACK_DESC back;
    ctl->GetTrackDesc(1, &back);
    // The blended x was also 5, so the position is read back to show that track 1 really moved to
    // 0.5.
    EXPECT_DOUBLE_EQ(back.Position, 0.5);
    ID3DXAnimationSet* got = nullptr;
    ASSERT_EQ(ctl->GetAnimationSetByName("Swing", &got), D3D_OK);
    got->Release();
    ASSERT_EQ(ctl->UnregisterAnimationSet(once), D3D_OK);
    EXPECT_EQ(ctl->GetNumAnimationSets(), 1u);
    ctl->GetTrackAnimationSet(0, &got);
    EXPECT_EQ(got, nullptr);  // the track let go of it
    // The controller goes first because it holds references on its sets. Only then can the test's
    // own release bring each set to zero.
    EXPECT_EQ(ctl->Release(), 0u);
    EXPECT_EQ(once->Release(), 0u);
    EXPECT_EQ(loop->Release(), 0u);
}
