// TNotation: the game laid out as one text, cut into display lines, painted,
// scrolled, and hit by mouse clicks and the Up and Down keys.
#include <QKeyEvent>
#include <algorithm>

#include "chess/notation/notation.h"

namespace {

// The full stop is not a separator, so a number and its move, such as 12.Nf3, form one token.
bool IsSeparator(QChar c) {
  switch (c.unicode()) {
    case '\n': case '\r': case ' ': case '(': case ')': case ';': case '[': case ']': case '{': case '}':
      return true;
    default:
      return false;
  }
}

void AppendNumber(QString& text, int number) {
  char digits[16];
  int k = 0;
  // Negating as unsigned also works for the smallest int. Digits come out last first, so 12 is
  // stored as 2, 1 and written in reverse; the do loop gives 0 its digit.
  unsigned value = number < 0 ? 0u - unsigned(number) : unsigned(number);
  do {
    digits[k++] = char('0' + value % 10);
    value /= 10;
  } while (value != 0);
  if (number < 0) text += QLatin1Char('-');
  while (k > 0) text += QLatin1Char(digits[--k]);
}

}  // namespace

// ---- Lists -----------------------------------------------------------------

void TNotation::AddLine(int start, const vcl::TFont* font) {
  // lines_ stays sorted by start, with no start twice; the binary searches here and in
  // LineOfPosition rely on it.
  auto it = std::lower_bound(lines_.begin(), lines_.end(), start,
                             [](const TNotatLine& l, int s) { return l.start < s; });
  if (it != lines_.end() && it->start == start)
    it->font = font;  // the later font wins, so a second variation keeps its own
  else
    lines_.insert(it, TNotatLine{start, font});
}

void TNotation::LineBreak(const vcl::TFont* font) {
  text_ += ' ';
  AddLine(text_.length() + 1, font);
}

// Finds the last line that starts at or before the position: with starts 1, 20 and 40, position 25
// gives index 1. One position past the text is allowed because a line may start there.
int TNotation::LineOfPosition(int position) const {
  if (position < 1 || lines_.empty() || position > text_.length() + 1) return -1;
  auto it = std::upper_bound(lines_.begin(), lines_.end(), position,
                             [](int p, const TNotatLine& l) { return p < l.start; });
  if (it == lines_.begin()) return -1;
  return static_cast<int>(it - lines_.begin()) - 1;
}

// Compares addresses, not font contents, so lines must carry pointers to the font members. The
// headline, main and bold fonts all get the indent of the main line.
int TNotation::IndentOf(const vcl::TFont* font) const {
  if (font == &font1Var_) return indent1Var_;
  if (font == &font2Var_) return indent2Var_;
  return indent0Var_;
}

// The opening brace counts as outside and the closing one as inside, so a scan that starts on
// either brace gets the state which that brace then switches.
bool TNotation::InsideComment(int position) const {
  for (const TNotatComment& c : comments_)
    if (position > c.position && position < c.position + c.length) return true;
  return false;
}

// Widths are kept per font address, with a copy of the font to notice changed contents; -1 marks a
// width not measured yet. lastWidths_ may point into the map because std::map does not move its
// entries on insertion.
int TNotation::CharWidth(QChar c, const vcl::TFont* font) {
  // The last font's table is checked against the font once per layout, not
  // once per character.
  if (font != lastWidthFont_ || !lastWidths_) {
    WidthCache& cache = widthCache_[font];
    if (!cache.valid || !(cache.font == *font)) {
      cache.font = *font;
      cache.widths.fill(-1);
      cache.valid = true;
    }
    lastWidthFont_ = font;
    lastWidths_ = &cache.widths;
  }
  if (c.unicode() < 256) {
    int& w = (*lastWidths_)[c.unicode()];
    if (w < 0) {
      measure_.SetFont(*font);
      w = measure_.CharWidth(c);
    }
    return w;
  }
  measure_.SetFont(*font);
  return measure_.CharWidth(c);
}

// Width of the text from..to-1 as displayed: braces take no room and comments
// are measured in FontComment.
int TNotation::TextWidthFrom(int from, int to, const vcl::TFont* lineFont) {
  bool inComment = InsideComment(from);
  int width = 0;
  for (int p = from; p < to && p <= text_.length(); ++p) {
    QChar c = text_[p - 1];
    if (c == '{') {
      inComment = true;
    } else if (c == '}') {
      inComment = false;
    } else {
      width += CharWidth(c, inComment ? &fontComment_ : lineFont);
    }
  }
  return width;
}

TBaum* TNotation::NodeAtColumn(int column) const {
  auto it = std::lower_bound(nodesInText_.begin(), nodesInText_.end(), column,
                             [](const TBaum* n, int c) { return n->textColumn < c; });
  if (it != nodesInText_.end() && (*it)->textColumn == column) return *it;
  return nullptr;
}

// ---- Layout ----------------------------------------------------------------

void TNotation::Layout() {
  // Order matters: the text and its forced line starts come first, CutLines adds the wrapped ones,
  // and only then does the line count give the scroll range. board_ and state_ are scratch during
  // the walk and are set back to the current move's position afterwards.
  if (!paintBox_) return;
  lastWidthFont_ = nullptr;  // a font may have changed since the last layout
  lines_.clear();
  comments_.clear();
  nodesInText_.clear();
  layoutSavedBoard_ = partie_.startBoard;
  layoutSavedState_ = partie_.startState;
  // Half-moves before the first one. Black to move at move 12 gives 11 * 2 + 1 = 23; LayoutMoves
  // counts up to 24 and prints (24 + 1) / 2 = 12.
  halfMoves_ = (partie_.startMoveNumber - 1) * 2 + (partie_.startState.SideToMove == -1 ? 1 : 0);
  board_ = partie_.startBoard;

  bool branches = false;
  for (TBaum* n = root_ ? root_->first : nullptr; n; n = n->next)
    if (n->alternatives) branches = true;
  boldFont_ = font0Var_;
  boldFont_.Style |= vcl::fsBold;
  layoutMainFont_ = AutoBold && branches ? &boldFont_ : &font0Var_;

  text_.clear();
  headerLength_ = 0;
  if (!ueberschrift_) {
    AddLine(1, layoutMainFont_);
  } else {
    const TEventData& h = partie_.header;
    AddLine(1, &fontHeadLine_);
    QString white = QString::fromStdString(h.White), black = QString::fromStdString(h.Black);
    text_ += white;
    if (!white.isEmpty() && !black.isEmpty()) text_ += QStringLiteral(" - ");
    text_ += black;
    LineBreak(&fontHeadLine_);
    QString event = QString::fromStdString(h.Event), site = QString::fromStdString(h.Site);
    bool hasEvent = !event.isEmpty() && event != QStringLiteral("?");
    bool hasSite = !site.isEmpty() && site != QStringLiteral("?");
    if (hasEvent || hasSite || h.Year != 0) {
      if (hasEvent) text_ += event;
      if (hasSite || h.Year != 0) text_ += QStringLiteral(", ");
      if (hasSite) text_ += site;
      if (h.Year != 0) text_ += QStringLiteral(", ") + QString::number(h.Year);
      LineBreak(&fontHeadLine_);
    }
    LineBreak(layoutMainFont_);
    headerLength_ = text_.length();
  }

  if (!partie_.gameComment.isEmpty()) {
    int close = partie_.gameComment.lastIndexOf('}');
    int length = close >= 0 ? close + 1 : partie_.gameComment.length();
    comments_.push_back({static_cast<int>(text_.length()) + 1, length});
    text_ += partie_.gameComment + QChar(' ');
  }

  depth_ = 0;
  numberBeforeBlack_ = true;
  if (root_ && root_->first) LayoutMoves(root_->first);

  CutLines();

  // The result gets its own line after an empty one. When the text already ends at a fresh line
  // start, as after a closing variation, that line serves as the empty one.
  if (lines_.back().start != text_.length() + 1) LineBreak(&font0Var_);
  LineBreak(&fontHeadLine_);
  text_ += QString::fromStdString(partie_.header.Result);

  int visible = VisibleRows();
  int max = static_cast<int>(lines_.size()) - visible;
  scrollBar_->SetMax(max > 0 ? max : 0);

  board_ = layoutSavedBoard_;
  state_ = layoutSavedState_;

  int target = ScrollTarget();
  if (target != -1 && target != scrollBar_->Position())
    scrollBar_->SetPosition(target);
  else
    paintBox_->update();
}

// Writes one line of play and calls itself for the alternatives of each move. At the top of the
// loop board_ is the position before n's move; the move is made only after its alternatives are
// written, because they start from that same position.
void TNotation::LayoutMoves(TBaum* node) {
  for (TBaum* n = node; n; n = n->next) {
    ++halfMoves_;
    n->textColumn = text_.length() + 1;
    n->moveNumber = (halfMoves_ + 1) / 2;
    nodesInText_.push_back(n);
    if (halfMoves_ % 2 != 0) {  // odd, also below zero (a FEN with move number 0)
      AppendNumber(text_, n->moveNumber);
      text_ += QLatin1Char('.');
    } else if (numberBeforeBlack_) {
      // Black's move gets a number only at the start of a line of play or after a variation, as in
      // 12...Nf6; otherwise it stands bare.
      AppendNumber(text_, n->moveNumber);
      text_ += QLatin1String("...");
    }
    numberBeforeBlack_ = false;

    state_ = n->move;
    AppendSAN(n->move, text_);
    n->textLength = text_.length() + 1 - n->textColumn;

    if (n->comment.length() > 2) {
      // Strips one blank inside each brace, in the node itself and not only in the text. The
      // length is tested again because the first removal may leave just {}.
      if (n->comment.length() > 2 && n->comment[1] == ' ') n->comment.remove(1, 1);
      if (n->comment.length() > 2 && n->comment[n->comment.length() - 2] == ' ')
        n->comment.remove(n->comment.length() - 2, 1);
      comments_.push_back({static_cast<int>(text_.length()) + 2, static_cast<int>(n->comment.length())});
      text_ += QChar(' ') + n->comment;
    }

    if (n->alternatives) {
      ++depth_;
      for (TVariante* v = n->alternatives; v; v = v->next) {
        TRedudebrett savedBoard = board_;
        TZug savedState = state_;
        int savedHalfMoves = halfMoves_;
        // The alternative replaces n's move and needs the same number; the recursive call counts
        // up again at once.
        --halfMoves_;
        if (depth_ == 1) {
          // Length plus 2 is the bracket behind the blank appended next. After a preceding
          // variation a line start is already recorded there, and AddLine then changes its font to
          // the variation's.
          if (lines_.back().start != text_.length() - 1) AddLine(text_.length() + 2, &font1Var_);
          text_ += QStringLiteral(" [");
        } else if (depth_ == 2) {
          if (lines_.back().start != text_.length() - 1) AddLine(text_.length() + 2, &font2Var_);
          text_ += QStringLiteral(" (");
        } else {
          text_ += QStringLiteral(" (");
        }
        numberBeforeBlack_ = true;
        LayoutMoves(v->first);
        int after = text_.length() + 1;
        // A nested variation at the end of this one has already recorded a line start behind the
        // trailing blank. That blank goes, so that the bracket follows directly; the leftover
        // start would make a line of a single blank.
        lines_.erase(std::remove_if(lines_.begin(), lines_.end(),
                                    [after](const TNotatLine& l) { return l.start == after; }),
                     lines_.end());
        while (text_.endsWith(' ')) text_.chop(1);
        if (depth_ == 1) {
          text_ += QChar(']');
          AddLine(text_.length() + 2, layoutMainFont_);
        } else if (depth_ == 2) {
          text_ += QChar(')');
          AddLine(text_.length() + 2, &font1Var_);
        } else {
          text_ += QChar(')');
        }
        numberBeforeBlack_ = true;
        board_ = savedBoard;
        state_ = savedState;
        halfMoves_ = savedHalfMoves;
      }
      --depth_;
    }

    MakeBoardMove();
    if (n == current_) {
      layoutSavedBoard_ = board_;
      layoutSavedState_ = state_;
    }
    text_ += QChar(' ');
  }
  moveError_ = 0;
}

// Walks the text adding up character widths. When a line is full, it records a new start and goes
// back to it; the loop then meets that start in lines_ and resets width, indent and font as for a
// forced one.
void TNotation::CutLines() {
  lastWidthFont_ = nullptr;
  int len = text_.length();
  if (len == 0 || lines_.empty()) return;
  int boxWidth = paintBox_->width();
  const vcl::TFont* lineFont = lines_.front().font;
  int indent = IndentOf(lineFont);
  int lastStart = 1, width = 0;
  bool inComment = false;
  std::size_t next = 0;  // index of the next recorded line start
  int p = 1;
  while (p <= len) {
    while (next < lines_.size() && lines_[next].start < p) ++next;
    if (next < lines_.size() && lines_[next].start == p) {
      lineFont = lines_[next].font;
      indent = IndentOf(lineFont);
      width = 0;
      lastStart = p;
      inComment = InsideComment(p);
    }
    QChar c = text_[p - 1];
    if (c == '{')
      inComment = true;
    else if (c == '}')
      inComment = false;
    else
      width += CharWidth(c, inComment ? &fontComment_ : lineFont);
    int room = boxWidth - indent;
    if (width >= room && p > lastStart) {
      int blank = p;
      while (blank > lastStart && text_[blank - 1] != ' ') --blank;
      // Width of the rest of the word from p on; only whether it fills a
      // line matters.
      int rest = 0;
      bool restInComment = InsideComment(p);
      for (int q = p; q <= len && text_[q - 1] != ' ' && rest < room; ++q) {
        QChar r = text_[q - 1];
        if (r == '{') restInComment = true;
        else if (r == '}') restInComment = false;
        else rest += CharWidth(r, restInComment ? &fontComment_ : lineFont);
      }
      int start = blank + 1;
      // The cut normally falls behind the last blank. A word whose rest fills a line, or a line
      // without a blank, is cut two characters before the overflow: at p = 40 the new line starts
      // at 38.
      if ((rest >= room || text_[blank - 1] != ' ') && p - 2 > 3) start = p - 2;
      // Without this exit the same start could be recorded again and again, and the loop would not
      // end.
      if (start <= lastStart) break;  // no progress: the box is too narrow
      AddLine(start, lineFont);
      p = start;
      continue;
    }
    ++p;
  }
}

// ---- Scrolling and painting ------------------------------------------------

int TNotation::VisibleRows() const { return lineHeight_ > 0 ? paintBox_->height() / lineHeight_ : 0; }

// Shows at most one row past the last line. With 10 lines, 5 rows and scroll position 8, the range
// 9 to 13 exceeds 11 by 2 and becomes 7 to 11.
void TNotation::VisibleRange(int& first, int& last) const {
  first = scrollBar_->Position() + 1;
  last = first + VisibleRows() - 1;
  int n = static_cast<int>(lines_.size());
  if (last > n + 1) {
    int excess = last - (n + 1);
    first -= excess;
    last -= excess;
    if (first < 1) first = 1;
  }
}

int TNotation::ScrollTarget() const {
  if (!current_) return scrollBar_->Position() == 0 ? -1 : 0;
  int i = LineOfPosition(current_->textColumn);
  if (i < 0) return -1;
  int first, last;
  VisibleRange(first, last);
  if (first <= i + 1 && i + 1 <= last) return -1;
  int target = i - (last - first) / 2;
  return target < 0 ? 0 : target;
}

void TNotation::ScrollToCurrent() {
  int target = ScrollTarget();
  if (target != -1 && target != scrollBar_->Position())
    scrollBar_->SetPosition(target);
  else
    paintBox_->update();
}

void TNotation::PaintNotation(vcl::TCanvas& canvas) {
  lastWidthFont_ = nullptr;
  int first, last;
  VisibleRange(first, last);
  canvas.Brush.Color = Color();
  canvas.Brush.Style = vcl::TBrushStyle::bsSolid;
  canvas.FillRect(QRect(0, 0, paintBox_->width(), paintBox_->height()));
  int n = static_cast<int>(lines_.size());
  int len = text_.length();
  auto lineEnd = [&](int i) { return i + 1 < n ? lines_[i + 1].start : len + 1; };

  for (int i = first - 1; i <= last - 1 && i < n; ++i) {
    if (i < 0) continue;
    const vcl::TFont* lineFont = lines_[i].font;
    int y = lineHeight_ * (i - (first - 1));
    int x = IndentOf(lineFont);
    measure_.SetFont(*lineFont);
    int lineTextHeight = measure_.TextHeight(QStringLiteral("Wg"));
    measure_.SetFont(fontComment_);
    // Centres comment text within the line's height: heights of 16 and 12 shift it down by 2.
    int commentOffset = (lineTextHeight - measure_.TextHeight(QStringLiteral("Wg"))) / 2;
    int p = lines_[i].start, end = lineEnd(i);
    bool inComment = InsideComment(p);
    while (p < end) {
      // One segment: up to the next comment border.
      QString segment;
      int segmentWidth = 0;
      bool segmentIsComment = inComment;
      while (p < end) {
        QChar c = text_[p - 1];
        if (c == '{') {
          // The brace is not consumed here: the text before it is drawn first, and the next
          // segment begins at the brace.
          if (!segment.isEmpty()) break;
          inComment = true;
          segmentIsComment = true;
          ++p;
          continue;
        }
        if (c == '}') {
          inComment = false;
          ++p;
          break;
        }
        segment += c;
        segmentWidth += CharWidth(c, segmentIsComment ? &fontComment_ : lineFont);
        ++p;
      }
      if (!segment.isEmpty()) {
        canvas.Font = segmentIsComment ? fontComment_ : *lineFont;
        canvas.TextOut(x, y + (segmentIsComment ? commentOffset : 0), segment);
        x += segmentWidth;
      }
    }
  }

  // The current move, inverted.
  if (current_) {
    int i = LineOfPosition(current_->textColumn);
    if (i >= 0 && i >= first - 1 && i <= last - 1) {
      const vcl::TFont* lineFont = lines_[i].font;
      int x = IndentOf(lineFont) + TextWidthFrom(lines_[i].start, current_->textColumn, lineFont);
      int y = lineHeight_ * (i - (first - 1));
      canvas.Font = *lineFont;
      canvas.Font.Color = vcl::clWhite;
      canvas.Brush.Color = vcl::clBlack;
      canvas.TextOut(x, y, text_.mid(current_->textColumn - 1, current_->textLength));
      canvas.Brush.Color = Color();
      canvas.Font.Color = vcl::clBlack;
    }
  }
}

// ---- Mouse and keys --------------------------------------------------------

void TNotation::ClickAt(int x, int y) {
  int first, last;
  VisibleRange(first, last);
  if (y < 0 || lineHeight_ <= 0 || y / lineHeight_ > last - first) return;
  int line = first + y / lineHeight_;
  int n = static_cast<int>(lines_.size());
  if (line > n || line < 1) return;
  int i = line - 1;
  const vcl::TFont* lineFont = lines_[i].font;
  int end = i + 1 < n ? lines_[i + 1].start : text_.length() + 1;
  int p = lines_[i].start;
  int px = IndentOf(lineFont);
  bool inComment = InsideComment(p);
  // Stops at the first character whose right edge passes x; braces take no width because they are
  // not drawn.
  for (; p < end; ++p) {
    QChar c = text_[p - 1];
    if (c == '{') {
      inComment = true;
      continue;
    }
    if (c == '}') {
      inComment = false;
      continue;
    }
    px += CharWidth(c, inComment ? &fontComment_ : lineFont);
    if (px > x) break;
  }
  if (ResolveTextPosition(p) && OnMoveChange) FireMoveChange(false);
}

// Collects the path from node back to the start and replays it forwards; a null node gives the
// start position. Scrolling and OnMoveChange are left to the callers.
void TNotation::MakeCurrent(TBaum* node) {
  std::vector<TBaum*> path;
  for (TBaum* n = node; n; n = PredecessorOf(n)) path.push_back(n);
  board_ = partie_.startBoard;
  state_ = partie_.startState;
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    state_ = (*it)->move;
    MakeBoardMove();
  }
  current_ = node;
  paintBox_->update();
}

// Takes the token at p or, from a separator, the next one, and looks for a node that begins at the
// token's first character. In 1.e4 c5 2.Nf3 position 12 goes back to 9 and the blank at 8 goes
// forward to 9. Comment text is refused.
bool TNotation::ResolveTextPosition(int p) {
  int len = text_.length();
  if (len == 0 || (ueberschrift_ && p <= headerLength_) || p < 1 || p >= len) return false;
  QChar at = text_[p - 1];
  if (at == '{' || at == '}') return false;
  for (int q = p - 1; q >= 1; --q) {
    if (text_[q - 1] == '}') break;
    if (text_[q - 1] == '{') return false;
  }
  int start = p;
  while (start <= len && IsSeparator(text_[start - 1])) {
    if (text_[start - 1] == '{') return false;  // the next token is a comment's
    ++start;
  }
  if (start > len) return false;
  while (start > 1 && !IsSeparator(text_[start - 2])) --start;  // to the token's first character
  if (start > 1 && text_[start - 2] == '{') return false;
  int end = start;
  while (end < len && !IsSeparator(text_[end])) ++end;
  // A token that reaches the end of the text is refused; the result stands there, not a move.
  if (end >= len || text_[end] == '}') return false;
  // Every move token of the laid-out text starts at its node's text column.
  TBaum* node = NodeAtColumn(start);
  if (!node) return false;
  MakeCurrent(node);
  return true;
}

void TNotation::LineUpDown(bool down) {
  if (!current_) return;
  int i = LineOfPosition(current_->textColumn);
  int n = static_cast<int>(lines_.size());
  if (i < 0) return;
  int target = down ? i + 1 : i - 1;
  if (target < 0 || target >= n) return;
  int len = text_.length();
  int targetEnd = target + 1 < n ? lines_[target + 1].start : len + 1;
  // Measured from the middle of the move: column 45, length 6 and line start 41 give 45 + 3 - 41 =
  // 7. A target line from 20 is then tried at 27, or earlier if it is shorter.
  int distance = current_->textColumn + current_->textLength / 2 - lines_[i].start;
  int pos = lines_[target].start + distance;
  pos = std::min(pos, targetEnd - 3);
  pos = std::min(pos, len - 3);
  pos = std::max(pos, 1);
  while (pos > 1 && text_[pos - 1] == ' ') --pos;
  bool found = ResolveTextPosition(pos);
  if (!found) {
    int first, last;
    VisibleRange(first, last);
    // Quick filter for a square such as e4 or an O after a hyphen in castling. A match inside a
    // comment is still refused by ResolveTextPosition, and the search goes on.
    auto looksLikeMove = [&](int q) {
      if (q < 1 || q >= len) return false;
      QChar a = text_[q - 1], b = text_[q];
      return (a >= 'a' && a <= 'h' && b >= '1' && b <= '8') || (a == '-' && (b == 'O' || b == 'o'));
    };
    if (down) {
      int limit = last < n ? lines_[last].start : len + 1;
      for (int q = pos; q < limit && !found; ++q)
        if (looksLikeMove(q)) found = ResolveTextPosition(q);
    } else {
      int limit = first >= 1 && first <= n ? lines_[first - 1].start : 1;
      for (int q = pos; q >= limit && !found; --q)
        if (looksLikeMove(q)) found = ResolveTextPosition(q);
    }
  }
  if (!found) return;
  ScrollToCurrent();
  FireMoveChange(false);
}

void TNotation::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left: StepBack(); break;
    case Qt::Key_Right: StepForward(); break;
    case Qt::Key_Home: GotoStart(); break;
    case Qt::Key_End: GotoEnd(); break;
    case Qt::Key_PageUp: JumpBack(); break;
    case Qt::Key_PageDown: JumpForward(); break;
    case Qt::Key_Up: LineUpDown(false); break;
    case Qt::Key_Down: LineUpDown(true); break;
    // Returns before the accept below, leaving other keys to the base class.
    default: vcl::TCustomPanel::keyPressEvent(event); return;
  }
  event->accept();
}
