#include "game/board3d.h"

#include "chess/board2d/brett.h"
#include "game/figure.h"
#include "game/host/mainwindowport.h"
#include "game/messages.h"
#include "game/objects.h"
#include "game/state.h"
#include "platform/base/pascal.h"

namespace game {

std::array<std::array<TCapturedSlot, 16>, 2> CapturedRows;

void ResetCapturedRows() {
    static constexpr std::uint8_t kinds[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 3, 3, 2, 2, 5, 4};
    for (auto& row : CapturedRows)
        for (std::size_t i = 0; i < row.size(); ++i) row[i] = TCapturedSlot{-1, kinds[i]};
}

std::uint8_t PieceCodeToKind(int code) {
    const int a = code < 0 ? -code : code;
    return a >= 1 && a <= 6 ? std::uint8_t(a - 1) : 6;
}

int KindToPieceCode(std::uint8_t kind, int colour) {
    if (kind > 5) return 0;
    return colour == 1 ? kind + 1 : -(kind + 1);
}

void SetGameBoardCell(int code, int cell) {
    CheckedAt(GamePlayer().GameBoard, cell) = code;
}

bool PutFigureOnCell(int, int, bool) {
    if (!DeviceReady()) return false;
    return false;
}

void ChangeFigureKindAt(TBoardPos, std::uint8_t) {
    if (!DeviceReady()) return;
}

void SnapFiguresToSquares(bool) {
    if (!DeviceReady()) return;
}

void MarkThreatenedPieces(int) {
    if (!DeviceReady()) return;
}

void AnimateFigureMove(const TFigureMove&, bool) {
    if (!DeviceReady()) return;
}

void MoveFigureOnBoards(const TFigureMove& move, bool flag) {
    // The 2D board executes the move without its animation (its position
    // already holds the result); Flag True leaves the animation off.
    if (HasMainWindow()) {
        TBrett& board = MainWindow().Brett2D();
        const std::uint8_t animation = board.Animation();
        board.SetAnimation(0);
        board.ExecuteMove(move.From, move.To, -1, false);
        if (!flag) board.SetAnimation(animation);
        if (move.Promotion != 0) {
            board.SetSquare(move.To, move.Promotion);
            board.RedrawSquare(move.To);
        }
    }
    Board2DOverlayDirty = true;
}

void ApplyMoveToViews(int, bool) {
    if (!DeviceReady()) return;
}

void FindGraveyardSlot(int, bool, D3DVECTOR&) {
    if (!DeviceReady()) return;
}

void PlaceCapturedFigure(int) {
    if (!DeviceReady()) return;
}

int CaptureFigureAt(TBoardPos pos) {
    if (pos.X == -1 && pos.Y == -1) return -1;
    if (!DeviceReady()) return -1;
    return -1;
}

void ArrangeCapturedFigures() {
    if (!DeviceReady()) return;
}

}  // namespace game
