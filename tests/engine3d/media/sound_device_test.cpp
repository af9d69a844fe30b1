// The engine's sounds on the real backend: OpenAL's output, else its own
// null output. Skipped when no device opens at all.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine3d/core/engine.h"
#include "engine3d/core/mediaobjects.h"
#include "engine3d/objects/sound.h"
#include "platform/d3d9/d3d9test.h"
#include "tests/platform/media/mediatestdata.h"

namespace {

// Before the backend is chosen.
const bool environmentSet = [] {
    setenv("ALSOFT_DRIVERS", "pulse,null", 0);
    return true;
}();

}  // namespace

TEST(SoundEngineOpenAl, SoundsPlayOnTheDeviceAndEnd) {
    if (std::string(media::Backend().Name()) != "openal") GTEST_SKIP() << "no OpenAL output device";
    const auto folder =
        std::filesystem::path(REDUDE_TEST_OUTPUT_DIR) / "media" / "SoundEngineOpenAl";
    std::filesystem::remove_all(folder);
    mediatest::WriteFile(folder / "Sound" / "shot.wav", mediatest::ToneWave(0.2));
    ProgramFolder = folder.string();
    D3D9NullSettings settings;
    D3D9UseNullDevice(&settings);
    UsePlatformMedia();
    {
        TEngine engine;
        GameEngine = &engine;
        ASSERT_NE(engine.Media.DirectSound, nullptr);
        const std::int32_t shot = engine.AddSound("shot.wav", -1500);
        ASSERT_EQ(shot, 0);
        ASSERT_TRUE(engine.Sounds[0]->HasBuffer);
        EXPECT_EQ(engine.Sounds[0]->Volume, -1500);
        ASSERT_TRUE(engine.PlaySound(shot, false, false, 0));
        EXPECT_EQ(engine.Sounds[0]->GetStatus() & 1u, 1u);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (engine.Sounds[0]->GetStatus() != 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(engine.StopSound(shot));
        ASSERT_TRUE(engine.PlaySound(shot, false, true, 0));
        EXPECT_TRUE(engine.StopSound(shot));
        GameEngine = nullptr;
    }
    SetMediaBackend(nullptr);
    D3D9UseNullDevice(nullptr);
}
