// The settings record of "Software\Quendal" (registrysettings.h) and the
// main window: applied to the game's options and the window's controls at
// start-up (step 16), filled back from them at close.
#pragma once

#include <cstdint>

#include "app/registrysettings.h"

class TFMain;

// The shell's own options beside the game's (music is off at every start).
extern bool MusicOn;
extern std::int8_t VMusic;

// The record read at start-up; network play and the lobby read the
// services' addresses and the network port from it.
ShellSettings& StartupSettings();

// The players (a side on an outside engine gets it started), levels,
// options, sliders and buttons, and the engines' think limit. The record
// comes from ReadSettings, so every value is in its range.
void ApplySettings(TFMain& window, const ShellSettings& settings);

// The values the close writes, from the game's options and the controls
// (the player lists' positions, the sliders, the switch buttons); the
// read-only values are the start-up's.
ShellSettings CollectSettings(TFMain& window);
