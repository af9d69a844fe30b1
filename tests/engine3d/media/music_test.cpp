// Music and video on the null backend: one MIDI or MP3 file at a time, AVI
// beside them, the volume, stopping, load failures and a missing soundfont.
#include "tests/engine3d/media/mediafixture.h"

using MusicTest = MediaEngineTest;

// Each row checks both the result and the first logged call, so a file sent to the wrong player
// fails even when the result matches.
TEST_F(MusicTest, TheExtensionChoosesThePlayer) {
    TEngine& e = Make();
    struct Case {
        const char* file;
        bool result;
        const char* call;  // the first call it makes on the layer
    } cases[] = {
        {"song.mid", true, "midi.load "},   {"SONG.MID", true, "midi.load "},
        {"song.mp3", true, "graph.audio "}, {"Song.Mp3", true, "graph.audio "},
        {"clip.avi", true, "graph.video "}, {"song.wav", false, nullptr},
        {"song.midi", false, nullptr},      {"song", false, nullptr},
    };
    mediatest::WriteFile(folder / "Music" / "SONG.MID", mediatest::OneNoteMidi());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Without this, calls[0] could still belong to the row before.
        media::ClearNullMediaCalls();
        EXPECT_EQ(e.PlayMedia(Music(c.file), 0, 0), c.result);
        std::vector<std::string> calls = media::NullMediaCalls();
        // Starting a file may first stop the player of the previous row. Those entries depend on
        // the row order, so every entry containing "stop" is dropped before the first call is
        // examined.
        calls.erase(std::remove_if(
                        calls.begin(), calls.end(),
                        [](const std::string& s) { return s.find("stop") != std::string::npos; }),
                    calls.end());
        if (c.call) {
            ASSERT_FALSE(calls.empty());
            // rfind with position 0 matches only at the start of the entry, so this is a prefix
            // test; the file path that follows is left unchecked.
            EXPECT_EQ(calls[0].rfind(c.call, 0), 0u) << calls[0];
        } else {
            EXPECT_TRUE(calls.empty());
        }
    }
}

TEST_F(MusicTest, MidiStopsARunningMp3AndAviLeavesItRunning) {
    mediatest::WriteFile(folder / "Music" / "real.mp3", {0xFF, 0xFB, 0x90, 0x00});
    TEngine& e = Make();
    // The MP3 has to be running here, or the two missing stops checked below would prove nothing.
    ASSERT_TRUE(e.PlayMedia(Music("real.mp3"), 0, 0));

    media::ClearNullMediaCalls();
    EXPECT_TRUE(e.PlayMedia(Music("clip.avi"), 0, 0));
    EXPECT_TRUE(Calls("graph.stop").empty());
    EXPECT_TRUE(Calls("midi.stop").empty());

    media::ClearNullMediaCalls();
    ASSERT_TRUE(e.PlayMedia(Music("song.mid"), -600, 0));
    // One copy of the log serves both searches, because the iterators may be compared only within
    // the same vector.
    const std::vector<std::string> calls = media::NullMediaCalls();
    const auto stop = std::find(calls.begin(), calls.end(), "graph.stop");
    const auto load = std::find(calls.begin(), calls.end(), "midi.load " + Music("song.mid"));
    // A missing entry gives end(), which sorts after every real position; a lost load would then
    // pass the order check below.
    ASSERT_NE(stop, calls.end());
    ASSERT_NE(load, calls.end());
    EXPECT_LT(stop, load);
    // The volume of a MIDI start goes to both players, although only the MIDI player was asked to
    // load.
    EXPECT_TRUE(media::NullMediaCalled("midi.volume -600"));
    EXPECT_TRUE(media::NullMediaCalled("graph.volume -600"));
}

TEST_F(MusicTest, MusicVolumeGoesUnchangedToMidiAndClampedToTheGraph) {
    TEngine& e = Make();
    EXPECT_TRUE(e.SetMusicVolume(500));
    EXPECT_EQ(media::NullMediaCalls(),
              (std::vector<std::string>{"midi.volume 500", "graph.volume 0"}));

    // The switches are set before the second Make because the engine looks for its players while
    // it is built.
    media::NullMediaConfig().midiPlayer = false;
    media::NullMediaConfig().mediaGraph = false;
    // The reference e dangles from here on; only bare may be used below.
    delete engine;
    TEngine& bare = Make();
    EXPECT_FALSE(bare.SetMusicVolume(-100));
}

TEST_F(MusicTest, StopMediaSaysWhetherAnythingWasStopped) {
    TEngine& e = Make();
    EXPECT_FALSE(e.StopMedia());
    ASSERT_TRUE(e.PlayMedia(Music("song.mid"), 0, 0));
    EXPECT_TRUE(e.StopMedia());
    // The first stop used up what was playing, so a second has nothing left to report. The MP3
    // half repeats this for the graph.
    EXPECT_FALSE(e.StopMedia());
    mediatest::WriteFile(folder / "Music" / "real.mp3", {0xFF, 0xFB, 0x90, 0x00});
    ASSERT_TRUE(e.PlayMedia(Music("real.mp3"), 0, 0));
    EXPECT_TRUE(e.StopMedia());
    EXPECT_FALSE(e.StopMedia());
}

TEST_F(MusicTest, MidiLoadFailuresShowTheirErrorName) {
    TEngine& e = Make();
    struct Case {
        const char* file;
        // None lets the file itself cause the failure; the last row forces an error on a file that
        // otherwise loads.
        media::MidiError forced;
        const char* message;
    } cases[] = {
        {"missing.mid", media::MidiError::None, "DMUS_E_LOADER_FAILEDOPEN"},
        {"text.mid", media::MidiError::None, "DMUS_E_CANNOTREAD"},
        {"song.mid", media::MidiError::Failed, "E_FAIL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        messages.clear();
        media::NullMediaConfig().midiLoadError = c.forced;
        EXPECT_FALSE(e.PlayMedia(Music(c.file), 0, 0));
        // Comparing the whole list demands exactly one message for each failure.
        EXPECT_EQ(messages, std::vector<std::string>{c.message});
        EXPECT_TRUE(Calls("midi.play").empty());
    }
}

TEST_F(MusicTest, NoSoundfontMeansNoMusicButSound) {
    media::NullMediaConfig().midiPlayer = false;
    TEngine& e = Make();
    EXPECT_EQ(e.Media.MusicPerformance, nullptr);
    EXPECT_EQ(e.Media.MusicLoader, nullptr);
    EXPECT_FALSE(e.PlayMedia(Music("song.mid"), 0, 0));
    // A missing player is silent, unlike a load failure, which shows its error name.
    EXPECT_TRUE(messages.empty());
    EXPECT_NE(e.Media.DirectSound, nullptr);
    EXPECT_EQ(e.AddSound("shot.wav", 0), 0);
    EXPECT_TRUE(e.PlaySound(0, false, false, 0));
}

TEST_F(MusicTest, VideoNeedsTheGraphAndARenderControl) {
    TEngine& e = Make();
    // Without a render control there is nowhere to show it.
    EXPECT_FALSE(e.CreateVideoGraph(Music("clip.avi")));
    EXPECT_TRUE(media::NullMediaCalled("graph.video none " + Music("clip.avi")));
    media::NullMediaConfig().mediaGraph = false;
    delete engine;
    TEngine& bare = Make();
    EXPECT_FALSE(bare.CreateVideoGraph(Music("clip.avi")));
    // Without a graph PlayMedia still returns true for the AVI although CreateVideoGraph has just
    // failed; the MP3 reports the failure. Neither leaves anything to stop.
    EXPECT_TRUE(bare.PlayMedia(Music("clip.avi"), 0, 0));
    EXPECT_FALSE(bare.PlayMedia(Music("song.mp3"), 0, 0));
    EXPECT_FALSE(bare.StopMedia());
}

TEST_F(MusicTest, InitialisationsAreCountedAndBalanced) {
    // The counter is shared by the whole process, so the checks compare against its value at the
    // start rather than zero.
    const int before = media::MediaInitCount();
    TEngine& e = Make();
    EXPECT_EQ(e.ComInitCount, 2);  // music and video objects
    // Each AVI start adds one initialisation: 2 from the constructor and 200 from the loop give
    // 202.
    for (int i = 0; i < 200; ++i) EXPECT_NO_THROW(e.PlayMedia(Music("clip.avi"), 0, 0));
    EXPECT_EQ(e.ComInitCount, 202);
    EXPECT_EQ(media::MediaInitCount(), before + 202);
    delete engine;
    // Both pointers still name the deleted engine and are cleared so that nothing reaches it
    // afterwards.
    engine = nullptr;
    GameEngine = nullptr;
    EXPECT_EQ(media::MediaInitCount(), before);
}
