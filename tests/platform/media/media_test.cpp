// The layer's own logic on the null backend: volumes, the wave reader, the
// MIDI file check, the null objects and the counted initialisation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/media/media.h"
#include "platform/media/nullmedia.h"
#include "tests/platform/media/mediatestdata.h"

using namespace media;
using mediatest::TempFolder;

namespace {

// The settings, the clock and the record of calls are shared by the whole process. Resetting on
// both sides keeps a refusal set by one test from reaching the next, even when a test leaves early
// on a failed assertion.
class NullMediaTest : public ::testing::Test {
protected:
    void SetUp() override { ResetNullMedia(); }
    void TearDown() override { ResetNullMedia(); }
};

}  // namespace

// The gain is 10 to the power of volume / 2000: -2000 gives 0.1 and -1000 gives 0.316.
// VolumeToGain clamps its input as well, so 500 yields 1.0 and -20000 yields the same 1e-5 as
// -10000.
TEST(MediaVolume, ClampAndGain) {
    struct Case {
        std::int32_t volume, clamped;
        double gain;
    } cases[] = {
        {0, 0, 1.0},
        {500, 0, 1.0},
        {-2000, -2000, 0.1},
        {-1000, -1000, 0.316227766},
        {-10000, -10000, 1e-5},
        {-20000, -10000, 1e-5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        EXPECT_EQ(ClampVolume(c.volume), c.clamped);
        // The tolerance scales with the expected gain, so 1e-5 is checked as strictly as 1.0.
        EXPECT_NEAR(VolumeToGain(c.volume), c.gain, c.gain * 1e-6);
    }
}

TEST(WaveFile, ReadsTheFormatAndTheSamplesAfterTheDataTag) {
    WaveFormat stereo8;
    stereo8.channels = 2;
    stereo8.samplesPerSec = 11025;
    // The derived fields have to agree with the others: 2 channels of 1 byte make a block of 2,
    // and 11025 * 2 = 22050 bytes per second.
    stereo8.avgBytesPerSec = 22050;
    stereo8.blockAlign = 2;
    stereo8.bitsPerSample = 8;
    std::vector<std::uint8_t> samples = {1, 2, 3, 4, 5, 6};
    // The variants below patch this layout by offset: the RIFF header takes 12 bytes and the
    // format chunk 24, so the data tag is at 36, its size at 40 and the samples start at 44.
    std::vector<std::uint8_t> plain = BuildWave(stereo8, samples);

    // A LIST chunk between "fmt " and "data" is passed over by the search.
    std::vector<std::uint8_t> withList(plain.begin(), plain.begin() + 36);
    const char list[] = "LIST\x04\0\0\0INFO";
    // Copies 12 bytes, the tag, the size and the 4-byte body, and leaves out the terminating zero
    // of the literal.
    withList.insert(withList.end(), list, list + 12);
    withList.insert(withList.end(), plain.begin() + 36, plain.end());

    // The data chunk claims 100 bytes and holds 6.
    std::vector<std::uint8_t> shortData = plain;
    // The low byte of the little-endian size field. The reader is expected to return the bytes
    // that are there instead of failing.
    shortData[40] = 100;

    std::vector<std::uint8_t> noData = plain;
    // Overwrites only the tag, so the samples are still present but cannot be found.
    std::memcpy(&noData[36], "junk", 4);

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool ok;
        std::size_t sampleBytes;
    } cases[] = {
        {"plain", plain, true, 6},
        {"list chunk", withList, true, 6},
        {"short data", shortData, true, 6},
        {"no data tag", noData, false, 0},
        {"truncated header", std::vector<std::uint8_t>(plain.begin(), plain.begin() + 30), false,
         0},
        {"empty", {}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaveData wave;
        std::string error;
        ASSERT_EQ(ParseWave(c.bytes, &wave, &error), c.ok);
        if (!c.ok) {
            // A refusal must come with a reason, and there is no wave to inspect after it.
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(wave.format.formatTag, 1);
        EXPECT_EQ(wave.format.channels, 2);
        EXPECT_EQ(wave.format.samplesPerSec, 11025u);
        EXPECT_EQ(wave.format.avgBytesPerSec, 22050u);
        EXPECT_EQ(wave.format.blockAlign, 2);
        EXPECT_EQ(wave.format.bitsPerSample, 8);
        ASSERT_EQ(wave.samples.size(), c.sampleBytes);
        // Each readable variant must yield the same six bytes, so neither the LIST body nor
        // anything past the end of the file gets into the samples.
        EXPECT_EQ(wave.samples, samples);
    }
}

TEST(WaveFile, MissingFileIsAnError) {
    TempFolder folder("wave");
    WaveData wave;
    std::string error;
    EXPECT_FALSE(ReadWaveFile(folder.File("none.wav"), &wave, &error));
    // The message has to name the file, so that a user can tell which one is missing.
    EXPECT_NE(error.find("none.wav"), std::string::npos);

    mediatest::WriteFile(folder.File("tone.wav"), mediatest::ToneWave(0.1));
    ASSERT_TRUE(ReadWaveFile(folder.File("tone.wav"), &wave, &error)) << error;
    // 0.1 s at 22050 Hz is 2205 samples of 2 bytes each.
    EXPECT_EQ(wave.samples.size(), 2205u * 2);
}

TEST(MidiFile, CheckTellsOpenFailuresFromUnreadableFiles) {
    TempFolder folder("midi");
    mediatest::WriteFile(folder.File("note.mid"), mediatest::OneNoteMidi());
    mediatest::WriteFile(folder.File("text.mid"),
                         {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!'});
    // An empty file still opens, so it counts as unreadable and not as a failed open.
    mediatest::WriteFile(folder.File("empty.mid"), {});
    std::vector<std::uint8_t> badLength = mediatest::OneNoteMidi();
    // The low byte of the big-endian header length, which is 6 in a standard MIDI file. With 2 the
    // header is too short for its three 16-bit fields.
    badLength[7] = 2;
    mediatest::WriteFile(folder.File("badlength.mid"), badLength);

    struct Case {
        const char* file;
        MidiError expected;
    } cases[] = {
        {"note.mid", MidiError::None},
        {"missing.mid", MidiError::FailedOpen},
        {"text.mid", MidiError::CannotRead},
        {"empty.mid", MidiError::CannotRead},
        {"badlength.mid", MidiError::CannotRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(CheckMidiFile(folder.File(c.file)), c.expected);
    }
}

TEST_F(NullMediaTest, EnvironmentSelectsTheNullBackend) {
    // The test sets no variable itself, so the run has to select the backend. The other tests of
    // this fixture rely on it too.
    EXPECT_STREQ(Backend().Name(), "null");
}

TEST_F(NullMediaTest, BufferPlaysForTheLengthOfItsSamples) {
    auto device = Backend().OpenSoundDevice();
    ASSERT_TRUE(device);
    // 0.2 s of 16-bit mono at 22050 Hz.
    std::vector<std::uint8_t> samples = mediatest::ToneSamples(22050, 0.2);
    auto buffer = device->CreateBuffer(mediatest::Pcm16(1, 22050), samples);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->Status(), 0u);
    EXPECT_EQ(buffer->Volume(), 0);

    ASSERT_TRUE(buffer->Play(false));
    EXPECT_EQ(buffer->Status(), kStatusPlaying);
    // The null clock moves only when told to, so the tests neither wait nor depend on the
    // machine's speed.
    AdvanceNullMediaClock(0.15);
    // A second play of a playing buffer goes on from where it is.
    ASSERT_TRUE(buffer->Play(false));
    // 0.15 + 0.1 = 0.25 s is past the end of the 0.2 s buffer. Had the second Play started over,
    // only 0.1 s would have passed and the buffer would still be playing.
    AdvanceNullMediaClock(0.1);
    EXPECT_EQ(buffer->Status(), 0u);

    ASSERT_TRUE(buffer->Play(true));
    // Fifty times the length of the samples: a looping buffer does not end by itself.
    AdvanceNullMediaClock(10);
    EXPECT_EQ(buffer->Status(), kStatusPlaying | kStatusLooping);
    buffer->Stop();
    EXPECT_EQ(buffer->Status(), 0u);

    // Played again after a stop it runs its full length.
    ASSERT_TRUE(buffer->Play(false));
    // 0.15 s is still inside the 0.2 s, which holds only if the time played before the stop no
    // longer counts.
    AdvanceNullMediaClock(0.15);
    EXPECT_EQ(buffer->Status(), kStatusPlaying);
}

TEST_F(NullMediaTest, BufferVolumeIsClamped) {
    auto device = Backend().OpenSoundDevice();
    auto buffer =
        device->CreateBuffer(mediatest::Pcm16(1, 22050), mediatest::ToneSamples(22050, 0.1));
    ASSERT_TRUE(buffer);
    // The first element names the pair type, and the other two braces take it over.
    for (auto [given, kept] : {std::pair{-2000, -2000}, {-20000, -10000}, {500, 0}}) {
        EXPECT_TRUE(buffer->SetVolume(given));
        EXPECT_EQ(buffer->Volume(), kept);
    }
}

TEST_F(NullMediaTest, SettingsTakeObjectsAwayAndRefuse) {
    // Refusing to play does not affect creation: the buffer is made as usual, and only Play fails
    // and leaves the status at 0.
    NullMediaConfig().refusePlay = true;
    auto device = Backend().OpenSoundDevice();
    auto buffer =
        device->CreateBuffer(mediatest::Pcm16(1, 22050), mediatest::ToneSamples(22050, 0.1));
    ASSERT_TRUE(buffer);
    EXPECT_FALSE(buffer->Play(false));
    EXPECT_EQ(buffer->Status(), 0u);

    // Set after the device was opened and still obeyed, so the setting is looked up at each
    // creation and not fixed when the device opens.
    NullMediaConfig().refuseBuffers = true;
    EXPECT_FALSE(
        device->CreateBuffer(mediatest::Pcm16(1, 22050), mediatest::ToneSamples(22050, 0.1)));
    // With these off, the three open functions give null, which is how a machine without the
    // hardware or the libraries looks to a caller.
    NullMediaConfig().soundDevice = false;
    NullMediaConfig().midiPlayer = false;
    NullMediaConfig().mediaGraph = false;
    EXPECT_FALSE(Backend().OpenSoundDevice());
    EXPECT_FALSE(Backend().OpenMidiPlayer());
    EXPECT_FALSE(Backend().OpenMediaGraph());
}

TEST_F(NullMediaTest, MidiPlayerChecksTheFileAndRecordsItsCalls) {
    TempFolder folder("nullmidi");
    mediatest::WriteFile(folder.File("note.mid"), mediatest::OneNoteMidi());
    auto midi = Backend().OpenMidiPlayer();
    ASSERT_TRUE(midi);

    EXPECT_EQ(midi->Load(folder.File("missing.mid")), MidiError::FailedOpen);
    // A failed load leaves nothing to play.
    EXPECT_FALSE(midi->Play());
    ASSERT_EQ(midi->Load(folder.File("note.mid")), MidiError::None);
    ASSERT_TRUE(midi->Play());
    EXPECT_TRUE(midi->Playing());
    EXPECT_TRUE(midi->SetVolume(500));
    // The record shows the volume as it was passed, not clamped, unlike that of the graph in the
    // next test.
    EXPECT_TRUE(NullMediaCalled("midi.volume 500"));
    EXPECT_TRUE(midi->Stop());
    EXPECT_FALSE(midi->Stop());

    // The forced error wins over the file's content: the same file loaded without trouble above.
    NullMediaConfig().midiLoadError = MidiError::CannotRead;
    EXPECT_EQ(midi->Load(folder.File("note.mid")), MidiError::CannotRead);
}

TEST_F(NullMediaTest, GraphPlaysFilesThatExistAndReportsWhatItStopped) {
    TempFolder folder("nullgraph");
    // Three arbitrary bytes will do, because the null graph asks whether the file exists and does
    // not decode it.
    mediatest::WriteFile(folder.File("song.mp3"), {1, 2, 3});
    auto graph = Backend().OpenMediaGraph();
    ASSERT_TRUE(graph);
    EXPECT_FALSE(graph->Stop());
    EXPECT_FALSE(graph->PlayAudio(folder.File("missing.mp3")));
    // The failed PlayAudio must not count as playing, or Stop would return true here.
    EXPECT_FALSE(graph->Stop());
    EXPECT_TRUE(graph->PlayAudio(folder.File("song.mp3")));
    EXPECT_TRUE(graph->SetAudioVolume(500));
    // The graph clamps before it records, so 500 shows up as 0.
    EXPECT_TRUE(NullMediaCalled("graph.volume 0"));
    EXPECT_TRUE(graph->Stop());
    EXPECT_FALSE(graph->Stop());

    // Takes effect on a graph that is already open, for audio and video alike.
    NullMediaConfig().refuseMedia = true;
    EXPECT_FALSE(graph->PlayAudio(folder.File("song.mp3")));
    EXPECT_FALSE(graph->PlayVideo(folder.File("song.mp3"), nullptr));
}

TEST_F(NullMediaTest, InitialisationsAreCounted) {
    // Counts are compared with the value at the start, so the test does not depend on
    // initialisations made elsewhere in the process.
    int before = MediaInitCount();
    ASSERT_TRUE(InitialiseMedia());
    ASSERT_TRUE(InitialiseMedia());
    EXPECT_EQ(MediaInitCount(), before + 2);
    // A failed call must leave the count alone even when earlier ones succeeded. Its caller
    // therefore owes no UninitialiseMedia, and two calls are enough to get back to the start.
    NullMediaConfig().initialiseFails = true;
    EXPECT_FALSE(InitialiseMedia());
    EXPECT_EQ(MediaInitCount(), before + 2);
    UninitialiseMedia();
    UninitialiseMedia();
    EXPECT_EQ(MediaInitCount(), before);
}
