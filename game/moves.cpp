/*
 * Carries a move from its two cells to the board, the figures and the notation, and announces
 * check and the end of the game. PlayMove has the player object try the move as text and, once it
 * is accepted, adds what that leaves open: the castling rook's animation, the pawn taken en
 * passant and the notation entry. The announcing functions read the same player state to choose
 * texts, colours and the stored result. Cells are numbered ten to a rank, so a1 is 21 and h8 is
 * 98.
 */
#include "game/moves.h"

#include <cstdlib>
#include <string>

#include "chess/notation/notation.h"
#include "chess/player.h"
#include "game/board3d.h"
#include "game/environment.h"
#include "game/figure.h"
#include "game/figure_lookup.h"
#include "game/host/mainwindowport.h"
#include "game/messages.h"
#include "game/objects.h"
#include "game/options.h"
#include "game/piecesets.h"
#include "game/state.h"
#include "platform/base/pascal.h"

namespace game {

namespace {

// The promotion letter of a move text: German piece letters.
bool PromotionLetter(int code, char& letter) {
    // The sign only tells the colour, so it is dropped. Code 0, a move without promotion, succeeds
    // with a blank.
    switch (std::abs(code)) {
        case 5:
            letter = 'D';
            return true;
        case 4:
            letter = 'S';
            return true;
        case 3:
            letter = 'L';
            return true;
        case 2:
            letter = 'T';
            return true;
        case 0:
            letter = ' ';
            return true;
        default:
            return false;
    }
}

void MoveCastlingRook(int from, int to) {
    // The king stands on its new cell already.
    struct TCastle {
        int KingFrom, KingTo, King, RookFrom, RookTo;
    };
    static constexpr TCastle castles[] = {{25, 27, King, 28, 26},
                                          {25, 23, King, 21, 24},
                                          {95, 97, -King, 98, 96},
                                          {95, 93, -King, 91, 94}};
    const TRedudebrett& board = GamePlayer().GameBoard;
    for (const TCastle& c : castles) {
        // The piece test tells castling from a rook or queen that goes from 25 to 27. It relies on
        // the board already holding the played move.
        if (from != c.KingFrom || to != c.KingTo || board[std::size_t(c.KingTo)] != c.King)
            continue;
        TFigureMove rook;
        rook.From = std::int16_t(c.RookFrom);
        rook.To = std::int16_t(c.RookTo);
        // White's piece set decides for either colour.
        rook.Style = GameOptions.PhysicsOn && (IsStaticPieceSet(GameOptions.SetFigW) ||
                                               !MainWindow().ButtonDown(TButton::AnimMD2))
                         ? 3
                         : 0;
        AnimateFigureMove(rook, true);
        return;
    }
}

}  // namespace

bool PlayMove(int from, int to, bool testOnly, std::uint16_t promotion) {
    // Keeps both cells inside the board array. A move refused here leaves CurrentMove as it was,
    // while one refused later has already overwritten it.
    if (from < 0 || from > 119 || to < 0 || to > 119) return false;
    TComputerPlayer& p = GamePlayer();
    CurrentMove.From = std::int16_t(from);
    CurrentMove.To = std::int16_t(to);
    CurrentMove.Promotion = 0;
    // Has to be read before TryMoveText changes the board; the en passant test below depends on
    // it.
    const bool toWasEmpty = p.GameBoard[std::size_t(to)] == Empty;

    int piece = 0;
    const int mover = p.GameBoard[std::size_t(from)];
    const bool whitePromotes = mover == Pawn && to >= 91;
    const bool blackPromotes = mover == -Pawn && to < 31;
    if (whitePromotes || blackPromotes) {
        const int queen = whitePromotes ? Queen : -Queen;
        // A mere test takes the queen, so that it never opens the promotion dialog.
        if (testOnly)
            piece = queen;
        else if (promotion == AskPromotion) {
            piece = MainWindow().WandleUm(whitePromotes);
            // Closed without a choice: a queen, and the queen is what the
            // move records (the network line carries it).
            if (piece == 0) piece = queen;
        } else {
            // Black's pieces are negative and arrive wrapped: 65531 becomes -5, which yields the
            // letter D.
            piece = std::int16_t(promotion);
        }
        CurrentMove.Promotion = std::int16_t(piece);
    }

    std::string text = p.CellToSquareName(from) + p.CellToSquareName(to);
    char letter = ' ';
    if (PromotionLetter(piece, letter)) {
        text += letter;
    } else {
        // Without a letter the move is tried as a queen promotion.
        MainWindow().ShowMessage("Falsche Umwandlungsfigur");
        CurrentMove.Promotion = std::int16_t(whitePromotes ? Queen : -Queen);
    }

    if (!p.TryMoveText(text, testOnly)) return false;
    // A test ends here, before any figure is animated or the notation is written.
    if (testOnly) return true;

    MoveCastlingRook(from, to);

    // En passant: a pawn that changed its file onto an empty cell.
    const int now = p.GameBoard[std::size_t(to)];
    // White's e5 to d6 is 65 to 74: the difference 9 is no multiple of ten, and the captured pawn
    // stands on 74 - 10 = 64, d5. Other pieces also reach empty cells on another file, hence the
    // pawn test on the moved piece.
    if (toWasEmpty && (to - from) % 10 != 0) {
        if (now == Pawn) SetGameBoardCell(Empty, to - 10);
        if (now == -Pawn) SetGameBoardCell(Empty, to + 10);
    }

    RecordMoveInNotation();
    return true;
}

// SideToMove is read here as the side that has just moved and may give check, whereas
// RecordGameEnd reads it as the side that is left without a move.
bool ShowCheck() {
    const TComputerPlayer& p = GamePlayer();
    const bool whiteMoved = p.SideToMove == 1;
    const bool attacked =
        whiteMoved ? p.IsCellAttacked(p.BlackKingCell, 1) : p.IsCellAttacked(p.WhiteKingCell, -1);
    if (!attacked) return false;
    // The text takes the colour of the side that gave check.
    if (whiteMoved)
        ShowCheckMessage(-1, 0xFFFFFF, 0x303030);
    else
        ShowCheckMessage(1, 0x000000, 0xFFFFFF);
    return true;
}

void ShowCheckMessage(int sideInCheck, TColor color, TColor shadowColor) {
    const vcl::TBitmap& glyph = sideInCheck == 1 ? WhiteGlyph : BlackGlyph;
    // Duration 0 instead of -1 lets the 2D label start its message timer; with -1 it would stay.
    ShowCenterMessage("Check", 28, 30, color, shadowColor, 0, glyph.Empty() ? nullptr : &glyph);
    PlayGameSound(CheckSound, true, false);
}

void AnnounceCheckmate(int sideIndex) {
    ShowCenterMessage(Players[sideIndex].Name + " is checkmate!", 24, ViewHeight() / 2 - 20,
                      0x80FFFF, 0, 0, nullptr);
    // Index 0 is the side with colour 1. The mated side's figure of kind 5 plays animation 4, the
    // other side's plays 7.
    const int mated = sideIndex == 0 ? 1 : -1;
    for (auto& f : Figures)
        if (f && f->GetKind() == 5) f->PlayAnimation(f->GetColor() == mated ? 4 : 7, 5.0f);
}

void RecordGameResult(const std::string& result) {
    TNotation& notation = MainWindow().Notation();
    std::string& stored = notation.Partiedaten().header.Result;
    if (stored == result) return;
    stored = result;
    // The laid-out text ends with the result; the PGN is written from it.
    notation.Layout();
}

// Valid only once the game is over, because a side to move that is not in check is recorded as a
// draw. If side 1 is in check, the result is 0-1.
void RecordGameEnd() {
    const TComputerPlayer& p = GamePlayer();
    if (!p.IsKingInCheck(p.SideToMove))
        RecordGameResult("1/2-1/2");
    else
        RecordGameResult(p.SideToMove == 1 ? "0-1" : "1-0");
}

void AnnounceGameEnd() {
    // The flag also covers a drawn end; the check test below separates the two.
    if (!GamePlayer().MatedFlag) return;
    RecordGameEnd();
    MainWindowPort& w = MainWindow();
    w.StopComputerPlayers();
    if (w.ButtonVisible(TButton::Stop)) w.StopClick();
    if (!GamePlayer().IsKingInCheck(GamePlayer().SideToMove))
        ShowCenterMessage("The game is a draw!", 18, ViewHeight() / 2 - 20, 0x80FFFF, 0, 0,
                          nullptr);
    else
        AnnounceCheckmate(SideIndex);
    SetWaitState(false, "", 0xFFFFFF, nullptr);
    w.Notation().setEnabled(true);
    ShowStatusLine("", 0, 0, nullptr, false);
}

}  // namespace game
