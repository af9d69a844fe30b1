// pgn_games OUT COUNT [SEED]: writes COUNT legal games as a PGN file, played
// move by move from the built-in player's generator with a taste for
// captures, checks, development and castling, each under a full header, some
// with comments, NAGs and a short variation, ending in mate, stalemate or a
// result after 30 to 150 half-moves. Prints "N games, M half-moves".
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "chess/player.h"

namespace {

// Plays random games and keeps each one's move text in memory until the result is known, because
// the header carrying that result goes to the file first. For each half-move, main takes the list
// from LegalMoves, draws one entry in proportion to its Weight and has San write it before the
// move is made, since San reads the moving piece from the board as it stands. Trial moves are made
// on the same player as the game itself, so each is unmade before the game goes on.
const char* const Players[] = {"Aronstam, Lev",  "Brandt, Hilde",  "Carvalho, Ines", "Dvorak, Pavel",
                               "Eriksen, Tor",   "Fontaine, Luc",  "Garcia, Elena",  "Holm, Jesper",
                               "Ivanova, Mira",  "Jansen, Pieter", "Kowalski, Adam", "Lindqvist, Eva",
                               "M\xC3\xBCller, J\xC3\xBCrgen", "N\xC3\xB8rgaard, S\xC3\xB8ren"};
const char* const Events[] = {"Spring Open", "City Championship", "Club Match", "Rapid Cup",
                              "National League", "Autumn Invitational"};
const char* const Sites[] = {"Amsterdam NED", "Berlin GER", "Oslo NOR", "Lisbon POR", "?", "Prague CZE"};
const char* const Comments[] = {"A sharp line.", "White keeps a small edge.", "Time trouble began here.",
                                "The only move.", "Black equalises comfortably."};

// The index is what EngineMakeMove and EngineUnmakeMove take. It is still used after San and the
// variation have generated moves deeper down, so those must leave this ply's stack entries in
// place.
struct TLegal {
  int index;  // in the player's move stack
  TMoveRecord move;
};

std::vector<TLegal> LegalMoves(TComputerPlayer& p) {
  p.EngineGenerateMoves(1);
  std::vector<TLegal> legal;
  for (int i = p.PlyFirstMove[p.SearchPly]; i < p.PlyFirstMove[p.SearchPly + 1]; ++i) {
    // Read before the move, which passes the turn to the other side. The king's cell is looked up
    // afterwards, so a king's own step is tested on the square it reaches.
    const int mover = p.EngineSide;
    p.EngineMakeMove(i, false);
    const bool safe = !p.IsCellAttacked(mover == 1 ? p.WhiteKingCell : p.BlackKingCell, -mover);
    p.EngineUnmakeMove(i);
    if (safe) legal.push_back({i, p.MoveStack[static_cast<std::size_t>(i)]});
  }
  return legal;
}

std::string Square(int cell) {
  return std::string(1, char('a' + FileOfCell(cell) - 1)) + char('0' + RankOfCell(cell));
}

// Standard algebraic notation of a legal move, with its check or mate mark.
std::string San(TComputerPlayer& p, const std::vector<TLegal>& legal, const TLegal& m) {
  const TMoveRecord& r = m.move;
  const int kind = std::abs(p.GameBoard[r.From]);
  std::string san;
  if (r.Castling == 1) {
    san = "O-O";
  } else if (r.Castling == 2) {
    san = "O-O-O";
  } else if (kind == Pawn) {
    if (r.Captured != 0) san = std::string(1, char('a' + FileOfCell(r.From) - 1)) + "x";
    san += Square(r.To);
    if (r.Promotion != 0) san += std::string("=") + " PRBNQ"[r.Promotion];
  } else {
    san = " PRBNQK"[kind];
    bool clash = false, sameFile = false, sameRank = false;
    // Only legal moves are compared, so a pinned piece that could otherwise reach the square
    // causes no clash.
    for (const TLegal& o : legal) {
      if (o.move.To != r.To || o.move.From == r.From || std::abs(p.GameBoard[o.move.From]) != kind) continue;
      clash = true;
      if (FileOfCell(o.move.From) == FileOfCell(r.From)) sameFile = true;
      if (RankOfCell(o.move.From) == RankOfCell(r.From)) sameRank = true;
    }
    // The file is named if that is enough, then the rank, then both: a knight going from b1 to d2
    // with another on f3 gives "Nbd2", a rook going from a1 to a3 with another on a5 gives "R1a3".
    if (clash) {
      if (!sameFile)
        san += char('a' + FileOfCell(r.From) - 1);
      else if (!sameRank)
        san += char('0' + RankOfCell(r.From));
      else
        san += Square(r.From);
    }
    if (r.Captured != 0) san += "x";
    san += Square(r.To);
  }
  p.EngineMakeMove(m.index, false);
  const int side = p.EngineSide;
  // EngineSide is now the opponent. Its replies are generated only when its king is attacked, so a
  // stalemate gets no mark.
  if (p.IsCellAttacked(side == 1 ? p.WhiteKingCell : p.BlackKingCell, -side))
    san += LegalMoves(p).empty() ? "#" : "+";
  p.EngineUnmakeMove(m.index);
  return san;
}

// A taste for real-looking play: captures by value, checks, castling,
// development early on, the king kept home.
int Weight(TComputerPlayer& p, const TLegal& m, int ply) {
  const TMoveRecord& r = m.move;
  const int kind = std::abs(p.GameBoard[r.From]);
  int w = 10;
  if (r.Captured != 0) w += 30 + 10 * r.Captured;
  if (r.Castling != 0) w += 80;
  if (ply < 20 && (kind == Knight || kind == Bishop)) w += 25;
  if (ply < 16 && kind == Pawn && (FileOfCell(r.From) == 4 || FileOfCell(r.From) == 5)) w += 30;
  // Set, not added: an early king or queen move loses even its capture bonus and becomes rare, but
  // stays possible.
  if (kind == King && r.Castling == 0 && ply < 60) w = 2;
  if (kind == Queen && ply < 12) w = 4;
  if (r.Promotion != 0) w += r.Promotion == Queen ? 200 : -9;
  // A weight of at least 1 keeps every legal move possible and the total above zero, as pick
  // needs.
  return std::max(w, 1);
}

void ResetPosition(TComputerPlayer& p) {
  p.ResetGameState();
  p.ClearMoveStack();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: pgn_games OUT COUNT [SEED]\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 2;
  }
  const int count = std::atoi(argv[2]);
  std::mt19937 rng(argc > 3 ? unsigned(std::atoi(argv[3])) : 2024u);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  TComputerPlayer p;
  long long plies = 0;
  for (int g = 0; g < count; ++g) {
    ResetPosition(p);
    const int length = 30 + pick(121);
    std::string moves, result = "*";
    int column = 0;
    auto emit = [&](const std::string& word) {
      if (column + int(word.size()) > 79) {
        moves += '\n';
        column = 0;
      } else if (column > 0) {
        moves += ' ';
        ++column;
      }
      moves += word;
      column += int(word.size());
    };
    int ply = 0;
    bool variationDone = false;
    for (; ply < length; ++ply) {
      const std::vector<TLegal> legal = LegalMoves(p);
      if (legal.empty()) {
        const int side = p.EngineSide;
        const bool mate = p.IsCellAttacked(side == 1 ? p.WhiteKingCell : p.BlackKingCell, -side);
        // The side to move has no moves left; if its king is attacked it has lost, so White to
        // move gives "0-1".
        result = mate ? (side == 1 ? "0-1" : "1-0") : "1/2-1/2";
        break;
      }
      int total = 0;
      std::vector<int> weights;
      for (const TLegal& m : legal) total += weights.emplace_back(Weight(p, m, ply));
      // The weights are walked as adjoining ranges: with 10, 35 and 10 the total is 55, and a draw
      // of 40 passes the first, leaving 30, which falls within the second.
      int r = pick(total), chosen = 0;
      while (r >= weights[std::size_t(chosen)]) r -= weights[std::size_t(chosen++)];
      const TLegal& m = legal[std::size_t(chosen)];
      const bool white = p.EngineSide == 1;
      // Black's move needs its number only at the start or after a variation or comment. The test
      // on ply comes first because back() needs a text that is not empty.
      if (white) emit(std::to_string(ply / 2 + 1) + ".");
      else if (ply == 0 || moves.back() == ')' || moves.back() == '}') emit(std::to_string(ply / 2 + 1) + "...");
      emit(San(p, legal, m));
      if (pick(40) == 0) emit(std::string("$") + char('1' + pick(6)));
      // Now and then a short variation: another move from the same position.
      if (!variationDone && legal.size() > 1 && ply > 6 && pick(60) == 0) {
        variationDone = true;
        // The offset runs from 1 to size - 1, so the played move is never picked: with 5 moves and
        // chosen 3, the candidates are 4, 0, 1 and 2.
        const TLegal& alt = legal[std::size_t((chosen + 1 + pick(int(legal.size()) - 1)) % legal.size())];
        emit("(" + std::to_string(ply / 2 + 1) + (white ? "." : "..."));
        moves += San(p, legal, alt);
        column += 6;
        p.EngineMakeMove(alt.index, false);
        std::vector<TLegal> reply = LegalMoves(p);
        if (!reply.empty()) {
          const TLegal& answer = reply[std::size_t(pick(int(reply.size())))];
          // White's answer to a Black move opens the next number: at ply 9 the variation starts
          // with "5..." and goes on with "6.".
          if (!white) emit(std::to_string(ply / 2 + 2) + ".");
          emit(San(p, reply, answer));
        }
        p.EngineUnmakeMove(alt.index);
        moves += ')';
        ++column;
      }
      if (pick(50) == 0) emit(std::string("{") + Comments[pick(5)] + "}");
      p.EngineMakeMove(m.index, false);
      p.ResetSearchPly();
      ++plies;
    }
    if (result == "*") {
      static const char* const ends[] = {"1-0", "0-1", "1/2-1/2", "1/2-1/2", "*"};
      result = ends[pick(5)];
    }
    // The numbers given to pick must match the array sizes. Days stop at 28 so that they exist in
    // every month, and ply equals the half-moves played, since the break comes before its
    // increment.
    std::fprintf(out,
                 "[Event \"%s\"]\n[Site \"%s\"]\n[Date \"%d.%02d.%02d\"]\n[Round \"%d\"]\n[White \"%s\"]\n"
                 "[Black \"%s\"]\n[Result \"%s\"]\n[WhiteElo \"%d\"]\n[BlackElo \"%d\"]\n[PlyCount \"%d\"]\n\n",
                 Events[pick(6)], Sites[pick(6)], 1950 + pick(70), 1 + pick(12), 1 + pick(28), 1 + pick(11),
                 Players[pick(14)], Players[pick(14)], result.c_str(), 2000 + pick(800), 2000 + pick(800), ply);
    emit(result);
    std::fprintf(out, "%s\n\n", moves.c_str());
  }
  std::fclose(out);
  std::printf("%d games, %lld half-moves\n", count, plies);
  return 0;
}
