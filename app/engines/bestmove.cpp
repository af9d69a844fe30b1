// The main window's callbacks of the engines: a best move turned into the
// game's move record and played when the rules allow it, and the messages.
#include <cstdlib>
#include <exception>

#include "app/engines/chessengine.h"
#include "app/engines/enginehost.h"
#include "chess/gamelist/pgn.h"
#include "chess/rules.h"
#include "engine3d/core/engine.h"
#include "platform/base/pascal.h"

namespace {

constexpr bool DebugMode = DeveloperBuild;
constexpr const char* InvalidMoveText = "[Chess Engine]: Invalid move";

bool IsPromotionLetter(char c) {
    switch (c) {
        case 'q':
        case 'r':
        case 'b':
        case 'n':
        case 'Q':
        case 'R':
        case 'B':
        case 'N':
            return true;
        default:
            return false;
    }
}

bool PlayEngineMove(EngineHost& host, std::string text) {
    TMoveRecord& record = host.ComputerMove();
    record = TMoveRecord{};
    TZug work;

    // A fifth letter is the promotion piece; only q, r, b and n are pieces
    // a pawn can become.
    if (text.size() > 4) {
        if (!IsPromotionLetter(text.back())) return false;
        record.Promotion = static_cast<int16_t>(std::abs(PieceCodeOf(text.back())));
        text.pop_back();
    }
    const int fromSquare = SquareIndexOf(std::string_view(text).substr(0, 2));
    const int toSquare = SquareIndexOf(std::string_view(text).substr(text.size() - 2));
    if (text.size() != 4 || fromSquare < 0 || toSquare < 0) return false;
    const int from = SquareToCell(fromSquare);
    const int to = SquareToCell(toSquare);
    const TRedudebrett& board = host.GameBoard();
    const int piece = board[static_cast<std::size_t>(from)];
    // Exactly the move: a pawn reaching the last rank names its piece, and
    // no other move carries a letter.
    const bool promotes = (piece == Pawn && to >= 91 && to <= 98) ||
                          (piece == -Pawn && to >= 21 && to <= 28);
    if (promotes != (record.Promotion != 0)) {
        if constexpr (DebugMode) EngineMessage(0, InvalidMoveText);
        return false;
    }

    if (piece == King || piece == -King) {
        if ((from == 25 && to == 27) || (from == 95 && to == 97)) record.Castling = 1;
        if ((from == 25 && to == 23) || (from == 95 && to == 93)) record.Castling = 2;
    }
    record.From = static_cast<int16_t>(from);
    record.To = static_cast<int16_t>(to);
    if ((piece == Pawn || piece == -Pawn) && to == host.EnPassantCell()) {
        record.EnPassantCell = static_cast<int16_t>(to);
        record.Captured = 1;
    } else {
        record.Captured = static_cast<int16_t>(std::abs(board[static_cast<std::size_t>(to)]));
    }

    work.CastlingRights = 0;
    if (board[28] == Rook && host.MoveCounter(28) == 0) work.CastlingRights |= CastleWhiteShort;
    if (board[21] == Rook && host.MoveCounter(21) == 0) work.CastlingRights |= CastleWhiteLong;
    if (board[98] == -Rook && host.MoveCounter(98) == 0) work.CastlingRights |= CastleBlackShort;
    if (board[91] == -Rook && host.MoveCounter(91) == 0) work.CastlingRights |= CastleBlackLong;
    work.EnPassantCell = static_cast<int8_t>(record.EnPassantCell);
    work.SideToMove = static_cast<int8_t>(host.SideToMove() == -1 ? -1 : 1);
    work.From = static_cast<uint8_t>(from);
    work.To = static_cast<uint8_t>(to);
    work.Castling = record.Castling;
    work.Promotion = static_cast<int8_t>(record.Promotion);
    work.Captured = static_cast<int8_t>(record.Captured);

    if (!IsLegalMove(board, work)) {
        if constexpr (DebugMode) EngineMessage(0, InvalidMoveText);
        return false;
    }
    if (record.EnPassantCell != 0 && record.Captured != 0)
        record.EnPassantCell = static_cast<int16_t>(piece > 0 ? to - 10 : to + 10);
    return host.FinishComputerMove();
}

}  // namespace

bool EngineBestMove(const std::string& moveText) {
    EngineHost* host = GetEngineHost();
    if (!host) return false;
    std::string text = moveText.substr(0, moveText.find(' '));
    text = Trim(text);
    if (text.size() < 2) return false;
    try {
        return PlayEngineMove(*host, text);
    } catch (const std::exception&) {
        EngineMessage(0, InvalidMoveText);
        return false;
    }
}

void EngineMessage(std::uint8_t lastCommand, const std::string& text) {
    EngineHost* host = GetEngineHost();
    if (!host) return;
    if (DebugMode && !text.empty()) host->ShowCenterMessage(text, 14, 0x0000FF, 5);
    if (lastCommand != 4) return;
    // No best move since the stop: both players become human, so that no
    // engine starts again before the user chooses one in the options panel.
    const int side = host->SideIndex() == 1 ? 1 : 0;
    const int toMove = host->PlayerEngineIndex(side);
    const int other = host->PlayerEngineIndex(1 - side);
    host->SetWaitState(false);
    host->HideStopButton();
    host->MakePlayerHuman(0);
    host->MakePlayerHuman(1);
    host->StopComputerPlayers();
    StopEngine(toMove);
    StopEngine(other);
}
