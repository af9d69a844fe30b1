#pragma once
// TBrett, the 2D chess board control: an 8 x 8 board of square size Groesse
// that shows its own copy of a position with one piece sheet, and turns mouse
// input into moves (offered to the owner through OnMoveTry), position set-up
// edits and animated moves.

#include <QCheckBox>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "chess/board.h"
#include "platform/base/pascal.h"
#include "platform/vcl/vclbitmap.h"

class QMenu;

// The piece sheets: User (a file or a sheet handed over) and 14 built-in sets.
enum TFigurenset : std::uint8_t {
    User,
    F32,
    WinboardF21,
    WinboardF25,
    WinboardF29,
    WinboardF33,
    WinboardF37,
    WinboardF40,
    WinboardF45,
    WinboardF49,
    WinboardF54,
    WinboardF58,
    WinboardF64,
    WinboardF72,
    WinboardF80
};

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// Keys and buttons held during a mouse event.
using TShiftState = unsigned;
enum : unsigned {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
    ssDouble = 64
};

// The owner's position set-up state, which the board reads (and of which it
// clears SetupTouched). Without it the board behaves as if no set-up
// were open.
struct TBoardSetupState {
    bool SetupActive = false;    // the owner's position set-up is open
    std::int8_t SetupPiece = 0;  // piece chosen for placing, 0 = none
    bool SetupTouched = false;   // show the chosen piece at the next move
};

// A check box of the owner's window that the board's set-up placement updates
// by its Tag: 1 enabled while the position is valid; 5..8 checked while the
// king and rook of White short, White long, Black short, Black long stand on
// their home cells. Check boxes of other classes are never touched.
class TSetupCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;
    int Tag = 0;
};

// Display rectangle of a square: left and top inclusive, right and bottom the
// first pixel outside.
struct TSquareRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    QRect ToQRect() const { return QRect(Left, Top, Width(), Height()); }
    friend bool operator==(const TSquareRect&, const TSquareRect&) = default;
};

// Steps of a move animation (see TBrett::Animate).
struct TAnimationSteps {
    int XStep = 0, YStep = 0;  // pixels per step, signs as the from - to distance
    int LimitX = 0, LimitY = 0;
};
TAnimationSteps AnimationStepsFor(int dx, int dy);

class TBrett : public QWidget {
public:
    using TNewPositionEvent =
        std::function<void(TBrett* sender, TRedudebrett& Stellung, TZug& Zug, int z)>;
    using TNotifyEvent = std::function<void(TBrett* sender)>;
    using TMovetryEvent = std::function<void(TBrett* sender, bool& legal)>;
    using TMovePartEvent =
        std::function<void(TBrett* sender, std::uint8_t Teilfeld, std::uint8_t& Zugvorschlag)>;
    using TMouseEvent =
        std::function<void(TBrett* sender, TMouseButton button, TShiftState shift, int x, int y)>;
    using TMouseMoveEvent = std::function<void(TBrett* sender, TShiftState shift, int x, int y)>;
    // Shows one of the board's error messages; a message box unless replaced.
    using TMessageHandler = std::function<void(const QString& message)>;

    explicit TBrett(QWidget* parent = nullptr);
    ~TBrett() override;

    // ---- Published properties ---------------------------------------------
    bool AufbauFiguren() const { return aufbauFiguren_; }
    void SetAufbauFiguren(bool value) { aufbauFiguren_ = value; }
    TFigurenset Figuren() const { return figuren_; }
    void SetFiguren(TFigurenset value);
    const QString& UserFiguren() const { return userFiguren_; }
    void SetUserFiguren(const QString& fileName);
    std::int8_t Groesse() const { return static_cast<std::int8_t>(size_); }
    void SetGroesse(std::int8_t value);
    bool Grundstellung() const { return grundstellung_; }
    void SetGrundstellung(bool value);
    bool Ziehenmoeglich() const { return ziehenmoeglich_; }
    void SetZiehenmoeglich(bool value) { ziehenmoeglich_ = value; }
    TColor WhiteSquareColor() const { return whiteColor_; }
    void SetWhiteSquareColor(TColor color);
    TColor BlackSquareColor() const { return blackColor_; }
    void SetBlackSquareColor(TColor color);
    const vcl::TBitmap& WhiteSquarePattern() const { return whitePattern_; }
    void SetWhiteSquarePattern(const vcl::TBitmap* pattern);  // nullptr: no pattern
    const vcl::TBitmap& BlackSquarePattern() const { return blackPattern_; }
    void SetBlackSquarePattern(const vcl::TBitmap* pattern);
    bool Ton() const { return ton_; }
    void SetTon(bool value) { ton_ = value; }
    bool English() const { return english_; }
    void SetEnglish(bool value) { english_ = value; }
    std::uint8_t Animation() const { return animation_; }
    void SetAnimation(std::uint8_t delayMs) { animation_ = delayMs; }
    bool ZugVorschlagen() const { return zugVorschlagen_; }
    void SetZugVorschlagen(bool value) { zugVorschlagen_ = value; }

    // Colour of the click-mode and suggestion frames.
    TColor FrameColor = 0;
    // The control's tag; non-zero lets a set-up count as valid without a test.
    int Tag = 0;
    QMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(QMenu* menu) { popupMenu_ = menu; }

    // ---- Events -------------------------------------------------------------
    TNewPositionEvent OnNewPosition;
    TNotifyEvent OnMoveDone;
    TMovetryEvent OnMoveTry;
    TMovePartEvent OnMovePart;
    TMouseEvent OnMouseDown;      // after the board's own press handling
    TMouseMoveEvent OnMouseMove;  // before the board's own handling
    TMouseEvent OnMouseUp;        // before the board's own release handling

    // The owner's set-up state; nullptr (the default) means none.
    void SetSetupState(TBoardSetupState* state) { setup_ = state; }
    // The piece picked up or chosen for set-up (the owner's set-up panel sets
    // it; clearing it during a set-up release removes the piece).
    std::int8_t HeldPiece() const { return held_; }
    void SetHeldPiece(std::int8_t piece) { held_ = piece; }
    std::int8_t PieceInHand() const { return inHand_; }

    static void SetMessageHandler(TMessageHandler handler);

    // ---- Position and state -------------------------------------------------
    TRedudebrett GetStellung() const { return position_; }
    void SetStellung(const TRedudebrett& board) { position_ = board; }
    TZug GetZug() const { return zug_; }
    void SetZug(const TZug& zug) { zug_ = zug; }
    TRedudebrett* StellungPtr() { return &position_; }
    TZug* ZugPtr() { return &zug_; }
    // Cell 0..119, else RangeError; no redraw.
    void SetSquare(int cell, int piece);

    // ---- Drawing ------------------------------------------------------------
    void RedrawSquare(int cell);  // cells outside 0..119 are ignored
    void RedrawAll();
    void ClearPosition();
    void ToggleMirror();
    bool Mirrored() const { return mirror_; }
    void SetClickMode(bool on);
    bool ClickMode() const { return clickMode_; }
    void MarkSquare(int cell);
    void ClearMarks();
    const std::vector<int>& Marks() const { return marks_; }
    // Takes a sheet of 12 cells in one row whose colour $FF0000 is transparent.
    void AssignPieceSheet(const vcl::TBitmap& sheet, TFigurenset value);
    const vcl::TBitmap& PieceSheet() const { return sheet_; }
    // What the control shows, 8 G x 8 G.
    const vcl::TBitmap& Picture() const;
    const TSquareRect& SquareRect(int displaySquare) const { return rects_.at(displaySquare); }
    // Board square under a point of the control, -1 for none.
    int SquareAt(int x, int y) const;

    // ---- Moves and set-up ---------------------------------------------------
    // Fills the move record and shows the move; the owner's position is
    // expected to hold the result already. `unused` is -1 from the mouse.
    void ExecuteMove(int from, int to, int unused, bool castlingFlag);
    void SetSetupMode(bool on);
    bool SetupMode() const { return setupMode_; }
    bool CanPlacePiece(int piece) const;
    int CountPieces(int piece) const;
    bool IsSetupValid() const;

    // The control's own mouse handling; Qt's mouse events come here.
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);

protected:
    virtual bool DoMoveTry(int from, int to, bool castlingFlag);
    virtual std::uint8_t DoMovePart(std::uint8_t cell);
    virtual void DoMoveDone();

    QSize sizeHint() const override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int DisplaySquare(int square) const { return mirror_ ? 63 - square : square; }
    bool SetupActive() const { return setup_ && setup_->SetupActive; }
    std::int8_t SetupPiece() const { return setup_ ? setup_->SetupPiece : 0; }
    bool OwnPiece(int cell) const;

    void ComputeRects();
    void Redraw(bool force);
    // A complete redraw of a hidden board only records what it would draw
    // (the picture is freed); the picture is drawn from that record when
    // anything needs it: painting, any other drawing, the mouse, Picture().
    void DeferPicture();
    void EnsurePicture();
    void BuildSheet(int set);
    void DrawSquare(int square);
    void DrawPiece(int square, int piece);
    void DrawPieceAt(const QPoint& topLeft, int piece);
    void DrawFrame(int cell);
    void SaveUnder(const TSquareRect& rect);
    void RestoreUnder(const TSquareRect& rect);
    void UpdateSetupChecks();
    bool LoadUserSheet(const QString& fileName);
    void PerformMove(int from, int to, bool castlingFlag, const TRedudebrett& before,
                     const TZug& zugBefore);
    void MoveByMouse(int from, int to, bool castlingFlag, const TRedudebrett& before,
                     const TZug& zugBefore);
    void ShowMove();
    void Animate();
    QPoint ToPicture(const QPointF& point) const;

    // Position, state and the position as last drawn (-100: never drawn).
    TRedudebrett position_{};
    TZug zug_{};
    TRedudebrett lastDrawn_{};

    int size_ = 32;
    std::array<TSquareRect, 64> rects_{};
    bool mirror_ = false;
    std::vector<int> marks_;  // board squares

    vcl::TBitmap picture_;
    // What the last complete redraw of the hidden board would have drawn.
    struct TDeferredPicture {
        TRedudebrett Position{};
        int Size = 0;
        bool Mirror = false;
        std::vector<int> Marks;
        bool ClickMode = false, SetupActive = false;
        int ClickFirst = 0, ClickSecond = 0;
        TColor FrameColor = 0, WhiteColor = 0, BlackColor = 0;
        vcl::TBitmap WhitePattern, BlackPattern, Sheet;  // shared with the board's
        bool SheetKeyed = false;
    };
    bool pictureDeferred_ = false;
    TDeferredPicture deferred_;
    vcl::TBitmap sheet_;
    bool sheetKeyed_ = false;  // one row with key colour, else pictures over silhouettes
    vcl::TBitmap cell_;
    vcl::TBitmap tile_;
    vcl::TBitmap saveUnder_;
    vcl::TBitmap dot_;
    vcl::TBitmap whitePattern_;
    vcl::TBitmap blackPattern_;

    bool aufbauFiguren_ = false;
    TFigurenset figuren_ = User;
    QString userFiguren_;
    bool grundstellung_ = true;
    bool ziehenmoeglich_ = true;
    TColor whiteColor_ = 0xFFFFFF;
    TColor blackColor_ = 0xC0C0C0;
    bool ton_ = false;
    bool english_ = false;
    std::uint8_t animation_ = 0;
    bool zugVorschlagen_ = false;
    QMenu* popupMenu_ = nullptr;
    QMenu* savedPopupMenu_ = nullptr;

    // Interaction.
    TBoardSetupState* setup_ = nullptr;
    std::int8_t inHand_ = 0;
    std::int8_t held_ = 0;
    bool pickedUp_ = false;  // this press lifted a piece off the board
    QPoint lastMouse_;
    TSquareRect dragRect_{};
    int dragSquare_ = 0;
    std::uint8_t suggestion_ = 0;
    bool clickMode_ = false;
    int clickFirst_ = 0, clickSecond_ = 0;
    bool setupMode_ = false;
    bool animate_ = true;
};
