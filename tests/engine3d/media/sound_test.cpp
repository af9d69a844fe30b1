// Sound effects by index on the null backend: sharing by name, volumes,
// playing, stopping, and a machine without a sound device.
#include "tests/engine3d/media/mediafixture.h"

#include "engine3d/objects/sound.h"

using SoundTest = MediaEngineTest;

TEST_F(SoundTest, OneSoundPerNameAndTheSecondCallSetsItsVolume) {
    TEngine& e = Make();
    ASSERT_NE(e.Media.DirectSound, nullptr);
    const std::int32_t shot = e.AddSound("shot.wav", 0);
    ASSERT_EQ(shot, 0);
    EXPECT_EQ(e.Sounds[0]->Volume, 0);
    // Names are compared without regard to case. The second call gives back the same index and
    // only changes the volume, both in the object and on its buffer.
    EXPECT_EQ(e.AddSound("SHOT.WAV", -2000), shot);
    EXPECT_EQ(e.Sounds.size(), 1u);
    EXPECT_EQ(e.Sounds[0]->Volume, -2000);
    EXPECT_TRUE(media::NullMediaCalled("buffer.volume 0 -2000"));
    EXPECT_EQ(e.AddSound("boom.wav", 0), 1);  // the file is Boom.wav
    EXPECT_EQ(LastObjectIndex, 1);
    // A file that is not found returns -1 and leaves the list at its two entries.
    EXPECT_EQ(e.AddSound("missing.wav", 0), -1);
    EXPECT_EQ(LastObjectIndex, -1);
    EXPECT_EQ(e.Sounds.size(), 2u);
}

TEST_F(SoundTest, ANewSoundTakesTheFirstFreeSlot) {
    TEngine& e = Make();
    ASSERT_EQ(e.AddSound("shot.wav", 0), 0);
    ASSERT_EQ(e.AddSound("boom.wav", 0), 1);
    delete e.Sounds[0];
    e.Sounds[0] = nullptr;
    // The search by name passes over the empty slot and still finds the sound at 1, instead of
    // loading it again into slot 0.
    EXPECT_EQ(e.AddSound("boom.wav", 0), 1);
    EXPECT_EQ(e.AddSound("shot.wav", 0), 0);
    EXPECT_EQ(e.Sounds[0]->Info.Id, 1900000);
}

TEST_F(SoundTest, WithoutASoundDeviceNothingPlays) {
    media::NullMediaConfig().soundDevice = false;
    TEngine& e = Make();
    EXPECT_EQ(e.Media.DirectSound, nullptr);
    EXPECT_EQ(e.AddSound("shot.wav", 0), -1);
    // Without a device even this call fails, whereas with one an index that names no sound counts
    // as success.
    EXPECT_FALSE(e.PlaySound(0, false, false, 0));
    EXPECT_FALSE(e.StopSound(0));
    EXPECT_TRUE(e.Sounds.empty());
}

TEST_F(SoundTest, PlayingAndStoppingByIndex) {
    TEngine& e = Make();
    const std::int32_t shot = e.AddSound("shot.wav", 0);
    media::ClearNullMediaCalls();

    // An index that names no sound plays nothing and is no failure.
    for (std::int32_t index : {-1, 1, 100}) {
        EXPECT_TRUE(e.PlaySound(index, false, false, 0));
        EXPECT_FALSE(e.StopSound(index));
    }
    EXPECT_TRUE(Calls("buffer.play").empty());

    EXPECT_FALSE(e.StopSound(shot));  // not playing
    ASSERT_TRUE(e.PlaySound(shot, false, false, 0));
    EXPECT_EQ(e.Sounds[0]->GetStatus() & media::kStatusPlaying, media::kStatusPlaying);
    EXPECT_TRUE(e.StopSound(shot));
    EXPECT_EQ(e.Sounds[0]->GetStatus(), 0u);

    // A sound that has played to its end is not stopped again.
    ASSERT_TRUE(e.PlaySound(shot, false, false, 0));
    // Moves the null backend's clock instead of waiting; 0.3 seconds are enough for the sound to
    // run out.
    media::AdvanceNullMediaClock(0.3);
    EXPECT_FALSE(e.StopSound(shot));

    ASSERT_TRUE(e.PlaySound(shot, false, true, 0));
    // A looped sound is still playing after any length of time, so the stop finds something to do.
    media::AdvanceNullMediaClock(10);
    EXPECT_TRUE(e.StopSound(shot));
}

TEST_F(SoundTest, PlayVolumeAppliesToThatPlayOnly) {
    TEngine& e = Make();
    const std::int32_t shot = e.AddSound("shot.wav", -2500);
    media::ClearNullMediaCalls();
    ASSERT_TRUE(e.PlaySound(shot, false, false, -1000));
    // The play volume is set before the start and the sound's own -2500 restored right after it.
    // Comparing the whole log fixes this order.
    EXPECT_EQ(media::NullMediaCalls(),
              (std::vector<std::string>{"buffer.volume 0 -1000", "buffer.play 0 once",
                                        "buffer.volume 0 -2500"}));
    EXPECT_EQ(e.Sounds[0]->Volume, -2500);

    // Restart stops and rewinds first.
    media::ClearNullMediaCalls();
    // A play volume of 0 leaves the buffer's volume alone: no volume call appears in the log.
    ASSERT_TRUE(e.PlaySound(shot, true, false, 0));
    EXPECT_EQ(media::NullMediaCalls(),
              (std::vector<std::string>{"buffer.stop 0", "buffer.play 0 once"}));
}

TEST_F(SoundTest, ARefusedPlayGivesFalseAndRaisesNothing) {
    TEngine& e = Make();
    const std::int32_t shot = e.AddSound("shot.wav", 0);
    // Set after the sound is loaded, so only the start is refused.
    media::NullMediaConfig().refusePlay = true;
    // Starts as true, so the check below passes only if the call really returned false.
    bool result = true;
    EXPECT_NO_THROW(result = e.PlaySound(shot, false, false, 0));
    EXPECT_FALSE(result);
    EXPECT_FALSE(e.StopSound(shot));
}

TEST_F(SoundTest, VolumeForOneSoundOrForAll) {
    TEngine& e = Make();
    ASSERT_EQ(e.AddSound("shot.wav", 0), 0);
    ASSERT_EQ(e.AddSound("boom.wav", 0), 1);
    // The rows build on each other, since both sounds keep their volumes between them. The fourth
    // clamps -20000 to -10000 for the first sound and still expects the -800 that the third gave
    // the second; the last clamps 500 to 0.
    struct Case {
        std::int32_t volume, index;
        std::int32_t shot, boom;
    } cases[] = {
        {-500, 1, 0, -500},         // one sound
        {-700, -1, -700, -700},     // every sound
        {-800, 7, -800, -800},      // beyond the list: every sound
        {-20000, 0, -10000, -800},  // clamped
        {500, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.volume << " at " << c.index);
        e.SetSoundVolume(c.volume, c.index);
        EXPECT_EQ(e.Sounds[0]->Volume, c.shot);
        EXPECT_EQ(e.Sounds[1]->Volume, c.boom);
    }
    // A removed sound's index sets every other sound.
    delete e.Sounds[0];
    // Index 0 is now inside the list but empty, which counts as naming no single sound.
    e.Sounds[0] = nullptr;
    e.SetSoundVolume(-300, 0);
    EXPECT_EQ(e.Sounds[1]->Volume, -300);
}

TEST_F(SoundTest, AnUnreadableWaveGivesASoundWithoutSamples) {
    // A file of zero bytes exists but holds no wave. The sound still gets its slot, and playing it
    // succeeds without starting anything, so there is nothing to stop.
    mediatest::WriteFile(folder / "Sound" / "empty.wav", {});
    TEngine& e = Make();
    const std::int32_t index = e.AddSound("empty.wav", 0);
    ASSERT_GE(index, 0);
    EXPECT_FALSE(e.Sounds[std::size_t(index)]->HasBuffer);
    EXPECT_TRUE(e.PlaySound(index, false, false, 0));
    EXPECT_FALSE(e.StopSound(index));
}

// Only PCM is played: another format tag would sound as noise.
TEST_F(SoundTest, OnlyPcmWavesGetTheirSamples) {
    // tag is the format number in the wave header, where 1 is PCM. list occurs with a playable and
    // an unplayable tag, so only the tag may decide whether samples are loaded.
    struct Case {
        const char* name;
        std::uint16_t tag;
        bool list, samples;
    } cases[] = {{"pcm.wav", 1, false, true},
                 {"listed.wav", 1, true, true},
                 {"float.wav", 3, false, false},
                 {"adpcm.wav", 2, true, false}};
    for (const Case& c : cases)
        mediatest::WriteFile(folder / "Sound" / c.name,
                             mediatest::ToneWaveWith(0.1, c.tag, c.list));
    TEngine& e = Make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int32_t index = e.AddSound(c.name, 0);
        ASSERT_GE(index, 0);
        EXPECT_EQ(e.Sounds[std::size_t(index)]->HasBuffer, c.samples);
        // Playing reports success for every row; only the status bit tells a sound with samples
        // from one without.
        EXPECT_TRUE(e.PlaySound(index, false, false, 0));
        EXPECT_EQ((e.Sounds[std::size_t(index)]->GetStatus() & media::kStatusPlaying) != 0,
                  c.samples);
    }
}
