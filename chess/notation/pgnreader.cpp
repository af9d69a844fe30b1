// TNotation::LoadPGN: tag lines into the header, a FEN tag into the start
// position, and the move text into the move tree with comments, NAGs and
// nested variations.
#include <QStringDecoder>
#include <cstdlib>

#include "chess/fen.h"
#include "chess/notation/notation.h"
#include "platform/base/pascal.h"

namespace {

// Deeper nesting is refused: the layout and the tree's teardown recurse per level.
constexpr std::size_t kMaxVariationDepth = 256;

bool IsLetter(QChar c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsFile(QChar c) { return c >= 'a' && c <= 'h'; }
bool IsRank(QChar c) { return c >= '1' && c <= '8'; }

// Annotation glyphs ("!", "?!", ...), the only text a move token may carry
// after its move; check and mate marks never reach the token.
bool OnlyGlyphs(QStringView rest) {
  for (QChar c : rest)
    if (c != '!' && c != '?') return false;
  return true;
}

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

struct VariationRecord {
  TRedudebrett prevBoard;
  TZug prevState;
  TVariante* cursor;
  TBaum* current;
};

const char* const kTagsWithValues[] = {"Event",       "Site",     "White",        "Black",   "Annotator",
                                       "Result",      "WhiteElo", "BlackElo",     "PlyCount", "Date",
                                       "Round",       "ECO",      "FEN",          "MetaKeywords",
                                       "MetaDescription", "SetUp", "EventDate",  "TimeControl"};

// Stands in for a quote while a value passes the header's tag reader, which
// ends a value at the first quote.
const QChar kQuoteStandIn(0xE000);

}  // namespace

QString DecodePGNBytes(const QByteArray& bytes) {
  QByteArray data = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(data);
  if (!utf8.hasError()) return text;
  return QString::fromStdString(Cp1252ToUtf8(std::string_view(data.constData(), data.size())));
}

void TNotation::ParseTagLineUnescaped(const QString& line) {
  TEventData& h = partie_.header;
  int quote = line.indexOf('"');
  QString name = quote > 1 ? line.mid(1, quote - 1).trimmed() : QString();
  bool known = false;
  for (const char* tag : kTagsWithValues)
    if (name.compare(QLatin1String(tag), Qt::CaseInsensitive) == 0) known = true;
  if (!line.contains('\\') || !known) {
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

void TNotation::LoadPGN(const QString& text) {
  ResetToStart(false);
  ClearTree();
  QStringList lines = text.split('\n');
  for (QString& l : lines)
    if (l.endsWith('\r')) l.chop(1);
  int k = 0, n = static_cast<int>(lines.size());
  while (k < n && !lines[k].trimmed().startsWith('[')) ++k;
  for (; k < n; ++k) {
    QString l = lines[k].trimmed();
    if (l.isEmpty() || !l.startsWith('[')) break;
    ParseTagLineUnescaped(l);
  }
  QString moveText;
  for (; k < n; ++k) moveText += lines[k] + QChar(' ');
  moveText.replace('\t', ' ');
  moveText = moveText.trimmed();

  if (!partie_.header.FEN.empty())
    FENToBoard(partie_.header.FEN, partie_.startBoard, partie_.startState, partie_.startMoveNumber);
  if (OnFischerInfo) OnFischerInfo(this, TFischerInfo{});

  if (!moveText.isEmpty()) {
    moveText_ = moveText;
    if (ParseMoveText()) {
      if (OnError)
        OnError(this, english_ ? QStringLiteral("Error reading moves.")
                               : QString::fromUtf8("Beim Einlesen der Züge ist ein Fehler aufgetreten."));
      moveError_ = 1;
    }
    moveText_.clear();
  }
  current_ = nullptr;
  Layout();
  if (OnMoveChange) OnMoveChange(this, partie_.startState, partie_.startBoard, false);
}

bool TNotation::ParseMoveText() {
  ClearTree();
  root_ = new TVariante;
  cursor_ = root_;
  current_ = nullptr;
  board_ = partie_.startBoard;
  QString& t = moveText_;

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
  bool failed = false;
  std::vector<VariationRecord> stack;
  if (i >= t.length()) {
    if (!comment.isEmpty()) partie_.gameComment = comment + QChar(' ');
  } else {
    comment = TidyComment(comment);
    if (!comment.isEmpty()) partie_.gameComment = comment + QChar(' ');
    state_ = partie_.startState;
    prevBoard_ = board_;
    prevState_ = state_;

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
        if (close < 0) {
          failed = true;
          break;
        }
        QString note = TidyComment(t.mid(i, close - i + 1));
        if (current_) {
          JoinComment(current_->comment, note);
        } else {  // between the first number and the first move
          QString game = partie_.gameComment.trimmed();
          JoinComment(game, note);
          partie_.gameComment = game + QChar(' ');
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
        if (!current_ || stack.size() >= kMaxVariationDepth) {
          failed = true;
          break;
        }
        stack.push_back({prevBoard_, prevState_, cursor_, current_});
        board_ = prevBoard_;
        state_ = prevState_;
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
        if (stack.empty()) {
          failed = true;
          break;
        }
        VariationRecord r = stack.back();
        stack.pop_back();
        if (!cursor_->first) DeleteLine(r.current->alternatives, cursor_);  // "()" leaves nothing
        board_ = r.prevBoard;
        state_ = r.prevState;
        cursor_ = r.cursor;
        current_ = r.current;
        prevBoard_ = board_;
        prevState_ = state_;
        state_ = current_->move;
        MakeBoardMove();
      } else if (IsLetter(c) || (c == '0' && t.mid(i, 3) == QStringLiteral("0-0"))) {
        if (!ReadMoveToken(i)) {
          failed = true;
          break;
        }
      }
      if (i >= t.length() - 1 || t[i] == '*' || t[i] == '-') break;
    }
  }
  if (!root_->first) {
    delete root_;
    root_ = nullptr;
    cursor_ = nullptr;
    current_ = nullptr;
  }
  return failed;
}

bool TNotation::ReadMoveToken(int& i) {
  QString& t = moveText_;
  TZug before = state_;
  state_.EnPassantCell = 0;
  state_.EnPassantTaken = 0;
  state_.Castling = 0;
  state_.Promotion = 0;
  state_.Captured = 0;
  state_.Marks = 0;
  state_.Annotation = 0;

  QString token;
  int j = i;
  while (true) {
    QChar c = t[j];
    if (c == '+')
      state_.Marks |= MarkCheck;
    else if (c == '#')
      state_.Marks |= MarkMate;
    else if (c != '=')
      token += c;
    if (j + 1 >= t.length()) return false;  // a move text ends with a result or more text
    QChar next = t[j + 1];
    if (next == ' ' || next == ')' || next == '*' || next == '(' || next == '{' || next == '$') break;
    ++j;
  }
  i = j;

  const int side = state_.SideToMove == 1 ? 1 : -1;
  int from = 0, to = 0;
  if (token[0] == 'O' || token[0] == '0') {
    bool castleLong = token.startsWith(QStringLiteral("O-O-O")) || token.startsWith(QStringLiteral("0-0-0"));
    bool castleShort = token.startsWith(QStringLiteral("O-O")) || token.startsWith(QStringLiteral("0-0"));
    if (!castleShort || !OnlyGlyphs(QStringView(token).mid(castleLong ? 5 : 3))) return false;
    from = side == 1 ? 25 : 95;
    to = castleLong ? (side == 1 ? 23 : 93) : (side == 1 ? 27 : 97);
    state_.Castling = castleLong ? 2 : 1;
  } else if (token[0] == 'o') {
    return false;  // Chess960 castling needs castling data that nothing attaches
  } else {
    if (token.length() < 2) return false;
    // Only English piece letters: a German "Sf3" is refused, not read as f3.
    if (token[0].isUpper() && !QStringLiteral("BKNQR").contains(token[0])) return false;
    const int kind = token.length() == 2 ? Pawn : PieceFromLetter(token[0]);
    const int startAt = token[0].isUpper() ? 1 : 0;
    QString square;
    int k = startAt;
    for (; k < token.length(); ++k) {
      QChar c = token[k];
      if (c == 'x') continue;
      if (c.isDigit()) {
        square += c;
        if (k == startAt && startAt == 1) continue;  // a rank hint after the piece letter
        int after = k + 1;
        while (after < token.length() && token[after] == 'x') ++after;
        if (after < token.length() && token[after] >= 'a' && token[after] <= 'z') continue;
        ++k;
        break;
      }
      square += c;
    }
    int promotion = 0;
    if (k < token.length() && token[k].isUpper()) promotion = PieceFromLetter(token[k++]);
    // Anything but glyphs after the move ("Nf3Nf6" without a blank) is not dropped silently.
    if (!OnlyGlyphs(QStringView(token).mid(k))) return false;
    if (square.length() < 2) return false;
    QChar fileChar = square[square.length() - 2], rankChar = square[square.length() - 1];
    if (!IsFile(fileChar) || !IsRank(rankChar)) return false;
    to = CellOf(rankChar.unicode() - '0', fileChar.unicode() - 'a' + 1);
    state_.Captured = static_cast<int8_t>(board_[to]);

    if (kind == Pawn) {
      if (square.length() == 3) {
        if (!IsFile(square[0])) return false;
        from = CellOf(rankChar.unicode() - '0' - side, square[0].unicode() - 'a' + 1);
        if (board_[to] == Empty) {
          state_.EnPassantTaken = static_cast<uint8_t>(to - side * 10);
          state_.Captured = static_cast<int8_t>(-side * Pawn);
        }
      } else {
        from = board_[to - side * 10] != Empty ? to - side * 10 : to - side * 20;
        if (from == to - side * 20) state_.EnPassantCell = static_cast<int8_t>(to - side * 10);
      }
      if (!IsPlayingCell(from)) return false;
      if (state_.EnPassantTaken != 0 && !IsPlayingCell(state_.EnPassantTaken)) return false;
      if (promotion != 0) state_.Promotion = static_cast<int8_t>(side * promotion);
    } else {
      int count = FindAttackers(kind, to, false);
      if (count == 0 || candidates_.empty()) return false;
      if (count == 1) {
        from = candidates_[0];
      } else if (square.length() == 3) {
        QChar hint = square[0];
        from = 0;
        if (IsRank(hint)) {
          for (int cell : candidates_)
            if (RankOfCell(cell) == hint.unicode() - '0') from = cell;
          state_.Marks |= MarkFromRank;
        } else if (IsFile(hint)) {
          for (int cell : candidates_)
            if (FileOfCell(cell) == hint.unicode() - 'a' + 1) from = cell;
          state_.Marks |= MarkFromFile;
        }
        if (from == 0) return false;
      } else if (square.length() >= 4) {
        if (!IsFile(square[0]) || !IsRank(square[1])) return false;
        from = CellOf(square[1].unicode() - '0', square[0].unicode() - 'a' + 1);
        state_.Marks |= MarkFromFile | MarkFromRank;
      } else {
        // No hint: the candidate whose move leaves the king safe from every
        // queen, rook and bishop. Tried as the whole move, not as the piece
        // lifted alone, so that with the king in check the piece that
        // interposes or takes the checker is found and a pinned twin is not.
        std::vector<int> candidates = candidates_;
        from = candidates.front();
        const int taken = board_[to];
        for (int cell : candidates) {
          const int piece = board_[cell];
          board_[cell] = Empty;
          board_[to] = piece;
          const int king = FindKingCell(board_, side);
          const bool safe = king < 0 || (!FindAttackers(Queen, king, true) && !FindAttackers(Rook, king, true) &&
                                         !FindAttackers(Bishop, king, true));
          board_[to] = taken;
          board_[cell] = piece;
          if (safe) from = cell;
        }
      }
    }
  }

  // The common tail: remember the position, update the castling rights,
  // hang the node into the line and make the move.
  prevBoard_ = board_;
  prevState_ = before;
  state_.From = static_cast<uint8_t>(from);
  state_.To = static_cast<uint8_t>(to);
  if (std::abs(board_[from]) == King || state_.Castling != 0)
    state_.CastlingRights &= side == 1 ? ~(CastleWhiteShort | CastleWhiteLong) : ~(CastleBlackShort | CastleBlackLong);
  for (int cell : {from, to}) {
    if (cell == 28) state_.CastlingRights &= ~CastleWhiteShort;
    if (cell == 21) state_.CastlingRights &= ~CastleWhiteLong;
    if (cell == 98) state_.CastlingRights &= ~CastleBlackShort;
    if (cell == 91) state_.CastlingRights &= ~CastleBlackLong;
  }
  state_.SideToMove = static_cast<int8_t>(-side);
  auto* node = new TBaum;
  node->move = state_;
  if (!cursor_->first) {
    cursor_->first = node;
    node->previous = current_;
  } else {
    if (!current_) {
      delete node;
      return false;
    }
    DeleteChain(current_->next);  // nothing follows here in a well-formed text
    current_->next = node;
    node->previous = current_;
  }
  current_ = node;
  MakeBoardMove();
  return true;
}
