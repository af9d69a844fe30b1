// An engine on the null device and the media layer's null backend, in a
// program folder of its own with generated sounds and music.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine3d/core/engine.h"
#include "engine3d/core/mediaobjects.h"
#include "platform/base/gui/messagebox.h"
#include "platform/d3d9/d3d9test.h"
#include "platform/media/nullmedia.h"
#include "tests/platform/media/mediatestdata.h"
#include "tests/engine3d/support/testfolder.h"

// SetUp() prepares the null backends and the files but no engine. A test first adjusts the
// settings, then calls Make(), and reads what the engine did through Calls() and the collected
// messages.
class MediaEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        media::ResetNullMedia();
        UsePlatformMedia();
        folder = MakeTestProgramFolder("media");
        mediatest::WriteFile(folder / "Sound" / "shot.wav", mediatest::ToneWave(0.2));
        mediatest::WriteFile(folder / "Sound" / "Boom.wav", mediatest::ToneWave(0.5));
        mediatest::WriteFile(folder / "Music" / "song.mid", mediatest::OneNoteMidi());
        // Plain letters under a music name, so the file exists but has no MIDI header.
        mediatest::WriteFile(folder / "Music" / "text.mid", std::vector<std::uint8_t>(32, 'x'));
        mediatest::WriteFile(folder / "Music" / "song.mp3", std::vector<std::uint8_t>(64, 0x5A));
        mediatest::WriteFile(folder / "Music" / "clip.avi", mediatest::TinyAvi(2));
        // Takes the address of the member, so the null device is tied to this fixture until
        // TearDown() passes null.
        D3D9UseNullDevice(&settings);
        SetMessageBoxHandler([this](std::string_view text) { messages.emplace_back(text); });
    }
    void TearDown() override {
        // The engine goes first, while the device and media backends it was made with are still in
        // place.
        delete engine;
        engine = nullptr;
        GameEngine = nullptr;
        D3D9UseNullDevice(nullptr);
        SetMediaBackend(nullptr);
        SetMessageBoxHandler(nullptr);
        media::ResetNullMedia();
    }
    // Null-backend settings take effect for engines made afterwards.
    TEngine& Make() {
        engine = new TEngine();
        GameEngine = engine;
        // Drops what making the engine recorded, so that Calls() starts with the test's own
        // actions.
        media::ClearNullMediaCalls();
        return *engine;
    }
    std::string Music(const std::string& name) const { return (folder / "Music" / name).string(); }
    // The recorded media calls that start with Prefix.
    static std::vector<std::string> Calls(const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& call : media::NullMediaCalls())
            if (call.rfind(prefix, 0) == 0) out.push_back(call);
        return out;
    }

    D3D9NullSettings settings;
    std::filesystem::path folder;
    TEngine* engine = nullptr;
    std::vector<std::string> messages;
};
