// olib_generate LINES FOLDER: builds FOLDER/olib.lib from a text file of
// opening lines ("Name | e4 e5 Nf3 ..." in short algebraic notation, '#'
// starts a comment) by playing each line on the player's board and letting
// the library learn its moves. Fails on a move that is not legal, ambiguous,
// or that would need a seventh continuation in one position.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chess/opening_library.h"
#include "chess/player.h"

namespace fs = std::filesystem;

namespace {

// Carries the reason a move was rejected; main catches it and adds the file name and line number.
struct Failure {
  std::string text;
};

// The legal moves of the side to move as (record index) on the player.
std::vector<int> legalMoves(TComputerPlayer& p) {
  // The generated list can hold moves that leave the mover's own king attacked. Each move is
  // therefore made, tested and taken back, and the king's cell is read after the move because the
  // king itself may have moved. The results are indexes into MoveStack, for use before moves are
  // generated again.
  p.EngineGenerateMoves(1);
  std::vector<int> out;
  const int first = p.PlyFirstMove[p.SearchPly], last = p.PlyFirstMove[p.SearchPly + 1];
  for (int i = first; i < last; ++i) {
    const int mover = p.EngineSide;
    p.EngineMakeMove(i, false);
    const int king = mover == 1 ? p.WhiteKingCell : p.BlackKingCell;
    if (!p.IsCellAttacked(king, -mover)) out.push_back(i);
    p.EngineUnmakeMove(i);
  }
  return out;
}

// Only capitals name pieces. A lower-case b falls through to Pawn, since it is a file letter in
// this notation.
int pieceKind(char c) {
  switch (c) {
    case 'K': return King;
    case 'Q': return Queen;
    case 'R': return Rook;
    case 'B': return Bishop;
    case 'N': return Knight;
    default: return Pawn;
  }
}

// The coordinate text ("e7e8S" style) of one move in short algebraic notation.
std::string coordinateOf(TComputerPlayer& p, std::string san) {
  while (!san.empty() && std::string("+#!?").find(san.back()) != std::string::npos) san.pop_back();
  std::vector<int> moves = legalMoves(p);
  const int side = p.EngineSide;
  if (san == "O-O" || san == "O-O-O" || san == "0-0" || san == "0-0-0") {
    // Three characters mean castling short, code 1; five mean castling long, code 2.
    const int code = san.size() == 3 ? 1 : 2;
    for (int i : moves)
      if (p.MoveStack[i].Castling == code)
        return p.CellToSquareName(p.MoveStack[i].From) + p.CellToSquareName(p.MoveStack[i].To);
    throw Failure{"no castling " + san};
  }
  // Zero means that no promotion piece was written.
  int promotion = 0;
  const std::size_t eq = san.find('=');
  if (eq != std::string::npos && eq + 1 < san.size()) {
    promotion = pieceKind(san[eq + 1]);
    san.erase(eq);
  }
  if (san.size() < 2) throw Failure{"cannot read " + san};
  const int kind = std::isupper(static_cast<unsigned char>(san[0])) ? pieceKind(san[0]) : Pawn;
  // With check marks and promotion already removed, the last two characters are the target square.
  const std::string target = san.substr(san.size() - 2);
  // What lies between the piece letter and the target narrows down the origin: "Nbxd7" leaves "b"
  // once the x is dropped, "exd5" leaves "e", and "Nf3" leaves nothing.
  std::string hint = san.substr(kind == Pawn ? 0 : 1, san.size() - 2 - (kind == Pawn ? 0 : 1));
  hint.erase(std::remove(hint.begin(), hint.end(), 'x'), hint.end());
  std::string upperTarget = target;
  for (char& c : upperTarget) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const int to = TComputerPlayer::SquareNameToCell(upperTarget);
  if (to == 0) throw Failure{"no square in " + san};

  std::string found;
  for (int i : moves) {
    const TMoveRecord& m = p.MoveStack[i];
    // Board values carry the side as their sign, so side * kind matches only the mover's own
    // pieces of that kind.
    if (m.To != to || p.GameBoard[m.From] != side * kind) continue;
    // A promotion written without a piece is read as a queen.
    if (m.Promotion != 0 && m.Promotion != (promotion ? promotion : Queen)) continue;
    const std::string from = p.CellToSquareName(m.From);
    bool fits = true;
    // Each hint character must equal the file or the rank of the origin square, so a file, a rank
    // or both can be given.
    for (char h : hint)
      if (h != from[0] && h != from[1]) fits = false;
    if (!fits) continue;
    // The search goes on after the first match so that a second one is reported instead of being
    // passed over.
    if (!found.empty()) throw Failure{"ambiguous " + san};
    found = from + p.CellToSquareName(to);
    // The promotion letters are Q for queen, S for knight, L for bishop and T for rook.
    if (m.Promotion) found += "QSLT"[m.Promotion == Queen ? 0 : m.Promotion == Knight ? 1 : m.Promotion == Bishop ? 2 : 3];
  }
  if (found.empty()) throw Failure{"no legal move " + san};
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: olib_generate LINES FOLDER\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "olib_generate: cannot read %s\n", argv[1]);
    return 1;
  }
  // Built in a folder of its own, then moved into place in one step.
  const fs::path work = fs::path(argv[2]) / ".olib-build";
  std::error_code ec;
  // Clears what a failed run may have left behind, so learning starts from an empty folder. The
  // error code is ignored because the folder usually does not exist.
  fs::remove_all(work, ec);
  fs::create_directories(work);

  // One library serves the whole input, so lines that share their first moves add to the same
  // positions.
  TOpeningLibrary library(work.string());
  TComputerPlayer player;
  std::string text;
  int lineNumber = 0, lines = 0, moves = 0;
  while (std::getline(in, text)) {
    ++lineNumber;
    const std::size_t hash = text.find('#');
    if (hash != std::string::npos) text.erase(hash);
    const std::size_t bar = text.find('|');
    // A line without a bar is read as moves from its start.
    std::istringstream tokens(bar == std::string::npos ? text : text.substr(bar + 1));
    std::vector<std::string> line;
    // Tokens that begin with a digit, such as "1.", are skipped. A move number must therefore be
    // separated from its move by a space, or the move is dropped with it.
    for (std::string t; tokens >> t;)
      if (!std::isdigit(static_cast<unsigned char>(t[0]))) line.push_back(t);
    if (line.empty()) continue;

    // Each line is played from the starting position, with the library reopened for it.
    player.ResetGameState();
    library.OpenOpeningLibrary();
    library.State.Learn = true;
    library.State.DefaultFlag = 0;  // every continuation may be drawn from the start
    try {
      for (const std::string& san : line) {
        const std::string coordinates = coordinateOf(player, san);
        if (!player.TryMoveText(coordinates, false)) throw Failure{"refused " + san};
        const TMoveRecord& made = player.MoveStack[player.LastMadeMove];
        // The next lookup reads its moves at the current search ply, so the ply is reset after
        // each move played. Sides are 1 and -1, and negating passes the turn.
        player.ResetSearchPly();
        player.SideToMove = static_cast<int16_t>(-player.SideToMove);
        TMoveRecord book;
        // The book numbers squares differently from the board, so both cells are converted before
        // learning.
        book.From = static_cast<int16_t>(CellToBookSquare(made.From));
        book.To = static_cast<int16_t>(CellToBookSquare(made.To));
        library.LearnBookMove(book);
        // A library no longer open after learning is taken to mean that the position had no room
        // for another continuation.
        if (!library.State.Open) throw Failure{"no room for " + san + " (six continuations)"};
        ++moves;
      }
    } catch (const Failure& f) {
      // The first bad move ends the run before the rename below, so an existing olib.lib in the
      // folder stays as it was.
      std::fprintf(stderr, "%s:%d: %s\n", argv[1], lineNumber, f.text.c_str());
      return 1;
    }
    library.State.Learn = false;
    library.CloseOpeningLibrary();
    ++lines;
  }
  const fs::path target = fs::path(argv[2]) / "olib.lib";
  // The working folder lies inside the target folder, which lets the finished file be renamed into
  // place rather than copied.
  fs::rename(work / "olib.lib", target, ec);
  if (ec) {
    std::fprintf(stderr, "olib_generate: cannot write %s: %s\n", target.c_str(), ec.message().c_str());
    return 1;
  }
  // A failure to clean up is ignored, since the library is already in place.
  fs::remove_all(work, ec);
  std::printf("olib.lib: %d lines, %d moves, %llu records\n", lines, moves,
              static_cast<unsigned long long>(fs::file_size(target) / BookRecordSize));
  return 0;
}
