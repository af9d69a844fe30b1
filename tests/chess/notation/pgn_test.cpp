// PGN reading and writing: the reader's cases, the writer's cases, the mended
// faults (castling with zeros, escaped tag values, malformed move text) and a
// read-write-read round trip over the fixture corpus.
#include <QFile>
#include <cctype>
#include <gtest/gtest.h>

#include "chess/fen.h"
#include "chess/player.h"
#include "moves.h"
#include "platform/vcl/clipboard.h"

namespace {

// A notation that records what loading reports. The errors and counters add up over several loads,
// so a test that checks exact counts after one load needs a fresh Reader.
struct Reader {
  TNotation n;
  std::vector<QString> errors;
  int moveChanges = 0;
  int fischer = 0;
  Reader() {
    n.SetBounds(0, 0, 600, 300);
    n.SetEnglish(true);
    n.OnError = [this](TNotation*, const QString& m) { errors.push_back(m); };
    n.OnMoveChange = [this](TNotation*, TZug, TRedudebrett, bool) { ++moveChanges; };
    // Checked on every load through a Reader: an ordinary game reports the default Fischer data.
    n.OnFischerInfo = [this](TNotation*, TFischerInfo f) {
      ++fischer;
      EXPECT_EQ(f, TFischerInfo{});
    };
  }
  // Reads a game of the given move text under a minimal header.
  void Load(const QString& moves) { n.LoadPGN("[Event \"t\"]\n\n" + moves); }
  // Walks the current tree at each call. Loading another game replaces the tree, so node pointers
  // taken earlier must be fetched again.
  std::vector<TBaum*> Main() const { return MainLine(n); }
  // The main line as laid out, without the result.
  std::string Text() const { return n.GameText().toStdString(); }
};

TEST(PgnReader, MainLineCommentsAndNags) {
  Reader r;
  r.Load("1. e4 e5 2. Nf3 Nc6 *");
  ASSERT_EQ(r.Main().size(), 4u);
  for (TBaum* b : r.Main()) EXPECT_EQ(b->alternatives, nullptr);
  EXPECT_TRUE(r.n.Partiedaten().gameComment.isEmpty());
  EXPECT_TRUE(r.errors.empty());
  // Loading reports one move change for the whole game, not one for each move, and leaves the
  // notation standing at the start.
  EXPECT_EQ(r.moveChanges, 1);
  EXPECT_EQ(r.fischer, 1);
  EXPECT_EQ(r.n.CurrentNode(), nullptr);

  r.Load("{ Before } 1. e4 {after e4} e5 $1 2. Nf3 *");
  // The blanks inside the braces are trimmed, and the game comment keeps one blank after its
  // closing brace. A move's comment has none.
  EXPECT_EQ(r.n.Partiedaten().gameComment, "{Before} ");
  EXPECT_EQ(r.Main()[0]->comment, "{after e4}");
  EXPECT_EQ(r.Main()[1]->move.Annotation, 1);
  EXPECT_EQ(r.Text(), "{Before}  1.e4 {after e4} e5! 2.Nf3   *");
}

TEST(PgnReader, NagCodes) {
  // The stored codes count "!!" as 2 and "?" as 3, so $2 and $3 trade places. The codes $7 and $14
  // leave the move without an annotation.
  const std::pair<const char*, int> cases[] = {{"$1", 1}, {"$2", 3}, {"$3", 2}, {"$4", 4},
                                               {"$5", 5}, {"$6", 6}, {"$7", 0}, {"$14", 0}};
  for (auto [nag, code] : cases) {
    Reader r;
    r.Load(QStringLiteral("1. e4 %1 e5 *").arg(nag));
    ASSERT_EQ(r.Main().size(), 2u) << nag;
    EXPECT_EQ(r.Main()[0]->move.Annotation, code) << nag;
  }
  Reader r;  // a NAG right before a closing parenthesis still closes it
  r.Load("1. e4 (1. d4 $1) e5 *");
  ASSERT_EQ(r.Main().size(), 2u);
  EXPECT_EQ(r.Main()[0]->alternatives->first->move.Annotation, 1);
}

TEST(PgnReader, Variations) {
  Reader r;
  r.Load("1.e4 e5 (1...c5 2.Nf3) 2.Nf3 *");
  auto main = r.Main();
  ASSERT_EQ(main.size(), 3u);
  TVariante* v = main[1]->alternatives;
  ASSERT_NE(v, nullptr);
  // The first move of a variation points back to the move it replaces, not to the one before it.
  // Code that walks back must therefore go one node further to reach the position before the
  // variation.
  EXPECT_EQ(v->first->previous, main[1]);
  // CellOf takes the rank first and then the file, so this is c5.
  EXPECT_EQ(v->first->move.To, CellOf(5, 3));
  ASSERT_NE(v->first->next, nullptr);
  EXPECT_EQ(main[2]->previous, main[1]);
  // The main line goes on after e5 with the castling rights and side after it.
  EXPECT_EQ(main[2]->move.SideToMove, -1);
  // A node's state is the one after its move, so White's 2.Nf3 carries Black, -1, as the side to
  // move. The knight came from g1.
  EXPECT_EQ(main[2]->move.From, CellOf(1, 7));

  r.Load("1.e4 (1.d4) (1.c4) e5 *");
  main = r.Main();
  ASSERT_EQ(main.size(), 2u);
  ASSERT_NE(main[0]->alternatives, nullptr);
  ASSERT_NE(main[0]->alternatives->next, nullptr);
  EXPECT_EQ(main[0]->alternatives->next->first->move.To, CellOf(4, 3));
  // Variations of the same move form a list linked in both directions, in the order they were
  // written.
  EXPECT_EQ(main[0]->alternatives->next->previous, main[0]->alternatives);
  // The display puts variations in square brackets and repeats the number as "1..." when Black's
  // move follows one.
  EXPECT_EQ(r.Text(), "1.e4 [1.d4] [1.c4] 1...e5   *");
}

TEST(PgnReader, PawnMovesPromotionsAndEnPassant) {
  // The queen on e8 does not attack the king on a2, yet "e8=Q+" is read: the check sign is not
  // compared with the position.
  const char* promotions[] = {"e8=Q", "e8Q", "e8=Q+"};
  for (const char* p : promotions) {
    Reader r;
    r.n.LoadPGN(QStringLiteral("[FEN \"8/4P3/8/8/8/8/k7/4K3 w - - 0 1\"]\n\n1. %1 *").arg(p));
    ASSERT_EQ(r.Main().size(), 1u) << p;
    EXPECT_EQ(r.Main()[0]->move.Promotion, Queen) << p;
    EXPECT_EQ(r.Main()[0]->move.From, CellOf(7, 5));
  }
  Reader r;
  r.n.LoadPGN("[FEN \"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1\"]\n\n1. exd6 *");
  ASSERT_EQ(r.Main().size(), 1u);
  // The captured pawn stands on d5, not on the target cell d6, so its cell is kept apart from To.
  // Captured holds the signed code, negative for Black.
  EXPECT_EQ(r.Main()[0]->move.EnPassantTaken, CellOf(5, 4));
  EXPECT_EQ(r.Main()[0]->move.Captured, -Pawn);
  // Loading leaves the board at the start position, so the game must be walked to its end before
  // the result of the capture can be seen.
  r.n.GotoEnd();
  EXPECT_EQ(r.n.WorkingBoard()[CellOf(5, 4)], Empty);
  EXPECT_EQ(r.n.WorkingBoard()[CellOf(6, 4)], Pawn);
  // A double step records the en-passant cell.
  r.Load("1. e4 *");
  // The cell recorded is the one the pawn passed over, e3, and not e4 where it stands.
  EXPECT_EQ(r.Main()[0]->move.EnPassantCell, CellOf(3, 5));
}

TEST(PgnReader, PieceMovesWithHintsAndPins) {
  // One move from a set-up position: the cell it must start from, and which hints the written move
  // carried.
  struct Case {
    const char* fen;
    const char* moves;
    int from;
    uint8_t marks;
  };
  // The marks follow what was written, not what was needed. Qa1c3 needs both hints, because other
  // queens stand on the a-file and on the first rank, while Qh4e1 could do with the file alone and
  // still gets both marks.
  const Case cases[] = {
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "1. Nbd2 *", CellOf(1, 2), MarkFromFile},
      {"7k/8/8/8/8/4R3/8/K3R3 w - - 0 1", "1. R1e2 *", CellOf(1, 5), MarkFromRank},
      {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "1. Qa1c3 *", CellOf(1, 1), MarkFromFile | MarkFromRank},
      {"1k6/8/8/8/4Q2Q/8/8/7K w - - 0 1", "1. Qh4e1 *", CellOf(4, 8), MarkFromFile | MarkFromRank},
      // Without a hint the unpinned knight moves.
      {"4k3/8/8/8/4b3/5N2/8/1N5K w - - 0 1", "1. Nd2 *", CellOf(1, 2), 0},
  };
  for (const Case& c : cases) {
    Reader r;
    r.n.LoadPGN(QStringLiteral("[FEN \"%1\"]\n\n%2").arg(c.fen, c.moves));
    ASSERT_EQ(r.Main().size(), 1u) << c.moves;
    EXPECT_EQ(r.Main()[0]->move.From, c.from) << c.moves;
    EXPECT_EQ(r.Main()[0]->move.Marks & (MarkFromFile | MarkFromRank), c.marks) << c.moves;
  }
}

// The same position with the colours swapped and the board turned.
std::string Mirrored(const std::string& fen) {
  const std::size_t blank = fen.find(' ');
  std::string placement = fen.substr(0, blank), rows, row;
  // The added slash closes the last row, so that it goes through the same branch as the others.
  for (char c : placement + "/") {
    if (c != '/') {
      row += std::isupper(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c))
                                                         : static_cast<char>(std::toupper(c));
      continue;
    }
    // Each finished row goes in front of those before it, so rank 8 of the input ends up as rank
    // 1. Files stay in place.
    rows = rows.empty() ? row : row + "/" + rows;
    row.clear();
  }
  // The side to move is swapped, but castling rights and en-passant cell are dropped, so this
  // suits set-ups that have neither.
  return rows + (fen[blank + 1] == 'w' ? " b" : " w") + " - - 0 1";
}

std::string MirroredMove(std::string san) {
  // Only the rank digits change: "Nxe4" becomes "Nxe5", since '9' - '4' + '0' is '5'. The file
  // letters stay as they are.
  for (char& c : san)
    if (c >= '1' && c <= '8') c = static_cast<char>('9' - c + '0');
  return san;
}

// From cells of the legal moves of that piece kind to the cell, by the
// built-in player's generator.
std::vector<int> LegalFromCells(const std::string& fen, int kind, int to) {
  TRedudebrett board = EmptyBoard;
  TZug state;
  uint16_t moveNumber = 1;
  EXPECT_TRUE(FENToBoard(fen, board, state, moveNumber)) << fen;
  TComputerPlayer p;
  p.SetPositionFromBoard(board, state);
  // The list can hold moves that leave the mover's own king attacked, so each candidate is made
  // and tested below.
  p.EngineGenerateMoves(1);
  std::vector<int> from;
  for (int i = p.PlyFirstMove[0]; i < p.PlyFirstMove[1]; ++i) {
    const TMoveRecord m = p.MoveStack[static_cast<std::size_t>(i)];
    // The side and the moving piece are read before the move is made, because making it changes
    // the board. The king's cell is read after it, so a king's move is judged on its new cell.
    const int mover = p.EngineSide;
    if (m.To != to || std::abs(p.GameBoard[m.From]) != kind) continue;
    p.EngineMakeMove(i, false);
    if (!p.IsCellAttacked(mover == 1 ? p.WhiteKingCell : p.BlackKingCell, -mover)) from.push_back(m.From);
    // Taken back for rejected moves too, so that the next index applies to the same position.
    p.EngineUnmakeMove(i);
  }
  return from;
}

// With the king in check two pieces reach the cell, but one is pinned: the
// move written without a hint is the one that interposes or takes.
TEST(PgnReader, AmbiguousMoveInCheckIsTheLegalOne) {
  struct Case {
    const char* fen;
    const char* move;
    int kind;
  };
  // In the third case the queen on a7 checks the king on g1. The rook on d1 reaches d4 but is
  // pinned by the rook on a1, so the rook from h4 must interpose.
  const Case cases[] = {
      {"3k4/8/1n3n2/B7/8/8/8/3R3K b - - 0 1", "Nd7", Knight},   // interposes, b6 is pinned
      {"k7/8/8/8/4r2b/2N3N1/8/4K3 w - - 0 1", "Nxe4", Knight},  // takes, g3 is pinned
      {"k7/q7/8/8/7R/8/8/r2R2K1 w - - 0 1", "Rd4", Rook},
      {"7R/1b6/8/3R3r/8/8/k7/7K w - - 0 1", "Rxh5", Rook},
      {"1r5k/7b/8/6Q1/8/3Q4/8/1K6 w - - 0 1", "Qb5", Queen},
      {"Rq2k3/8/8/1B6/7K/8/8/5q2 b - - 0 1", "Qxb5", Queen},
  };
  for (const Case& c : cases)
    for (bool mirror : {false, true}) {
      // Each case also runs with colours swapped, so that pins and checks are tested for both
      // sides.
      const std::string fen = mirror ? Mirrored(c.fen) : std::string(c.fen);
      const std::string move = mirror ? MirroredMove(c.move) : std::string(c.move);
      const std::string what = fen + " " + move;
      Reader r;
      const bool white = fen.find(" w ") != std::string::npos;
      // A position with Black to move needs the number written with three dots.
      r.n.LoadPGN(QString::fromStdString("[FEN \"" + fen + "\"]\n\n1" + (white ? ". " : "... ") + move + " *"));
      ASSERT_EQ(r.Main().size(), 1u) << what;
      const TZug& read = r.Main()[0]->move;
      const std::vector<int> legal = LegalFromCells(fen, c.kind, read.To);
      // Tests the case itself: if the generator found two legal pieces or none, the comparison
      // below would prove nothing.
      ASSERT_EQ(legal.size(), 1u) << what;
      EXPECT_EQ(read.From, legal[0]) << what;
      EXPECT_TRUE(r.errors.empty()) << what;
    }
}

TEST(PgnReader, StartsFromTheFenMoveNumber) {
  Reader r;
  r.n.LoadPGN("[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0\"]\n\n1. e4 e5 *");
  // A move number of 0 in the FEN is kept and not raised to 1.
  EXPECT_EQ(r.Text(), "0.e4 e5   *");
  r.n.LoadPGN("[FEN \"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 12\"]\n\n12... e5 13. Nf3 *");
  EXPECT_EQ(r.Text(), "12...e5 13.Nf3   *");
}

TEST(PgnReader, CastlingAndGlyphs) {
  Reader r;
  r.Load("1. e4! e5 2. Nf3?! Nc6 3. Bc4 Bc5 4. O-O! Nf6 *");
  auto main = r.Main();
  ASSERT_EQ(main.size(), 8u);
  EXPECT_EQ(main[0]->move.Annotation, 0);  // glyphs are read past, only NAGs count
  EXPECT_EQ(main[6]->move.Castling, 1);
  EXPECT_EQ(main[6]->move.To, CellOf(1, 7));
  // White's castling removes both White rights from the state and leaves Black's two.
  EXPECT_EQ(main[6]->move.CastlingRights, CastleBlackShort | CastleBlackLong);
  r.n.GotoEnd();
  // The move itself names the king's cell, g1; the rook's step to f1 shows on the replayed board.
  EXPECT_EQ(r.n.WorkingBoard()[CellOf(1, 6)], Rook);
}

TEST(PgnReader, CastlingWrittenWithZerosIsCastling) {
  Reader r;
  r.Load("1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. 0-0 d6 5. d4 Bg4 6. a3 Qd7 7. a4 0-0-0 8. a5 *");
  EXPECT_TRUE(r.errors.empty());
  auto main = r.Main();
  ASSERT_EQ(main.size(), 15u);  // the moves after the castling are kept
  EXPECT_EQ(main[6]->move.Castling, 1);
  EXPECT_EQ(main[13]->move.Castling, 2);
  // The king's target is c8. Castling is 1 for the short side and 2 for the long one.
  EXPECT_EQ(main[13]->move.To, CellOf(8, 3));
  // A result written with zeros still ends the text.
  r.Load("1. e4 e5 0-1 2. Nf3");
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(r.Main().size(), 2u);
}

TEST(PgnReader, FailuresKeepWhatWasReadAndNameTheMove) {
  struct Case {
    // The move text, how many half-moves of the main line survive, and the text after the fixed
    // message, with its leading blank.
    const char* moves;
    std::size_t kept;
    const char* detail;  // after "Error reading moves."
  };
  // In the first case a move that runs into the end of the text is not kept, so "1. e4 e5" without
  // a result leaves just e4. A bad token leaves all moves before it.
  const Case cases[] = {
      {"1. e4 e5", 1, ""},  // no result after the last move
      {"1. Sf3 *", 0, " 1.Sf3 cannot be read."},  // English letters only
      {"1. e4 {open comment e5 *", 1, ""},
      {"1. e4 e5 2. Xx9 *", 2, " 2.Xx9 cannot be read."},  // a rank that is not on the board
      {"1. e4 e5 2. Nd4 *", 2, " 2.Nd4 is not a legal move."},  // no knight reaches d4
      {"1. e4 e5 2. o-o *", 2, " 2.o-o cannot be read."},  // Chess960 castling without its data
      {"1. e4 ) e5 *", 1, ""},  // ")" without "("
      {"1. ( e4 *", 0, ""},     // a variation before any move
      {"1. e4 e5 2. N *", 2, " 2.N cannot be read."},  // a token of one letter
      {"1. e4 e5 2. ah9 *", 2, " 2.ah9 cannot be read."},
      {"1. e4 e5 2. exd1 *", 2, " 2.exd1 is not a legal move."},
      {"1.Nf3Nf62.Ng1 *", 0, " 1.Nf3Nf62.Ng1 cannot be read."},  // moves without blanks are not one move
      {"1. e4 e5 2. Nf3Nc6 *", 2, " 2.Nf3Nc6 cannot be read."},
      {"1. e4 e5 2. Nf3 Nc6 3. O-Ox *", 4, " 3.O-Ox cannot be read."},
      // A rook taking its own pawn.
      {"1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. O-O Nf6 5. Re1 O-O 6. Rxe4 *", 10, " 6.Rxe4 is not a legal move."},
  };
  for (const Case& c : cases) {
    Reader r;
    r.Load(c.moves);
    // One failure gives exactly one message, since reading stops at it.
    EXPECT_EQ(r.errors, std::vector<QString>{"Error reading moves." + QString::fromUtf8(c.detail)}) << c.moves;
    EXPECT_EQ(r.Main().size(), c.kept) << c.moves;
    // The move change is reported after a failed load too, so a display can show the moves that
    // were kept.
    EXPECT_EQ(r.moveChanges, 1) << c.moves;
  }
  Reader german;
  german.n.SetEnglish(false);
  german.Load("1. e4 e5");
  EXPECT_EQ(german.errors, std::vector<QString>{QString::fromUtf8("Beim Einlesen der Züge ist ein Fehler aufgetreten.")});
}

TEST(PgnReader, MalformedTextNeverCrashesOrLoops) {
  const char* inputs[] = {
      "", "*", "1.", "1...", "{", "}", "(", ")", "$", "$$$ 1. e4 $", "1. e4 (((((", "1. e4 )))))", "1. e4 e5 (",
      "1. e4 $99999999999999999999 e5 *", "1. 0-0-0-0 *", "1. e4 e5 2. Qxx *", "1. e4 {a} {b} {c",
      "1.e4 e5 2.Nf3 (2.f4 (2.d4 (2.c4 (2.b4 *", "1. e4 e5 2. e4e4e4e4e4e4 *", "1. K *", "1. Ka *",
      "1. P@e4 *", "1. e4 \xE2\x80\x94 e5 *", "[Event \"x\"] 1. e4 *", "1. a1 *", "1. h8 *", "1. a1=Q *",
      "1. e9 *", "1. i4 *", "1. Bx *", "1. Nxx3 *", "1. e4 e5 2. Ke2 Ke7 3. Ke3 Ke6 4. Kf4 Kf6 5. Kxf6 *",
  };
  for (const char* in : inputs) {
    Reader r;
    r.Load(QString::fromUtf8(in));
    // What matters here is that reading ends and reports its one move change; how much was read is
    // left open.
    EXPECT_LE(r.errors.size(), 2u) << in;
    EXPECT_EQ(r.moveChanges, 1) << in;
    QString written;
    r.n.GetPGNText(written);
    // Whatever tree the bad input left must also be written and read again without a crash. The
    // result is not compared.
    Reader again;
    again.n.LoadPGN(written);
  }
  // Deep nesting is refused, not laid out level by level without end.
  QString deep = "1. e4 ";
  for (int k = 0; k < 2000; ++k) deep += "( 1. d4 ";
  Reader r;
  r.Load(deep + "*");
  EXPECT_EQ(r.errors.size(), 1u);
}

TEST(PgnReader, TagLinesAndEncodings) {
  Reader r;
  r.n.LoadPGN("junk before\n[White \"Anna\"]\n[Date \"2009.??.??\"]\n[Opening \"Ruy\"]\n"
              "[Opening \"Ruy\"]\n[White2 \"x\"]\n\n1. e4 *");
  // A reference into the notation, so after the next LoadPGN the same name shows the new game's
  // header.
  const TEventData& h = r.n.Partiedaten().header;
  EXPECT_EQ(h.White, "Anna");
  EXPECT_EQ(h.Year, 2009);
  ASSERT_NE(h.OtherTags, nullptr);
  // [Opening] appears twice and counts once; [White2] is the second entry and is not mistaken for
  // White.
  EXPECT_EQ(h.OtherTags->Count(), 2);  // sorted, without duplicates
  EXPECT_EQ((*h.OtherTags)[0], "[Opening \"Ruy\"]");

  r.n.LoadPGN("[White \"O'Neil, \\\"Tiger\\\"\"]\n[Site \"C:\\\\Club\"]\n[Black \"?\"]\n\n*");
  EXPECT_EQ(h.White, "O'Neil, \"Tiger\"");
  EXPECT_EQ(h.Site, "C:\\Club");
  // A question mark stands for an unknown value and is read as an empty name.
  EXPECT_EQ(h.Black, "");
  QString out;
  r.n.GetPGNText(out);
  EXPECT_TRUE(out.contains("[White \"O'Neil, \\\"Tiger\\\"\"]\r\n")) << out.toStdString();
  EXPECT_TRUE(out.contains("[Site \"C:\\\\Club\"]\r\n"));

  // Valid UTF-8 is decoded as such. The byte FC cannot occur in UTF-8, so the second text is taken
  // as Windows-1252, where 8A is Š and 96 is a dash. A leading byte order mark is dropped.
  EXPECT_EQ(DecodePGNBytes("M\xC3\xBCller"), QString::fromUtf8("Müller"));
  EXPECT_EQ(DecodePGNBytes("M\xFCller \x8A\x96"), QString::fromUtf8("Müller Š–"));
  EXPECT_EQ(DecodePGNBytes("\xEF\xBB\xBF[Event"), "[Event");
}

TEST(PgnWriter, HeaderTags) {
  TNotation n;
  n.SetBounds(0, 0, 600, 300);
  QString out;
  n.GetPGNText(out);
  // Unset fields such as the date and round get no tag, while event and site are written as
  // question marks. Lines end in CR LF.
  EXPECT_EQ(out, "[Event \"?\"]\r\n[Site \"?\"]\r\n[White \"N.N.\"]\r\n[Black \"N.N.\"]\r\n[Result \"*\"]\r\n\r\n *\r\n");
  TEventData& h = n.Partiedaten().header;
  h.White.clear();
  h.Year = 2009;
  h.Month = 3;
  h.Round = 4;
  h.WhiteElo = 2200;
  h.ECO = "B20";
  h.EventYear = 2009;
  // Long enough to need splitting: 320 characters become tags of 150, 150 and 20.
  h.MetaKeywords = std::string(320, 'k');
  n.GetPGNText(out);
  QStringList lines = out.split("\r\n");
  EXPECT_EQ(lines[2], "[Date \"2009.03.??\"]");
  EXPECT_EQ(lines[3], "[Round \"4\"]");
  EXPECT_EQ(lines[4], "[White \"?\"]");
  EXPECT_TRUE(lines.contains("[WhiteElo \"2200\"]"));
  EXPECT_TRUE(lines.contains("[ECO \"B20\"]"));
  EXPECT_TRUE(lines.contains("[EventDate \"2009.??.??\"]"));
  QStringList keywords = lines.filter("[MetaKeywords ");
  ASSERT_EQ(keywords.size(), 3);
  // The 17 is the length of the tag around the value: brackets, name, blank and two quotes.
  EXPECT_EQ(keywords[0].length(), 150 + 17);
  EXPECT_EQ(keywords[2].length(), 20 + 17);
}

TEST(PgnWriter, SetUpAndFenOnlyForOtherStarts) {
  TNotation n;
  n.SetBounds(0, 0, 600, 300);
  QString out;
  // The ordinary board with White to move gets no FEN even when castling rights are missing.
  TZug noRights{0, 0, 1};
  n.SetStartPosition(StartBoard, noRights, 1);
  n.GetPGNText(out);
  EXPECT_FALSE(out.contains("[SetUp"));
  // The side to move alone is enough to make it another start, so both tags appear.
  TZug black{CastleAll, 0, -1};
  n.SetStartPosition(StartBoard, black, 1);
  n.GetPGNText(out);
  EXPECT_TRUE(out.contains("[SetUp \"1\"]\r\n[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1\"]"));
  StartFrom(n, "4k3/8/8/8/8/8/8/4K3 w - - 0 30");
  n.GetPGNText(out);
  EXPECT_TRUE(out.contains("[FEN \"4k3/8/8/8/8/8/8/4K3 w - - 0 30\"]"));
}

TEST(PgnWriter, MoveTextInPgnConventions) {
  TNotation n;
  n.SetBounds(0, 0, 600, 300);
  n.SetEnglish(false);
  n.LoadPGN("[Event \"x\"]\n\n1. e4 e5 2. Nf3 {Sf3 und Lb5 bleiben} Nc6 (2... d6 3. d4 (3. Bc4 Be7)) 3. Bb5 $5 *");
  // The German letters apply to the moves, while text inside a comment stays as typed.
  EXPECT_TRUE(n.GameText().contains("2.Sf3 {Sf3 und Lb5 bleiben} Sc6"));
  QString out;
  n.GetPGNText(out);
  // The written text differs from the display: English letters, round brackets for variations and
  // $5 in place of a glyph.
  EXPECT_TRUE(out.endsWith("\r\n\r\n1.e4 e5 2.Nf3 {Sf3 und Lb5 bleiben} Nc6 (2...d6 3.d4 (3.Bc4 Be7)) 3.Bb5 $5   *\r\n"))
      << out.toStdString();
  TNotation again;
  again.LoadPGN(out);
  EXPECT_EQ(MainLine(again).back()->move.Annotation, 5);
  // Neither the heading nor the letters of the display change the text.
  n.Partiedaten().header.White = "Anna";
  n.SetUeberschrift(true);
  n.SetEnglish(true);
  // Makes sure a heading is really laid out; otherwise the comparison below would prove nothing.
  ASSERT_GT(n.HeaderLength(), 0);
  QString withHeading;
  n.GetPGNText(withHeading);
  EXPECT_EQ(withHeading, out.replace("[White \"N.N.\"]", "[White \"Anna\"]"));
}

TEST(PgnWriter, LongGamesBreakAtBlanks) {
  TNotation n;
  n.SetBounds(0, 0, 600, 300);
  n.SetEnglish(true);
  Game g;
  // The knights go out and come back, so the position repeats every four half-moves and the game
  // can be made as long as needed.
  const char* moves[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  for (int i = 0; i < 60; ++i) n.AddMove(g.Play(moves[i % 4]));
  QString out;
  n.GetPGNText(out);
  QStringList lines = out.split("\r\n");
  int moveLines = 0;
  for (const QString& l : lines) {
    if (l.startsWith('[') || l.isEmpty()) continue;
    ++moveLines;
    // The limit covers the whole line, and a line must not begin with the blank it was broken at.
    EXPECT_LE(l.length(), 90) << l.toStdString();
    EXPECT_FALSE(l.startsWith(' ')) << l.toStdString();
  }
  // Shows that breaking took place; a game on one short line would pass the checks in the loop.
  EXPECT_GT(moveLines, 2);
  TNotation again;
  again.LoadPGN(out);
  // Reading the broken text back shows that a line break counts as a blank between moves.
  EXPECT_TRUE(SameLines(again.RootLine(), n.RootLine()));
}

TEST(PgnWriter, ClipboardGetsTheText) {
  QString stored;
  // Puts a local string in place of the clipboard. The functions refer to that string, so the
  // backend is reset before the test returns.
  vcl::SetClipboardBackend({[&](const QString& t) { stored = t; }, [&] { return stored; }});
  TNotation n;
  n.SetBounds(0, 0, 600, 300);
  n.LoadPGN("[Event \"x\"]\n\n1. d4 *");
  n.CopyPGNToClipboard();
  QString direct;
  n.GetPGNText(direct);
  EXPECT_EQ(stored, direct);
  vcl::SetClipboardBackend({});
}

// Splits a PGN file into the texts of its games.
QStringList Games(const QString& text) {
  QStringList games;
  QString current;
  bool inMoves = false;
  for (const QString& line : text.split('\n')) {
    // A line starting with "[" counts as a tag wherever it stands. A comment in the fixtures must
    // therefore not have such a line, or the game would be cut in two.
    bool tag = line.trimmed().startsWith('[');
    if (tag && inMoves) {
      games << current;
      current.clear();
      inMoves = false;
    }
    if (!tag && !line.trimmed().isEmpty()) inMoves = true;
    current += line + '\n';
  }
  // The last game has no tag after it to close it, so it is added here; trailing blank lines alone
  // make no game.
  if (!current.trimmed().isEmpty()) games << current;
  return games;
}

void ExpectSameGame(const TNotation& a, const TNotation& b, const std::string& what) {
  EXPECT_TRUE(SameLines(a.RootLine(), b.RootLine())) << what;
  EXPECT_EQ(a.Partiedaten().gameComment, b.Partiedaten().gameComment) << what;
  EXPECT_EQ(a.Partiedaten().startBoard, b.Partiedaten().startBoard) << what;
  EXPECT_EQ(a.Partiedaten().startState, b.Partiedaten().startState) << what;
  EXPECT_EQ(a.Partiedaten().startMoveNumber, b.Partiedaten().startMoveNumber) << what;
  const TEventData &x = a.Partiedaten().header, &y = b.Partiedaten().header;
  EXPECT_EQ(x.White, y.White) << what;
  EXPECT_EQ(x.Black, y.Black) << what;
  EXPECT_EQ(x.Event, y.Event) << what;
  EXPECT_EQ(x.Site, y.Site) << what;
  EXPECT_EQ(x.Result, y.Result) << what;
  EXPECT_EQ(x.Annotator, y.Annotator) << what;
  // Joins the date into one number, 2009, 3 and 15 giving 20090315, so one check covers all three
  // parts.
  EXPECT_EQ(x.Year * 10000 + x.Month * 100 + x.Day, y.Year * 10000 + y.Month * 100 + y.Day) << what;
  // Both games must have a tag list, since the pointers are followed without a check.
  EXPECT_EQ(x.OtherTags->Lines(), y.OtherTags->Lines()) << what;
}

TEST(PgnRoundTrip, EveryGameOfTheCorpus) {
  int games = 0;
  for (const char* file : {"annotated.pgn", "cp1252.pgn", "edges.pgn"}) {
    QFile f(QString::fromUtf8(REDUDE_SOURCE_DIR) + "/tests/chess/notation/data/" + file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file;
    QStringList texts = Games(DecodePGNBytes(f.readAll()));
    for (int k = 0; k < texts.size(); ++k) {
      std::string what = std::string(file) + " game " + std::to_string(k + 1);
      Reader first;
      first.n.LoadPGN(texts[k]);
      EXPECT_TRUE(first.errors.empty()) << what;
      // A game without moves is accepted if it has a comment, as the first one in edges.pgn does.
      EXPECT_TRUE(first.n.RootLine() || !first.n.Partiedaten().gameComment.isEmpty()) << what;
      QString written;
      first.n.GetPGNText(written);
      Reader second;
      second.n.LoadPGN(written);
      EXPECT_TRUE(second.errors.empty()) << what << "\n" << written.toStdString();
      ExpectSameGame(first.n, second.n, what + "\n" + written.toStdString());
      // Writing again gives the same text.
      QString again;
      second.n.GetPGNText(again);
      EXPECT_EQ(again, written) << what;
      ++games;
    }
  }
  // Five games, one and two from the three files. A fixed total notices when the splitting loses
  // or joins games.
  EXPECT_EQ(games, 8);
}

TEST(PgnRoundTrip, CorpusHardCasesAreRead) {
  QFile f(QString::fromUtf8(REDUDE_SOURCE_DIR) + "/tests/chess/notation/data/annotated.pgn");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QStringList texts = Games(DecodePGNBytes(f.readAll()));
  ASSERT_EQ(texts.size(), 5);
  Reader one;
  one.n.LoadPGN(texts[0]);
  auto main = one.Main();
  ASSERT_EQ(main.size(), 20u);
  EXPECT_EQ(one.n.Partiedaten().gameComment, "{A game comment before the first move.} ");
  // Two comments after one move are joined with a blank inside a single pair of braces.
  EXPECT_EQ(main[2]->comment, "{First comment second comment on the same move}");
  EXPECT_EQ(main.back()->comment, "{A comment after the last move.}");
  EXPECT_EQ(main.back()->move.Marks & MarkFromFile, MarkFromFile);  // Nbd7
  EXPECT_EQ(main[4]->move.Annotation, 1);
  EXPECT_EQ(main[5]->move.Annotation, 3);
  EXPECT_EQ(main[13]->move.Annotation, 2);
  EXPECT_EQ(main[15]->move.Annotation, 4);
  // 2...Nf6 3.Nxe5 (3.d4 exd4 (3...Nxe4 4.Bd3)) 3...d6 hangs from 2...Nc6.
  TVariante* petrov = main[3]->alternatives;
  ASSERT_NE(petrov, nullptr);
  // petrov->first is 2...Nf6, so its next node is 3.Nxe5, which carries the inner variations.
  TBaum* nxe5 = petrov->first->next;
  ASSERT_NE(nxe5->alternatives, nullptr);
  ASSERT_NE(nxe5->alternatives->first->next->alternatives, nullptr);
  // The line goes on with 3...d6 after the nested variations, so closing them returned to the
  // right node.
  EXPECT_EQ(nxe5->next->move.To, CellOf(6, 4));

  Reader two;
  two.n.LoadPGN(texts[1]);
  EXPECT_EQ(two.n.Partiedaten().header.Site, "Þórshöfn");
  auto m2 = two.Main();
  ASSERT_EQ(m2.size(), 18u);
  EXPECT_NE(m2[4]->move.EnPassantTaken, 0);
  EXPECT_EQ(m2[13]->move.Castling, 2);
  EXPECT_EQ(m2[14]->move.Castling, 2);

  Reader three;
  three.n.LoadPGN(texts[2]);
  EXPECT_EQ(three.n.Partiedaten().startMoveNumber, 40);
  // Black's promotion has the negative code. Black moves first here, so index 0 is Black's and
  // index 3 is White's.
  EXPECT_EQ(three.Main()[0]->move.Promotion, -Queen);
  EXPECT_EQ(three.Main()[3]->move.Promotion, Knight);
  EXPECT_TRUE(three.n.GameText().startsWith("40...f1=Q+ 41.Kxf1"));

  Reader five;
  five.n.LoadPGN(texts[4]);
  EXPECT_EQ(five.n.Partiedaten().header.Event, "The \"Quoted\" Open");
  EXPECT_EQ(five.Main().back()->move.Marks & MarkMate, MarkMate);

  QFile c(QString::fromUtf8(REDUDE_SOURCE_DIR) + "/tests/chess/notation/data/cp1252.pgn");
  ASSERT_TRUE(c.open(QIODevice::ReadOnly));
  Reader win;
  // This file holds one game and is read whole, without Games.
  win.n.LoadPGN(DecodePGNBytes(c.readAll()));
  EXPECT_EQ(win.n.Partiedaten().header.White, "Müller, Jürgen");
  EXPECT_EQ(win.n.Partiedaten().header.Black, "Škoda, Zoë");
  EXPECT_EQ(win.n.Partiedaten().gameComment, QString::fromUtf8("{Damengambit – ça va} "));

  QFile e(QString::fromUtf8(REDUDE_SOURCE_DIR) + "/tests/chess/notation/data/edges.pgn");
  ASSERT_TRUE(e.open(QIODevice::ReadOnly));
  QStringList edges = Games(DecodePGNBytes(e.readAll()));
  ASSERT_EQ(edges.size(), 2);
  Reader only;
  only.n.LoadPGN(edges[0]);
  // A game without moves has no root line at all, while its comment is still kept.
  EXPECT_EQ(only.n.RootLine(), nullptr);
  EXPECT_EQ(only.n.Partiedaten().gameComment, "{Only a comment, no moves.} ");
  EXPECT_EQ(only.n.Partiedaten().header.Event, "Edge \\ cases \\");
  EXPECT_EQ(only.n.Partiedaten().header.Site, "Back\\slash \"and\" quotes");
  Reader zeros;
  zeros.n.LoadPGN(edges[1]);
  auto z = zeros.Main();
  ASSERT_EQ(z.size(), 19u);
  EXPECT_EQ(z[6]->move.Castling, 1);
  EXPECT_EQ(z[9]->move.Castling, 1);
  EXPECT_EQ(z.back()->comment, "{White is better. And a second comment.}");
}

}  // namespace
