/*
 * Keeps the player, the 3D figures and the 2D board on one position. A FEN text goes to the player
 * first, then figures are drawn from the captured rows for its occupied cells. A move likewise
 * starts in the player, and its MoveStack entry drives the figures.
 */
#include "board3d_fixture.h"

#include "chess/board2d/brett.h"
#include "chess/fen.h"
#include "chess/player.h"
#include "game/board3d.h"
#include "game/environment.h"
#include "game/figure_lookup.h"
#include "game/hooks.h"
#include "game/options.h"
#include "game/physics.h"
#include "game/state.h"

using namespace game;

namespace {

// Cells run ten to a rank from a1 = 21: e4 is 3 * 10 + 21 + 4 = 55, h8 is 98.
int SquareCell(const char* square) {
    return (square[1] - '1') * 10 + 21 + (square[0] - 'a');
}

}  // namespace

void Board3DTest::SetUp() {
    FigureTest::SetUp();
    WriteStaticModels();
    AddAllFigures();
    ChangePieceSet(0, 1, true);
    ChangePieceSet(0, -1, true);
    ResetCapturedRows();
    GroundLevel = -6.4f;
    CapturedRowMargin = 0;
    InstallGameHooks();
    SetUpPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    window->OnProcessMessages = [this] { Step(1, 0.05); };
}

void Board3DTest::TearDown() {
    window->OnProcessMessages = nullptr;
    GamePlayer().Hooks = &NullGameHooks();
    ResetCapturedRows();
    CapturedRowMargin = 0;
    FigureTest::TearDown();
}

TFigur& Board3DTest::At(const char* square) {
    const int i = FindFigureAt(CellToBoardPos(SquareCell(square))).Index;
    EXPECT_GE(i, 0) << square;
    // EXPECT_GE does not end the function, so a miss still needs some reference: figure 0 stands
    // in.
    return *Figures.at(std::size_t(i < 0 ? 0 : i));
}

void Board3DTest::CaptureAll() {
    ResetCapturedRows();
    for (std::size_t i = 0; i < Figures.size(); ++i) PlaceCapturedFigure(int(i));
}

void Board3DTest::ResetFigures() {
    ResetCapturedRows();
    for (auto& f : Figures) f->ResetToStart();
}

void Board3DTest::SetUpPosition(const std::string& fen) {
    TRedudebrett board;
    TZug state{};
    std::uint16_t number = 1;
    ASSERT_TRUE(FENToBoard(fen, board, state, number)) << fen;
    TComputerPlayer& p = GamePlayer();
    p.SetPositionFromBoard(board, state);
    p.SideToMove = p.EngineSide;
    // PutFigureOnCell takes its figures from the captured rows, so all must lie there before the
    // squares are filled.
    CaptureAll();
    // The range also crosses border cells such as 29 and 30, which OffBoard filters out.
    for (int c = 21; c <= 98; ++c) {
        const int code = board[std::size_t(c)];
        if (code != Empty && code != OffBoard) { ASSERT_TRUE(PutFigureOnCell(c, code, false)) << c; }
    }
    window->Brett2D().SetStellung(board);
}

int Board3DTest::PlayMove(const std::string& move) {
    TComputerPlayer& p = GamePlayer();
    if (!p.TryMoveText(move, false)) return -1;
    const int entry = p.LastMadeMove;
    const TMoveRecord& m = p.MoveStack[std::size_t(entry)];
    TFigureMove r{};
    r.From = m.From;
    r.To = m.To;
    AnimateFigureMove(r, true);
    if (m.Castling != 0) {
        // The rook follows the king: with the king on g1 (27) it goes 28 to 26, with the king on
        // c1 (23) it goes 21 to 24.
        r.From = std::int16_t(m.Castling == 1 ? m.To + 1 : m.To - 2);
        r.To = std::int16_t(m.Castling == 1 ? m.To - 1 : m.To + 1);
        AnimateFigureMove(r, true);
    }
    window->Brett2D().SetStellung(p.GameBoard);
    return entry;
}
