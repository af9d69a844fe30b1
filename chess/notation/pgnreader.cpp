// ReadPGNGame: tag lines into the header, a FEN tag into the start position
// (refused when the set-up panel's test refuses it), and the move text into
// the move tree with comments, NAGs and nested variations. A move token is
// resolved against the legal moves of its position as the built-in player
// generates them, so that nothing the game could not play enters the tree.
#include "chess/notation/pgnreader.h"

#include <QStringDecoder>
#include <QStringList>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "chess/fen.h"
#include "chess/notation/pgnencoding.h"
#include "chess/player.h"
#include "platform/base/pascal.h"

namespace {

bool IsLetter(QChar c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

int PieceFromLetter(QChar c) {
  switch (c.unicode()) {
    case 'B': return Bishop;
    case 'K': return King;
    case 'N': return Knight;
    case 'Q': return Queen;
    case 'R': return Rook;
    default: return Pawn;
  }
}

// A blank in second place, then one in second-to-last place, goes.
QString TidyComment(QString c) {
  if (c.length() > 1) {
    if (c[1] == ' ') c.remove(1, 1);
    if (c.length() > 1 && c[c.length() - 2] == ' ') c.remove(c.length() - 2, 1);
  }
  return c;
}

// Several comments on one move are kept together: "{a}" and "{b}" give "{a b}".
void JoinComment(QString& comment, const QString& more) {
  if (comment.length() < 2 || !comment.endsWith('}')) {
    comment = more;
  } else if (more.length() >= 2 && more.startsWith('{')) {
    comment.chop(1);
    comment += QChar(' ');
    comment += QStringView(more).mid(1);
  }
}

const char* const kTagsWithValues[] = {"Event",       "Site",     "White",        "Black",   "Annotator",
                                       "Result",      "WhiteElo", "BlackElo",     "PlyCount", "Date",
                                       "Round",       "ECO",      "FEN",          "MetaKeywords",
                                       "MetaDescription", "SetUp", "EventDate",  "TimeControl"};

// Stands in for a quote while a value passes the header's tag reader, which
// ends a value at the first quote.
const QChar kQuoteStandIn(0xE000);

// The longest move token a message quotes.
constexpr int kQuotedTokenLength = 24;

void ParseTagLineUnescaped(TEventData& h, const QString& line) {
  if (!line.contains('\\')) {
    ParseTagLine(h, line.toStdString());
    return;
  }
  int quote = line.indexOf('"');
  QString name = quote > 1 ? line.mid(1, quote - 1).trimmed() : QString();
  bool known = false;
  for (const char* tag : kTagsWithValues)
    if (name.compare(QLatin1String(tag), Qt::CaseInsensitive) == 0) known = true;
  if (!known) {
    ParseTagLine(h, line.toStdString());  // other tags are kept whole, as written
    return;
  }
  QString value;
  for (int k = quote + 1; k < line.length(); ++k) {
    QChar c = line[k];
    if (c == '\\' && k + 1 < line.length()) {
      value += line[++k];
      continue;
    }
    if (c == '"') break;
    value += c;
  }
  value.replace('"', kQuoteStandIn);
  ParseTagLine(h, (QStringLiteral("[") + name + QStringLiteral(" \"") + value + QStringLiteral("\"]")).toStdString());
  for (std::string* field : {&h.White, &h.Black, &h.Event, &h.Annotator, &h.Site, &h.Result, &h.ECO, &h.FEN,
                             &h.MetaDescription, &h.MetaKeywords}) {
    QString v = QString::fromStdString(*field);
    if (v.contains(kQuoteStandIn)) *field = v.replace(kQuoteStandIn, QChar('"')).toStdString();
  }
}

// The built-in player of this thread, used as the rules: its generator and
// its king test decide what is legal. One per thread, as it is large.
TComputerPlayer& RulesPlayer() {
  thread_local std::unique_ptr<TComputerPlayer> player = std::make_unique<TComputerPlayer>();
  return *player;
}

// A FEN en-passant cell is kept only where a double step could have left it:
// on the right rank, empty, with the pawn that passed it in front and its
// start cell empty. Any other cell would let the generator take a piece that
// is no pawn.
int PlausibleEnPassantCell(const TRedudebrett& board, const TZug& state) {
  const int e = state.EnPassantCell;
  if (e == 0 || !IsPlayingCell(e)) return 0;
  const int mover = state.SideToMove == 1 ? 1 : -1;  // the side that may take
  const int rank = RankOfCell(e);
  if (rank != (mover == 1 ? 6 : 3)) return 0;
  if (board[e] != Empty || board[e - mover * 10] != -mover * Pawn || board[e + mover * 10] != Empty) return 0;
  return e;
}


// Where a variation started: the position after the move it replaces.
struct VariationRecord {
  TRedudebrett board;
  TVariante* cursor;
  TBaum* current;
  int ply;
};

// One read: the working position, the line being filled and the text.
class TReader {
 public:
  TReader(TPGNGame& game, TPGNReadError& error) : game_(game), error_(error) {}
  bool Read(const QString& text);

 private:
  bool ParseMoveText();
  bool ReadMoveToken(int& i);
  bool Fail(TPGNErrorKind kind, const QString& move = {}) {
    error_.Kind = kind;
    error_.Move = move;
    return false;
  }
  void MakeMove(const TZug& m) { MakeMoveOn(board_, m); }
  QString NumberedToken(int from, int to) const;
  // Whether the move leaves the mover's king safe, tried and taken back on
  // the rules player; Keep makes it there for good.
  bool Legal(const TMoveRecord& move);
  void Keep(const TMoveRecord& move);
  bool MakeIfLegal(const TMoveRecord& move);

  TPGNGame& game_;
  TPGNReadError& error_;
  QString t_;
  TRedudebrett board_ = StartBoard;
  TZug state_{};
  TVariante* cursor_ = nullptr;
  TBaum* current_ = nullptr;
  int ply_ = 0;  // half-moves from the start position to the working position
  // The rules player holds the working position while synced; variations
  // put it there again.
  TComputerPlayer& rules_ = RulesPlayer();
  bool synced_ = false;
};

// "14...Rxe7": the number of the move about to be read and its token as written.
QString TReader::NumberedToken(int from, int to) const {
  const TPartiedaten& p = game_.Partie;
  const bool blackStarts = p.startState.SideToMove == -1;
  const int plies = ply_ + (blackStarts ? 1 : 0);
  const int number = p.startMoveNumber + plies / 2;
  const bool white = plies % 2 == 0;
  QString token = t_.mid(from, std::min(to - from + 1, kQuotedTokenLength));
  return QString::number(number) + (white ? QStringLiteral(".") : QStringLiteral("...")) + token;
}

bool TReader::Read(const QString& input) {
  TPartiedaten& partie = game_.Partie;
  // Line ends: CR LF and a lone CR count as LF.
  QString text = input;
  if (text.contains('\r')) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace('\r', '\n');
  }
  const QChar* data = text.constData();
  const qsizetype size = text.size();
  // Lines as views: skipped up to the first tag line, then the tag lines,
  // then the move text, its lines joined by blanks.
  auto lineAt = [&](qsizetype from) {
    qsizetype end = from;
    while (end < size && data[end] != '\n') ++end;
    return QStringView(data + from, end - from);
  };
  qsizetype pos = 0;
  while (pos < size && !lineAt(pos).trimmed().startsWith('[')) pos += lineAt(pos).size() + 1;
  while (pos < size) {
    const QStringView line = lineAt(pos);
    const QStringView l = line.trimmed();
    if (l.isEmpty() || !l.startsWith('[')) break;
    ParseTagLineUnescaped(partie.header, l.toString());
    pos += line.size() + 1;
  }
  QString moveText = text.mid(pos);
  moveText.replace('\n', ' ');
  moveText.replace('\t', ' ');
  moveText = moveText.trimmed();

  if (!partie.header.FEN.empty()) {
    TRedudebrett board = partie.startBoard;
    TZug state = partie.startState;
    uint16_t number = partie.startMoveNumber;
    if (!FENToBoard(partie.header.FEN, board, state, number)) return Fail(TPGNErrorKind::BadPosition);
    TComputerPlayer& rules = RulesPlayer();
    rules.SetPositionFromBoard(board, state);
    if (!rules.IsSetupPositionValid()) return Fail(TPGNErrorKind::BadPosition);
    state.EnPassantCell = static_cast<int8_t>(PlausibleEnPassantCell(board, state));
    partie.startBoard = board;
    partie.startState = state;
    partie.startMoveNumber = number;
  }
  if (moveText.isEmpty()) return true;
  t_ = moveText;
  const bool ok = ParseMoveText();
  if (game_.Root && !game_.Root->first) {
    delete game_.Root;
    game_.Root = nullptr;
  }
  return ok;
}

bool TReader::ParseMoveText() {
  TPartiedaten& partie = game_.Partie;
  game_.Root = new TVariante;
  cursor_ = game_.Root;
  current_ = nullptr;
  board_ = partie.startBoard;
  const QString& t = t_;

  // The game comment: every comment before the first "." outside braces.
  QString comment;
  int i = 0;
  while (i < t.length()) {
    if (t[i] == '{') {
      int close = t.indexOf('}', i);
      int end = close < 0 ? t.length() : close + 1;
      comment += t.mid(i, end - i);
      i = end;
      continue;
    }
    if (t[i] == '.') break;
    ++i;
  }
  if (i >= t.length()) {
    if (!comment.isEmpty()) partie.gameComment = comment + QChar(' ');
    return true;
  }
  comment = TidyComment(comment);
  if (!comment.isEmpty()) partie.gameComment = comment + QChar(' ');
  state_ = partie.startState;

  std::vector<VariationRecord> stack;
  // A variation left empty by a failure is no line of the tree.
  auto failed = [&](bool) {
    if (!stack.empty() && !cursor_->first) DeleteLine(stack.back().current->alternatives, cursor_);
    return false;
  };
  while (true) {
    ++i;
    if (i >= t.length()) break;
    if (t[i] == ' ' && t[i - 1] == '.') {
      ++i;  // a number followed by a blank reads as one without it
      if (i >= t.length()) break;
    }
    QChar c = t[i];
    if (c == '{') {
      int close = t.indexOf('}', i);
      if (close < 0) return failed(Fail(TPGNErrorKind::Syntax));
      QString note = TidyComment(t.mid(i, close - i + 1));
      if (current_) {
        JoinComment(current_->comment, note);
      } else {  // between the first number and the first move
        QString game = partie.gameComment.trimmed();
        JoinComment(game, note);
        partie.gameComment = game + QChar(' ');
      }
      i = close;
    } else if (c == '$') {
      QString digits;
      int end = i;
      for (; end < t.length() && t[end] != ' ' && t[end] != ')'; ++end)
        if (t[end].isDigit()) digits += t[end];
      if (current_) {
        static const int kCodes[] = {0, 1, 3, 2, 4, 5, 6};
        bool ok = false;
        int nag = digits.toInt(&ok);
        if (ok && nag >= 1 && nag <= 6) current_->move.Annotation = static_cast<uint8_t>(kCodes[nag]);
      }
      i = end - 1;  // the blank or ")" that ended the NAG is read by the next pass
    } else if (c == '(') {
      if (!current_) return failed(Fail(TPGNErrorKind::Syntax));
      if (static_cast<int>(stack.size()) >= MaxVariationDepth) return failed(Fail(TPGNErrorKind::TooDeep));
      stack.push_back({board_, cursor_, current_, ply_});
      // The position before the move that the variation replaces.
      UnmakeMoveOn(board_, current_->move);
      const TBaum* before = PredecessorOf(current_);
      state_ = before ? before->move : partie.startState;
      synced_ = false;
      --ply_;
      auto* line = new TVariante;
      if (!current_->alternatives) {
        current_->alternatives = line;
      } else {
        TVariante* last = current_->alternatives;
        while (last->next) last = last->next;
        last->next = line;
        line->previous = last;
      }
      cursor_ = line;
    } else if (c == ')') {
      if (stack.empty()) return failed(Fail(TPGNErrorKind::Syntax));
      VariationRecord r = stack.back();
      stack.pop_back();
      if (!cursor_->first) DeleteLine(r.current->alternatives, cursor_);  // "()" leaves nothing
      board_ = r.board;
      cursor_ = r.cursor;
      current_ = r.current;
      ply_ = r.ply;
      state_ = current_->move;
      synced_ = false;
    } else if (IsLetter(c) || (c == '0' && t.mid(i, 3) == QStringLiteral("0-0"))) {
      if (!ReadMoveToken(i)) return failed(false);
    }
    if (i >= t.length() - 1 || t[i] == '*' || t[i] == '-') break;
  }
  return true;
}

bool TReader::Legal(const TMoveRecord& move) {
  TComputerPlayer& p = rules_;
  const int mover = p.EngineSide;
  p.MoveStack[0] = move;
  p.EngineMakeMove(0, false);
  const bool safe = !p.IsCellAttacked(mover == 1 ? p.WhiteKingCell : p.BlackKingCell, -mover);
  p.EngineUnmakeMove(0);
  return safe;
}

bool TReader::MakeIfLegal(const TMoveRecord& move) {
  TComputerPlayer& p = rules_;
  const int mover = p.EngineSide;
  p.MoveStack[0] = move;
  p.EngineMakeMove(0, false);
  if (p.IsCellAttacked(mover == 1 ? p.WhiteKingCell : p.BlackKingCell, -mover)) {
    p.EngineUnmakeMove(0);
    return false;
  }
  p.ResetSearchPly();
  return true;
}

void TReader::Keep(const TMoveRecord& move) {
  TComputerPlayer& p = rules_;
  p.MoveStack[0] = move;
  p.EngineMakeMove(0, false);
  p.ResetSearchPly();
}

bool TReader::ReadMoveToken(int& i) {
  const QChar* t = t_.constData();
  const int n = static_cast<int>(t_.size());
  const TZug before = state_;
  TZug move = state_;
  move.EnPassantCell = 0;
  move.EnPassantTaken = 0;
  move.Castling = 0;
  move.Promotion = 0;
  move.Captured = 0;
  move.Marks = 0;
  move.Annotation = 0;

  // The token's characters up to a blank, ")", "*", "(", "{" or "$"; "+"
  // and "#" are marks, "=" is dropped.
  char token[32];
  int length = 0;
  bool tooLong = false;
  const int start = i;
  int j = i;
  while (true) {
    const char16_t c = t[j].unicode();
    if (c == '+')
      move.Marks |= MarkCheck;
    else if (c == '#')
      move.Marks |= MarkMate;
    else if (c != '=') {
      if (length < static_cast<int>(sizeof token) - 1 && c < 128)
        token[length++] = static_cast<char>(c);
      else
        tooLong = true;  // no move is that long, nor anything but ASCII
    }
    // A move text ends with a result or more text.
    if (j + 1 >= n) return Fail(TPGNErrorKind::Syntax);
    const char16_t next = t[j + 1].unicode();
    if (next == ' ' || next == ')' || next == '*' || next == '(' || next == '{' || next == '$') break;
    ++j;
  }
  token[length] = 0;
  i = j;
  auto unreadable = [&] { return Fail(TPGNErrorKind::Syntax, NumberedToken(start, j)); };
  auto illegal = [&] { return Fail(TPGNErrorKind::IllegalMove, NumberedToken(start, j)); };
  if (tooLong || length == 0) return unreadable();
  auto onlyGlyphs = [&](int from) {
    for (int k = from; k < length; ++k)
      if (token[k] != '!' && token[k] != '?') return false;
    return true;
  };
  auto startsWith = [&](const char* prefix) {
    for (int k = 0; prefix[k]; ++k)
      if (k >= length || token[k] != prefix[k]) return false;
    return true;
  };
  auto isFile = [](char c) { return c >= 'a' && c <= 'h'; };
  auto isRank = [](char c) { return c >= '1' && c <= '8'; };
  auto isUpper = [](char c) { return c >= 'A' && c <= 'Z'; };

  // What the token asks for: the moving kind, the to cell, an optional hint
  // of the from cell, a promotion, or castling.
  const int side = before.SideToMove == 1 ? 1 : -1;
  int kind = Pawn, to = 0, hintFile = 0, hintRank = 0, promotion = 0, castling = 0;
  int squareLength = 0;
  if (token[0] == 'O' || token[0] == '0') {
    const bool castleLong = startsWith("O-O-O") || startsWith("0-0-0");
    const bool castleShort = startsWith("O-O") || startsWith("0-0");
    if (!castleShort || !onlyGlyphs(castleLong ? 5 : 3)) return unreadable();
    kind = King;
    castling = castleLong ? 2 : 1;
    to = castleLong ? (side == 1 ? 23 : 93) : (side == 1 ? 27 : 97);
  } else if (token[0] == 'o') {
    return unreadable();  // Chess960 castling needs castling data that nothing attaches
  } else {
    if (length < 2) return unreadable();
    // Only English piece letters: a German "Sf3" is refused, not read as f3.
    if (isUpper(token[0]) && !std::strchr("BKNQR", token[0])) return unreadable();
    kind = length == 2 ? Pawn : PieceFromLetter(QChar(token[0]));
    const int startAt = isUpper(token[0]) ? 1 : 0;
    char square[32];
    int sq = 0, k = startAt;
    for (; k < length; ++k) {
      const char c = token[k];
      if (c == 'x') continue;
      if (c >= '0' && c <= '9') {
        square[sq++] = c;
        if (k == startAt && startAt == 1) continue;  // a rank hint after the piece letter
        int after = k + 1;
        while (after < length && token[after] == 'x') ++after;
        if (after < length && token[after] >= 'a' && token[after] <= 'z') continue;
        ++k;
        break;
      }
      square[sq++] = c;
    }
    if (k < length && isUpper(token[k])) promotion = PieceFromLetter(QChar(token[k++]));
    // Anything but glyphs after the move ("Nf3Nf6" without a blank) is not dropped silently.
    if (!onlyGlyphs(k)) return unreadable();
    squareLength = sq;
    if (sq < 2) return unreadable();
    const char fileChar = square[sq - 2], rankChar = square[sq - 1];
    if (!isFile(fileChar) || !isRank(rankChar)) return unreadable();
    to = CellOf(rankChar - '0', fileChar - 'a' + 1);
    if (sq == 3) {
      if (isRank(square[0]))
        hintRank = square[0] - '0';
      else if (isFile(square[0]))
        hintFile = square[0] - 'a' + 1;
      else
        return unreadable();
    } else if (sq >= 4) {
      if (!isFile(square[0]) || !isRank(square[1])) return unreadable();
      hintFile = square[0] - 'a' + 1;
      hintRank = square[1] - '0';
    } else if (kind == Pawn) {
      hintFile = FileOfCell(to);  // a push stays on its file
    }
  }

  // The rules player's own targets of each piece of that kind and side that
  // the hint allows, then its make and king test decide.
  if (!synced_) {
    rules_.SetPositionFromBoard(board_, before);
    synced_ = true;
  }
  TComputerPlayer& rules = rules_;
  const TRedudebrett& b = rules.GameBoard;
  const int own = side * kind;
  if (b[to] != Empty && (b[to] * side > 0 || b[to] == OffBoard)) return illegal();  // its own piece
  const bool lastRank = RankOfCell(to) == (side == 1 ? 8 : 1);
  if (kind == Pawn ? (lastRank != (promotion != 0) || promotion == King || promotion == Pawn) : promotion != 0)
    return illegal();
  // Pawns and the king's castling by the player's own targets of the piece;
  // the other pieces reach the to cell by the search above.
  auto reaches = [&](int from) {
    if (kind != Pawn && !(kind == King && castling != 0)) return true;
    rules.CollectMoveTargets(own, from);
    const TBoardPos target{to % 10 - 1, 9 - to / 10};
    for (const TBoardPos& c : rules.TargetCells)
      if (c == target) return true;
    return false;
  };
  int candidates[16];
  int count = 0;
  if (kind == Pawn) {
    const int back = to - side * 10;
    if (hintFile == FileOfCell(to)) {
      if (b[back] == own) candidates[count++] = back;
      else if (b[back] == Empty && b[back - side * 10] == own) candidates[count++] = back - side * 10;
    } else if (hintFile != 0 && std::abs(hintFile - FileOfCell(to)) == 1) {
      candidates[count++] = back + (hintFile - FileOfCell(to));
    }
  } else {
    // The pieces of that kind that reach the to cell: from it outward along
    // the player's directions of the kind, the first piece met on each.
    const TPieceMoveRange& range = rules.PieceMoveRanges[static_cast<std::size_t>(kind)];
    for (int d = range.First; d <= range.Last && d >= 0 && count < 16; ++d) {
      const int step = rules.DirectionOffsets[static_cast<std::size_t>(d)];
      int cell = to - step;
      while (range.Slides && b[cell] == Empty) cell -= step;
      if (b[cell] == own) candidates[count++] = cell;
    }
    if (castling != 0 && b[side == 1 ? 25 : 95] == own) candidates[count++] = side == 1 ? 25 : 95;
  }
  int reaching = 0, passing = 0, found = -1;
  int passed[16];
  for (int c = 0; c < count; ++c) {
    const int from = candidates[c];
    if (!reaches(from)) continue;
    ++reaching;
    if (hintFile != 0 && FileOfCell(from) != hintFile) continue;
    if (hintRank != 0 && RankOfCell(from) != hintRank) continue;
    const bool castles = kind == King && std::abs(to - from) == 2;
    if (castles != (castling != 0)) continue;
    passed[passing++] = from;
  }
  // The player's record of the move from a cell.
  auto record = [&](int from) {
    TMoveRecord r;
    r.From = static_cast<int16_t>(from);
    r.To = static_cast<int16_t>(to);
    r.Captured = static_cast<int16_t>(std::abs(b[to]));
    r.Promotion = static_cast<int16_t>(promotion);
    r.Castling = static_cast<uint8_t>(castling);
    r.Figure = 0;
    if (kind == Pawn && b[to] == Empty) {
      if (FileOfCell(from) != FileOfCell(to)) {  // en passant: the pawn beside is taken
        r.Captured = 1;
        r.EnPassantCell = static_cast<int16_t>(to - side * 10);
      } else if (std::abs(to - from) == 20) {
        r.EnPassantCell = static_cast<int16_t>(to - side * 10);
      }
    }
    return r;
  };
  // The last legal one listed wins; a single one is made at once and kept
  // when it leaves the king safe.
  TMoveRecord chosen;
  if (passing == 1) {
    chosen = record(passed[0]);
    if (!MakeIfLegal(chosen)) return illegal();
    found = passed[0];
  } else {
    for (int k = 0; k < passing; ++k) {
      const TMoveRecord r = record(passed[k]);
      if (Legal(r)) {
        chosen = r;
        found = passed[k];
      }
    }
    if (found < 0) return illegal();
    Keep(chosen);
  }
  const int from = found;
  move.From = static_cast<uint8_t>(from);
  move.To = static_cast<uint8_t>(to);
  move.Castling = chosen.Castling;
  move.Captured = static_cast<int8_t>(board_[to]);
  if (kind == Pawn && chosen.EnPassantCell != 0) {
    if (chosen.Captured != 0) {
      move.EnPassantTaken = static_cast<uint8_t>(chosen.EnPassantCell);
      move.Captured = static_cast<int8_t>(-side * Pawn);
    } else {
      move.EnPassantCell = static_cast<int8_t>(chosen.EnPassantCell);
    }
  }
  if (promotion != 0) move.Promotion = static_cast<int8_t>(side * promotion);
  // A written hint that chose among several pieces stays in the move.
  if (kind != Pawn && kind != King && reaching > 1) {
    if (squareLength >= 4)
      move.Marks |= MarkFromFile | MarkFromRank;
    else if (hintRank != 0)
      move.Marks |= MarkFromRank;
    else if (hintFile != 0)
      move.Marks |= MarkFromFile;
  }

  // The common tail: remember the position, update the castling rights,
  // hang the node into the line and make the move.
  if (kind == King) move.CastlingRights &= side == 1 ? ~(CastleWhiteShort | CastleWhiteLong) : ~(CastleBlackShort | CastleBlackLong);
  for (int cell : {from, to}) {
    if (cell == 28) move.CastlingRights &= ~CastleWhiteShort;
    if (cell == 21) move.CastlingRights &= ~CastleWhiteLong;
    if (cell == 98) move.CastlingRights &= ~CastleBlackShort;
    if (cell == 91) move.CastlingRights &= ~CastleBlackLong;
  }
  move.SideToMove = static_cast<int8_t>(-side);
  if (cursor_->first && !current_) return unreadable();
  state_ = move;
  auto* node = new TBaum;
  node->move = move;
  if (!cursor_->first) {
    cursor_->first = node;
    node->previous = current_;
  } else {
    DeleteChain(current_->next);  // nothing follows here in a well-formed text
    current_->next = node;
    node->previous = current_;
  }
  current_ = node;
  MakeMove(move);
  ++ply_;
  return true;
}

}  // namespace

void MakeMoveOn(TRedudebrett& b, const TZug& m) {
  if (!IsPlayingCell(m.From) || !IsPlayingCell(m.To)) return;
  const int mover = -m.SideToMove;
  b[m.To] = b[m.From];
  b[m.From] = Empty;
  if (m.EnPassantTaken != 0 && IsPlayingCell(m.EnPassantTaken)) b[m.EnPassantTaken] = Empty;
  if (m.Castling == 1) {
    const int from = mover == 1 ? 28 : 98, to = mover == 1 ? 26 : 96;
    b[to] = b[from];
    b[from] = Empty;
  } else if (m.Castling == 2) {
    const int from = mover == 1 ? 21 : 91, to = mover == 1 ? 24 : 94;
    b[to] = b[from];
    b[from] = Empty;
  }
  if (m.Promotion != 0) b[m.To] = mover * std::abs(m.Promotion);
}

void UnmakeMoveOn(TRedudebrett& b, const TZug& m) {
  if (!IsPlayingCell(m.From) || !IsPlayingCell(m.To)) return;
  const int mover = -m.SideToMove;
  b[m.From] = m.Promotion != 0 ? mover * Pawn : b[m.To];
  if (m.EnPassantTaken != 0 && IsPlayingCell(m.EnPassantTaken)) {
    b[m.To] = Empty;
    b[m.EnPassantTaken] = m.SideToMove * Pawn;
  } else {
    b[m.To] = m.Captured;
  }
  if (m.Castling == 1) {
    const int from = mover == 1 ? 28 : 98, to = mover == 1 ? 26 : 96;
    b[from] = b[to];
    b[to] = Empty;
  } else if (m.Castling == 2) {
    const int from = mover == 1 ? 21 : 91, to = mover == 1 ? 24 : 94;
    b[from] = b[to];
    b[to] = Empty;
  }
}

TPGNGame::TPGNGame() {
  ClearGameHeader(Partie.header);
  OtherTags.Sorted = true;
  OtherTags.IgnoreDuplicates = true;
  Partie.header.OtherTags = &OtherTags;
  TZug& s = Partie.startState;
  s = TZug{};
  s.CastlingRights = CastleAll;
  s.SideToMove = 1;
}

TPGNGame::~TPGNGame() {
  DeleteLineList(Root);
  Partie.header.OtherTags = nullptr;
}

TVariante* TPGNGame::TakeRoot() {
  TVariante* root = Root;
  Root = nullptr;
  return root;
}

int MainLineEnd(const TPGNGame& game, TRedudebrett& board, TZug& state) {
  board = game.Partie.startBoard;
  state = game.Partie.startState;
  int plies = 0;
  for (const TBaum* n = game.Root ? game.Root->first : nullptr; n; n = n->next, ++plies) {
    MakeMoveOn(board, n->move);
    state = n->move;
  }
  return plies;
}

bool ReadPGNGame(const QString& text, TPGNGame& game, TPGNReadError& error) {
  error = TPGNReadError{};
  TReader reader(game, error);
  return reader.Read(text);
}

QString PGNErrorText(const TPGNReadError& e, bool english) {
  if (e.Kind == TPGNErrorKind::None) return {};
  if (e.Kind == TPGNErrorKind::BadPosition) return QString::fromLatin1(ImpossiblePositionText);
  QString text = english ? QStringLiteral("Error reading moves.")
                         : QString::fromUtf8("Beim Einlesen der Züge ist ein Fehler aufgetreten.");
  if (e.Kind == TPGNErrorKind::TooDeep)
    text += english ? QStringLiteral(" Variations are nested more than %1 deep.").arg(MaxVariationDepth)
                    : QString::fromUtf8(" Varianten sind tiefer als %1 verschachtelt.").arg(MaxVariationDepth);
  else if (e.Kind == TPGNErrorKind::IllegalMove && !e.Move.isEmpty())
    text += english ? QStringLiteral(" %1 is not a legal move.").arg(e.Move)
                    : QString::fromUtf8(" %1 ist kein regelgerechter Zug.").arg(e.Move);
  else if (!e.Move.isEmpty())
    text += english ? QStringLiteral(" %1 cannot be read.").arg(e.Move)
                    : QString::fromUtf8(" %1 ist nicht lesbar.").arg(e.Move);
  return text;
}

QString DecodePGNBytes(const QByteArray& bytes) {
  QByteArray data = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(data);
  if (!utf8.hasError()) return text;
  return QString::fromStdString(Cp1252ToUtf8(std::string_view(data.constData(), data.size())));
}
