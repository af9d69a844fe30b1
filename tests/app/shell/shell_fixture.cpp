#include "tests/app/shell/shell_fixture.h"

#include <QApplication>

#include "app/dmodul.h"
#include "app/nethandover.h"
#include "app/netsend.h"
#include "app/shellhooks.h"
#include "app/shellsettings.h"
#include "chess/opening_library.h"
#include "chess/player.h"
#include "engine3d/core/engine.h"
#include "game/computer.h"
#include "game/frame.h"
#include "game/messages.h"
#include "game/objects.h"
#include "game/options.h"
#include "game/state.h"
#include "platform/d3d9/d3d9.h"

void ShellTest::SetUpTestSuite() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    EnsureApplication();
    D3D9InstallDirectXVersionProvider();
}

void ShellTest::SetUp() {
    folder = std::make_unique<TempProgramFolder>();
    const std::string data = folder->Root() + "/xdg";
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(data + "/config"));
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data + "/data"));

    ResetStartupSeams();
    StartupSeams().ProgramFolder = folder->Root();
    StartupSettings() = ShellSettings{};
    ResetShellHooks();
    services.Install();
    SetNetLineSink([this](const std::string& line) {
        PeerLines.push_back(line);
        return true;
    });
    ResetNetEvent();

    game::GameOptions = game::TGameOptions{};
    game::Players[0] = game::TPlayerInfo{"White"};
    game::Players[1] = game::TPlayerInfo{"Black"};
    game::NetworkGame = false;
    game::GamePaused = false;
    game::WaitingState = false;
    game::MoveAnimating = false;
    game::StatusTextId = -1;
    game::AutoSaveFailed = false;
    game::SideSwitched = false;
    game::GameObjectsReady = false;
    game::Board2DOverlayId = -1;
    QuitFlag = true;
    DModul = new TDModul();
}

void ShellTest::TearDown() {
    game::EndSearchThread();
    window.reset();
    delete DModul;
    DModul = nullptr;
    SetNetLineSink(nullptr);
    ResetShellHooks();
    ResetServices();
    ResetStartupSeams();
    OpeningLibrary() = TOpeningLibrary();
    folder.reset();
}

bool ShellTest::StartUp() {
    window = std::make_unique<TFMain>();
    if (!window->StartedUp()) return false;
    window->show();
    // The splash waits a second, then runs the graphics start-up.
    const bool armed =
        WaitUntil([this] { return window->TStart.isActive() || !window->isVisible(); }, 10000) &&
        window->TStart.isActive();
    // The tests run the loop's passes themselves.
    window->TStart.stop();
    return armed;
}
