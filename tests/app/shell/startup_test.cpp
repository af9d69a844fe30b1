// Start-up of the main window, offscreen with temporary folders, as one table:
// the engine folder and the player lists, the sides whatever the settings
// held, the 2D fall-back without a device, the 8-bit screen and a failing
// creation of the game objects.
#include <QComboBox>

#include <filesystem>

#include "app/engines/chessengine.h"
#include "app/shellsettings.h"
#include "app/splash.h"
#include "app/widgets.h"
#include "chess/board2d/brett.h"
#include "engine3d/core/apphook.h"
#include "engine3d/core/engine.h"
#include "game/options.h"
#include "game/state.h"
#include "platform/base/registry.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

// Entries come back in list order, so comparing the result with a vector checks order and count as
// well as the texts.
std::vector<std::string> Items(QComboBox* list) {
    std::vector<std::string> items;
    for (int i = 0; i < list->count(); ++i) items.push_back(list->itemText(i).toStdString());
    return items;
}

// The test runs Prepare, then StartUp(), then Check. Prepare changes folders, settings, seams or
// global game state before start-up reads them. Check also runs for rows where start-up is
// expected to fail, so it must not assume a visible window.
struct TStartupRow {
    const char* Name;
    // Before the main window is created.
    std::function<void(ShellTest&, TempProgramFolder&)> Prepare;
    // Compared with what StartUp() returns, which is not the window's StartedUp(): the row with
    // failing game objects expects false here but true from StartedUp().
    bool StartsUp;
    std::function<void(TFMain&, const TScriptedServices&, TempProgramFolder&)> Check;
};

// Both lists begin with these two in this order; an engine found in the folder follows them, at
// index 2.
const std::vector<std::string> BuiltInPlayers = {"Player", "Quendal standard"};

const TStartupRow StartupRows[] = {
    {"MissingEnginesFolder",
     [](ShellTest&, TempProgramFolder& f) { std::filesystem::remove_all(f.EnginesDir()); }, true,
     [](TFMain& w, const TScriptedServices&, TempProgramFolder&) {
         EXPECT_EQ(Items(w.cbOptWhitePlayer), BuiltInPlayers);
         EXPECT_EQ(Items(w.cbOptBlackPlayer), BuiltInPlayers);
     }},
    {"EmptyEnginesFolder", [](ShellTest&, TempProgramFolder&) {}, true,
     [](TFMain& w, const TScriptedServices&, TempProgramFolder&) {
         EXPECT_EQ(Items(w.cbOptWhitePlayer), BuiltInPlayers);
         EXPECT_EQ(Items(w.cbOptBlackPlayer), BuiltInPlayers);
         EXPECT_TRUE(Engines.empty());
     }},
    {"OneFakeEngine",
     [](ShellTest&, TempProgramFolder& f) {
         InstallFake(f, "fake/fake", {{"name", "Fake One"}});
     },
     true,
     [](TFMain& w, const TScriptedServices&, TempProgramFolder&) {
         const std::vector<std::string> expected = {"Player", "Quendal standard", "Fake One"};
         EXPECT_EQ(Items(w.cbOptWhitePlayer), expected);
         EXPECT_EQ(Items(w.cbOptBlackPlayer), expected);
         // A failed ASSERT leaves just this lambda, which is enough to keep Engines[0] from being
         // read when the list is empty.
         ASSERT_EQ(Engines.size(), 1u);
         EXPECT_EQ(Engines[0]->OnBestMove, &EngineBestMove);
         EXPECT_EQ(Engines[0]->OnMessage, &EngineMessage);
     }},
    {"SidesWhateverTheSettingsHeld",
     [](ShellTest&, TempProgramFolder&) {
         TRegistry key;
         key.OpenKey(SettingsKey, true);
         // The saved values are the reverse of the sides start-up must set. Afterwards White is a
         // human although its engine index still says built-in, and Black is a computer although
         // its index still says human.
         key.WriteString("PlayerWhite", "1");  // the built-in player for White
         key.WriteString("PlayerBlack", "0");  // a human for Black
         key.WriteString("LevelWhite", "7");
         // Leftovers in the global players: start-up must replace this name by "White" and clear
         // the remote flag below, not keep what it finds.
         game::Players[0].Name = "Somebody";
         game::Players[1].IsRemote = true;
     },
     true,
     [](TFMain& w, const TScriptedServices&, TempProgramFolder&) {
         const game::TPlayerInfo& white = game::Players[0];
         const game::TPlayerInfo& black = game::Players[1];
         EXPECT_EQ(white.Name, "White");
         EXPECT_FALSE(white.IsComputer);
         EXPECT_FALSE(white.IsRemote);
         EXPECT_EQ(black.Name, "Black");
         EXPECT_TRUE(black.IsComputer);
         EXPECT_FALSE(black.IsRemote);
         // Engine index and level stay as the settings left them.
         EXPECT_EQ(white.EngineIndex, game::BuiltInEngine);
         EXPECT_EQ(black.EngineIndex, game::HumanEngine);
         EXPECT_EQ(white.Level, 7);
         // The list follows the saved engine index, 1, and not IsComputer, which is false for
         // White.
         EXPECT_EQ(w.cbOptWhitePlayer->currentIndex(), 1);
     }},
    {"NoDeviceGivesThe2DView", [](ShellTest&, TempProgramFolder&) {}, true,
     [](TFMain& w, const TScriptedServices& s, TempProgramFolder&) {
         EXPECT_FALSE(game::GameOptions.GrafikMode);
         EXPECT_EQ(game::GameOptions.Environment, 0);
         EXPECT_TRUE(w.p2D->isVisible());
         EXPECT_TRUE(w.Brett2D().isVisible());
         EXPECT_FALSE(w.pOut->isVisible());
         EXPECT_EQ(w.cbBack->currentIndex(), 0);
         EXPECT_EQ(w.pOut->Caption(), "3D mode not available");
         ASSERT_EQ(s.Notices.size(), 1u);
         EXPECT_EQ(s.Notices[0],
                   "3D mode is not available, the game can only be played in 2D mode. Please "
                   "install OpenGL 3.3 or newer to enable playing the 3D graphics mode.");
         // The splash has handed over and gone.
         EXPECT_EQ(w.Splash, nullptr);
         EXPECT_EQ(ApplicationOnMessage().Data, &w);
         EXPECT_TRUE(QuitFlag);  // until the loop runs
     }},
    {"EightBitScreenEndsTheProgram",
     [](ShellTest&, TempProgramFolder&) { StartupSeams().ScreenDepth = [] { return 8; }; }, false,
     [](TFMain& w, const TScriptedServices& s, TempProgramFolder& f) {
         EXPECT_FALSE(w.StartedUp());
         EXPECT_FALSE(w.isVisible());
         ASSERT_EQ(s.Notices.size(), 1u);
         EXPECT_EQ(s.Notices[0],
                   "Das Spiel benötigt mind. 16-bit (High Color) Farbtiefe, gegenwärtig ist nur "
                   "eine Farbtiefe von 8-bit (256 Farben) eingestellt! Bitte ändern Sie die "
                   "Farbtiefe und starten Sie das Spiel neu.");
         // Nothing after the check: no engine search, no settings, no lists.
         EXPECT_EQ(w.cbOptWhitePlayer->count(), 0);
         EXPECT_FALSE(std::filesystem::exists(f.Root() + "/xdg/config"));
     }},
    {"FailingGameObjectsCloseWithoutTheQuestion",
     [](ShellTest&, TempProgramFolder&) {
         StartupSeams().CreateGameObjects = [] { return false; };
     },
     false,
     [](TFMain& w, const TScriptedServices& s, TempProgramFolder&) {
         // StartUp() returned false, yet the window counts as started: this failure comes later
         // than the one in the 8-bit row, so the shut-down has to run, as checked below.
         EXPECT_TRUE(w.StartedUp());
         EXPECT_FALSE(w.isVisible());
         EXPECT_TRUE(s.Questions.empty());
         EXPECT_FALSE(w.TStart.isActive());
         // The shut-down ran to its end.
         EXPECT_TRUE(w.Closed());
         EXPECT_EQ(GameEngine, nullptr);
         // Finding the entry shows that the settings are written on this path too.
         EXPECT_NE(ReadFile(RegistryFolder() + "/HKEY_CURRENT_USER.ini").find("Version=4.31\n"),
                   std::string::npos);
     }},
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the row type's
// namespace; without it a failing row would be printed as raw bytes.
void PrintTo(const TStartupRow& row, std::ostream* out) {
    *out << row.Name;
}

class StartupTest : public ShellTest, public ::testing::WithParamInterface<TStartupRow> {};

TEST_P(StartupTest, Row) {
    const TStartupRow& row = GetParam();
    row.Prepare(*this, *folder);
    // EXPECT and not ASSERT, so that after a wrong result Check still runs and reports the
    // details.
    EXPECT_EQ(StartUp(), row.StartsUp);
    // Needed for the failing rows as well, since their checks dereference the window too.
    ASSERT_TRUE(window);
    row.Check(*window, services, *folder);
}

INSTANTIATE_TEST_SUITE_P(Table, StartupTest, ::testing::ValuesIn(StartupRows),
                         [](const ::testing::TestParamInfo<TStartupRow>& info) {
                             // GoogleTest accepts letters, digits and underscores here and needs
                             // unique names, so a new row's Name must keep to that. One row runs
                             // as Table/StartupTest.Row/OneFakeEngine.
                             return std::string(info.param.Name);
                         });

}  // namespace
