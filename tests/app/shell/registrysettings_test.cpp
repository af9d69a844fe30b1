// The settings record without a window: every value read (missing, no
// number, in range, each bound) as one table, a fresh key, and the close's
// writing against a golden INI file with its round trip.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/registrysettings.h"
#include "platform/base/pascal.h"
#include "platform/base/registry.h"
#include "tests/app/engines/enginetestkit.h"

namespace {

class RegistrySettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::make_unique<TempProgramFolder>();
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folder->Root() + "/config"));
    }
    void TearDown() override { folder.reset(); }

    // The key as a user (or an older run) left it.
    void Store(const std::vector<std::pair<std::string, std::string>>& values) {
        TRegistry key;
        ASSERT_TRUE(key.OpenKey(SettingsKey, true));
        for (const auto& [name, text] : values) ASSERT_TRUE(key.WriteString(name, text));
    }
    ShellSettings Read(int engines) {
        TRegistry key;
        key.OpenKeyReadOnly(SettingsKey);
        return ReadSettings(key, engines);
    }
    std::string File() { return ReadFile(RegistryFolder() + "/HKEY_CURRENT_USER.ini"); }

    std::unique_ptr<TempProgramFolder> folder;
};

struct TReadRow {
    std::vector<std::pair<std::string, std::string>> Stored;
    int Engines;
    const char* Value;  // the record's value the row looks at
    int Expected;
};

// A value of the record by its name, as a number.
int Field(const ShellSettings& s, const std::string& name) {
    const std::map<std::string, int> fields = {
        {"PlayerWhite", s.PlayerWhite},
        {"PlayerBlack", s.PlayerBlack},
        {"LevelWhite", s.LevelWhite},
        {"LevelBlack", s.LevelBlack},
        {"Scale", int(Round(s.Scale * 100.0))},
        {"Zughoehe", s.Zughoehe},
        {"VMusic", s.VMusic},
        {"VSound", s.VSound},
        {"SoundOn", s.SoundOn()},
        {"Animated", s.Animated},
        {"AnimSpeed", s.AnimSpeed},
        {"ShowKO", s.ShowKO},
        {"Show2DView", s.Show2DView},
        {"Lernmodus", s.Lernmodus},
        {"Helligkeit", s.Helligkeit},
        {"TexBrett", s.TexBrett},
        {"SetFigW", s.SetFigW},
        {"SetFigS", s.SetFigS},
        {"TexFig", s.TexFig},
        {"Environment", s.Environment},
        {"ExceptFireWall", s.ExceptFireWall},
        {"NetPort", s.NetPort},
        {"EngineThinkLimit", s.EngineThinkLimit},
    };
    return fields.at(name);
}

// clang-format off
const TReadRow ReadRows[] = {
    // Levels: outside the nine strengths each becomes 1 on its own.
    {{{"LevelWhite", "9"}, {"LevelBlack", "0"}}, 0, "LevelWhite", 9},
    {{{"LevelWhite", "9"}, {"LevelBlack", "0"}}, 0, "LevelBlack", 1},
    {{{"LevelBlack", "12"}}, 0, "LevelBlack", 1},
    {{{"TexBrett", "13"}}, 0, "TexBrett", 0},
    {{{"TexBrett", "12"}}, 0, "TexBrett", 12},
    {{{"TexBrett", "-1"}}, 0, "TexBrett", 0},
    {{{"AnimSpeed", "0"}}, 0, "AnimSpeed", 1},
    {{{"AnimSpeed", "12"}}, 0, "AnimSpeed", 11},
    {{{"Zughoehe", "25"}}, 0, "Zughoehe", 10},
    {{{"Zughoehe", "-3"}}, 0, "Zughoehe", 0},
    // The material indexes a table of 17 rows.
    {{{"TexFig", "17"}}, 0, "TexFig", 0},
    {{{"TexFig", "-1"}}, 0, "TexFig", 0},
    {{{"TexFig", "16"}}, 0, "TexFig", 16},
    // A piece set outside the table's 0 .. 10 would leave the board empty.
    {{{"SetFigW", "77"}}, 0, "SetFigW", 2},
    {{{"SetFigW", "11"}}, 0, "SetFigW", 2},
    {{{"SetFigS", "-1"}}, 0, "SetFigS", 2},
    {{{"SetFigS", "10"}}, 0, "SetFigS", 10},
    // The twelve scenes; 0 is the plain 2D view.
    {{{"Environment", "12"}}, 0, "Environment", 1},
    {{{"Environment", "-2"}}, 0, "Environment", 1},
    {{{"Environment", "11"}}, 0, "Environment", 11},
    {{{"Environment", "0"}}, 0, "Environment", 0},
    // Volumes end at the sliders' 50 (more is a positive volume in dB/100).
    {{{"VSound", "80"}}, 0, "VSound", 50},
    {{{"VSound", "0"}}, 0, "SoundOn", 0},
    {{{"VSound", "-4"}}, 0, "VSound", 0},
    {{{"VMusic", "200"}}, 0, "VMusic", 50},
    {{{"VMusic", "-1"}}, 0, "VMusic", 0},
    {{{"Helligkeit", "250"}}, 0, "Helligkeit", 200},
    {{{"Helligkeit", "-5"}}, 0, "Helligkeit", 0},
    {{{"Scale", "120"}}, 0, "Scale", 120},
    // The figure-size slider's 8 .. 14 tenths.
    {{{"Scale", "1000"}}, 0, "Scale", 140},
    {{{"Scale", "0"}}, 0, "Scale", 80},
    // Players: 0 human, 1 built-in, 2.. the outside engines.
    {{{"PlayerBlack", "6"}}, 5, "PlayerBlack", 6},  // engine 4
    {{{"PlayerBlack", "6"}}, 4, "PlayerBlack", 1},
    {{{"PlayerWhite", "3"}, {"PlayerBlack", "4"}}, 5, "PlayerWhite", 0},
    {{{"PlayerWhite", "3"}, {"PlayerBlack", "4"}}, 5, "PlayerBlack", 4},
    {{{"PlayerWhite", "-1"}, {"PlayerBlack", "0"}}, 5, "PlayerWhite", 0},
    {{{"PlayerWhite", "1"}, {"PlayerBlack", "0"}}, 0, "PlayerWhite", 1},
    {{{"PlayerBlack", "2"}}, 0, "PlayerBlack", 1},
    // No number, or nothing: the default.
    {{{"LevelWhite", "abc"}}, 0, "LevelWhite", 4},
    {{{"Scale", ""}}, 0, "Scale", 140},
    {{{"TexBrett", "4x"}}, 0, "TexBrett", 1},
    {{{"Animated", "abc"}}, 0, "Animated", 1},
    {{{"Show2DView", ""}}, 0, "Show2DView", 0},
    // A Boolean is true when its number is not 0.
    {{{"ShowKO", "0"}}, 0, "ShowKO", 0},
    {{{"Lernmodus", "2"}}, 0, "Lernmodus", 1},
    {{{"ExceptFireWall", "1"}}, 0, "ExceptFireWall", 1},
    // The network's and the engines' values of the other parts.
    {{{"NetPort", "0"}}, 0, "NetPort", 20000},
    {{{"NetPort", "70000"}}, 0, "NetPort", 20000},
    {{{"NetPort", "20100"}}, 0, "NetPort", 20100},
    {{{"EngineThinkLimit", "0"}}, 0, "EngineThinkLimit", 300},
    {{{"EngineThinkLimit", "60"}}, 0, "EngineThinkLimit", 60},
};
// clang-format on

TEST_F(RegistrySettingsTest, EveryValueReadWithItsDefaultAndBounds) {
    for (const TReadRow& row : ReadRows) {
        std::string stored;
        for (const auto& [name, text] : row.Stored) stored += name + "=\"" + text + "\" ";
        SCOPED_TRACE(stored + "engines " + std::to_string(row.Engines) + ", " + row.Value);
        TRegistry key;
        ASSERT_TRUE(key.OpenKey(SettingsKey, true));
        for (const std::string& name : key.GetValueNames()) key.DeleteValue(name);
        Store(row.Stored);
        EXPECT_EQ(Field(Read(row.Engines), row.Value), row.Expected);
    }
}

TEST_F(RegistrySettingsTest, AFreshKeyGivesTheDefaults) {
    ShellSettings expected;
    expected.PlayerBlack = 1;  // "Quendal standard" without five outside engines
    const ShellSettings fresh = Read(0);
    EXPECT_EQ(fresh, expected);
    EXPECT_EQ(fresh.PlayerWhite, 0);
    EXPECT_EQ(fresh.LevelWhite, 4);
    EXPECT_EQ(fresh.LevelBlack, 4);
    EXPECT_FLOAT_EQ(fresh.Scale, 1.4f);
    EXPECT_EQ(fresh.Environment, 1);
    EXPECT_FALSE(fresh.MusicOn);
    EXPECT_TRUE(fresh.SoundOn());
    EXPECT_TRUE(fresh.LobbyURL.empty());
    // With five outside engines Black is the fifth of them.
    EXPECT_EQ(Read(5).PlayerBlack, 6);
    EXPECT_FALSE(std::filesystem::exists(RegistryFolder()));  // reading creates nothing
}

TEST_F(RegistrySettingsTest, TheCloseWritesItsValuesInTheirOrderAndTheyReadBack) {
    // Entered by hand: survive, as the writer touches only its own values.
    Store(
        {{"LobbyURL", "http://127.0.0.1:8080/lobby/"}, {"PlayerWhite", "1"}, {"PlayerBlack", "0"}});
    ShellSettings s;
    s.GrafikMode = true;
    s.FPS = 57;
    s.LevelWhite = 9;
    s.LevelBlack = 2;
    s.VMusic = 20;
    s.VSound = 0;
    s.PlayerWhite = 1;  // list positions, written as PWhite and PBlack
    s.PlayerBlack = 3;
    s.Scale = 12 / 10.0f;  // the figure-size slider at 12
    s.Zughoehe = 7;
    s.Animated = false;
    s.AnimSpeed = 11;
    s.ShowKO = false;
    s.Show2DView = true;
    s.UseODEAnim = true;
    s.Lernmodus = true;
    s.Helligkeit = 200;
    s.Reflections = false;
    s.TexBrett = 12;
    s.SetFigW = 10;
    s.SetFigS = 0;
    s.TexFig = 16;
    s.Environment = 11;
    s.Fenstermodus = true;
    s.ShowStatistik = true;
    {
        TRegistry key;
        ASSERT_TRUE(key.OpenKey(SettingsKey, true));
        EXPECT_TRUE(WriteSettings(key, s));
    }
    EXPECT_EQ(File(), ReadFile(std::string(REDUDE_SOURCE_DIR) +
                               "/tests/app/shell/golden/settings_written.ini"));

    // Read back: the same record except the two players, which are read from
    // "PlayerWhite" and "PlayerBlack", and what the close does not write.
    ShellSettings back = Read(2);
    EXPECT_EQ(back.PlayerWhite, 1);  // the hand-made values, not PWhite and PBlack
    EXPECT_EQ(back.PlayerBlack, 0);
    EXPECT_EQ(back.LobbyURL, "http://127.0.0.1:8080/lobby/");
    back.PlayerWhite = s.PlayerWhite;
    back.PlayerBlack = s.PlayerBlack;
    back.LobbyURL.clear();
    // Read only at close, never at start-up: music is off at every start.
    back.GrafikMode = s.GrafikMode;
    back.FPS = s.FPS;
    EXPECT_EQ(back, s);
}

TEST_F(RegistrySettingsTest, TheFirewallFlagIsWrittenAtOnceAndOnlyOnce) {
    TRegistry key;
    ASSERT_TRUE(key.OpenKey(SettingsKey, true));
    ShellSettings s = ReadSettings(key, 0);
    AddFirewallExceptionOnce(key, s, folder->Root());
    EXPECT_TRUE(s.ExceptFireWall);
    EXPECT_EQ(key.ReadString("ExceptFireWall").value_or(""), "1");
    // A later start finds it and asks nothing more.
    key.WriteString("ExceptFireWall", "7");
    s = ReadSettings(key, 0);
    AddFirewallExceptionOnce(key, s, folder->Root());
    EXPECT_EQ(key.ReadString("ExceptFireWall").value_or(""), "7");
}

}  // namespace
