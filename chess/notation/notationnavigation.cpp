// TNotation: walking through the game and its variations.
#include "chess/notation/notation.h"
#include "chess/notation/notationchooser.h"

// Goes to the real predecessor, so stepping back from the first move of a variation lands before
// the move it replaces. A null current_ stands for the start position.
void TNotation::StepBack() {
  if (!current_) return;
  TBaum* left = current_;
  current_ = PredecessorOf(left);
  UnmakeBoardMove();  // the working state still holds left's move
  state_ = current_ ? current_->move : partie_.startState;
  ScrollToCurrent();
  FireMoveChange(false);
}

void TNotation::StepForward() {
  bool fromStart = false;
  TBaum* candidate = nullptr;
  if (!current_) {
    if (!root_ || !root_->first) return;
    candidate = root_->first;
    current_ = candidate;
    fromStart = true;
  } else {
    candidate = current_->next;
  }

  if (!candidate) {
    // The end of a line: go on with the next numbered move written after it.
    int len = text_.length();
    // Columns are 1-based, so p is the first column after the move and text_[p - 1] its character:
    // column 5 with length 4 gives p = 9 and index 8.
    int p = current_->textColumn + current_->textLength;
    for (; p < len; ++p) {
      QChar c = text_[p - 1];
      // A comment is skipped whole so that a period inside it does not count as a move number; an
      // unclosed one ends the search without moving.
      if (c == '{') {
        int close = text_.indexOf('}', p);
        if (close < 0) return;
        p = close + 1;
        continue;
      }
      if (c == '.') break;
    }
    if (p < len && ResolveTextPosition(p)) {
      ScrollToCurrent();
      vcl::MessageBeep();
      FireMoveChange(false);
    }
    return;
  }

  if (candidate->alternatives) {
    int choice = AskVariation(candidate, fromStart);
    if (choice < 0) {
      // Cancelling must restore the start position, since current_ was already set to the first
      // move before the question.
      if (fromStart) current_ = nullptr;
      return;
    }
    if (choice == 0) {
      current_ = candidate;
    } else {
      cursor_ = candidate->alternatives;
      for (int k = 1; k < choice && cursor_->next; ++k) cursor_ = cursor_->next;
      current_ = cursor_->first ? cursor_->first : candidate;
    }
  } else {
    current_ = candidate;
  }
  state_ = current_->move;
  MakeBoardMove();
  ScrollToCurrent();
  FireMoveChange(true);
}

int TNotation::AskVariation(TBaum* candidate, bool fromStart) {
  // The side playing the candidate is the one to move after its predecessor; Black's entries read
  // like "A) 12...Nf6".
  int side = fromStart || !PredecessorOf(candidate) ? partie_.startState.SideToMove
                                                     : PredecessorOf(candidate)->move.SideToMove;
  QString prefix = side == 1 ? QStringLiteral(".") : QStringLiteral("...");
  QStringList entries;
  QString san;
  MoveToSAN(candidate->move, san);
  entries << QStringLiteral("A) ") + QString::number(candidate->moveNumber) + prefix + san;
  QChar letter('A');
  for (TVariante* v = candidate->alternatives; v; v = v->next) {
    letter = QChar(letter.unicode() + 1);
    if (!v->first) continue;
    MoveToSAN(v->first->move, san);
    entries << QString(letter) + QStringLiteral(") ") + QString::number(v->first->moveNumber) + prefix + san;
  }
  QString caption = english_ ? QStringLiteral("Select move") : QString::fromUtf8("Variante wählen");
  choice_ = ChooserHook ? ChooserHook(caption, entries) : RunVariationChooser(this, caption, entries);
  if (choice_ < -1 || choice_ >= entries.size()) choice_ = -1;
  return choice_;
}

// Searches back from the move before current_ for a branch and stops just before it, so that the
// next step forward asks. With alternatives at the fifth node, the eighth goes to the fourth;
// without any, the walk ends at the start.
void TNotation::JumpBack() {
  if (!current_) return;
  TBaum* n = PredecessorOf(current_);
  while (n && !n->alternatives && PredecessorOf(n)) n = PredecessorOf(n);
  if (n) n = PredecessorOf(n);
  current_ = n;
  Layout();
  FireMoveChange(false);
}

// Goes at least one move on and stops just before the next later move with alternatives; at the
// end of a line nothing happens.
void TNotation::JumpForward() {
  if (!root_ || !root_->first) return;
  TBaum* n = current_ ? current_->next : root_->first;
  if (!n) return;
  while (n->next && !n->next->alternatives) n = n->next;
  current_ = n;
  Layout();
  FireMoveChange(false);
}

void TNotation::GotoStart() {
  if (!root_ || !root_->first || !current_) return;
  current_ = nullptr;
  Layout();
  FireMoveChange(false);
}

void TNotation::GotoEnd() {
  if (!root_ || !root_->first) return;
  // Starting from the root reaches the end of the main line even from inside a variation.
  TBaum* n = root_->first;
  while (n->next) n = n->next;
  current_ = n;
  Layout();
  FireMoveChange(false);
}
