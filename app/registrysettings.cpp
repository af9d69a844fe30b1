/*
 * Turns the string values of one registry key into a ShellSettings record and back. Reading takes
 * the record's own initialiser as the default for a missing value, then bounds the number, either
 * by clamping it to the nearer end or by replacing it with a fixed value. That replacement may
 * differ from the default. Writing sends each value through one helper that remembers failures,
 * and flushes at the end.
 */
#include "app/registrysettings.h"

#include <algorithm>

#include "engine3d/core/system.h"
#include "platform/base/pascal.h"
#include "platform/base/registry.h"

namespace {

int Number(const TRegistry& key, const char* name, int def) {
    const auto text = key.ReadString(name);
    return text ? StrToIntDef(*text, def) : def;
}

// The default passes through Number as 1 or 0. "2" therefore reads as true, while "yes" is no
// number and gives def.
bool Flag(const TRegistry& key, const char* name, bool def) {
    return Number(key, name, def ? 1 : 0) != 0;
}

// The value when it lies in lo .. hi, else Outside.
int Within(int value, int lo, int hi, int outside) {
    return value >= lo && value <= hi ? value : outside;
}

// Trimming makes an entry of blanks alone empty, so it counts as not set up.
std::string Text(const TRegistry& key, const char* name) {
    return Trim(key.ReadString(name).value_or(""));
}

}  // namespace

ShellSettings ReadSettings(const TRegistry& key, int engineCount) {
    ShellSettings s;
    // With three outside engines the positions run from 0 to 4, the engines at 2, 3 and 4. Black's
    // default of 6 then lies outside and becomes 1. A negative count is taken as no engines.
    const int lastPlayer = std::max(engineCount, 0) + 1;
    s.PlayerWhite = Within(Number(key, "PlayerWhite", s.PlayerWhite), 0, lastPlayer, 0);
    s.PlayerBlack = Within(Number(key, "PlayerBlack", s.PlayerBlack), 0, lastPlayer, 1);
    // Runs after both bounds because Black's replacement counts too: a stored White of 2 with a
    // Black beyond the list ends as 0 and 1.
    if (s.PlayerWhite > 0 && s.PlayerBlack > 0) s.PlayerWhite = 0;
    // Outside the nine strengths either level becomes 1, each on its own.
    s.LevelWhite = std::int16_t(Within(Number(key, "LevelWhite", s.LevelWhite), 1, 9, 1));
    s.LevelBlack = std::int16_t(Within(Number(key, "LevelBlack", s.LevelBlack), 1, 9, 1));
    // The figure-size slider's range, 8 .. 14 tenths.
    s.Scale = float(std::clamp(Number(key, "Scale", int(Round(double(s.Scale) * 100.0))), 80, 140)) / 100.0f;
    // Amounts are clamped, so 15 becomes 10 here. Numbers that select a table row go through
    // Within instead, since the nearest row would be an arbitrary choice.
    s.Zughoehe = std::clamp(Number(key, "Zughoehe", s.Zughoehe), 0, 10);
    // The sliders end at 50; more would be a positive volume in hundredths of a dB.
    s.VMusic = std::int8_t(std::clamp(Number(key, "VMusic", s.VMusic), 0, 50));
    // The clamp works on the int before the cast: 300 becomes 50, where a bare cast to eight bits
    // would give 44.
    s.VSound = std::int8_t(std::clamp(Number(key, "VSound", s.VSound), 0, 50));
    s.Animated = Flag(key, "Animated", s.Animated);
    s.AnimSpeed = std::clamp(Number(key, "AnimSpeed", s.AnimSpeed), 1, 11);
    s.ShowKO = Flag(key, "ShowKO", s.ShowKO);
    s.UseOpenLib = Flag(key, "UseOpenLib", s.UseOpenLib);
    s.Show2DView = Flag(key, "Show2DView", s.Show2DView);
    s.UseODEStatic = Flag(key, "UseODEStatic", s.UseODEStatic);
    s.UseODEAnim = Flag(key, "UseODEAnim", s.UseODEAnim);
    s.UseAutoSave = Flag(key, "UseAutoSave", s.UseAutoSave);
    s.Lernmodus = Flag(key, "Lernmodus", s.Lernmodus);
    s.Fenstermodus = Flag(key, "Fenstermodus", s.Fenstermodus);
    s.Helligkeit = std::clamp(Number(key, "Helligkeit", s.Helligkeit), 0, 200);
    s.MirrorBrett = Flag(key, "MirrorBrett", s.MirrorBrett);
    s.Reflections = Flag(key, "Reflections", s.Reflections);
    s.Schatten = Flag(key, "Schatten", s.Schatten);
    s.AskLowFrameRate = Flag(key, "AskLowFrameRate", s.AskLowFrameRate);
    // A missing value gives design 1, one out of range gives design 0.
    s.TexBrett = std::int16_t(Within(Number(key, "TexBrett", s.TexBrett), 0, 12, 0));
    // A piece set outside the table's eleven would leave the board without
    // pieces: it becomes the default set.
    s.SetFigW = std::uint8_t(Within(Number(key, "SetFigW", s.SetFigW), 0, 10, 2));
    s.SetFigS = std::uint8_t(Within(Number(key, "SetFigS", s.SetFigS), 0, 10, 2));
    // The material indexes the 17-row table.
    s.TexFig = std::int16_t(Within(Number(key, "TexFig", s.TexFig), 0, 16, 0));
    s.ShowStatistik = Flag(key, "ShowStatistik", s.ShowStatistik);
    s.Environment = std::uint8_t(Within(Number(key, "Environment", s.Environment), 0, 11, 1));
    s.ExceptFireWall = Flag(key, "ExceptFireWall", s.ExceptFireWall);

    s.LobbyURL = Text(key, "LobbyURL");
    s.ReportURL = Text(key, "ReportURL");
    s.HomepageURL = Text(key, "HomepageURL");
    s.NetPort = Within(Number(key, "NetPort", s.NetPort), 1, 65535, 20000);
    const int limit = Number(key, "EngineThinkLimit", s.EngineThinkLimit);
    // Zero and negative limits are replaced; there is no upper bound.
    s.EngineThinkLimit = limit > 0 ? limit : 300;
    return s;
}

// One failed value does not stop the others from being stored, but makes the result false.
// ExceptFireWall is not among them, because AddFirewallExceptionOnce stores it by itself.
bool WriteSettings(TRegistry& key, const ShellSettings& s) {
    bool ok = true;
    auto text = [&](const char* name, const std::string& value) {
        // The write stands before the && so that it still happens when ok is already false.
        ok = key.WriteString(name, value) && ok;
    };
    auto number = [&](const char* name, std::int64_t value) { text(name, IntToStr(value)); };
    auto flag = [&](const char* name, bool value) { text(name, value ? "1" : "0"); };
    text("Version", SettingsVersion);
    flag("GrafikMode", s.GrafikMode);
    flag("MusicOn", s.MusicOn);
    number("FPS", s.FPS);
    number("LevelWhite", s.LevelWhite);
    number("LevelBlack", s.LevelBlack);
    number("VMusic", s.VMusic);
    number("VSound", s.VSound);
    number("PWhite", s.PlayerWhite);
    number("PBlack", s.PlayerBlack);
    // 1.4f lies slightly below 1.4, so cutting off its hundredfold would store 139. Round gives
    // 140, which reads back as 1.4.
    number("Scale", Round(double(s.Scale) * 100.0));
    number("Zughoehe", s.Zughoehe);
    flag("Animated", s.Animated);
    number("AnimSpeed", s.AnimSpeed);
    flag("ShowKO", s.ShowKO);
    flag("UseOpenLib", s.UseOpenLib);
    flag("Show2DView", s.Show2DView);
    flag("UseODEStatic", s.UseODEStatic);
    flag("UseODEAnim", s.UseODEAnim);
    flag("UseAutoSave", s.UseAutoSave);
    flag("Lernmodus", s.Lernmodus);
    number("Helligkeit", s.Helligkeit);
    flag("MirrorBrett", s.MirrorBrett);
    flag("Reflections", s.Reflections);
    flag("Schatten", s.Schatten);
    flag("AskLowFrameRate", s.AskLowFrameRate);
    number("TexBrett", s.TexBrett);
    number("SetFigW", s.SetFigW);
    number("SetFigS", s.SetFigS);
    number("TexFig", s.TexFig);
    number("Environment", s.Environment);
    flag("Fenstermodus", s.Fenstermodus);
    flag("ShowStatistik", s.ShowStatistik);
    // The close's values reach the file in one write.
    return key.Flush() && ok;
}

// The stored value makes later starts return at the first line. The record is changed too, so that
// it agrees with the key for the rest of this run.
void AddFirewallExceptionOnce(TRegistry& key, ShellSettings& s, const std::string& programFolder) {
    if (s.ExceptFireWall) return;
    AddFirewallException(programFolder + "/redude", "Vorquent");
    key.WriteString("ExceptFireWall", "1");
    s.ExceptFireWall = true;
}
