// The main window's close question and its shut-down. Every thread that may
// be blocked sending to the main window (the search thread, the client's
// reader, the server's connection threads) is waited for in a way that
// answers sent messages, and all of them end before GameLock goes.
#include <QCoreApplication>
#include <QListWidget>

#include "app/net/clientthread.h"
#include "app/cursors.h"
#include "app/engines/chessengine.h"
#include "app/engines/enginelog.h"
#include "app/panels/filespanel.h"
#include "app/mainwindow.h"
#include "app/net/nethandover.h"
#include "app/net/netsend.h"
#include "app/registrysettings.h"
#include "app/services.h"
#include "app/shellhooks.h"
#include "app/shelllog.h"
#include "app/shellsettings.h"
#include "app/widgets.h"
#include "engine3d/core/engine.h"
#include "game/computer.h"
#include "game/figure_lookup.h"
#include "game/messages.h"
#include "game/objects.h"
#include "game/physics.h"
#include "game/state.h"
#include "platform/base/registry.h"

bool TFMain::FormCloseQuery() {
    game::PlayGameSound(game::ButtonSound, true, false);
    if (!QuitFlag) {
        // Closing the box counts as yes; the loop closes at the end of its pass.
        if (AskQuestion("", "Quit Quendal?") != TAnswer::No) QuitFlag = true;
        return false;
    }
    if (btNTStart->Down()) btNTStart->SetDown(false);
    game::MoveAnimating = false;  // ends a render delay
    if (game::Players[0].IsComputer && game::Players[1].IsComputer)
        for (game::TPlayerInfo& player : game::Players.Items) player.IsComputer = false;
    return true;
}

void TFMain::FormClose() {
    if (closed_) return;
    closed_ = true;
    try {
        // 1. The search thread; its pending result is dropped.
        game::EndSearchThread();
        // 2. The hosted game.
        if (ShellHooks().IsHosting()) {
            SendCommand(13, "");
            ShellHooks().StopServer();
            ShellHooks().DeleteLobbyEntry();
        }
        // 3. The joined game.
        if (ClientThread || ShellHooks().ClientConnected()) StopClientThread();
        // 4. The outside engines' processes end without "quit".
        FreeEngines();
        // 5.
        game::DestroyScenePhysics();
        // 6. The scene and the engine.
        if (GameEngine) {
            if (GameEngine->Initialised) {
                SetScreenCursorNumber(0);
                unsetCursor();
                GameEngine->FreeAllObjects();
            }
            delete GameEngine;
            GameEngine = nullptr;
        }
        // 7.
        FreeEngineLogWindow();
        FreeGameLock();
        lbFiles->clear();
        FileList.clear();
        // 8. Nothing when start-up stopped at the colour depth.
        if (startedUp_) {
            TRegistry key;
            if (!key.OpenKey(SettingsKey, true) || !WriteSettings(key, CollectSettings(*this)))
                ShellLog("shut-down: the settings could not be written below " + RegistryFolder());
        }
        // 9.
        delete BoardDesignBitmap;
        BoardDesignBitmap = nullptr;
        game::ReleaseFontBitmap();
        game::WhiteGlyph.Clear();
        game::BlackGlyph.Clear();
    } catch (const std::exception& e) {
        ShellLog(std::string("shut-down: ") + e.what());
    } catch (...) {
        ShellLog("shut-down: unknown error");
    }
    // 10.
    QCoreApplication::quit();
}
