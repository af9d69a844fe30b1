// The game loop: entered once from the start timer, it runs on the main
// thread until the quit flag is seen. Each pass handles the pending window
// messages, then the network event under GameLock, then one engine frame in
// the 3D view or the game's step and the 2D board in the 2D view. The pass
// never sleeps and never waits for the display.
#include <QApplication>

#include <cmath>
#include <cstdio>

#include "app/mainwindow.h"
#include "app/net/nethandover.h"
#include "app/shellhooks.h"
#include "app/shelllog.h"
#include "chess/board2d/brett.h"
#include "chess/player.h"
#include "engine3d/core/engine.h"
#include "game/computer.h"
#include "game/frame.h"
#include "game/options.h"
#include "platform/base/pascal.h"

namespace {

// The developer's caption: depth, frame rate and the engine's counts.
void ShowDeveloperCaption(TFMain& w) {
    TEngine& e = *GameEngine;
    char text[256];
    std::snprintf(text, sizeof text,
                  "Tiefe: %d FPS: %.1f %.4f *Tex: %d *Img: %d *xFiles: %d *Md2s: %d *PSys: %d "
                  "*Sprites: %d *SV: %d *Eff: %d *Partikel: %d",
                  GamePlayer().SearchDepth, double(e.FPS), e.SmoothFrameTime,
                  int(e.Textures.size()), int(e.Images.size()), int(e.XFiles.size()),
                  int(e.MD2Objects.size()), int(e.ParticleSystems.size()), int(e.Sprites.size()),
                  int(e.ShadowsOn), int(e.Effects.size()), e.FrameStats.Particles);
    w.setWindowTitle(QString::fromLatin1(text));
}

}  // namespace

void TFMain::GameLoop() {
    QuitFlag = false;
    loopRunning_ = true;
    do {
        GameLoopPass();
    } while (!QuitFlag);
    loopRunning_ = false;
    close();
}

void TFMain::GameLoopPass() {
    ProcessMessages();
    HandleNetEvent();
    game::TGameOptions& o = game::GameOptions;
    // A frame or the game's step that raises is logged; the loop goes on.
    try {
        if (o.GrafikMode && GameEngine && GameEngine->Initialised) {
            GameEngine->RenderFrame();
            if (!QuitFlag && GameEngine->SmoothFrameTime > 0)
                FPS = std::int32_t(Round(1.0 / GameEngine->SmoothFrameTime));
        } else {
            if (Layout2DPending) {
                LayoutBoard2D();
                Layout2DPending = false;
            }
            game::UpdateGameFrame();
            if (brett2D_->PieceInHand() == 0) brett2D_->RedrawAll();
        }
        if (DeveloperBuild && GameEngine && GameEngine->Initialised) ShowDeveloperCaption(*this);
    } catch (const std::exception& e) {
        ShellLog(std::string("game loop: ") + e.what());
    } catch (...) {
        ShellLog("game loop: unknown error");
    }
}

void TFMain::ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TFMain::ThinkThreadDone() {
    game::SearchDone();
}
