#include "game/frame.h"

#include "chess/board2d/brett.h"
#include "chess/notation/notation.h"
#include "chess/player.h"
#include "engine3d/core/engine.h"
#include "game/board3d.h"
#include "game/clock.h"
#include "game/computer.h"
#include "game/environment.h"
#include "game/figure.h"
#include "game/gamelog.h"
#include "game/host/mainwindowport.h"
#include "game/messages.h"
#include "game/objects.h"
#include "game/options.h"
#include "game/state.h"

namespace game {

double EdgeScrollTime = 0;
std::uint8_t EdgeScrollCode = 0;
bool AutoSaveFailed = false;

namespace {

void AutoSave() {
    if (!GameOptions.UseAutoSave || AutoSaveFailed) return;
    if (MainWindow().SaveGame("autosave", "")) return;
    AutoSaveFailed = true;
    LogLine("the autosave could not be written; autosaving stops for this run");
    ShowStatusLine("Autosave failed: no further autosave in this run", 0x0000FF,
                   WaitTextShadow(0x0000FF), nullptr, true);
}

void HandOverToNetwork() {
    MainWindowPort& w = MainWindow();
    const bool localHuman = IsLocalHumanSide(GamePlayer().SideToMove);
    w.Brett2D().SetZiehenmoeglich(localHuman);
    if (!localHuman) {
        // The local move has just been made: it goes to the opponent.
        w.Notation().setEnabled(false);
        if (SendGameStateNext) {
            w.SendGameState();
            SendGameStateNext = false;
        } else {
            w.SendMove(CurrentMove);
        }
    } else {
        w.Notation().setEnabled(true);
    }
    ShowWaitingForOpponent();
}

void StartTurn() {
    TComputerPlayer& p = GamePlayer();
    MainWindowPort& w = MainWindow();
    ClockRunning = true;
    SideSwitched = false;
    GameActive = true;
    // The position after the move becomes ply 0: its en-passant cell and
    // its material (the search reads both from ply 0).
    if (p.SearchPly > 0) {
        p.MaterialBalance[0] = p.MaterialBalance[1];
        p.PieceMaterial[0] = p.PieceMaterial[1];
    }
    p.SearchPly = 0;
    if (GameOptions.PhysicsOn) SnapFiguresToSquares(false);

    p.SideToMove = SideIndex == 0 ? 1 : -1;

    const double now = ClockDays();
    if (p.SideToMove == 1)
        WhiteTurnStart = now - WhiteTimeUsed;
    else
        BlackTurnStart = now - BlackTimeUsed;
    TurnStartTime = now;

    ShowStatusLine("", 0, 0, nullptr, false);
    if (w.MessageTimerRunning()) w.SetMessageTimerInterval(500);
    w.HideMessageLabel(TMessageLabelId::ZugInfo);

    for (int i = 0; i < 19; ++i)
        p.EnPassantByPly[std::size_t(i)] = p.EnPassantByPly[std::size_t(i) + 1];
    p.EnPassantByPly[19] = 0;

    if (Players[SideIndex].IsComputer) {
        FadeCenterMessage();
        RequestComputerMove(false);
    } else {
        if (GameOptions.Lernmodus) MarkThreatenedPieces(p.SideToMove);
        ProbeMateBeforeEngineMove();
        if (NetworkGame) HandOverToNetwork();
    }

    if (p.SideToMove == 1) {
        AutoSave();
        // A network game keeps what the hand-over set: the opponent's pieces
        // are never dragged here.
        if (!NetworkGame) w.Brett2D().SetZiehenmoeglich(true);
    }
}

void UpdateClocks() {
    const double now = ClockDays();
    const bool white = GamePlayer().SideToMove == 1;
    double& used = white ? WhiteTimeUsed : BlackTimeUsed;
    const double value = now - (white ? WhiteTurnStart : BlackTurnStart);
    const bool grew = value > used;
    used = value;
    if (grew) MainWindow().SetClockText(white ? 0 : 1, FormatClock(used));
}

void UpdateEdgeScrolling() {
    if (MouseState.RightDown) return;
    MainWindowPort& w = MainWindow();
    TEngine& e = *GameEngine;
    TKamera* cam = e.CurrentCamera >= 0 && e.CurrentCamera < std::int32_t(e.Cameras.size())
                       ? e.Cameras[std::size_t(e.CurrentCamera)]
                       : nullptr;
    int x = 0, y = 0;
    w.CursorInMainWindow(x, y);
    if (EdgeScrollTime > 1.0 && cam) cam->MoveCommand = EdgeScrollCode;
    const int width = w.MainWindowWidth(), height = w.View3DHeight();
    const std::uint8_t before = EdgeScrollCode;
    if (x >= 0 && x <= 9)
        EdgeScrollCode = 3;
    else if (x > width - 20 && x < width)
        EdgeScrollCode = 4;
    else if (y >= 0 && y <= 9)
        EdgeScrollCode = 5;
    else if (y > height - 20 && y < height)
        EdgeScrollCode = 6;
    else
        EdgeScrollCode = 0;
    if (EdgeScrollCode == 0) {
        EdgeScrollTime = 0;
        // Only on leaving the band, so that the waiting cursor stays.
        if (before != 0) w.SetScreenCursor(CursorDefault);
    } else {
        EdgeScrollTime += e.FrameTime;
        w.SetScreenCursor(CursorMove);
    }
}

}  // namespace

void UpdateGameFrame() {
    if (!GameObjectsReady) return;
    MainWindowPort& w = MainWindow();
    TComputerPlayer& p = GamePlayer();
    const bool view3D = DeviceReady() && GameOptions.GrafikMode;

    if (view3D)
        for (auto& f : Figures)
            if (f) f->Update();

    const bool autoPlay = w.IsAutoPlay();
    w.SetButtonVisible(TButton::Stop, !p.MatedFlag && (autoPlay || (Players[SideIndex].IsComputer &&
                                                                    IsComputerThinking())));

    if (w.EngineLogWindowExists() && !w.EngineLogWindowVisible() &&
        w.ButtonDown(TButton::Statistik))
        w.SetButtonDown(TButton::Statistik, false);

    if (!NetworkGame || MoveAnimating) {
        const bool enable =
            !(MoveAnimating || w.IsAutoPlay() || IsComputerThinking() || WaitingState);
        if (w.Notation().isEnabled() != enable) w.Notation().setEnabled(enable);
    }

    if (SideSwitched && !(w.IsAutoPlay() && GamePaused)) StartTurn();

    if (ClockRunning) UpdateClocks();

    if (view3D) {
        UpdateEnvironmentEffects();
        UpdateEdgeScrolling();
    }

    if (Board2DOverlayDirty && Board2DOverlayId >= 0) RefreshBoard2DOverlay();
    w.RepaintControlPanel();
}

}  // namespace game
