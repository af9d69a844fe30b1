// LoadGameFromPGN: any game given as PGN text (a saved game, a game of a PGN
// file, a game received over the network) into the notation, the boards and
// the clocks.
#include <QString>

#include "app/mainwindow.h"
#include "app/widgets.h"
#include "chess/board2d/brett.h"
#include "chess/notation/notation.h"
#include "chess/opening_library.h"
#include "chess/player.h"
#include "game/board3d.h"
#include "game/clock.h"
#include "game/computer.h"
#include "game/figure.h"
#include "game/messages.h"
#include "game/state.h"

void TFMain::LoadGameFromPGN(const std::string& pgnText) {
    TComputerPlayer& p = GamePlayer();
    SetupTouched = false;
    SetupPiece = 0;
    p.SearchPly = 0;
    brett2D_->SetHeldPiece(0);
    brett2D_->SetSetupMode(false);
    for (auto& f : game::Figures)
        if (f) f->SetOnBoard(true);
    pTWeiss->SetCaption(game::FormatClock(game::WhiteTimeUsed));
    pTSchwarz->SetCaption(game::FormatClock(game::BlackTimeUsed));
    notation_->NewGame();
    OpeningLibrary().OpenOpeningLibrary();
    p.GameBoard = StartBoard;
    notation_->LoadPGN(QString::fromStdString(pgnText));
    RebuildFiguresFromBoard(true, true);
    game::SnapFiguresToSquares(true);
    game::MarkThreatenedPieces(p.SideToMove);
    // Its move change puts the game on the last move of the main line.
    notation_->GotoEnd();
    const double now = game::ClockDays();
    game::WhiteTurnStart = now - game::WhiteTimeUsed;
    game::BlackTurnStart = now - game::BlackTimeUsed;
    game::ShowStatusLine("", 0xFFFFFF, 0, nullptr, true);
    if (Timer2DMsg.isActive()) Timer2DMsg.setInterval(500);
    lb2DZugInfo->hide();
    game::SendGameStateNext = true;
    game::ProbeMateBeforeEngineMove();
}
