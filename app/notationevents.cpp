// The notation's move change: whenever its current move changes (stepping,
// jumping, a click, a new or loaded game) the game is put on that position.
#include "app/cursors.h"
#include "app/mainwindow.h"
#include "chess/board2d/brett.h"
#include "chess/opening_library.h"
#include "chess/player.h"
#include "game/board3d.h"
#include "game/input3d.h"
#include "game/messages.h"
#include "game/options.h"
#include "game/physics.h"
#include "game/state.h"

void TFMain::NotationMoveChange(const TZug& zug, const TRedudebrett& stellung) {
    TComputerPlayer& p = GamePlayer();
    SetScreenCursor(3);
    // Board, side to move, castling counters of the home cells and the
    // en-passant cell of ply 0, as the built-in player sets a position.
    p.EnPassantByPly.fill(0);
    p.LastTargetCell.fill(0);
    p.ClearMoveStack();
    p.SetPositionFromBoard(stellung, zug);
    RebuildFiguresFromBoard(true, true);
    if (game::GameOptions.PhysicsOn) {
        game::DestroyScenePhysics();
        game::SnapFiguresToSquares(true);
        game::CreateScenePhysics();
    }
    brett2D_->SetZug(zug);
    TMoveRecord m;
    m.From = zug.From;
    m.To = zug.To;
    CellToBookSquare(m);
    OpeningLibrary().LearnBookMove(m);
    game::SideIndex = p.SideToMove == 1 ? 0 : 1;
    const game::TPlayerInfo& player = game::Players[game::SideIndex];
    brett2D_->SetZiehenmoeglich(!player.IsComputer && !player.IsRemote);
    game::HeldFigure = -1;
    game::SetPieceCursorMode(0);
    game::MarkThreatenedPieces(p.SideToMove);
    SetScreenCursor(0);
    game::GameActive = false;
    game::SendGameStateNext = true;
    game::MoveAnimating = false;
}
