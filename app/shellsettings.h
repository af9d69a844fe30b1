// The settings the start-up applies (step 16): one record of the values read
// from "Software\Quendal", with their defaults, and its application to the
// game's options and the main window's controls. The registry reader fills
// the record; until it does, start-up applies the defaults.
#pragma once

#include <cstdint>

class TFMain;

struct ShellSettings {
    int PlayerWhite = 0;  // list positions: 0 human, 1 built-in, 2.. engines
    int PlayerBlack = 6;
    int LevelWhite = 4;
    int LevelBlack = 4;
    int Scale = 140;  // piece size in hundredths
    int Zughoehe = 1;
    int VMusic = 50;
    int VSound = 50;
    bool Animated = true;
    int AnimSpeed = 8;
    bool ShowKO = true;
    bool UseOpenLib = true;
    bool Show2DView = false;
    bool UseODEStatic = true;
    bool UseODEAnim = false;
    bool UseAutoSave = true;
    bool Lernmodus = false;
    bool Fenstermodus = false;
    int Helligkeit = 170;
    bool MirrorBrett = true;
    bool Reflections = true;
    bool Schatten = true;
    bool AskLowFrameRate = true;
    int TexBrett = 1;
    int SetFigW = 2;
    int SetFigS = 2;
    int TexFig = 2;
    bool ShowStatistik = false;
    int Environment = 1;
    bool ExceptFireWall = false;
};

// The shell's own options beside the game's (music is off at every start).
extern bool MusicOn;
extern std::int8_t VMusic;

// The record start-up applies; tests set it.
ShellSettings& StartupSettings();

// The players (a side on an outside engine gets it started), levels,
// options, sliders and buttons; the firewall exception once. A player
// position outside the lists becomes White's 0 and Black's 1, and both
// sides computers make White human.
void ApplySettings(TFMain& window, ShellSettings& settings, int engineCount);
