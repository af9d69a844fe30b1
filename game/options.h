// The main window's option settings that the game reads (and in part
// writes): read from the settings at start-up and written at close by the
// shell. PhysicsOn is derived by the game from the others.
#pragma once

#include <cstdint>

namespace game {

struct TGameOptions {
    bool GrafikMode = false;  // the 3D view is shown; off: the 2D view
    bool SoundOn = true;
    std::int8_t VSound = 50;  // sound volume 0..50
    bool Animated = true;     // animated figures play their animations and effects
    bool AskLowFrameRate = true;
    bool ShowKO = true;  // board coordinates shown
    bool UseOpenLib = true;
    bool UseODEStatic = true;  // physics for static piece sets
    bool UseODEAnim = false;   // physics for animated piece sets
    bool UseAutoSave = true;
    bool Lernmodus = false;  // learning mode: threat and target marks
    float Scale = 1.0f;      // piece size / 100
    std::uint8_t SetFigW = 0;
    std::uint8_t SetFigS = 0;
    std::uint8_t Environment = 0;
    std::int16_t TexBrett = 0;  // board design 0..12
    std::int16_t TexFig = 0;    // piece material 0..16
    bool Reflections = true;    // the pieces' cube maps, while the card has cube textures
    bool PhysicsOn = false;
};

extern TGameOptions GameOptions;

}  // namespace game
