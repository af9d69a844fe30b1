// LoadGameFromPGN: any game given as PGN text (a saved game, a game of a PGN
// file, a game received over the network) into the notation, the boards and
// the clocks, once the game loader has checked it; and the PGN mode of the
// files panel: the PGN files of the saved-games folder, the games of one of
// them, a double-clicked game loaded. A game of a file that fails at a move
// is imported up to the move before it, and the notation's message names
// the move; a refused set-up imports nothing.
#include <QHeaderView>
#include <QListWidget>
#include <QPainter>
#include <QString>

#include "app/engines/chessengine.h"
#include "app/gamefiles/gameloader.h"
#include "app/panels/filespanel.h"
#include "app/mainwindow.h"
#include "app/gamefiles/pgncolumns.h"
#include "app/services.h"
#include "app/shelllog.h"
#include "app/widgets.h"
#include "chess/board2d/brett.h"
#include "chess/gamelist/pgn.h"
#include "chess/notation/notation.h"
#include "chess/opening_library.h"
#include "chess/player.h"
#include "game/board3d.h"
#include "game/clock.h"
#include "game/computer.h"
#include "game/figure.h"
#include "game/messages.h"
#include "game/state.h"

bool TFMain::LoadGameFromPGN(const std::string& pgnText, TGameTextUse use) {
    std::string why;
    const std::optional<TCheckedGame> checked = CheckGameText(pgnText, use, why);
    if (!checked) {
        ShellLog("a game text was refused: " + why);
        ShowNotice(why);
        return false;
    }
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
    // A game kept up to a bad move: the notation's message names the move.
    notation_->LoadPGN(QString::fromStdString(checked->Pgn));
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
    return true;
}

void TFMain::btPGNClick() {
    lbFiles->show();
    ListGameFiles(btPGN->Down() ? "pgn" : "sav");
    Panel1->hide();
    HeaderControl->hide();
    PGN->hide();
}

void TFMain::ChoosePGNFile(int k) {
    if (!PGN->isHidden() || k < 0 || k >= int(FileList.size())) return;
    PGN->LoadFile(SavedGamesFolder() + "/" + FileList[std::size_t(k)].Name);
    lbFiles->hide();
    HeaderControl->show();
    Panel1->show();
    PGN->show();
    btLoad->hide();
}

void TFMain::PGNPGNDrawItem(QWidget*, const QRect& rect, const TEventData& header, int gameIndex) {
    vcl::TCanvas* canvas = PGN->Canvas();
    if (!canvas) return;
    const std::array<std::string, 5> texts = PGNColumnTexts(header, gameIndex);
    const bool bold[] = {false, true, false, false, true};
    QPainter& painter = canvas->Painter();
    canvas->Brush.Style = vcl::TBrushStyle::bsClear;
    int left = rect.left();
    for (int i = 0; i < 5; ++i) {
        const int width = HeaderControl->sectionSize(i);
        const QRect column(QPoint(left, rect.top()), QPoint(left + width - 2, rect.bottom()));
        canvas->Font.Style = bold[i] ? vcl::TFontStyles(vcl::fsBold) : 0u;
        painter.save();
        painter.setClipRect(column);
        canvas->TextOut(column.left() + (i == 0 ? 5 : 0), rect.top(),
                        QString::fromStdString(texts[std::size_t(i)]));
        painter.restore();
        left += width;
    }
}

void TFMain::PGNPGNDblClick(const std::string& pgnGame) {
    if (!LoadGameFromPGN(pgnGame, TGameTextUse::UpToBadMove)) return;
    CloseFilePanel();
    notation_->GotoStart();
    for (game::TPlayerInfo& p : game::Players.Items) {
        StopEngine(p.EngineIndex);
        p.IsComputer = false;
    }
}
