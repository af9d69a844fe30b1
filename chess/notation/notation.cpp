// TNotation: creation, properties, the working position and move entry.
#include "chess/notation/notation.h"

#include "chess/notation/pgnreader.h"

#include <QKeyEvent>
#include <cstdlib>

namespace {

constexpr int kScrollBarWidth = 16;
// Limits the stored cells only; FindAttackersOn goes on counting beyond it.
constexpr int kMaxCandidates = 10;

// Cell offsets on a board ten cells wide: 1 is a file, 10 a rank, 9 and 11 the diagonals. The king
// uses the same eight as single steps.
const int kQueenDirs[] = {-9, -11, 9, 11, -1, 10, 1, -10};
const int kRookDirs[] = {-1, 10, 1, -10};
const int kBishopDirs[] = {-9, -11, 9, 11};
const int kKnightJumps[] = {19, 21, 12, -8, -19, -21, -12, 8};

// Guards the array index only. A cell in this range can still lie off the playing squares, which
// AppendSAN tests with IsPlayingCell.
bool ValidCell(int cell) { return cell >= 0 && cell < 120; }

}  // namespace

TNotatPaintbox::TNotatPaintbox(TNotation* owner) : vcl::TPaintBox(owner), owner_(owner) {}

void TNotatPaintbox::Paint(vcl::TCanvas& canvas) { owner_->PaintNotation(canvas); }

// The notation takes the focus itself, so that keys go to it and not to the paint box.
void TNotatPaintbox::MouseDown(Qt::MouseButton button, int x, int y) {
  owner_->setFocus(Qt::MouseFocusReason);
  if (button == Qt::LeftButton) owner_->ClickAt(x, y);
}

TNotatScrollbar::TNotatScrollbar(TNotation* owner) : vcl::TScrollBar(Qt::Vertical, owner), owner_(owner) {
  setFocusPolicy(Qt::NoFocus);
}

// Scrolling only repaints; the layout is kept.
void TNotatScrollbar::Change() { owner_->PaintBox()->update(); }

// The order matters: ComputeLineHeight needs the scroll bar, and WMSize divides by the line height
// and lays out the text, so it comes last. The header keeps a plain pointer to otherTags_, which
// must stay valid as long as the header is used.
TNotation::TNotation(QWidget* parent) : vcl::TCustomPanel(parent) {
  SetBevelOuter(vcl::TBevelCut::bvLowered);
  setFocusPolicy(Qt::StrongFocus);
  state_.CastlingRights = CastleAll;
  scrollBar_ = new TNotatScrollbar(this);
  paintBox_ = new TNotatPaintbox(this);
  paintBox_->setGeometry(0, 0, width() - kScrollBarWidth, height());
  scrollBar_->setGeometry(width() - kScrollBarWidth, 0, kScrollBarWidth, height());
  paintBox_->Pen.Color = Color();
  paintBox_->Brush.Color = Color();
  paintBox_->Brush.Style = vcl::TBrushStyle::bsSolid;
  otherTags_.Sorted = true;
  otherTags_.IgnoreDuplicates = true;
  partie_.header.OtherTags = &otherTags_;
  ResetToStart(true);
  ComputeLineHeight();
  paintBox_->Font = font0Var_;
  WMSize();
}

TNotation::~TNotation() {
  delete paintBox_;  // before the members the children paint from
  delete scrollBar_;
  // WMSize tests paintBox_, so a size change arriving this late returns at once.
  paintBox_ = nullptr;
  scrollBar_ = nullptr;
  DeleteLineList(root_);
  partie_.header.OtherTags = nullptr;
}

// ---- Properties ------------------------------------------------------------

void TNotation::SetUeberschrift(bool on) {
  ueberschrift_ = on;
  Layout();
}

void TNotation::SetEnglish(bool on) {
  if (english_ == on) return;
  english_ = on;
  Layout();
}

void TNotation::SetFontHeadLine(const vcl::TFont& font) {
  fontHeadLine_.Assign(font);
  Layout();
}

void TNotation::SetFontComment(const vcl::TFont& font) {
  fontComment_.Assign(font);
  // Comments may not be larger than the largest move font: with moves at 10, a comment font of 14
  // becomes 10.
  int largest = std::max({font0Var_.Size, font1Var_.Size, font2Var_.Size});
  if (fontComment_.Size > largest) fontComment_.Size = largest;
  Layout();
}

// Name and size apply to all three move fonts, while the other two keep their own colour and
// style. The line height is measured from this font, so it is computed before the layout.
void TNotation::SetFont0Var(const vcl::TFont& font) {
  paintBox_->Font.Assign(font);
  font0Var_.Assign(font);
  font1Var_.Name = font.Name;
  font1Var_.Size = font.Size;
  font2Var_.Name = font.Name;
  font2Var_.Size = font.Size;
  if (fontComment_.Size > font.Size) fontComment_.Size = font.Size;
  ComputeLineHeight();
  Layout();
}

// Only colour and style are taken; name and size follow SetFont0Var.
void TNotation::SetFont1Var(const vcl::TFont& font) {
  font1Var_.Color = font.Color;
  font1Var_.Style = font.Style;
  Layout();
}

void TNotation::SetFont2Var(const vcl::TFont& font) {
  font2Var_.Color = font.Color;
  font2Var_.Style = font.Style;
  Layout();
}

void TNotation::SetIndent0Var(uint16_t v) {
  if (v == indent0Var_) return;
  indent0Var_ = v;
  Layout();
}

void TNotation::SetIndent1Var(uint16_t v) {
  if (v == indent1Var_) return;
  indent1Var_ = v;
  Layout();
}

void TNotation::SetIndent2Var(uint16_t v) {
  if (v == indent2Var_) return;
  indent2Var_ = v;
  Layout();
}

void TNotation::SetZeilenabstand(uint16_t v) {
  if (v == zeilenabstand_) return;
  zeilenabstand_ = v;
  ComputeLineHeight();
  Layout();
}

void TNotation::SetBevelWidthNotat(uint16_t v) {
  // Zero is ignored and the former width stays.
  if (v == 0) return;
  SetBevelWidth(v);
  bevelWidthNotat_ = v;
  SendSizeMessage();
}

void TNotation::SetBorderWidthNotat(uint16_t v) {
  SetBorderWidth(v);
  borderWidthNotat_ = v;
  SendSizeMessage();
}

// "Mg" spans a capital's height and a descender. The result is at least 1 because it is used as a
// divisor, even with a negative sum. Paging moves one line less than fits: 400 pixels at 20 per
// line give 19, so one line stays in view.
void TNotation::ComputeLineHeight() {
  measure_.SetFont(font0Var_);
  lineHeight_ = measure_.TextHeight(QStringLiteral("Mg")) + zeilenabstand_;
  if (lineHeight_ < 1) lineHeight_ = 1;
  scrollBar_->SetLargeChange(scrollBar_->height() / lineHeight_ - 1);
}

// Places the paint box and the scroll bar inside bevel and border. A width of 300 with bevel 1 and
// border 2 gives an inset of 3, a paint box of 300 - 6 - 16 = 278 and the scroll bar at 281. Sizes
// below zero become 0.
void TNotation::WMSize() {
  if (!paintBox_) return;
  int inset = BevelWidth() + BorderWidth();
  int w = width() - 2 * inset - kScrollBarWidth;
  int h = height() - 2 * inset;
  paintBox_->setGeometry(inset, inset, std::max(w, 0), std::max(h, 0));
  scrollBar_->setGeometry(inset + std::max(w, 0), inset, kScrollBarWidth, std::max(h, 0));
  scrollBar_->SetLargeChange(scrollBar_->height() / lineHeight_ - 1);
  Layout();
}

// ---- Game state ------------------------------------------------------------

void TNotation::FireMoveChange(bool nextMove) {
  if (OnMoveChange) OnMoveChange(this, state_, board_, nextMove);
}

// The handler runs at each call with true, even if the flag was set already; clearing it is
// silent.
void TNotation::SetGameChanged(bool flag) {
  gameChanged_ = flag;
  if (flag && OnGameChanged) OnGameChanged(this);
}

// Resets board, header and start state but not the move tree, so NewGame and LoadPGN call
// ClearTree afterwards. LoadPGN passes false because it reports the loaded position itself at its
// end.
void TNotation::ResetToStart(bool fireMoveChange) {
  gameChanged_ = false;
  board_ = StartBoard;
  ClearGameHeader(partie_.header);
  partie_.gameComment.clear();
  partie_.startBoard = StartBoard;
  partie_.startMoveNumber = 1;
  TZug& s = partie_.startState;
  s.CastlingRights = CastleAll;
  s.SideToMove = 1;
  s.EnPassantCell = 0;
  s.EnPassantTaken = 0;
  s.Castling = 0;
  s.Promotion = 0;
  s.Captured = 0;
  s.Marks = 0;
  s.Annotation = 0;
  s.Reserved1 = 0;
  otherTags_.Clear();
  if (fireMoveChange && OnMoveChange) OnMoveChange(this, partie_.startState, partie_.startBoard, false);
}

// Frees all moves, so current_ and cursor_, which point into the tree, must be cleared with it.
void TNotation::ClearTree() {
  DeleteLineList(root_);
  root_ = nullptr;
  current_ = nullptr;
  cursor_ = nullptr;
  nodesInText_.clear();
}

void TNotation::NewGame() {
  ResetToStart(true);
  ClearTree();
  Layout();
}

void TNotation::SetStartPosition(const TRedudebrett& board, const TZug& state, int moveNumber) {
  SetGameChanged(true);
  // -1 keeps the present number. Others are limited to 16 bits, so 70000 becomes 65535.
  if (moveNumber != -1) partie_.startMoveNumber = static_cast<uint16_t>(std::clamp(moveNumber, 0, 65535));
  partie_.startBoard = board;
  board_ = board;
  partie_.startState = state;
  ClearTree();
  Layout();
}

// Replaces the game by the one read from text. A failed read is reported, but what the reader
// delivered up to then is still taken over and shown.
void TNotation::LoadPGN(const QString& text) {
  ResetToStart(false);
  ClearTree();
  TPGNGame game;
  TPGNReadError error;
  const bool read = ReadPGNGame(text, game, error);
  partie_ = std::move(game.Partie);
  // Assigning partie_ also replaced the header's tag pointer. It is set back to this object's
  // list, since game ends with this function.
  partie_.header.OtherTags = &otherTags_;
  otherTags_ = std::move(game.OtherTags);
  // Ownership of the tree passes to root_; DeleteLineList frees it later.
  root_ = game.TakeRoot();
  cursor_ = root_;
  board_ = partie_.startBoard;
  state_ = partie_.startState;
  if (OnFischerInfo) OnFischerInfo(this, TFischerInfo{});
  if (!read) {
    if (OnError) OnError(this, PGNErrorText(error, english_));
    // With the flag set, ReportMoveError stays silent and the user does not get a second message.
    moveError_ = 1;
  }
  // No current move means the position before the first move.
  current_ = nullptr;
  Layout();
  if (OnMoveChange) OnMoveChange(this, partie_.startState, partie_.startBoard, false);
}

bool TNotation::GetCurrentZug(TZug& move) const {
  if (!current_) return false;
  move = current_->move;
  return true;
}

// SideToMove in a move is the side to play after it. After White's move 12 the text is "12...",
// after Black's it is "13.". Without a current move the start position decides.
void TNotation::MoveNumberPrefix(QString& text) const {
  int side = current_ ? current_->move.SideToMove : partie_.startState.SideToMove;
  int number = partie_.startMoveNumber;
  if (current_) number = side == 1 ? current_->moveNumber + 1 : current_->moveNumber;
  text = QString::number(number) + (side == 1 ? QStringLiteral(".") : QStringLiteral("..."));
}

// ---- Board moves -----------------------------------------------------------

void TNotation::MakeMoveOn(TRedudebrett& b, const TZug& m) const { ::MakeMoveOn(b, m); }
void TNotation::UnmakeMoveOn(TRedudebrett& b, const TZug& m) const { ::UnmakeMoveOn(b, m); }

// state_ serves as the move to make or take back, so for UnmakeBoardMove it must still hold the
// move made last on board_.
void TNotation::MakeBoardMove() { MakeMoveOn(board_, state_); }
void TNotation::UnmakeBoardMove() { UnmakeMoveOn(board_, state_); }

// ---- Attacker search -------------------------------------------------------

int TNotation::FindAttackersOn(const TRedudebrett& b, int side, int kind, int target, bool storeCells) {
  if (storeCells) candidates_.clear();
  if (!ValidCell(target)) return 0;
  int count = 0;
  int piece = side * kind;
  auto found = [&](int cell) {
    ++count;
    if (storeCells && kind != Pawn && static_cast<int>(candidates_.size()) < kMaxCandidates)
      candidates_.push_back(cell);
  };
  // The first cell that is not empty ends the line, and only that one is compared, so pieces
  // behind it do not count.
  auto slide = [&](const int* dirs, int n) {
    for (int d = 0; d < n; ++d) {
      int cell = target + dirs[d];
      while (ValidCell(cell) && b[cell] == Empty) cell += dirs[d];
      if (ValidCell(cell) && b[cell] == piece) found(cell);
    }
  };
  auto step = [&](const int* dirs, int n) {
    for (int d = 0; d < n; ++d) {
      int cell = target + dirs[d];
      if (ValidCell(cell) && b[cell] == piece) found(cell);
    }
  };
  switch (kind) {
    case Queen: slide(kQueenDirs, 8); break;
    case Rook: slide(kRookDirs, 4); break;
    case Bishop: slide(kBishopDirs, 4); break;
    case Knight: step(kKnightJumps, 8); break;
    case King: step(kQueenDirs, 8); break;
    case Pawn: {
      // White pawns move towards higher cells, so they attack from below: for target 55 a white
      // pawn stands on 44 or 46, a black one on 64 or 66.
      const int cells[] = {target - side * 9, target - side * 11};
      for (int cell : cells)
        if (ValidCell(cell) && b[cell] == piece) found(cell);
      break;
    }
    default: break;
  }
  return count;
}

// For the side to move this returns the number of pieces and fills candidates_; for the opponent
// just 1 or 0, with candidates_ untouched.
int TNotation::FindAttackers(int kind, int target, bool opponent) {
  int side = opponent ? -state_.SideToMove : state_.SideToMove;
  int n = FindAttackersOn(board_, side, kind, target, !opponent);
  return opponent ? (n > 0 ? 1 : 0) : n;
}

// Returns -1 when that side has no king; AddMove then sets no check mark.
int TNotation::FindKingCell(const TRedudebrett& b, int side) const {
  for (int sq = 0; sq < 64; ++sq)
    if (b[SquareToCell(sq)] == side * King) return SquareToCell(sq);
  return -1;
}

// ---- SAN -------------------------------------------------------------------

QString TNotation::PieceLetter(int kind) const {
  static const char* const german[] = {"", "", "T", "L", "S", "D", "K"};
  static const char* const english[] = {"", "", "R", "B", "N", "Q", "K"};
  if (kind < 0 || kind > 6) return {};
  return QString::fromLatin1(english_ ? english[kind] : german[kind]);
}

// Reports only while moveError_ is 0. The flag is set before the handler is called, so an error
// raised from inside it is not reported again.
void TNotation::ReportMoveError() {
  if (moveError_ != 0) return;
  moveError_ = 1;
  if (!OnError) return;
  if (english_)
    OnError(this, QStringLiteral("Error reading moves."));
  else
    OnError(this, QString::fromUtf8("Beim Einlesen der Züge ist ein Fehler aufgetreten.") + QChar('\r') +
                      QStringLiteral("Diese Partie sollte nicht gespeichert werden."));
}

void TNotation::MoveToSAN(const TZug& m, QString& text) {
  text.clear();
  AppendSAN(m, text);
}

// Must be called while board_ still shows the position before the move, since the moving piece and
// a capture are read from it. A knight going from g1 to f3 with MarkFromFile gives "Ngf3", in
// German "Sgf3".
void TNotation::AppendSAN(const TZug& m, QString& text) {
  auto marks = [&] {
    if (m.Marks & MarkCheck) text += QLatin1Char('+');
    if (m.Marks & MarkMate) text += QLatin1Char('#');
    if (m.Annotation != 0) text += AnnotationGlyph(m.Annotation);
  };
  // Castling needs neither board nor cells, so it is written before they are checked.
  switch (m.Castling) {
    case 1: text += QLatin1String("O-O"); marks(); return;
    case 2: text += QLatin1String("O-O-O"); marks(); return;
    case 3: text += QLatin1String("o-o"); marks(); return;
    case 4: text += QLatin1String("o-o-o"); marks(); return;
    default: break;
  }
  static const char german[] = "  TLSDK";
  static const char english[] = "  RBNQK";
  const char* const letters = english_ ? english : german;
  bool fits = ValidCell(m.From) && ValidCell(m.To) && IsPlayingCell(m.From) && IsPlayingCell(m.To);
  int piece = fits ? board_[m.From] : Empty;
  if (piece == OffBoard) piece = Empty;
  int kind = std::abs(piece);
  // An en passant capture ends on an empty cell, so EnPassantTaken has to be tested as well.
  bool takes = fits && ((board_[m.To] != Empty && board_[m.To] != OffBoard) || m.EnPassantTaken != 0);
  auto file = [](int cell) { return QLatin1Char(char('a' + FileOfCell(cell) - 1)); };
  auto rank = [](int cell) { return QLatin1Char(char('0' + RankOfCell(cell))); };
  if (fits) {
    // Pawns have no letter; a capture names the file they come from, as in "exd5".
    if (kind <= Pawn && takes)
      text += file(m.From);
    else if (kind > Pawn && kind <= King)
      text += QLatin1Char(letters[kind]);
    if (m.Marks & MarkFromFile) text += file(m.From);
    if (m.Marks & MarkFromRank) text += rank(m.From);
    if (takes) text += QLatin1Char('x');
    text += file(m.To);
    text += rank(m.To);
    // Promotion may carry the side's sign, hence the absolute value.
    const int promoted = std::abs(m.Promotion);
    if (promoted > Pawn && promoted <= King) {
      text += QLatin1Char('=');
      text += QLatin1Char(letters[promoted]);
    } else if (m.Promotion != 0) {
      text += QLatin1Char('=');
    }
  }
  marks();
  if (piece == Empty) ReportMoveError();
}

// ---- Move entry ------------------------------------------------------------

bool TNotation::AddMove(TZug move) {
  if (!root_) root_ = new TVariante;
  bool fromStart = false;
  if (!current_) {
    current_ = root_->first;
    // current_ now stands on the old first move, but the new move is to replace that one and not
    // follow it; the flag keeps the two cases apart.
    fromStart = true;
  }
  TBaum* node = new TBaum;
  node->move = move;
  if (!root_->first) {
    root_->first = node;
  } else if (!current_->next && !fromStart) {
    node->previous = current_;
    current_->next = node;
  } else if (fromStart) {
    DeleteChain(root_->first);
    root_->first = node;
  } else {
    DeleteChain(current_->next);
    current_->next = node;
    node->previous = current_;
  }
  current_ = node;
  state_ = move;
  // Only the working copy loses marks and annotation; the node keeps them.
  state_.Marks = 0;
  state_.Annotation = 0;

  // Disambiguation, searched for the mover.
  int kind = ValidCell(move.From) ? std::abs(board_[move.From]) : 0;
  // Off-board cells have a value of their own, which must not pass for a piece kind.
  if (kind == OffBoard) kind = 0;
  if (kind > Pawn && kind < King && move.Castling == 0) {
    // The move already names the opponent as the side to play. The sign is turned for the search,
    // so that it finds the mover's pieces, and then turned back.
    state_.SideToMove = static_cast<int8_t>(-state_.SideToMove);
    int n = FindAttackers(kind, move.To, false);
    state_.SideToMove = static_cast<int8_t>(-state_.SideToMove);
    // The moving piece itself is still on its old cell and is counted, so only more than one is
    // ambiguous.
    if (n > 1) {
      uint8_t flags = 0;
      for (int cell : candidates_) {
        if (cell == move.From) continue;
        // A rival on the same rank calls for the file: rooks on a1 and d1 give "Rac1". One on the
        // same file calls for the rank: rooks on a1 and a5 give "R1a3". If neither is shared, as
        // with knights on b1 and f3, the file is used: "Nbd2".
        if (RankOfCell(cell) == RankOfCell(move.From)) flags |= MarkFromFile;
        if (FileOfCell(cell) == FileOfCell(move.From)) flags |= MarkFromRank;
      }
      if (!(flags & MarkFromRank)) flags |= MarkFromFile;
      node->move.Marks |= flags;
    }
  }

  // Not earlier: the search above needs the moving piece on its old cell. From here on board_ is
  // the new position.
  MakeBoardMove();

  // Check: does the mover reach the king of the side now to move?
  int king = FindKingCell(board_, state_.SideToMove);
  if (king >= 0) {
    // The search starts at the king and covers all pieces of the mover, so discovered checks are
    // found too. The king is left out, as it cannot give check.
    for (int k : {Queen, Rook, Bishop, Knight, Pawn})
      if (FindAttackers(k, king, true)) {
        node->move.Marks |= MarkCheck;
        break;
      }
  }

  Layout();
  SetGameChanged(true);

  // Repetition and reversible moves, walking back on a copy.
  TRedudebrett copy = board_;
  const TZug& cur = current_->move;
  // The present position is the first occurrence; halfMoves counts the moves taken back.
  int halfMoves = 0, repetitions = 1;
  bool stop = false;
  auto samePosition = [&](const TRedudebrett& b, const TZug& s) {
    for (int sq = 0; sq < 64; ++sq)
      if (b[SquareToCell(sq)] != board_[SquareToCell(sq)]) return false;
    return s.CastlingRights == cur.CastlingRights && s.EnPassantCell == cur.EnPassantCell &&
           s.SideToMove == cur.SideToMove;
  };
  TBaum* n = current_;
  while (n && halfMoves < 100 && repetitions < 3) {
    const TZug& m = n->move;
    // Castling, captures, promotions and pawn moves cannot be reversed, so no earlier position can
    // be equal. As they end the walk, taking back a move is just putting the piece from To back on
    // From.
    if (m.Castling != 0 || m.EnPassantTaken != 0 || m.Captured != 0 || !ValidCell(m.From) ||
        !ValidCell(m.To) || std::abs(copy[m.To]) == Pawn || m.Promotion != 0) {
      stop = true;
      break;
    }
    // At this point copy is the position after n, before n is taken back. The present move is
    // skipped so it is not counted twice, and comparing one cell first avoids most full
    // comparisons.
    if (n != current_ && copy[cur.To] == board_[cur.To] && samePosition(copy, m)) ++repetitions;
    copy[m.From] = copy[m.To];
    copy[m.To] = Empty;
    n = PredecessorOf(n);
    ++halfMoves;
  }
  // The start position belongs to no node and is compared separately once the walk has passed the
  // first move. After Nf3 Nf6 Ng1 Ng8 played twice from the usual start, the fourth half-move
  // gives the second occurrence and the start the third.
  if (!n && !stop && repetitions < 3 && halfMoves < 100 && copy[cur.To] == board_[cur.To] &&
      samePosition(copy, partie_.startState))
    ++repetitions;
  if (repetitions == 3 && On3Repetition) On3Repetition(this);
  // 100 half-moves are 50 by each side.
  if (halfMoves == 100 && On50MovesRule) On50MovesRule(this);
  return true;
}
