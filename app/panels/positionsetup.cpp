// The position set-up panel pSetFigures: entering set-up (the board emptied,
// every figure to its captured row), the twelve piece buttons, OK (the
// position checked and made the start of a new game) and Cancel.
#include "app/panels/positionsetup.h"

#include "app/mainwindow.h"
#include "app/services.h"
#include "app/widgets.h"
#include "chess/board2d/brett.h"
#include "chess/notation/notation.h"
#include "chess/player.h"
#include "engine3d/core/engine.h"
#include "engine3d/objects/terrain.h"
#include "game/board3d.h"
#include "game/computer.h"
#include "game/environment.h"
#include "game/figure.h"
#include "game/figure_lookup.h"
#include "game/input3d.h"
#include "game/messages.h"
#include "game/objects.h"
#include "game/options.h"
#include "game/state.h"

namespace {

// Played first by all four click handlers here, so a click that is then refused is heard as well.
void ButtonSound() {
    game::PlayGameSound(game::ButtonSound, true, false);
}

// True while set-up may not be entered: a move is still animating, auto-play runs, the computer is
// thinking, or the side to move in a network game belongs to the remote player. OK does not ask
// this but tests MoveAnimating alone.
bool Refused() {
    return game::MoveAnimating || MainForm->IsAutoPlay() || game::IsComputerThinking() ||
           (game::NetworkGame && game::Players[game::SideIndex].IsRemote);
}

}  // namespace

// Cells 21 to 28 are a1 to h1 and 91 to 98 are a8 to h8; Black's pieces have negative codes. A
// king away from its home cell leaves its colour without rights, wherever the rooks stand. With a
// white king on 25, a rook on 28 and none on 21 the result is CastleWhiteShort alone.
std::uint8_t SetupCastlingRights(const TRedudebrett& b) {
    std::uint8_t rights = 0;
    if (b[25] == King) {
        if (b[28] == Rook) rights |= CastleWhiteShort;
        if (b[21] == Rook) rights |= CastleWhiteLong;
    }
    if (b[95] == -King) {
        if (b[98] == -Rook) rights |= CastleBlackShort;
        if (b[91] == -Rook) rights |= CastleBlackLong;
    }
    return rights;
}

void TFMain::ConnectPositionSetup() {
    QObject::connect(bSetPos, &QPushButton::clicked, this, [this] { bSetPosClick(); });
    QObject::connect(bSetPosOk, &QPushButton::clicked, this, [this] { bSetPosOkClick(); });
    QObject::connect(bSetPosCancel, &QPushButton::clicked, this, [this] { bSetPosCancelClick(); });
    // The piece buttons share one handler and pass themselves along, because bSetFigureClick works
    // out the piece from its sender.
    for (TSpeedButton* b : {bSetWB, bSetWT, bSetWL, bSetWS, bSetWD, bSetWK, bSetSB, bSetST, bSetSL,
                            bSetSS, bSetSD, bSetSK})
        QObject::connect(b, &QToolButton::clicked, this, [this, b] { bSetFigureClick(b); });
}

// Refusal and a question not answered with Yes both release the button again, so that it does not
// look latched while no set-up is running.
void TFMain::bSetPosClick() {
    ButtonSound();
    if (Refused()) {
        bSetPos->SetPressed(false);
        return;
    }
    // Clicked during set-up: the panel stays until OK or Cancel.
    if (!bSetPos->Pressed()) {
        SetupActive = false;
        return;
    }
    game::Players[game::SideIndex].IsComputer = false;
    if (game::GameActive && AskQuestion("Start new game", "End active game?") != TAnswer::Yes) {
        bSetPos->SetPressed(false);
        return;
    }
    SetupActive = true;
    game::GameActive = false;
    game::SetPieceCursorMode(0);
    game::HeldFigure = -1;
    if (GameEngine)
        if (TD3DTerrain* surface = game::BoardSurface()) surface->ClearMarks();
    // Slots may be empty, hence the test. Visibility is set for figures that were captured before
    // as well, not just for those taken off the board here.
    for (std::size_t i = 0; i < game::Figures.size(); ++i) {
        if (!game::Figures[i]) continue;
        if (game::Figures[i]->OnBoard) game::PlaceCapturedFigure(int(i));
        if (GameEngine && game::GameOptions.PhysicsOn) GameEngine->StepPhysics();
        game::Figures[i]->SetModelVisible(true);
    }
    TComputerPlayer& p = GamePlayer();
    // The range also covers the border cells between the rows, such as 29 and 30. These must keep
    // their OffBoard mark, so only real cells are emptied.
    for (int c = 21; c <= 98; ++c)
        if (p.GameBoard[std::size_t(c)] != OffBoard) p.GameBoard[std::size_t(c)] = Empty;
    // bSetPosOkClick derives CastledBySide from the counters of 25 and 95; counts left from the
    // old game would carry over into the new one.
    for (int c : {25, 95, 21, 91, 28, 98}) p.MoveCounters[std::size_t(c)] = 0;
    // -1 stands for no king on the empty board; OK looks the kings up again.
    p.WhiteKingCell = p.BlackKingCell = -1;
    p.SearchPly = 0;
    p.MoveNumber = 0;
    p.LastMadeMove = 0;
    brett2D_->ClearPosition();
    brett2D_->SetHeldPiece(0);
    brett2D_->SetSetupMode(true);
    game::Board2DOverlayDirty = true;
    for (TSpeedButton* b : SetUpButtons) b->SetDown(false);
    btWeiss->setEnabled(true);
    btSchwarz->setEnabled(true);
    // A network game keeps its side to move: SideToMove 1 presses btWeiss and disables btSchwarz,
    // any other value the reverse.
    if (game::NetworkGame) {
        const bool white = p.SideToMove == 1;
        (white ? btWeiss : btSchwarz)->SetDown(true);
        (white ? btSchwarz : btWeiss)->setEnabled(false);
    }
    pSetFigures->show();
    pSetFigures->raise();
    RedrawBoard2D();
}

// Selects the piece to be placed next. What was held before is given back first, so two pieces are
// not held at once. The choice is then kept in HeldFigure when GrafikMode is on, else in
// SetupPiece and the 2D board.
void TFMain::bSetFigureClick(TSpeedButton* sender) {
    ButtonSound();
    int k = -1;
    for (std::size_t i = 0; i < SetUpButtons.size(); ++i)
        if (SetUpButtons[i] == sender) k = int(i);
    if (k < 0) return;
    SetupPiece = 0;
    brett2D_->SetHeldPiece(0);
    if (game::HeldFigure >= 0 && game::HeldFigure < int(game::Figures.size()) &&
        game::Figures[std::size_t(game::HeldFigure)]) {
        // Undoes the switching off at the end of the pick-up below, before the figure returns to
        // its row.
        game::Figures[std::size_t(game::HeldFigure)]->SetPhysics(true);
        game::PlaceCapturedFigure(game::HeldFigure);
        game::SetPieceCursorMode(0);
    }
    // A button that is up after the click means that the piece was only given back and no new one
    // is wanted.
    if (!sender->Down()) return;
    SetupTouched = true;
    const int code = sender->Tag;
    if (game::GameOptions.GrafikMode) {
        // Picked up from the captured rows; the 3D mouse places it.
        if (!game::PutFigureOnCell(21, code, true)) sender->SetDown(false);
        // HeldFigure is -1 when nothing is held, so the index is checked before physics is
        // switched off for the carried figure.
        if (game::HeldFigure >= 0 && game::HeldFigure < int(game::Figures.size()) &&
            game::Figures[std::size_t(game::HeldFigure)])
            game::Figures[std::size_t(game::HeldFigure)]->SetPhysics(false);
        return;
    }
    if (!brett2D_->CanPlacePiece(code)) {
        sender->SetDown(false);
        return;
    }
    SetupPiece = std::int8_t(code);
    brett2D_->SetHeldPiece(std::int8_t(code));
    RedrawBoard2D();
}

// Takes the position from the view in use, adds the side to move and the castling rights, and has
// it checked. Until the check passes, the panel and set-up mode stay, so the user can correct the
// position and press OK again; the record and the notation are touched only afterwards.
void TFMain::bSetPosOkClick() {
    ButtonSound();
    bSetPosOk->SetPressed(false);
    if (game::MoveAnimating) {
        bSetPos->SetPressed(true);
        return;
    }
    TComputerPlayer& p = GamePlayer();
    if (game::GameOptions.GrafikMode) {
        RebuildFiguresFromBoard(true, false);
    } else {
        // In the 2D view the position is held by brett2D_ and has to reach GameBoard before the
        // figures are rebuilt from it.
        p.GameBoard = brett2D_->GetStellung();
        RebuildFiguresFromBoard(false, true);
    }
    // The index is the side plus one: White, 1, uses entry 2 and Black, -1, uses entry 0.
    p.CastledBySide[2] = p.MoveCounters[25] != 0;
    p.CastledBySide[0] = p.MoveCounters[95] != 0;
    TZug start{};
    start.CastlingRights = SetupCastlingRights(p.GameBoard);
    // One button feeds two encodings: White is SideToMove 1 with SideIndex 0, Black is -1 with 1.
    start.SideToMove = btWeiss->Down() ? 1 : -1;
    game::SideIndex = btWeiss->Down() ? 0 : 1;
    // King cells, material sums, the en-passant cell of ply 0 and the side.
    p.SetPositionFromBoard(p.GameBoard, start);
    if (!p.IsSetupPositionValid()) {
        ShowNotice(
            "Situation not possible! Please check if there are two kings on the board and the "
            "king of the side which does not move next is not checked!");
        bSetPos->SetPressed(true);
        return;
    }
    game::StartFreshRecord();
    notation_->SetStartPosition(p.GameBoard, start, 1);
    brett2D_->SetStellung(p.GameBoard);
    brett2D_->SetZug(start);
    pSetFigures->hide();
    FocusGameView();
    brett2D_->SetHeldPiece(0);
    brett2D_->SetSetupMode(false);
    SetupPiece = 0;
    SetupActive = false;
    bSetPos->SetPressed(false);
    game::MarkThreatenedPieces(p.SideToMove);
    // Entering set-up made only the side then to move human, so the side chosen here may still be
    // a computer player and has to be started.
    if (game::Players[game::SideIndex].IsComputer) {
        game::SideSwitched = false;
        game::RequestComputerMove(false);
    }
    game::SendGameStateNext = true;
}

// The old position was wiped on entry and no copy was kept, so Cancel goes on through btNeuClick
// instead of returning to it. SetupActive and the board's set-up mode are still on while that runs
// and end after it.
void TFMain::bSetPosCancelClick() {
    ButtonSound();
    bSetPosCancel->SetPressed(false);
    pSetFigures->hide();
    FocusGameView();
    bSetPos->SetPressed(false);
    btNeuClick();
    brett2D_->SetHeldPiece(0);
    brett2D_->SetSetupMode(false);
    SetupPiece = 0;
    SetupActive = false;
}
