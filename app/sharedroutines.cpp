// The main window's routines that the game and the panels share: the 2D
// board's redraw and side, who decides the moves (IsAutoPlay), stopping the
// computer players and the stop command, the figures and the 2D board rebuilt
// from the game's position, and the 2D-board picture over the 3D view.
#include <cmath>

#include "app/engines/chessengine.h"
#include "app/mainwindow.h"
#include "app/widgets.h"
#include "chess/board2d/brett.h"
#include "chess/notation/notation.h"
#include "chess/player.h"
#include "chess/think_thread.h"
#include "engine3d/core/engine.h"
#include "game/board3d.h"
#include "game/computer.h"
#include "game/figure.h"
#include "game/figure_lookup.h"
#include "game/messages.h"
#include "game/objects.h"
#include "game/options.h"
#include "game/state.h"

namespace {

void StopPlayerEngine(int side) {
    const int engine = game::Players[side].EngineIndex;
    if (engine >= 0 && engine < int(Engines.size())) Engines[std::size_t(engine)]->Stop();
}

}  // namespace

void TFMain::RedrawBoard2D() {
    brett2D_->RedrawAll();
}

void TFMain::SetBoardSide(bool whiteAtBottom) {
    // Mirrored: Black at the bottom.
    if (whiteAtBottom == !brett2D_->Mirrored()) return;
    brett2D_->ToggleMirror();
    LoadBorderPictures(whiteAtBottom);
    game::UpdateFontBitmap();
}

bool TFMain::IsAutoPlay() {
    const bool white = game::Players[0].IsComputer, black = game::Players[1].IsComputer;
    return (white && black) || (game::NetworkGame && (white || black));
}

void TFMain::StopComputerPlayers() {
    if (!IsAutoPlay()) return;
    if (game::GamePaused) game::TogglePause();
    if (game::ThinkThread) game::ThinkThread->Terminate();
    const int side = GamePlayer().SideToMove;
    if (side == 1 || game::NetworkGame) {
        game::Players[1].IsComputer = false;
        StopEngine(game::Players[1].EngineIndex);
    }
    if (side == -1 || game::NetworkGame) {
        game::Players[0].IsComputer = false;
        StopEngine(game::Players[0].EngineIndex);
    }
    if (!game::NetworkGame) game::SetWaitState(false, "", 0xFFFFFF, nullptr);
}

void TFMain::StopClick() {
    if (!IsAutoPlay()) {
        if (game::ThinkThread) game::ThinkThread->Terminate();
        StopPlayerEngine(game::SideIndex);
        StopPlayerEngine(1 - game::SideIndex);
        return;
    }
    StopComputerPlayers();
    game::SetWaitState(false, "", 0xFFFFFF, nullptr);
}

void TFMain::RebuildFiguresFromBoard(bool force2D, bool rebuild3D) {
    TComputerPlayer& p = GamePlayer();
    if (rebuild3D) {
        p.WhiteKingCell = p.BlackKingCell = -1;
        int white = 0, black = 0, material = 0;
        for (auto& row : game::CapturedRows)
            for (auto& slot : row) slot.FigureIndex = -1;
        for (std::size_t i = 0; i < game::Figures.size(); ++i) game::PlaceCapturedFigure(int(i));
        for (int c = 21; c <= 98; ++c) {
            const int code = p.GameBoard[std::size_t(c)];
            if (code == Empty || code == OffBoard || code < -6 || code > 6) continue;
            game::PutFigureOnCell(c, code, false);
            if (code == King) p.WhiteKingCell = c;
            if (code == -King) p.BlackKingCell = c;
            const int value = p.PieceValues[std::size_t(std::abs(code))];
            (code > 0 ? white : black) += value;
            if (std::abs(code) != Pawn) material += value;
            if (game::DeviceReady() && game::GameOptions.PhysicsOn) GameEngine->StepPhysics();
        }
        // The sums as the built-in player keeps them: the balance seen from
        // the side it plays, the material without pawns.
        p.PieceMaterial[0] = material;
        p.MaterialBalance[0] = p.EngineSide == 1 ? white - black : black - white;
    }
    if (!force2D && game::Board2DOverlayId == -1) return;
    brett2D_->SetStellung(p.GameBoard);
    TZug z{};
    if (notation_->GetCurrentZug(z)) brett2D_->SetZug(z);
    brett2D_->RedrawAll();
    game::Board2DOverlayDirty = true;
}

void TFMain::bt2DViewClick() {
    game::PlayGameSound(game::ButtonSound, true, false);
    if (bt2DView->Down() && game::Board2DOverlayId == -1) {
        if (game::DeviceReady()) {
            const QRect s = QRect(0, 0, width(), height());
            // The frame with the board in it; its 510 pixels fit a 512 texture whole.
            game::DrawBoard2DOverlay();
            game::Board2DOverlayId = GameEngine->AddSprite(
                &game::Board2DOverlayBitmap.Image(), D3DXVECTOR2(0, 0),
                D3DXVECTOR2(float(s.width()) * 0.4f / 800, float(s.height()) * 0.4f / 600), 5,
                0xB3FFFFFF);
        }
        game::Board2DOverlayDirty = true;
    } else if (!bt2DView->Down() && game::Board2DOverlayId >= 0) {
        if (GameEngine) GameEngine->RemoveObject(3, game::Board2DOverlayId);
        game::Board2DOverlayId = -1;
    }
}
