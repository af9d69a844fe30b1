// The engine's sounds and video on the real backend: OpenAL's output, else
// its own null output, and Qt Multimedia. Skipped when no device opens.
#include <gtest/gtest.h>

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine3d/core/engine.h"
#include "engine3d/core/mediaobjects.h"
#include "engine3d/objects/sound.h"
#include "platform/d3d9/d3d9test.h"
#include "platform/d3d9/glwindow.h"
#include "tests/platform/media/mediatestdata.h"

namespace {

// Before the backend is chosen.
const bool environmentSet = [] {
    // The last argument 0 keeps a value that is already set, so the caller's environment wins.
    // Otherwise OpenAL Soft tries PulseAudio first and then its silent output.
    setenv("ALSOFT_DRIVERS", "pulse,null", 0);
    // Lets QApplication start on a machine without a display.
    if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return true;
}();

}  // namespace

TEST(SoundEngineOpenAl, SoundsPlayOnTheDeviceAndEnd) {
    if (std::string(media::Backend().Name()) != "openal") GTEST_SKIP() << "no OpenAL output device";
    const auto folder =
        std::filesystem::path(REDUDE_TEST_OUTPUT_DIR) / "media" / "SoundEngineOpenAl";
    // Files left by an earlier run must not take part in this one.
    std::filesystem::remove_all(folder);
    mediatest::WriteFile(folder / "Sound" / "shot.wav", mediatest::ToneWave(0.2));
    ProgramFolder = folder.string();
    D3D9NullSettings settings;
    D3D9UseNullDevice(&settings);
    // The real backend has to be in place before the engine is built, because the engine creates
    // its sound objects in its constructor.
    UsePlatformMedia();
    {
        // The inner block ends the engine's life before the backend and the null device are put
        // back.
        TEngine engine;
        GameEngine = &engine;
        ASSERT_NE(engine.Media.DirectSound, nullptr);
        const std::int32_t shot = engine.AddSound("shot.wav", -1500);
        ASSERT_EQ(shot, 0);
        ASSERT_TRUE(engine.Sounds[0]->HasBuffer);
        EXPECT_EQ(engine.Sounds[0]->Volume, -1500);
        ASSERT_TRUE(engine.PlaySound(shot, false, false, 0));
        EXPECT_EQ(engine.Sounds[0]->GetStatus() & 1u, 1u);
        // The tone lasts 0.2 seconds; the limit of 10 seconds keeps a sound that never ends from
        // hanging the test.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (engine.Sounds[0]->GetStatus() != 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // False only if the tone really ended by itself; a sound still playing at the limit would
        // be stopped here and give true.
        EXPECT_FALSE(engine.StopSound(shot));
        // Looped, so it is still playing when the stop arrives, however late that is.
        ASSERT_TRUE(engine.PlaySound(shot, false, true, 0));
        EXPECT_TRUE(engine.StopSound(shot));
        GameEngine = nullptr;
    }
    SetMediaBackend(nullptr);
    D3D9UseNullDevice(nullptr);
}

TEST(SoundEngineVideo, AnAviRunsInTheRenderControl) {
    if (std::string(media::Backend().Name()) != "openal") GTEST_SKIP() << "no OpenAL output device";
    int argc = 1;
    char name[] = "engine3d_media_device_tests";
    char* argv[] = {name, nullptr};
    // Qt needs the application object before any widget, and argc and argv must outlive it.
    QApplication app(argc, argv);
    const auto folder =
        std::filesystem::path(REDUDE_TEST_OUTPUT_DIR) / "media" / "SoundEngineVideo";
    std::filesystem::remove_all(folder);
    mediatest::WriteFile(folder / "clip.avi", mediatest::TinyAvi(20));
    const std::string clip = (folder / "clip.avi").string();
    ProgramFolder = folder.string();
    D3D9NullSettings settings;
    D3D9UseNullDevice(&settings);
    UsePlatformMedia();
    {
        TEngine engine;
        GameEngine = &engine;
        ASSERT_NE(engine.Media.VideoGraph, nullptr);
        GLWindow window;
        window.resize(160, 120);
        window.show();
        engine.RenderControl = &window;
        if (!engine.CreateVideoGraph(clip)) GTEST_SKIP() << "no multimedia plug-in plays AVI";
        EXPECT_TRUE(engine.PlayMedia(clip, 0, 0));
        EXPECT_TRUE(engine.SetMusicVolume(-1000));
        EXPECT_TRUE(engine.StopMedia());
        EXPECT_FALSE(engine.StopMedia());
        // The window is declared after the engine and so destroyed before it; the engine must not
        // keep its address.
        engine.RenderControl = nullptr;
        GameEngine = nullptr;
    }
    SetMediaBackend(nullptr);
    D3D9UseNullDevice(nullptr);
}
