// The built-in computer player ("Quendal standard"): its position state, move
// generator, make and unmake, evaluation and search. The game's one position
// is GamePlayer().GameBoard; every game move is made through EngineMakeMove.
// A search works on its own copy of this state (see think_thread.h).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/game_hooks.h"

// One generated move; also how the opening library returns its move.
struct TMoveRecord {
  int16_t From = 0;
  int16_t To = 0;
  int16_t Captured = 0;       // kind 1..5 taken, 1 for en passant
  int16_t Promotion = 0;      // kind 5, 4, 3 or 2
  uint8_t Castling = 0;       // 0 none, 1 short, 2 long
  int16_t EnPassantCell = 0;  // passed cell of a double step; cell of the pawn taken en passant
  int32_t Score = 0;          // ordering score; -32000 once picked
  int16_t Figure = -1;        // 1 + index of the 3D figure taken by a game move; -1 after unmake

  friend bool operator==(const TMoveRecord&, const TMoveRecord&) = default;
};

struct TMovePair {
  int From = 0;
  int To = 0;
};

struct TKillerPair {
  TMovePair First;
  TMovePair Second;
};

struct TPieceMoveRange {
  int First = 0;
  int Last = 0;
  bool Slides = false;
};

struct TBoardPos {
  int X = 0;  // file 0..7 from a
  int Y = 0;  // row 0..7 from rank 8
  friend bool operator==(const TBoardPos&, const TBoardPos&) = default;
};

constexpr int PawnValue = 100;
constexpr int RookValue = 500;
constexpr int BishopValue = 350;
constexpr int KnightValue = 325;
constexpr int QueenValue = 900;
constexpr int KingValue = 0;
constexpr int StartMaterial = 6400;
constexpr int EndgameMaterial = 2600;
constexpr int LazyMargin = 350;

constexpr int MaxPly = 20;            // per-ply arrays 0..19
// The most moves a legal position holds.
constexpr int MaxMovesPerPly = 218;
// Plies 0..MaxPly - 2 generate lists (the search answers the last ply without
// one); the slot after them is the guard whose writing raises the overflow.
constexpr int MoveStackSize = (MaxPly - 1) * MaxMovesPerPly + 1;
constexpr int MateScore = 32000;

extern const char* const MoveStackOverflowText;
extern const char* const EnPassantStackOverflowText;
extern const char* const OutOfBoundsText;

class TComputerPlayer {
 public:
  TComputerPlayer();

  // ---- position and game counters ----
  TRedudebrett GameBoard = StartBoard;
  int16_t EngineSide = 1;
  int WhiteKingCell = 25;
  int BlackKingCell = 95;
  std::array<int, 99> MoveCounters{};
  std::array<bool, 3> CastledBySide{};  // index side + 1
  int MoveNumber = 0;
  int SearchPly = 0;
  int LastMadeMove = 0;
  // The game's side to move (the game keeps it; FEN reads it).
  int16_t SideToMove = 1;

  // ---- per-ply state (one spare entry past ply 19) ----
  std::array<int, MaxPly + 1> EnPassantByPly{};
  std::array<int, MaxPly + 1> MaterialBalance{};
  std::array<int, MaxPly + 1> PieceMaterial{};
  std::array<int, MaxPly + 1> PlyFirstMove{};
  std::array<int, MaxPly + 1> MobilitySum{};
  std::array<int, MaxPly + 1> LastTargetCell{};

  // ---- move stack and search tables ----
  std::array<TMoveRecord, MoveStackSize> MoveStack{};
  int MoveStackTop = 0;
  std::array<std::array<TMovePair, MaxPly + 1>, MaxPly + 1> PrincipalVariation{};
  std::array<TKillerPair, MaxPly + 1> KillerMoves{};

  // ---- movement and evaluation tables (filled by ResetGameState) ----
  std::array<int, 16> DirectionOffsets{};
  std::array<TPieceMoveRange, 7> PieceMoveRanges{};
  std::array<int, 7> PieceValues{};
  std::array<int, 99> CentreTable{};
  std::array<int, 89> PawnTableWhite{};
  std::array<int, 89> PawnTableBlack{};

  // ---- search and evaluation flags ----
  bool InCheckFlag = false;
  int SearchDepth = 1;
  int DepthLimit = 4;
  bool MatedFlag = false;
  bool ProbeMode = false;
  // Set when the move stack overflowed; the search then unwinds at once.
  bool StackOverflow = false;
  // A search stops early once this flag (its thread's Terminated) is set.
  const std::atomic<bool>* StopFlag = nullptr;

  // Evaluations made (one per search node); for benchmarks.
  uint64_t EvaluationCount = 0;

  // Targets of CollectMoveTargets.
  std::vector<TBoardPos> TargetCells;

  // Where figures, views and messages go; never null.
  IGameHooks* Hooks = &NullGameHooks();

  bool Castled(int side) const { return CastledBySide[static_cast<std::size_t>(side + 1)]; }

  // The player's part of a new game: start position, counters and tables,
  // MatedFlag cleared.
  void ResetGameState();
  // Puts another position on the board (set-up, notation, loaded game):
  // king cells (-1 when missing), material of ply 0 for the side to move,
  // the castling counters of the home cells from the rights, the en-passant
  // cell, the side to move, SearchPly 0.
  void SetPositionFromBoard(const TRedudebrett& board, const TZug& state);
  // The king cells (-1 when missing) and ply 0's material from GameBoard, for
  // EngineSide; side to move and castling counters stay (the set-up places
  // and removes pieces one by one).
  void RecountBoard();
  // Empties every move-stack record (all fields 0).
  void ClearMoveStack();

  // ---- generation, make, unmake (player_moves.cpp) ----
  void EngineGenerateMoves(int allMoves);
  void PushQuietMove(int from, int to);
  void PushCaptureMove(int from, int to);
  void PushEnPassantMove(int from, int to, int taken);
  void PushPromotionMoves(int from, int to);
  void EngineMakeMove(int index, bool gameMove);
  void EngineUnmakeMove(int index);
  void ResetSearchPly();
  bool IsCellAttacked(int cell, int side) const;

  // ---- evaluation (player_eval.cpp) ----
  int EngineEvaluate(int alpha, int beta, int side);
  void BuildPawnTables();
  int EvaluateWhitePawn(int cell, int row, int file, int development) const;
  int EvaluateBlackPawn(int cell, int row, int file, int development) const;

  // ---- search (player_search.cpp) ----
  // Iterative deepening at the root; leaves the best move in MoveStack[0]
  // and returns the root score. rootScore, when given, follows alpha.
  int SearchRoot(std::atomic<int>* rootScore = nullptr);
  int EngineSearch(int alpha, int beta, int depth);
  int PickNextMove();
  void RecordPrincipalVariation(int moveIndex);
  void SearchProgressHook() {}

  // ---- services for the game (player_services.cpp) ----
  bool IsKingInCheck(int side) const;
  bool IsSetupPositionValid() const;
  bool TryMoveText(const std::string& text, bool testOnly);
  static int SquareNameToCell(const std::string& text);
  std::string CellToSquareName(int cell) const;
  std::string GetPositionFEN() const;
  void CollectMoveTargets(int piece, int cell);

  // ---- helpers ----
  // Perft of the generator: pseudo-legal moves whose mover's king cannot
  // be taken afterwards.
  uint64_t Perft(int depth);
  bool StopRequested() const {
    return StackOverflow || (StopFlag && StopFlag->load(std::memory_order_relaxed));
  }

 private:
  struct TPawnTables {
    std::array<std::array<int, 2>, 100> PawnAttacks{};  // [cell][0 White, 1 Black]
    std::array<std::array<int, 2>, 10> PawnsOnFile{};
    std::array<std::array<int, 2>, 10> RooksOnFile{};
  };
  TPawnTables tables_;

  TMoveRecord& pushRecord(int from, int to);
  int pawnAttacks(int cell, int colour) const;
  int pieceAt(int cell) const;
};

// The game's player and position.
TComputerPlayer& GamePlayer();
