/*
 * Converts between the 64 playing cells plus move record and FEN text. Writing walks the ranks
 * from 8 to 1. Reading fills local copies in three stages, first the board field, then the
 * remaining characters one by one, last the move number. The caller's values are assigned only at
 * the end, so a text that is refused leaves them untouched. Both directions share "f1" in the en
 * passant field as the Chess960 marker.
 */
#include "chess/fen.h"

#include <cctype>

std::string BoardToFEN(const TRedudebrett& board, const TZug& state, int moveNumber,
                       bool chess960) {
  std::string fen;
  for (int rank = 8; rank >= 1; --rank) {
    int empty = 0;
    for (int file = 1; file <= 8; ++file) {
      const int code = board[SquareToCell((rank - 1) * 8 + (file - 1))];
      if (code == Empty) {
        ++empty;
        continue;
      }
      if (empty) fen += std::to_string(empty);
      empty = 0;
      fen += PieceLetter(code);
    }
    if (empty) fen += std::to_string(empty);
    if (rank > 1) fen += '/';
  }
  fen += state.SideToMove == 1 ? " w " : " b ";
  const uint8_t rights = state.CastlingRights;
  if (rights & CastleWhiteShort) fen += 'K';
  if (rights & CastleWhiteLong) fen += 'Q';
  if (rights & CastleBlackShort) fen += 'k';
  if (rights & CastleBlackLong) fen += 'q';
  if (rights == 0) fen += '-';
  // The marker takes the place of the en passant square, so that square is not written for
  // Chess960. The halfmove clock is written as 0 in each case.
  if (chess960)
    fen += " f1 0";
  else if (state.EnPassantCell != 0)
    fen += " " + SquareName(CellToSquare(state.EnPassantCell)) + " 0";
  else
    fen += " - 0";
  fen += " " + std::to_string(moveNumber);
  return fen;
}

namespace {

int pieceOfLetter(char c) {
  switch (c) {
    case 'P': return Pawn;
    case 'R': return Rook;
    case 'B': return Bishop;
    case 'N': return Knight;
    case 'Q': return Queen;
    case 'K': return King;
    case 'p': return -Pawn;
    case 'r': return -Rook;
    case 'b': return -Bishop;
    case 'n': return -Knight;
    case 'q': return -Queen;
    case 'k': return -King;
    // An unknown letter in the board field thus takes up one empty square.
    default: return Empty;
  }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The whole text as a decimal integer (an optional sign, then digits only).
bool parseInteger(const std::string& t, long long& value) {
  std::size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
  // Eighteen digits fit a long long, so the sum below cannot overflow; a lone sign or empty text
  // is refused.
  if (i == t.size() || t.size() - i > 18) return false;
  long long v = 0;
  for (std::size_t k = i; k < t.size(); ++k) {
    if (!isDigit(t[k])) return false;
    v = v * 10 + (t[k] - '0');
  }
  value = t[0] == '-' ? -v : v;
  return true;
}

}  // namespace

bool FENToBoard(const std::string& fen, TRedudebrett& boardOut, TZug& stateOut,
                uint16_t& moveNumberOut, TFischerInfo* fischerOut) {
  if (fen.empty()) return false;

  // Everything is read into copies; the caller's values change only on success.
  TRedudebrett board = EmptyBoard;
  TZug state = stateOut;
  uint16_t moveNumber = moveNumberOut;
  TFischerInfo fischer = fischerOut ? *fischerOut : TFischerInfo{};
  fischer.Flag = fischer.WhiteRook1 = fischer.WhiteRook2 = 0;
  fischer.BlackRook1 = fischer.BlackRook2 = 0;

  const std::size_t len = fen.size();
  // q is the square last filled, so the first character lands on 56 (a8). After h8 it is 63, and a
  // slash takes it to 47, just before a7 on 48. n counts squares and s rank changes.
  int q = 55, n = 0, s = 0;
  std::size_t i = 0;  // 1-based position of the character last looked at
  do {
    ++i;
    const char c = fen[i - 1];
    if (c == '/') {
      q -= 16;
      ++s;
    } else if (c >= '1' && c <= '8') {
      q += c - '0';
      n += c - '0';
      if (c == '8' && i < len && fen[i] == '8') {  // "88": two empty ranks
        q -= 16;
        ++s;
      }
    } else {
      ++n;
      ++q;
      // Too many squares in a rank or too many slashes can push q off the board; SquareToCell is
      // not reached then.
      if (q < 0 || q > 63) return false;
      const int cell = SquareToCell(q);
      const int piece = pieceOfLetter(c);
      board[cell] = piece;
      const auto cellByte = static_cast<uint8_t>(cell);
      if (piece == King) fischer.WhiteKing = cellByte;
      if (piece == -King) fischer.BlackKing = cellByte;
      if (piece == Rook) (fischer.WhiteRook1 == 0 ? fischer.WhiteRook1 : fischer.WhiteRook2) = cellByte;
      if (piece == -Rook) (fischer.BlackRook1 == 0 ? fischer.BlackRook1 : fischer.BlackRook2) = cellByte;
    }
  } while (n < 64 && i < len);

  if (s != 7) return false;

  // Together with the loop's own ++i this steps over the blank to the side letter.
  ++i;  // the character after the board field is skipped
  state.CastlingRights = 0;
  state.EnPassantCell = 0;
  state.SideToMove = 1;
  state.EnPassantTaken = state.Castling = 0;
  state.Promotion = state.Captured = 0;
  state.Marks = state.Annotation = 0;

  for (++i; i <= len; ++i) {
    const char c = fen[i - 1];
    if (c == ' ' || isDigit(c)) continue;
    // A letter followed by a digit is read as a square, so it never reaches the switch, where "b3"
    // would change the side to move.
    if (i < len && isDigit(fen[i])) {
      if (c == 'f' && fen[i] == '1') {  // the Chess960 marker
        fischer.Flag = 1;
        moveNumber = 1;
      } else {
        // Only the file letter counts; the rank follows from the side to move.
        // A letter outside a..h names no square and is ignored.
        const char file = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (file >= 'A' && file <= 'H') {
          // With White to move, e gives 4 + 40 = 44 (e6), with Black 4 + 16 = 20 (e3). The side
          // letter must therefore come first.
          const int square = (file - 'A') + (state.SideToMove == -1 ? 16 : 40);
          state.EnPassantCell = static_cast<int8_t>(SquareToCell(square));
        }
      }
      continue;
    }
    switch (c) {
      case 'K': state.CastlingRights |= CastleWhiteShort; break;
      case 'Q': state.CastlingRights |= CastleWhiteLong; break;
      case 'k': state.CastlingRights |= CastleBlackShort; break;
      case 'q': state.CastlingRights |= CastleBlackLong; break;
      case 'w': state.SideToMove = 1; break;
      case 'b': state.SideToMove = -1; break;
      default: break;
    }
  }

  const std::size_t blank = fen.rfind(' ');
  const std::string last = blank == std::string::npos ? fen : fen.substr(blank + 1);
  long long value = 0;
  // A last field that is no number keeps the earlier value.
  if (parseInteger(last, value)) {
    if (value < 0 || value > 65535) return false;
    moveNumber = static_cast<uint16_t>(value);
  }

  boardOut = board;
  stateOut = state;
  moveNumberOut = moveNumber;
  if (fischerOut) *fischerOut = fischer;
  return true;
}
