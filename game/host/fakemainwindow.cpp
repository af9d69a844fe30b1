/*
 * Stands in for the shell's main window by counting requests, storing control states and taking
 * answers from queues filled beforehand. Moves tried on the real 2D board come back through
 * OnMoveTry into Board2DMoveTry, which plays them in the game and passes the turn on. Changes in
 * the notation control rebuild both views, and the search thread's message ends in SearchDone.
 * Outside engines are only records: commands are appended to their lists and their flags are set,
 * with no process behind them.
 */
#include "game/host/fakemainwindow.h"

#include <QCoreApplication>

#include "chess/board2d/brett.h"
#include "chess/notation/notation.h"
#include "chess/opening_library.h"
#include "chess/player.h"
#include "chess/think_thread.h"
#include "game/board3d.h"
#include "game/computer.h"
#include "game/figure.h"
#include "game/figure_lookup.h"
#include "game/gamelog.h"
#include "game/messages.h"
#include "game/moves.h"
#include "game/objects.h"

namespace game {

FakeMainWindow::FakeMainWindow()
    : board_(std::make_unique<TBrett>()), notation_(std::make_unique<TNotation>()) {
    // Buttons start visible by default when the map first creates them, so the stop button has to
    // be hidden explicitly.
    Buttons[TButton::Stop].Visible = false;
    // A built-in piece set, so that the board's picture shows the position.
    board_->SetFiguren(F32);
    // A legal answer means more than a passed check: outside the set-up mode the move has by then
    // been played and the turn passed on.
    board_->OnMoveTry = [this](TBrett* sender, bool& legal) {
        const TZug z = sender->GetZug();
        legal = Board2DMoveTry(z.From, z.To);
    };
    notation_->OnMoveChange = [this](TNotation*, TZug, TRedudebrett, bool) {
        ++MoveChanges;
        RebuildFiguresFromBoard(true, true);
    };
    notation_->On3Repetition = [this](TNotation*) { ++Repetitions; };
    notation_->On50MovesRule = [this](TNotation*) { ++FiftyMoveRules; };
    // The search thread's report, handled on the GUI thread.
    searchWindow_ = CreateMessageWindow([](UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message != MsgSearchDone) return 0;
        // Exceptions are logged here so that none leaves the window's message callback.
        try {
            SearchDone();
        } catch (const std::exception& e) {
            LogLine(std::string("SearchDone: ") + e.what());
        }
        return 0;
    });
}

FakeMainWindow::~FakeMainWindow() {
    DestroyMessageWindow(searchWindow_);
}

void FakeMainWindow::ClearSetupPieceChoice() {
    ++SetupChoiceClears;
}

void FakeMainWindow::SetSetupPieceButtonDown(int index, bool down) {
    // A bad index is dropped before the counter, so only real changes count as repaints.
    if (index < 0 || index >= int(SetupButtonsDown.size())) return;
    SetupButtonsDown[std::size_t(index)] = down;
    ++SetupButtonRepaints;
}

bool FakeMainWindow::AskWarningYesNo(const std::string& text) {
    YesNoQuestions.push_back(text);
    if (YesNoAnswers.empty()) return false;
    const bool yes = YesNoAnswers.front();
    YesNoAnswers.pop_front();
    return yes;
}

void FakeMainWindow::MirrorBrettClick() {
    ++MirrorBrettClicks;
    UpdateBoardMirror();
}

void FakeMainWindow::SetClockText(int side, const std::string& text) {
    // Side 0 is the first slot; every other value, not just 1, lands in the second.
    const int i = side == 0 ? 0 : 1;
    ClockTexts[i] = text;
    ClockHistory[i].push_back(text);
}

void FakeMainWindow::ShowMessageLabel(TMessageLabelId id, const TMessageLabel& label) {
    TLabelState& state = Labels[id];
    state.Visible = true;
    state.Last = label;
    // The picture is copied while the caller's pointer is valid, then the pointer is cleared so
    // that the stored label cannot refer to a bitmap that is gone. A null glyph keeps the earlier
    // picture.
    if (label.Glyph) state.Picture = *label.Glyph;
    state.Last.Glyph = nullptr;
    state.Shown.push_back(label.Caption);
}

const vcl::TBitmap* FakeMainWindow::StatusGlyph(int index) {
    auto it = Glyphs.find(index);
    return it == Glyphs.end() ? nullptr : &it->second;
}

bool FakeMainWindow::IsAutoPlay() {
    // A local game needs two computers to run by itself; in a network game one is enough.
    const bool white = Players[0].IsComputer, black = Players[1].IsComputer;
    return (white && black) || (NetworkGame && (white || black));
}

void FakeMainWindow::StopComputerPlayers() {
    ++StopComputerPlayersCalls;
    if (!IsAutoPlay()) return;
    if (GamePaused) TogglePause();
    if (ThinkThread) ThinkThread->Terminate();
    const int side = GamePlayer().SideToMove;
    // In a local game just one player loses its computer flag: Players[1] when SideToMove is 1,
    // Players[0] when it is -1. A network game clears both.
    if (side == 1 || NetworkGame) {
        Players[1].IsComputer = false;
        if (TEngineState* e = engine(Players[1].EngineIndex)) e->Commands.push_back("stop");
    }
    if (side == -1 || NetworkGame) {
        Players[0].IsComputer = false;
        if (TEngineState* e = engine(Players[0].EngineIndex)) e->Commands.push_back("stop");
    }
    if (!NetworkGame) SetWaitState(false, "", 0xFFFFFF, nullptr);
}

void FakeMainWindow::StopClick() {
    ++StopClicks;
    // Without auto-play only the current thinking is cancelled; the players keep their computer
    // flags.
    if (!IsAutoPlay()) {
        if (ThinkThread) ThinkThread->Terminate();
        for (int i : {int(SideIndex), 1 - SideIndex})
            if (TEngineState* e = engine(Players[i].EngineIndex)) e->Commands.push_back("stop");
        return;
    }
    StopComputerPlayers();
    // Needed for network games too, where StopComputerPlayers leaves the wait state alone.
    SetWaitState(false, "", 0xFFFFFF, nullptr);
}

void FakeMainWindow::RebuildFiguresFromBoard(bool force2D, bool rebuild3D) {
    const TComputerPlayer& p = GamePlayer();
    if (rebuild3D) {
        ++Rebuilds3D;
        // The slots are emptied first, then each figure goes through PlaceCapturedFigure, and only
        // after that are the squares filled from GameBoard.
        for (auto& row : CapturedRows)
            for (auto& slot : row) slot.FigureIndex = -1;
        for (std::size_t i = 0; i < Figures.size(); ++i) PlaceCapturedFigure(int(i));
        // Cells 21 to 98 also take in the border cells between the ranks; these hold OffBoard and
        // are skipped.
        for (int c = 21; c <= 98; ++c) {
            const int code = p.GameBoard[std::size_t(c)];
            if (code != Empty && code != OffBoard) PutFigureOnCell(c, code, false);
        }
    }
    // The 2D half runs only when forced or while the overlay exists.
    if (!force2D && Board2DOverlayId == -1) return;
    ++Rebuilds2D;
    board_->SetStellung(p.GameBoard);
    TZug z{};
    if (notation_->GetCurrentZug(z)) board_->SetZug(z);
    board_->RedrawAll();
    Board2DOverlayDirty = true;
}

bool FakeMainWindow::SaveGame(const std::string& name, const std::string&) {
    SavedGames.push_back(name);
    return SaveGameSucceeds;
}

void FakeMainWindow::ProcessMessages() {
    ++ProcessMessagesCalls;
    QCoreApplication::processEvents();
    if (OnProcessMessages) OnProcessMessages();
}

int FakeMainWindow::WandleUm(bool white) {
    ++PromotionDialogs;
    int answer = 0;
    if (!PromotionAnswers.empty()) {
        answer = PromotionAnswers.front();
        PromotionAnswers.pop_front();
    }
    // Queued answers are written as for White; a 5 becomes -5 for Black, and 0 stays 0.
    return white ? answer : -answer;
}

FakeMainWindow::TEngineState* FakeMainWindow::engine(int index) {
    // Null for an index outside the list, which the callers turn into no action, false or a null
    // logo.
    if (index < 0 || index >= int(Engines.size())) return nullptr;
    return &Engines[std::size_t(index)];
}

void FakeMainWindow::EngineNewGame(int index) {
    if (TEngineState* e = engine(index)) e->Commands.push_back("newgame");
}

bool FakeMainWindow::EngineIsRunning(int index) {
    const TEngineState* e = engine(index);
    return e && e->Running;
}

bool FakeMainWindow::EngineIsThinking(int index) {
    const TEngineState* e = engine(index);
    return e && e->Thinking;
}

void FakeMainWindow::EngineRestart(int index) {
    if (TEngineState* e = engine(index)) {
        e->Running = true;
        e->Commands.push_back("restart");
    }
}

void FakeMainWindow::EngineSendPositionFEN(int index, const std::string& fen) {
    if (TEngineState* e = engine(index)) e->Commands.push_back("fen " + fen);
}

void FakeMainWindow::EngineGo(int index, int depth) {
    if (TEngineState* e = engine(index)) {
        // Nothing in this class clears the flag again, not even a "stop" command, so the script
        // has to end the thinking itself.
        e->Thinking = true;
        e->Commands.push_back("go " + std::to_string(depth));
    }
}

const vcl::TBitmap* FakeMainWindow::EngineLogo(int index) {
    const TEngineState* e = engine(index);
    // Points into Engines, so it is valid only until that vector is resized.
    return e && !e->Logo.Empty() ? &e->Logo : nullptr;
}

// SideToMove has already switched: at 1 it was Black who moved, so BlackTimeUsed goes into the
// record.
void FakeMainWindow::SendMove(const TFigureMove& move) {
    // The sender is the side that has just moved.
    const double used = GamePlayer().SideToMove == 1 ? BlackTimeUsed : WhiteTimeUsed;
    SentMoves.push_back({move, FormatClock(used)});
}

bool FakeMainWindow::Board2DMoveTry(int from, int to) {
    // While a position is being set up the board may move pieces freely, and no move is played or
    // learnt.
    if (ButtonDown(TButton::SetPos)) return true;
    if (!PlayMove(from, to, false, AskPromotion)) return false;
    TMoveRecord m;
    m.From = std::int16_t(from);
    m.To = std::int16_t(to);
    // The record holds cell numbers until this conversion, so it has to come before LearnBookMove.
    CellToBookSquare(m);
    OpeningLibrary().LearnBookMove(m);
    PlayMoveSound();
    NextPlayer();
    return true;
}

bool FakeMainWindow::Board2DMoveTry(const std::string& move) {
    // Four characters are read and the rest is ignored: "e7e8q" is tried as e7 to e8, and the
    // piece comes from AskPromotion.
    if (move.size() < 4) return false;
    const int from =
        TComputerPlayer::SquareNameToCell(std::string{char(std::toupper(move[0])), move[1]});
    const int to =
        TComputerPlayer::SquareNameToCell(std::string{char(std::toupper(move[2])), move[3]});
    return Board2DMoveTry(from, to);
}

}  // namespace game
