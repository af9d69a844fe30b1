// The game's settings in the registry key "Software\Quendal" (the shared
// format that tressick reads too): one record, read once at start-up with
// every value's default and bounds, written once at close. Every value is a
// string: numbers as decimal text, Booleans "0" or "1". A missing value, or
// one that holds no number, gives the default; a Boolean is true when its
// number is not 0.
//
// The player choice is read from "PlayerWhite" and "PlayerBlack" but written
// as "PWhite" and "PBlack" (the fault report reads those), so a start sees
// the stored choice only when somebody wrote the two read names; start-up
// makes White human and Black a computer player anyway.
//
// "LobbyURL", "ReportURL", "HomepageURL", "NetPort" and "EngineThinkLimit"
// are only read: the writer touches nothing but its own values, so entries
// made by hand survive.
#pragma once

#include <cstdint>
#include <string>

class TRegistry;

inline constexpr const char* SettingsKey = "Software\\Quendal";
inline constexpr const char* SettingsVersion = "4.31";

struct ShellSettings {
    // List positions: 0 human, 1 the built-in player, 2.. the outside engines.
    int PlayerWhite = 0;
    int PlayerBlack = 6;
    std::int16_t LevelWhite = 4;  // 1..9
    std::int16_t LevelBlack = 4;
    float Scale = 1.4f;       // piece size factor; stored in hundredths
    int Zughoehe = 1;         // move height 0..10
    std::int8_t VMusic = 50;  // volumes 0..50
    std::int8_t VSound = 50;
    bool Animated = true;
    int AnimSpeed = 8;  // 1..11
    bool ShowKO = true;
    bool UseOpenLib = true;
    bool Show2DView = false;
    bool UseODEStatic = true;
    bool UseODEAnim = false;
    bool UseAutoSave = true;
    bool Lernmodus = false;
    bool Fenstermodus = false;
    int Helligkeit = 170;  // 0..200
    bool MirrorBrett = true;
    bool Reflections = true;
    bool Schatten = true;
    bool AskLowFrameRate = true;
    std::int16_t TexBrett = 1;  // board design 0..12
    std::uint8_t SetFigW = 2;   // piece sets 0..10
    std::uint8_t SetFigS = 2;
    std::int16_t TexFig = 2;  // piece material 0..16
    bool ShowStatistik = false;
    std::uint8_t Environment = 1;  // scene 0..11, 0 the plain 2D view
    bool ExceptFireWall = false;

    // Written at close only (music is off at every start).
    bool GrafikMode = false;
    bool MusicOn = false;
    std::int32_t FPS = 0;

    // Read only; empty means the service is not set up.
    std::string LobbyURL;
    std::string ReportURL;
    std::string HomepageURL;
    int NetPort = 20000;
    int EngineThinkLimit = 300;  // seconds

    // Sound effects are on while their volume is above 0.
    bool SoundOn() const { return VSound > 0; }
    bool operator==(const ShellSettings&) const = default;
};

// The values of Key (opened at "Software\Quendal"; a key that is not open
// reads as empty), each brought into its range. Player positions outside 0 ..
// engineCount + 1 become 0 for White and 1 for Black; with both then above 0,
// White's becomes 0.
ShellSettings ReadSettings(const TRegistry& key, int engineCount);

// The values of the close, in their order, written to the file at once;
// False when that failed.
bool WriteSettings(TRegistry& key, const ShellSettings& settings);

// Once per user: asks for the firewall exception (which does nothing here)
// and stores "ExceptFireWall" = "1" at once, whatever the answer.
void AddFirewallExceptionOnce(TRegistry& key, ShellSettings& settings,
                              const std::string& programFolder);
