/*
 * Holds the globals that the game's parts share and the functions that change them together.
 * NewGame drops a running search, has ResetGameState restore position, figures, clocks and window,
 * and then restarts engines, notation and opening library. During play, NextPlayer flips the side
 * once per hand-over, and RecordMoveInNotation turns the last move made on the built-in player's
 * board into a notation entry, so it must run after that move. WaitAndRender keeps messages and
 * frames going during a pause, which means other code can run inside it.
 */
#include "game/state.h"

#include <cmath>
#include <cstdio>

#include "chess/board2d/brett.h"
#include "chess/notation/notation.h"
#include "chess/opening_library.h"
#include "chess/player.h"
#include "engine3d/core/engine.h"
#include "engine3d/core/random.h"
#include "game/board3d.h"
#include "game/clock.h"
#include "game/computer.h"
#include "game/applydesign.h"
#include "game/environment.h"
#include "game/figure.h"
#include "game/handlers.h"
#include "game/host/mainwindowport.h"
#include "game/input3d.h"
#include "game/messages.h"
#include "game/objects.h"
#include "game/options.h"
#include "platform/base/pascal.h"

namespace game {

TPlayerInfo& TPlayers::operator[](int index) {
    return CheckedAt(Items, index);
}
const TPlayerInfo& TPlayers::operator[](int index) const {
    return CheckedAt(Items, index);
}

TPlayers Players{{TPlayerInfo{"White"}, TPlayerInfo{"Black"}}};
std::int16_t SideIndex = 0;
bool SideSwitched = false;
bool NetworkGame = false;
bool GameObjectsReady = false;
bool SendGameStateNext = false;
bool GameActive = false;

double WhiteTimeUsed = 0;
double BlackTimeUsed = 0;
double WhiteTurnStart = 0;
double BlackTurnStart = 0;
double TurnStartTime = 0;
bool ClockRunning = false;
TFigureMove CurrentMove;

std::string TimeFormat = "hh:mm:ss";

std::string FormatClock(double days) {
    std::int64_t ms = std::llround(days * MillisecondsPerDay);
    if (ms < 0) ms = 0;
    const std::int64_t seconds = ms / 1000;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", int(seconds / 3600 % 24),
                  int(seconds / 60 % 60), int(seconds % 60));
    return text;
}

// Takes the sign of a side, 1 White and -1 Black, not the 0/1 index of Players; other values give
// false.
bool IsLocalHumanSide(int side) {
    if (side == 1) return !Players[0].IsComputer && !Players[0].IsRemote;
    if (side == -1) return !Players[1].IsComputer && !Players[1].IsRemote;
    return false;
}

// SideSwitched works as a latch: until it is cleared, further calls leave SideIndex alone. From 0
// the first call gives 1 and a second one still 1; after clearing, the next wraps back to 0.
void NextPlayer() {
    if (!SideSwitched) {
        ++SideIndex;
        if (SideIndex > 1) SideIndex = 0;
    }
    SideSwitched = true;
}

namespace {

// Both turn starts take the same clock reading, so neither side begins with a lead.
void ResetClocks() {
    ClockRunning = false;
    WhiteTimeUsed = 0;
    BlackTimeUsed = 0;
    WhiteTurnStart = ClockDays();
    BlackTurnStart = WhiteTurnStart;
    MainWindowPort& w = MainWindow();
    w.SetClockText(0, FormatClock(0));
    w.SetClockText(1, FormatClock(0));
}

}  // namespace

void ResetGameState() {
    MainWindowPort& w = MainWindow();
    PieceCursorMode = 0;
    w.SetButtonDown(TButton::SetPos, false);
    w.SetSetupPanelVisible(false);
    w.SetButtonVisible(TButton::Stop, false);

    CenterMessageId = -1;
    AmbientSoundId = -1;

    if (NetworkGame) w.Notation().setEnabled(false);

    w.ClearSetupPieceChoice();
    w.Brett2D().SetHeldPiece(0);
    w.Brett2D().SetSetupMode(false);

    Randomize();

    // The position, the player's counters and tables.
    GamePlayer().ResetGameState();
    SideIndex = 0;
    // A hand-over still pending belongs to the old game.
    SideSwitched = false;

    ResetCapturedRows();
    // Slots without a figure are skipped.
    for (auto& f : Figures)
        if (f) f->ResetToStart();

    ResetClocks();
    SideIndex = 0;

    PieceCursorMode = 0;
    HeldFigure = -1;
    MoveAnimating = false;
    AnimatedFigure = -1;
    AnimatedModelKind = 0;

    if (w.EngineLogWindowExists()) w.ClearEngineLog();

    ApplyBoardDesign(GameOptions.TexBrett, GameOptions.TexFig, GameOptions.SetFigW,
                     GameOptions.SetFigS, true);
    // The engine may not exist yet, while the window and game state are reset all the same.
    if (GameEngine) GameEngine->SetShadows(w.ButtonDown(TButton::Schatten));
    ApplySoundVolume();
}

// The wait state set at the start has to be lifted at the end, so an early return in between would
// leave it on.
void NewGame() {
    SetPieceCursorMode(0);
    SetWaitState(true, "", 0xFFFFFF, nullptr);
    // A search still running belongs to the old game.
    DropComputerMove();
    ResetGameState();

    MainWindowPort& w = MainWindow();
    // Only outside engines are told here; the built-in player, index -1, was already reset through
    // GamePlayer in ResetGameState.
    for (int i = 0; i < 2; ++i)
        if (Players[i].IsComputer && Players[i].EngineIndex >= 0)
            w.EngineNewGame(Players[i].EngineIndex);

    // Contact joints of the old game's last physics step must not act on the figures just put
    // back.
    if (GameEngine && GameEngine->World) dJointGroupEmpty(GameEngine->Physics.ContactGroup);

    for (std::size_t i = 0; i < Figures.size(); ++i) PlaceCapturedFigure(int(i));

    w.Notation().NewGame();
    OpeningLibrary().OpenOpeningLibrary();

    SetWaitState(false, "", 0xFFFFFF, nullptr);
    SendGameStateNext = false;
    GameActive = false;
}

// Unlike NewGame this leaves the board, the side to move and the figures as they are.
void StartFreshRecord() {
    TPartiedaten& record = MainWindow().Notation().Partiedaten();
    ClearGameHeader(record.header);
    record.gameComment.clear();
    GamePlayer().MatedFlag = false;
    ResetClocks();
}

namespace {

// The rights a move leaves: the moving piece and a piece taken on a home
// cell clear theirs.
std::uint8_t RightsAfter(std::uint8_t rights, int from, int to, int mover) {
    // Positive movers are White; 21 and 28 are White's long and short rook cells, 91 and 98
    // Black's. A black rook going from 98 to 28 clears Black's short right as mover and White's
    // short right through the target cell.
    if (mover == King) rights &= ~(CastleWhiteShort | CastleWhiteLong);
    if (mover == Rook && from == 28) rights &= ~CastleWhiteShort;
    if (mover == Rook && from == 21) rights &= ~CastleWhiteLong;
    if (mover == -King) rights &= ~(CastleBlackShort | CastleBlackLong);
    if (mover == -Rook && from == 98) rights &= ~CastleBlackShort;
    if (mover == -Rook && from == 91) rights &= ~CastleBlackLong;
    if (to == 21) rights &= ~CastleWhiteLong;
    if (to == 28) rights &= ~CastleWhiteShort;
    if (to == 91) rights &= ~CastleBlackLong;
    if (to == 98) rights &= ~CastleBlackShort;
    return rights;
}

}  // namespace

// Expects the move to be on the board already: the mover is read from its target cell, and
// EngineSide is the side to move next.
void RecordMoveInNotation() {
    TComputerPlayer& p = GamePlayer();
    const TMoveRecord& m = CheckedAt(p.MoveStack, p.LastMadeMove);
    TNotation& notation = MainWindow().Notation();

    TZug z{};
    z.From = std::uint8_t(m.From);
    z.To = std::uint8_t(m.To);
    // The record's cell is the passed cell of a double step, or the pawn
    // taken en passant; only the first is the position's en-passant cell.
    const bool capture = m.Captured != 0;
    z.EnPassantCell = capture ? 0 : std::int8_t(m.EnPassantCell);

    TZug current{};
    // The rights carry on from the current notation entry, or from the start position when there
    // is none yet.
    const std::uint8_t before = notation.GetCurrentZug(current)
                                    ? current.CastlingRights
                                    : notation.Partiedaten().startState.CastlingRights;
    z.CastlingRights = RightsAfter(before, m.From, m.To, CheckedAt(p.GameBoard, m.To));

    z.SideToMove = std::int8_t(p.EngineSide);
    // The record's codes get the colour's sign, with White positive. After a white move EngineSide
    // is -1, so a captured 2 becomes -2 and a promotion 5 stays 5.
    z.Captured = std::int8_t(m.Captured * p.EngineSide);
    z.Promotion = std::int8_t(-(m.Promotion * p.EngineSide));
    if (m.Castling > 0) z.Castling = m.Castling;
    // A double step from 35 to 55 gives EnPassantCell 45 and nothing here; a pawn taken en passant
    // on 55 gives 55 here and EnPassantCell 0.
    z.EnPassantTaken = capture && m.EnPassantCell != 0 ? std::uint8_t(m.EnPassantCell) : 0;
    if (p.IsKingInCheck(p.EngineSide)) z.Marks |= MarkCheck;
    notation.AddMove(z);
}

namespace {
int gWaitDepth = 0;
}

int WaitRenderingDepth() {
    return gWaitDepth;
}

// Messages are handled at least once, even for 0 milliseconds, and their handlers may call this
// again.
void WaitAndRender(int milliseconds) {
    const double start = WaitClockSeconds();
    // A counter, so that a nested wait does not end the outer one's state.
    ++gWaitDepth;
    // The destructor lowers the depth however the function is left, by an exception too.
    struct TLeave {
        ~TLeave() { --gWaitDepth; }
    } leave;
    for (;;) {
        MainWindow().ProcessMessages();
        double now;
        // Asked anew each round, because the messages just handled may have changed the device.
        if (DeviceReady()) {
            if (GameOptions.GrafikMode) GameEngine->RenderFrame();
            now = GameEngine->GetFrameTime();
        } else {
            now = WaitClockSeconds();
        }
        // The start comes from WaitClockSeconds and now may be the engine's frame time, so both
        // must share a time base. From 10.0, a wait of 250 ends at the first reading above 10.25.
        if (start + double(milliseconds) / 1000.0 < now) break;
    }
}

}  // namespace game
