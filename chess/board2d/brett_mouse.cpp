// TBrett: moves by mouse, click mode, suggestions, position set-up, the move
// record of a move and its animation.

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QThread>

#include <cstdlib>

#include "chess/board2d/brett.h"

namespace {

// Qt leaves the button that caused a release out of buttons(), so letting go of the left button
// with Ctrl down yields exactly ssCtrl, the value MouseUp tests. A left press with Ctrl yields
// ssCtrl | ssLeft, the value MouseDown tests.
TShiftState ShiftOf(const QMouseEvent* event) {
    TShiftState shift = 0;
    const Qt::KeyboardModifiers keys = event->modifiers();
    if (keys & Qt::ShiftModifier) shift |= ssShift;
    if (keys & Qt::ControlModifier) shift |= ssCtrl;
    if (keys & Qt::AltModifier) shift |= ssAlt;
    const Qt::MouseButtons buttons = event->buttons();
    if (buttons & Qt::LeftButton) shift |= ssLeft;
    if (buttons & Qt::RightButton) shift |= ssRight;
    if (buttons & Qt::MiddleButton) shift |= ssMiddle;
    return shift;
}

// On false, button stays unset, so the callers return without reading it.
bool ButtonOf(const QMouseEvent* event, TMouseButton& button) {
    switch (event->button()) {
        case Qt::LeftButton:
            button = TMouseButton::mbLeft;
            return true;
        case Qt::RightButton:
            button = TMouseButton::mbRight;
            return true;
        case Qt::MiddleButton:
            button = TMouseButton::mbMiddle;
            return true;
        default:
            return false;
    }
}

int Sign(int v) {
    return (v > 0) - (v < 0);
}

}  // namespace

// dx and dy are start minus target in pixels, because Animate subtracts the steps. With dx = 80
// and dy = 0 the result is XStep 4, YStep 0 and LimitX 80, which ends the loop after 20 passes. No
// offset at all gives LimitX 0 and no pass.
TAnimationSteps AnimationStepsFor(int dx, int dy) {
    TAnimationSteps st;
    st.LimitX = std::abs(dx);
    st.LimitY = std::abs(dy);
    if (dy == 0) {
        st.YStep = 0;
        // The idle axis keeps counting 0, and a limit of 1 stops it from ending Animate's loop,
        // which runs only while both counters are below their limits.
        st.LimitY = 1;
        st.XStep = dx < 0 ? -4 : 4;
    } else if (dx == 0) {
        st.XStep = 0;
        st.LimitX = 1;
        st.YStep = dy < 0 ? -4 : 4;
    } else {
        st.XStep = 4 * Sign(dx);
        st.YStep = 4 * Sign(dy);
        if (std::abs(dx) < std::abs(dy)) {
            // Half speed on the shorter axis fits the slope of a knight's move: dx = 40 and dy =
            // 80 give steps 2 and 4, so 20 passes cover both distances. LimitX is then 41, and the
            // longer axis ends the loop.
            st.XStep = 2 * Sign(dx);
            st.LimitX = std::abs(dx) + 1;
        } else if (std::abs(dx) > std::abs(dy)) {
            st.YStep = 2 * Sign(dy);
            st.LimitY = std::abs(dy) + 1;
        }
    }
    return st;
}

// ---- Qt events ----------------------------------------------------------------

QPoint TBrett::ToPicture(const QPointF& point) const {
    // The picture is stretched over the control; squares are in picture pixels.
    if (width() <= 0 || height() <= 0) return point.toPoint();
    // EnsurePicture has to run before the size of picture_ is read, and the cast is needed because
    // this method is const. With a picture 800 wide on a control 400 wide, x = 100 becomes 200.
    const_cast<TBrett*>(this)->EnsurePicture();
    return QPoint(int(point.x() * picture_.Width() / width()),
                  int(point.y() * picture_.Height() / height()));
}

void TBrett::mousePressEvent(QMouseEvent* event) {
    TMouseButton button;
    if (!ButtonOf(event, button)) return;
    const QPoint p = ToPicture(event->position());
    MouseDown(button, ShiftOf(event), p.x(), p.y());
}

// Qt sends the second press of a double click as this event. It takes the same way through
// MouseDown, but the added ssDouble means that an exact test for ssCtrl | ssLeft no longer
// matches.
void TBrett::mouseDoubleClickEvent(QMouseEvent* event) {
    TMouseButton button;
    if (!ButtonOf(event, button)) return;
    const QPoint p = ToPicture(event->position());
    MouseDown(button, ShiftOf(event) | ssDouble, p.x(), p.y());
}

void TBrett::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = ToPicture(event->position());
    MouseMove(ShiftOf(event), p.x(), p.y());
}

void TBrett::mouseReleaseEvent(QMouseEvent* event) {
    TMouseButton button;
    if (!ButtonOf(event, button)) return;
    const QPoint p = ToPicture(event->position());
    MouseUp(button, ShiftOf(event), p.x(), p.y());
}

void TBrett::contextMenuEvent(QContextMenuEvent* event) {
    // MouseDown sets popupMenu_ to null on a left press and MouseUp puts it back, so no menu opens
    // here while the left button is down.
    if (popupMenu_) popupMenu_->popup(event->globalPos());
}

// ---- Events of the owner --------------------------------------------------------

bool TBrett::DoMoveTry(int from, int to, bool castlingFlag) {
    if (setupMode_) return true;
    // zug_ carries the proposed move to the handler, and these three fields are put back whatever
    // the answer. Anything else the handler writes into zug_ remains, so callers copy the record
    // before calling. Without a handler legal stays false and the move is refused.
    const std::uint8_t savedFrom = zug_.From, savedTo = zug_.To, savedCastling = zug_.Castling;
    zug_.From = static_cast<std::uint8_t>(from);
    zug_.To = static_cast<std::uint8_t>(to);
    zug_.Castling = castlingFlag ? 3 : 0;
    bool legal = false;
    if (OnMoveTry) OnMoveTry(this, legal);
    zug_.From = savedFrom;
    zug_.To = savedTo;
    zug_.Castling = savedCastling;
    return legal;
}

// Returns the cell that would complete a move with the given one, or 0 when there is no handler or
// no suggestion.
std::uint8_t TBrett::DoMovePart(std::uint8_t cell) {
    std::uint8_t suggestion = 0;
    if (OnMovePart) OnMovePart(this, cell, suggestion);
    return suggestion;
}

void TBrett::DoMoveDone() {
    if (OnMoveDone) OnMoveDone(this);
}

// ---- Mouse ------------------------------------------------------------------------

void TBrett::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    const bool left = button == TMouseButton::mbLeft;
    if (left) {
        savedPopupMenu_ = popupMenu_;
        popupMenu_ = nullptr;
    }
    pickedUp_ = false;
    const std::int8_t choice = SetupPiece();
    const int s = SquareAt(x, y);
    // A press that can neither place a set-up piece nor start a move, or that misses the board (s
    // < 0), changes nothing and is only reported.
    if (!left || !(ziehenmoeglich_ || choice != 0) || s < 0) {
        if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
        return;
    }
    const int c = SquareToCell(s);

    if (choice != 0) {
        // Set-up placement of the chosen piece.
        if (!CanPlacePiece(choice)) return;
        // The picture of the chosen piece may lie over this square. It is taken off before drawing
        // and the background is saved again afterwards, otherwise the next RestoreUnder would
        // bring back the old content of the square.
        RestoreUnder(dragRect_);
        // Placing the same piece twice, or clicking with Ctrl, clears the square instead.
        if (position_[c] == choice || shift == (ssCtrl | ssLeft)) {
            DrawSquare(s);
            position_[c] = Empty;
        } else {
            DrawSquare(s);
            DrawPiece(s, choice);
            position_[c] = choice;
        }
        lastDrawn_[c] = position_[c];
        SaveUnder(dragRect_);
        UpdateSetupChecks();
        update();
    } else if (clickMode_ && !SetupActive()) {
        // Cell 0 is not on the playing area, so 0 can stand for "nothing chosen yet". A click on
        // another own piece replaces the choice; any other click counts as the target.
        if (clickFirst_ == 0 || OwnPiece(c)) {
            if (position_[c] != Empty) {
                // A new first cell; the frame of the former one goes.
                const int former = clickFirst_;
                clickFirst_ = c;
                if (former != 0 && former != c) RedrawSquare(former);
                DrawFrame(c);
                update();
            }
        } else {
            clickSecond_ = c;
            DrawFrame(c);
            RedrawSquare(clickFirst_);
            // The first click accepts a piece of either side, so a second click on the same
            // opposing piece arrives here; it merely drops the choice.
            if (c != clickFirst_) {
                // Copied before DoMoveTry, since the handler may change the position and the
                // record while it answers.
                const TRedudebrett before = position_;
                const TZug zugBefore = zug_;
                if (DoMoveTry(clickFirst_, c, false))
                    MoveByMouse(clickFirst_, c, false, before, zugBefore);
            }
            clickFirst_ = clickSecond_ = 0;
        }
    } else {
        // Drag mode.
        suggestion_ = 0;
        if (zugVorschlagen_ && !setupMode_) {
            // The handler may name a partner cell for the pressed one; it is framed now and used
            // by MouseUp. A value outside the playing cells is treated as no suggestion.
            suggestion_ = DoMovePart(static_cast<std::uint8_t>(c));
            if (suggestion_ != 0 && IsPlayingCell(suggestion_)) {
                DrawFrame(suggestion_);
                update();
            } else {
                suggestion_ = 0;
            }
        }
        if (position_[c] == Empty && suggestion_ == 0) {
            clickFirst_ = 0;
        } else {
            // Remembered even when no piece is lifted: with a suggestion, the press may be on an
            // empty or opposing square, and MouseUp still starts from it.
            dragSquare_ = s;
            // White pieces are positive and Black's negative, so the product is above 0 just for
            // the side to move: -Knight with SideToMove -1 qualifies. Set-up mode lifts either
            // colour.
            if (position_[c] * zug_.SideToMove > 0 || setupMode_) {
                lastMouse_ = QPoint(x, y);
                // held_ has to be set along with inHand_, because MouseMove reloads inHand_ from
                // held_ at every move when no set-up piece is chosen.
                inHand_ = held_ = static_cast<std::int8_t>(position_[c]);
                pickedUp_ = true;
                // The bare square is drawn before SaveUnder, so the saved background lacks the
                // piece and dragging leaves no copy behind. position_ still holds the piece, which
                // lets a refused move be undone by a redraw.
                DrawSquare(s);
                dragRect_ = rects_[DisplaySquare(s)];
                dragRect_.Top -= 2;
                dragRect_.Bottom -= 2;
                SaveUnder(dragRect_);
                DrawPieceAt(QPoint(dragRect_.Left, dragRect_.Top), inHand_);
                update();
            }
        }
    }
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TBrett::MouseMove(TShiftState shift, int x, int y) {
    // The owner is told first, so a set-up piece it changes in the handler already counts for this
    // move.
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
    const std::int8_t choice = SetupPiece();
    inHand_ = choice != 0 ? choice : held_;
    // A newly touched set-up piece has no earlier rectangle to shift, so one is centred on the
    // mouse: size_ 40 at (100, 60) gives 80..120 by 40..80. Clearing the flag sends later moves to
    // the branch below.
    if (setup_ && setup_->SetupTouched) {
        const int half = size_ / 2;
        dragRect_ = {x - half, y - half, x + half, y + half};
        lastMouse_ = QPoint(x, y);
        SaveUnder(dragRect_);
        DrawPieceAt(QPoint(dragRect_.Left, dragRect_.Top), inHand_);
        setup_->SetupTouched = false;
        update();
    } else if (inHand_ != 0) {
        const int dx = x - lastMouse_.x(), dy = y - lastMouse_.y();
        // The order matters: the old background goes back before the rectangle shifts, and the new
        // one is saved before the piece is drawn. Otherwise the saved pixels would contain the
        // piece itself.
        RestoreUnder(dragRect_);
        dragRect_.Left += dx;
        dragRect_.Right += dx;
        dragRect_.Top += dy;
        dragRect_.Bottom += dy;
        SaveUnder(dragRect_);
        DrawPieceAt(QPoint(dragRect_.Left, dragRect_.Top), inHand_);
        lastMouse_ = QPoint(x, y);
        update();
    }
}

void TBrett::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    // The handler runs before any state is judged, because it may clear held_ and so change which
    // branch follows.
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
    const bool left = button == TMouseButton::mbLeft;
    if (left) popupMenu_ = savedPopupMenu_;
    const bool pickedUp = pickedUp_;
    pickedUp_ = false;

    // The owner took back the piece lifted in its set-up: it leaves the board.
    if (SetupActive() && left && held_ == 0) {
        if (pickedUp) {
            RestoreUnder(dragRect_);
            const int cell = SquareToCell(dragSquare_);
            position_[cell] = Empty;
            RedrawSquare(cell);
        }
        inHand_ = 0;
        return;
    }
    const bool dragging = inHand_ != 0 && ziehenmoeglich_ && SetupPiece() == 0;
    if (!left || !(dragging || suggestion_ != 0)) {
        inHand_ = 0;
        return;
    }

    int t = -1;
    // A dragged piece lands on the square under its centre, not under the mouse, so it does not
    // matter where on the piece it was gripped. Without a piece the mouse position decides.
    if (inHand_ != 0)
        t = SquareAt(dragRect_.Left + dragRect_.Width() / 2,
                     dragRect_.Top + dragRect_.Height() / 2);
    else
        t = SquareAt(x, y);
    int from = dragSquare_;

    if (suggestion_ != 0) {
        RedrawSquare(suggestion_);
        const int hint = CellToSquare(suggestion_);
        bool completes = false;
        // The user pressed the target and released on the own piece that should go there, so both
        // ends are exchanged.
        if (t >= 0 && t != from && OwnPiece(SquareToCell(t)) && !OwnPiece(SquareToCell(from))) {
            std::swap(t, from);
            completes = true;
        } else if (t == from && shift != ssCtrl) {
            if (OwnPiece(SquareToCell(from)))
                t = hint;
            else
                from = hint;
            completes = true;
        }
        // No piece was lifted if the press was on the target, so the moving piece is looked up
        // here; otherwise the check below would drop the completed move.
        if (completes && inHand_ == 0)
            inHand_ = static_cast<std::int8_t>(position_[SquareToCell(from)]);
    }
    if (inHand_ == 0) {
        suggestion_ = 0;
        return;
    }
    // The floating picture goes before the squares are redrawn, or a later restore would paint
    // over them.
    if (pickedUp) RestoreUnder(dragRect_);

    bool legal = false;
    const TRedudebrett before = position_;
    const TZug zugBefore = zug_;
    if (t >= 0 && t != from && !OwnPiece(SquareToCell(t)))
        legal = DoMoveTry(SquareToCell(from), SquareToCell(t), false);
    suggestion_ = 0;

    if (legal) {
        MoveByMouse(SquareToCell(from), SquareToCell(t), false, before, zugBefore);
    } else {
        // position_ was not changed by the drag, so redrawing the start square puts the piece
        // back.
        RedrawSquare(SquareToCell(from));
        held_ = 0;
    }
    inHand_ = 0;
}

// A move the owner accepted for the mouse: shown without animation and
// without sound, then reported.
void TBrett::MoveByMouse(int from, int to, bool castlingFlag, const TRedudebrett& before,
                         const TZug& zugBefore) {
    // In set-up mode nobody else moves the piece: the board does.
    if (setupMode_) {
        position_[to] = position_[from];
        position_[from] = Empty;
    }
    // The hand has already carried the piece, so sound and animation are off for this one call and
    // come back afterwards.
    const bool ton = ton_;
    ton_ = false;
    animate_ = false;
    PerformMove(from, to, castlingFlag, before, zugBefore);
    animate_ = true;
    ton_ = ton;
    held_ = 0;
    // Set-up moves are not reported, as they are not moves of a game.
    if (!setupMode_) DoMoveDone();
    inHand_ = 0;
}

// ---- Making a move ----------------------------------------------------------------

void TBrett::ExecuteMove(int from, int to, int /*unused*/, bool castlingFlag) {
    const TRedudebrett before = position_;
    const TZug zugBefore = zug_;
    PerformMove(from, to, castlingFlag, before, zugBefore);
}

// Fills the move record from the position and state before the move (the
// owner may already have written the result while it answered OnMoveTry),
// then shows the move.
void TBrett::PerformMove(int from, int to, bool castlingFlag, const TRedudebrett& before,
                         const TZug& zugBefore) {
    // Checked before anything is written, so a bad cell leaves the record and the display as they
    // were.
    if (!IsPlayingCell(from) || !IsPlayingCell(to)) throw RangeError();
    // Starting from the old record carries over what is not reset below, above all the castling
    // rights and the side to move.
    TZug z = zugBefore;
    z.From = static_cast<std::uint8_t>(from);
    z.To = static_cast<std::uint8_t>(to);
    z.Captured = static_cast<std::int8_t>(before[to]);
    z.EnPassantCell = 0;
    z.EnPassantTaken = 0;
    z.Castling = 0;
    z.Promotion = 0;
    z.Marks = 0;
    z.Annotation = 0;

    const int piece = before[from];
    const int fromSq = CellToSquare(from), toSq = CellToSquare(to);
    // Squares run 0..63 along the ranks, so 16 is a pawn's double step and 7 or 9 a diagonal one.
    const int step = std::abs(toSq - fromSq);
    switch (piece) {
        case King:
            // From the home cell 25, cell 23 is long castling and 27 short. Any king move,
            // castling or not, gives up both rights.
            if (from == 25 && to == 23) z.Castling = castlingFlag ? 4 : 2;
            if (from == 25 && to == 27) z.Castling = castlingFlag ? 3 : 1;
            z.CastlingRights &= ~(CastleWhiteShort | CastleWhiteLong);
            break;
        case -King:
            if (from == 95 && to == 93) z.Castling = castlingFlag ? 4 : 2;
            if (from == 95 && to == 97) z.Castling = castlingFlag ? 3 : 1;
            z.CastlingRights &= ~(CastleBlackShort | CastleBlackLong);
            break;
        case Rook:
            if (from == 28) z.CastlingRights &= ~CastleWhiteShort;
            if (from == 21) z.CastlingRights &= ~CastleWhiteLong;
            break;
        case -Rook:
            if (from == 98) z.CastlingRights &= ~CastleBlackShort;
            if (from == 91) z.CastlingRights &= ~CastleBlackLong;
            break;
        case Pawn:
            // The cell passed over is recorded: e2-e4 goes from square 12 to 28, so square 20 (e3,
            // cell 45) is stored.
            if (step == 16) z.EnPassantCell = static_cast<std::int8_t>(SquareToCell(toSq - 8));
            // A diagonal pawn step onto an empty cell can only be en passant. For e5xd6 the
            // squares are 36 and 43, so the pawn taken stands on 35 (d5, cell 64), not on the
            // target; Captured stays Empty.
            if ((step == 7 || step == 9) && RankOfCell(from) == 5 && before[to] == Empty)
                z.EnPassantTaken = static_cast<std::uint8_t>(SquareToCell(toSq - 8));
            break;
        case -Pawn:
            if (step == 16) z.EnPassantCell = static_cast<std::int8_t>(SquareToCell(toSq + 8));
            if ((step == 7 || step == 9) && RankOfCell(from) == 4 && before[to] == Empty)
                z.EnPassantTaken = static_cast<std::uint8_t>(SquareToCell(toSq + 8));
            break;
        default:
            break;
    }
    // Whatever arrives on a corner ends the right tied to it, which covers a rook captured at
    // home.
    if (to == 21) z.CastlingRights &= ~CastleWhiteLong;
    if (to == 28) z.CastlingRights &= ~CastleWhiteShort;
    if (to == 91) z.CastlingRights &= ~CastleBlackLong;
    if (to == 98) z.CastlingRights &= ~CastleBlackShort;
    // From here on the record names the side that moves next; ShowMove relies on this when it
    // reads -1 as a move by White.
    z.SideToMove = static_cast<std::int8_t>(-z.SideToMove);
    zug_ = z;
    ShowMove();
}

// Shows the move of the record on the display; the position holds the result.
void TBrett::ShowMove() {
    const int to = zug_.To;
    if (animation_ > 0 && animate_) {
        Animate();
    } else {
        RedrawSquare(to);
    }
    // The from square shows what the position holds there now.
    RedrawSquare(zug_.From);
    if (zug_.EnPassantTaken != 0) {
        position_[zug_.EnPassantTaken] = Empty;
        RedrawSquare(zug_.EnPassantTaken);
    }
    auto moveRook = [this](int rookFrom, int rookTo, int rook) {
        position_[rookFrom] = Empty;
        position_[rookTo] = rook;
        RedrawSquare(rookFrom);
        RedrawSquare(rookTo);
    };
    const bool whiteMoved = zug_.SideToMove == -1;
    if (zug_.Castling == 1) {
        if (whiteMoved)
            moveRook(28, 26, Rook);
        else
            moveRook(98, 96, -Rook);
    } else if (zug_.Castling == 2) {
        if (whiteMoved)
            moveRook(21, 24, Rook);
        else
            moveRook(91, 94, -Rook);
    }
    // Codes 3 and 4 need a Chess960 castling record, which this board never has.
    lastDrawn_ = position_;
    update();
}

// Slides the piece in the picture, blocking until it arrives. The piece drawn is the one position_
// holds on the target, so the position must already contain the result.
void TBrett::Animate() {
    const int from = zug_.From, to = zug_.To;
    const TSquareRect& a = rects_[DisplaySquare(CellToSquare(from))];
    const TSquareRect& b = rects_[DisplaySquare(CellToSquare(to))];
    const TAnimationSteps st = AnimationStepsFor(a.Left - b.Left, a.Top - b.Top);

    dragSquare_ = CellToSquare(from);
    TSquareRect moving = a;
    SaveUnder(moving);
    setEnabled(false);
    int px = 0, py = 0;
    while (px < st.LimitX && py < st.LimitY) {
        px += std::abs(st.XStep);
        py += std::abs(st.YStep);
        // The pass that reaches a limit draws nothing; the piece gets its exact final place from
        // RedrawSquare after the loop.
        if (px < st.LimitX && py < st.LimitY) {
            RestoreUnder(moving);
            moving.Left -= st.XStep;
            moving.Right -= st.XStep;
            moving.Top -= st.YStep;
            moving.Bottom -= st.YStep;
            SaveUnder(moving);
            DrawPieceAt(QPoint(moving.Left, moving.Top), position_[to]);
        }
        QThread::msleep(animation_);
        // repaint paints at once. update would only queue a paint event, and the event loop does
        // not run during this loop.
        repaint();
    }
    RestoreUnder(moving);
    RedrawSquare(to);
    repaint();
    setEnabled(true);
}

// ---- Set-up -------------------------------------------------------------------------

void TBrett::SetSetupMode(bool on) {
    setupMode_ = on;
    if (on) {
        // Rights and en passant cell belong to the former game and would not fit a position built
        // by hand. Leaving the mode restores neither.
        zug_.CastlingRights = 0;
        zug_.EnPassantCell = 0;
    }
}

int TBrett::CountPieces(int piece) const {
    int n = 0;
    for (int s = 0; s < 64; ++s)
        if (position_[SquareToCell(s)] == piece) ++n;
    return n;
}

bool TBrett::CanPlacePiece(int piece) const {
    const int n = CountPieces(piece);
    if (piece == Pawn || piece == -Pawn) return n < 8;
    if (piece == King || piece == -King) return n < 1;
    // n is counted before placing, so a tenth piece is still allowed: two originals and eight
    // promoted pawns. IsSetupValid applies the tighter limits.
    return n <= 9;
}

bool TBrett::IsSetupValid() const {
    int count[13] = {};
    for (int s = 0; s < 64; ++s) {
        const int cell = SquareToCell(s);
        const int p = position_[cell];
        // Keeps the index p + 6 within the 13 counters.
        if (p < -6 || p > 6) return false;
        ++count[p + 6];
        // Cells below 31 are the first rank and those above 88 the eighth, where no pawn can
        // stand.
        if ((p == Pawn || p == -Pawn) && (cell < 31 || cell > 88)) return false;
    }
    auto n = [&count](int p) { return count[p + 6]; };
    if (n(King) != 1 || n(-King) != 1) return false;

    // The king of the side not to move must not be in check.
    const int defender = zug_.SideToMove == 1 ? -1 : 1;
    const int attacker = -defender;
    int king = 0;
    for (int s = 0; s < 64; ++s)
        if (position_[SquareToCell(s)] == King * defender) king = SquareToCell(s);
    // Reading outside the 120 cells gives OffBoard, so the open-ended rays below stop at the edge.
    auto at = [this](int cell) { return (cell < 0 || cell > 119) ? OffBoard : position_[cell]; };
    for (int dir : {9, 11, -9, -11})
        for (int c = king + dir;; c += dir) {
            const int p = at(c);
            if (p == Empty) continue;
            if (p == Queen * attacker || p == Bishop * attacker) return false;
            break;
        }
    for (int dir : {1, -1, 10, -10})
        for (int c = king + dir;; c += dir) {
            const int p = at(c);
            if (p == Empty) continue;
            if (p == Queen * attacker || p == Rook * attacker) return false;
            break;
        }
    for (int dir : {1, -1, 10, -10, 9, 11, -9, -11})
        if (at(king + dir) == King * attacker) return false;
    for (int dir : {8, 12, 19, 21, -8, -12, -19, -21})
        if (at(king + dir) == Knight * attacker) return false;
    // White's king looks one row up for black pawns, Black's one row down.
    const int ahead = defender == 1 ? 10 : -10;
    if (at(king + ahead - 1) == Pawn * attacker || at(king + ahead + 1) == Pawn * attacker)
        return false;

    for (int side : {1, -1}) {
        const int pawns = n(Pawn * side);
        // Each queen beyond the first costs a pawn: three queens with seven pawns make 10 and
        // fail, because two promotions leave at most six. The other pieces start as pairs, hence
        // 10.
        if (n(Queen * side) + pawns > 9) return false;
        if (n(Rook * side) + pawns > 10 || n(Bishop * side) + pawns > 10 ||
            n(Knight * side) + pawns > 10)
            return false;
        if (pawns > 8) return false;
        int all = 0;
        for (int p = 1; p <= 6; ++p) all += n(p * side);
        // The sums above look at one kind at a time. Seven pawns, two queens, three rooks, two
        // bishops, two knights and a king pass each of them, yet make 17.
        if (all > 16) return false;
    }
    return true;
}

void TBrett::UpdateSetupChecks() {
    // A Tag other than 0 skips the check and counts every position as valid.
    const bool valid = Tag != 0 || IsSetupValid();
    QWidget* owner = window();
    if (!owner || owner == this) return;
    for (QCheckBox* box : owner->findChildren<QCheckBox*>()) {
        auto* check = dynamic_cast<TSetupCheckBox*>(box);
        if (!check) continue;
        switch (check->Tag) {
            case 1:
                check->setEnabled(valid);
                break;
            case 5:
                // Boxes 5 to 8 show whether king and rook stand on their home cells for one
                // castling each; zug_ is not changed here.
                check->setChecked(position_[25] == King && position_[28] == Rook);
                break;
            case 6:
                check->setChecked(position_[25] == King && position_[21] == Rook);
                break;
            case 7:
                check->setChecked(position_[95] == -King && position_[98] == -Rook);
                break;
            case 8:
                check->setChecked(position_[95] == -King && position_[91] == -Rook);
                break;
            default:
                break;
        }
    }
}
