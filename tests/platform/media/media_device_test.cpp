// The real backends. OpenAL plays on the machine's output (or OpenAL's own
// null output, see CMakeLists.txt) and is skipped when none opens; the MIDI
// synthesizer renders into a buffer and needs no device at all.
// Unless the environment says otherwise, OpenAL falls back from PulseAudio to
// its own null output, and Qt runs offscreen when there is no display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QWindow>

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <cmath>
#include <thread>

#include "platform/base/sharedlib.h"
#include "platform/media/fluidmidi.h"
#include "platform/media/openalsound.h"
#include "platform/media/qtmediagraph.h"
#include "tests/platform/media/mediatestdata.h"

using namespace media;
using mediatest::TempFolder;

namespace {

// Polls until Done or 10 s have passed.
template <class F>
bool WaitFor(F done) {
    // The steady clock does not jump when the system time is changed. The condition is tested
    // before the deadline, so one that already holds returns without sleeping.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Takes the largest absolute value, so negative swings count too; an empty block gives 0.
float Peak(const std::vector<float>& samples) {
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    return peak;
}

// Set before any test opens a device or an application.
const bool environmentSet = [] {
    // The final 0 leaves a variable alone that is already set. This initialiser runs before main,
    // and so before any test body.
    setenv("ALSOFT_DRIVERS", "pulse,null", 0);
    if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return true;
}();

}  // namespace

TEST(SoundOpenAl, GeneratedWavePlaysThenStops) {
    auto device = OpenOpenAlDevice();
    if (!device) GTEST_SKIP() << "no OpenAL output device";
    TempFolder folder("openal");
    mediatest::WriteFile(folder.File("tone.wav"), mediatest::ToneWave(0.2));
    WaveData wave;
    std::string error;
    ASSERT_TRUE(ReadWaveFile(folder.File("tone.wav"), &wave, &error)) << error;
    auto buffer = device->CreateBuffer(wave.format, wave.samples);
    ASSERT_TRUE(buffer);

    // Volumes are hundredths of a decibel, from -10000 up to 0. A value outside is accepted and
    // clamped, not refused.
    EXPECT_TRUE(buffer->SetVolume(-20000));
    EXPECT_EQ(buffer->Volume(), -10000);
    EXPECT_TRUE(buffer->SetVolume(-600));
    ASSERT_TRUE(buffer->Play(false));
    // The mask ignores other status bits: playing must be set and looping must be clear.
    EXPECT_EQ(buffer->Status() & (kStatusPlaying | kStatusLooping), kStatusPlaying);
    // A buffer that does not loop falls back to status 0 by itself once its 0.2 s are over.
    EXPECT_TRUE(WaitFor([&] { return buffer->Status() == 0; }));

    ASSERT_TRUE(buffer->Play(true));
    // 300 ms is longer than the 0.2 s tone, so a buffer that is still playing afterwards must have
    // wrapped around.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(buffer->Status(), kStatusPlaying | kStatusLooping);
    buffer->Stop();
    EXPECT_EQ(buffer->Status(), 0u);
}

TEST(SoundOpenAl, UnsupportedFormatsGiveNoBuffer) {
    auto device = OpenOpenAlDevice();
    if (!device) GTEST_SKIP() << "no OpenAL output device";
    // A valid format to start from. Each bad one below changes a single field, so the refusal can
    // only come from that field.
    WaveFormat f = mediatest::Pcm16(1, 22050);
    std::vector<std::uint8_t> samples(400, 0);
    WaveFormat bits24 = f;
    bits24.bitsPerSample = 24;
    WaveFormat noChannels = f;
    noChannels.channels = 0;
    WaveFormat noRate = f;
    noRate.samplesPerSec = 0;
    for (const WaveFormat& bad : {bits24, noChannels, noRate})
        EXPECT_FALSE(device->CreateBuffer(bad, samples));
    // The format is good here, but one byte is less than a single 16-bit sample.
    EXPECT_FALSE(device->CreateBuffer(f, std::vector<std::uint8_t>(1, 0)));
}

TEST(SoundFluidSynth, OneNoteFileRendersNonSilentSamples) {
    std::string soundfont = FindSoundfont();
    if (soundfont.empty()) GTEST_SKIP() << "no General MIDI soundfont installed";
    auto midi = FluidMidiPlayer::Create(soundfont, false);
    ASSERT_TRUE(midi);
    TempFolder folder("fluid");
    mediatest::WriteFile(folder.File("note.mid"), mediatest::OneNoteMidi());
    // This file opens but holds no MIDI, unlike the missing one, and the two give different
    // errors. The good file is loaded afterwards, so the player must stay usable after failed
    // loads.
    mediatest::WriteFile(folder.File("text.mid"), std::vector<std::uint8_t>(20, 'x'));
    EXPECT_EQ(midi->Load(folder.File("text.mid")), MidiError::CannotRead);
    EXPECT_EQ(midi->Load(folder.File("missing.mid")), MidiError::FailedOpen);

    ASSERT_EQ(midi->Load(folder.File("note.mid")), MidiError::None);
    // Room for 512 frames of two channels.
    std::vector<float> block(2 * 512);
    // Nothing sounds before the file plays.
    ASSERT_TRUE(midi->Render(block.data(), 512));
    EXPECT_LT(Peak(block), 1e-4f);

    ASSERT_TRUE(midi->Play());
    EXPECT_TRUE(midi->Playing());
    float peak = 0;
    // 86 blocks of 512 frames, just under a second at 44100 Hz. The peak is kept over all of them
    // because the note need not sound in each block.
    for (int i = 0; i < 44100 / 512; ++i) {
        ASSERT_TRUE(midi->Render(block.data(), 512));
        peak = std::max(peak, Peak(block));
    }
    EXPECT_GT(peak, 1e-3f);

    EXPECT_TRUE(midi->Stop());
    EXPECT_FALSE(midi->Playing());
}

// Qt Multimedia (with Qt Network and PulseAudio) stays out of the process
// until the graph is first asked to play; the volume set before is kept.
TEST(SoundQtMultimedia, QtMultimediaIsLoadedAtTheFirstPlayback) {
    // RTLD_NOLOAD gives a handle only when the library is already in the process, so asking does
    // not load it.
    const auto loaded = [] { return dlopen("libQt6Multimedia.so.6", RTLD_NOW | RTLD_NOLOAD) != nullptr; };
    // The application object keeps references to argc and argv, so they are locals declared ahead
    // of it and outlive it.
    int argc = 1;
    char name[] = "media_device_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    ASSERT_FALSE(ProgramModulePath(kQtMediaModule).empty());
    // Holds only while nothing earlier in the process has loaded the library, so a test that plays
    // through Qt may break this one by running first.
    EXPECT_FALSE(loaded());
    auto graph = OpenQtMediaGraph();
    ASSERT_TRUE(graph);
    EXPECT_TRUE(graph->SetAudioVolume(-2000));
    // With nothing playing, Stop reports false, and it must not load the library just to find that
    // out.
    EXPECT_FALSE(graph->Stop());
    EXPECT_FALSE(loaded());
    TempFolder folder("qtlazy");
    // Playback fails for want of the file, yet the attempt alone is enough to load the library.
    EXPECT_FALSE(graph->PlayAudio(folder.File("missing.mp3")));
    EXPECT_TRUE(loaded());
    EXPECT_FALSE(graph->Stop());
    EXPECT_TRUE(graph->SetAudioVolume(-1000));
}

TEST(SoundQtMultimedia, FilesThatCannotBePlayedGiveFalse) {
    int argc = 1;
    char name[] = "media_device_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    auto graph = OpenQtMediaGraph();
    ASSERT_TRUE(graph);
    TempFolder folder("qtgraph");
    mediatest::WriteFile(folder.File("noise.mp3"), std::vector<std::uint8_t>(64, 0x5A));
    EXPECT_FALSE(graph->PlayAudio(folder.File("missing.mp3")));
    EXPECT_FALSE(graph->PlayAudio(folder.File("noise.mp3")));
    EXPECT_FALSE(graph->PlayVideo(folder.File("noise.mp3"), nullptr));
    // None of the failed attempts may leave the graph in a playing state.
    EXPECT_FALSE(graph->Stop());
    EXPECT_TRUE(graph->SetAudioVolume(-2000));
}

TEST(SoundQtMultimedia, PlayableFileRunsUntilStopped) {
    int argc = 1;
    char name[] = "media_device_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    auto graph = OpenQtMediaGraph();
    ASSERT_TRUE(graph);
    TempFolder folder("qtplay");
    mediatest::WriteFile(folder.File("tone.wav"), mediatest::ToneWave(1.0));
    // Which formats play depends on the plug-ins installed, so a refusal skips the test instead of
    // failing it.
    if (!graph->PlayAudio(folder.File("tone.wav")))
        GTEST_SKIP() << "no multimedia plug-in plays wave files";
    EXPECT_TRUE(graph->SetAudioVolume(-2000));
    // Stop comes well within the one-second tone and so finds something to stop; the second call
    // does not.
    EXPECT_TRUE(graph->Stop());
    EXPECT_FALSE(graph->Stop());
}

TEST(SoundQtMultimedia, VideoRunsInAChildOfTheRenderWindow) {
    int argc = 1;
    char name[] = "media_device_test";
    char* argv[] = {name, nullptr};
    // Windows need a QApplication here. Locals are destroyed in reverse order, so the graph goes
    // before the window that hosts its video, and the window before the application.
    QApplication app(argc, argv);
    QWindow window;
    window.resize(160, 120);
    window.show();
    auto graph = OpenQtMediaGraph();
    ASSERT_TRUE(graph);
    TempFolder folder("qtvideo");
    mediatest::WriteFile(folder.File("clip.avi"), mediatest::TinyAvi(20));
    // The same file is tried without a window first: there is no parent for the video, so it is
    // refused whatever plug-ins exist.
    EXPECT_FALSE(graph->PlayVideo(folder.File("clip.avi"), nullptr));
    if (!graph->PlayVideo(folder.File("clip.avi"), &window))
        GTEST_SKIP() << "no multimedia plug-in plays AVI";
    // A second video takes the place of the first.
    EXPECT_TRUE(graph->PlayVideo(folder.File("clip.avi"), &window));
    window.resize(200, 100);
    // Handles pending events, the resize among them, while the video is running; Stop must still
    // work afterwards.
    QCoreApplication::processEvents();
    EXPECT_TRUE(graph->Stop());
    EXPECT_FALSE(graph->Stop());
}
