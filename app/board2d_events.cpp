// The main window's handlers of the 2D board: a drag tried as a move, the
// mouse press and release (set-up deselection, learning-mode marks, the
// engine's mouse flags) and the promoted piece shown after a move.
#include "app/mainwindow.h"
#include "app/widgets.h"
#include "chess/board2d/brett.h"
#include "chess/opening_library.h"
#include "chess/player.h"
#include "engine3d/core/engine.h"
#include "game/figure_lookup.h"
#include "game/moves.h"
#include "game/options.h"
#include "game/state.h"

// PlayMove judges the drag and its answer goes back to the board through legal; learning, sound
// and the change of player follow only an accepted move. In set-up no rule is asked.
void TFMain::Board2DMoveTry(TBrett* sender, bool& legal) {
    if (bSetPos->Pressed()) {
        legal = true;
        return;
    }
    const TZug z = sender->GetZug();
    legal = game::PlayMove(z.From, z.To, false, game::AskPromotion);
    if (!legal) return;
    TMoveRecord m;
    m.From = std::int16_t(z.From);
    m.To = std::int16_t(z.To);
    CellToBookSquare(m);
    OpeningLibrary().LearnBookMove(m);
    game::PlayMoveSound();
    game::NextPlayer();
}

void TFMain::Brett2DMouseDown(int button, int x, int y) {
    const bool left = button == int(TMouseButton::mbLeft);
    const bool right = button == int(TMouseButton::mbRight);
    if (bSetPos->Pressed()) {
        if (right) {
            SetupPiece = 0;
            brett2D_->SetHeldPiece(0);
            for (TSpeedButton* b : SetUpButtons)
                if (b) b->SetDown(false);
        }
    } else if (game::GameOptions.Lernmodus) {
        TComputerPlayer& p = GamePlayer();
        const int square = brett2D_->SquareAt(x, y);
        if (square >= 0) {
            const int cell = SquareToCell(square);
            const int piece = p.GameBoard[std::size_t(cell)];
            // The sign of a piece is its side, so the product is positive just for the side to
            // move: code -1 with SideToMove -1 gives 1.
            if (piece != Empty && piece != OffBoard && piece * p.SideToMove > 0) {
                p.CollectMoveTargets(piece, cell);
                brett2D_->ClearMarks();
                // Y counts ranks from the top, while cells grow from 21 on White's first rank: X
                // 4, Y 4 gives 3 * 10 + 21 + 4 = 55, and X 7, Y 0 gives 98.
                for (const TBoardPos& t : p.TargetCells)
                    brett2D_->MarkSquare((7 - t.Y) * 10 + 21 + t.X);
            }
        }
    }
    // Set in each mode; a return in the branches above would make the engine miss the press.
    if (left) MouseState.LeftDown = true;
    if (right) MouseState.RightDown = true;
}

void TFMain::Brett2DMouseUp(int button, int x, int y) {
    const bool left = button == int(TMouseButton::mbLeft);
    if (left) MouseState.LeftDown = false;
    if (button == int(TMouseButton::mbRight)) MouseState.RightDown = false;
    // Marks last while a button is held; releasing any one clears them.
    brett2D_->ClearMarks();
    // A piece dragged off the board in the set-up leaves it.
    if (bSetPos->Pressed() && left && SetupPiece == 0 && brett2D_->HeldPiece() != 0 &&
        brett2D_->SquareAt(x, y) < 0)
        brett2D_->SetHeldPiece(0);
}

void TFMain::Brett2DMoveDone() {
    if (bSetPos->Pressed()) {
        brett2D_->SetZiehenmoeglich(true);
        return;
    }
    const game::TFigureMove& m = game::CurrentMove;
    if (m.Promotion == 0) return;
    // The dragged pawn still stands on the target square, so the new piece is put over it and
    // drawn.
    brett2D_->SetSquare(m.To, m.Promotion);
    brett2D_->RedrawSquare(m.To);
}
