/*
 * Turns a request for a move or a suggestion into a move on the board. RequestComputerMove first
 * probes for mate where an outside engine may be asked, then StartComputerMove picks the source:
 * opening library, outside engine or search thread. The chosen move ends up in MoveStack[0], where
 * FinishMove checks it against the legal list, animates and plays it, and then passes the turn or
 * takes a suggestion back. SuggestionActive and SavedInCheckFlag carry the request from start to
 * completion, and gGameNumber tells a waiting completion that a new game has begun.
 */
#include "game/computer.h"

#include <chrono>
#include <thread>
#include <vector>

#include "chess/board2d/brett.h"
#include "chess/notation/notation.h"
#include "chess/opening_library.h"
#include "chess/player.h"
#include "chess/think_thread.h"
#include "engine3d/core/engine.h"
#include "game/board3d.h"
#include "game/environment.h"
#include "game/figure_lookup.h"
#include "game/gamelog.h"
#include "game/host/mainwindowport.h"
#include "game/input3d.h"
#include "game/messages.h"
#include "game/moves.h"
#include "game/objects.h"
#include "game/options.h"
#include "game/piecesets.h"
#include "game/state.h"
#include "platform/base/pascal.h"
#include "platform/vcl/vclbitmap.h"

namespace game {

std::unique_ptr<TThinkThread> ThinkThread;
bool SuggestionActive = false;
bool SavedInCheckFlag = false;

namespace {

// Set while a search thread is ended on purpose: its report is dropped.
bool gDroppingSearch = false;
// Counts the games: a completion that waited across a new game stops.
unsigned gGameNumber = 0;

bool IsLegalAt(TComputerPlayer& p, int index) {
    // Read before the move is made, because afterwards EngineSide names the other side. For White
    // the test is whether WhiteKingCell is attacked by -1.
    const int mover = p.EngineSide;
    p.EngineMakeMove(index, false);
    const bool legal = !p.IsCellAttacked(mover == 1 ? p.WhiteKingCell : p.BlackKingCell, -mover);
    p.EngineUnmakeMove(index);
    return legal;
}

// The legal moves of the side to move, as the generator lists them.
std::vector<TMoveRecord> LegalMoves() {
    TComputerPlayer& p = GamePlayer();
    // Kept and put back at the end, so that listing the moves leaves LastMadeMove as it was.
    const int lastMade = p.LastMadeMove;
    p.EngineGenerateMoves(1);
    // The list of a ply ends where the next ply's begins: with entries 0 and 20, the records 0 to
    // 19 are tried.
    const int first = p.PlyFirstMove[std::size_t(p.SearchPly)];
    const int last = p.PlyFirstMove[std::size_t(p.SearchPly) + 1];
    std::vector<TMoveRecord> moves;
    for (int i = first; i < last && i < MoveStackSize; ++i) {
        TMoveRecord m = p.MoveStack[std::size_t(i)];
        if (!IsLegalAt(p, i)) continue;
        m.Figure = 0;
        m.Score = 0;
        moves.push_back(m);
    }
    p.LastMadeMove = lastMade;
    return moves;
}

// The generator's record of the legal move from -> to (with that promotion
// kind; 0 takes the first, the queen, unless Exact); False when there is
// none.
bool FindLegalMove(int from, int to, int promotionKind, TMoveRecord& found, bool exact = false) {
    for (const TMoveRecord& m : LegalMoves())
        if (m.From == from && m.To == to &&
            (m.Promotion == promotionKind || (!exact && promotionKind == 0))) {
            found = m;
            return true;
        }
    return false;
}

// The waiting state's status text with its glyph; the list's glyphs are
// drawn transparent, an engine's logo is not.
void ShowDispatchStatus(const std::string& text, int glyphItem, const vcl::TBitmap* logo) {
    const TColor colour = GamePlayer().SideToMove == 1 ? 0xFFFFFF : 0x000000;
    vcl::TBitmap glyph;
    if (logo) {
        glyph = *logo;
    } else if (const vcl::TBitmap* item = MainWindow().StatusGlyph(glyphItem)) {
        glyph = *item;
        glyph.Transparent = true;
    }
    SetWaitState(true, text, colour, glyph.Empty() ? nullptr : &glyph);
}

void EndWithoutLegalMove() {
    TComputerPlayer& p = GamePlayer();
    // Stalemate also ends here, as a draw, and sets MatedFlag too; after a probe
    // RequestComputerMove reads that flag and starts no real search.
    RecordGameEnd();
    if (p.IsKingInCheck(p.SideToMove))
        AnnounceCheckmate(SideIndex);
    else
        ShowCenterMessage("The game is a draw!", 18, ViewHeight() / 2 - 20, 0x80FFFF, 0, 0,
                          nullptr);
    SetWaitState(false, "", 0xFFFFFF, nullptr);
    MainWindowPort& w = MainWindow();
    w.SetButtonDown(TButton::Suggest, false);
    if (w.IsAutoPlay()) w.StopClick();
    p.MatedFlag = true;
}

// A library move: the generator's record of it goes to MoveStack[0], so
// that a double step keeps its en-passant cell and an en-passant capture
// takes its pawn. False when the library has none or it is not legal.
bool TryLibraryMove(bool suggestion) {
    TOpeningLibrary& library = OpeningLibrary();
    TMoveRecord move;
    // From stays 0 unless the library fills it in, which is how a missing book move is recognised.
    move.From = 0;
    library.ChooseBookMove(!suggestion, move);
    if (move.From == 0) return false;
    // Has to come before PlayMove and FindLegalMove, which work with board cells.
    BookSquareToCell(move);
    TMoveRecord legal;
    if (!PlayMove(move.From, move.To, true, AskPromotion) ||
        !FindLegalMove(move.From, move.To, move.Promotion, legal)) {
        if (DeveloperBuild) MainWindow().ShowMessage("Illegal move in Oplib");
        // One illegal entry closes the library; with False the caller goes on to the engine or the
        // search.
        library.CloseOpeningLibrary();
        return false;
    }
    ShowDispatchStatus(ShortString("Opening Book: " + library.Current.Name, 34), GlyphLibrary,
                       nullptr);
    GamePlayer().MoveStack[0] = legal;
    FinishComputerMove();
    return true;
}

}  // namespace

int CountLegalMoves() {
    return int(LegalMoves().size());
}

void RequestComputerMove(bool suggestion) {
    TComputerPlayer& p = GamePlayer();
    p.MatedFlag = false;
    const TPlayerInfo& mover = Players[SideIndex];
    const TPlayerInfo& opponent = Players[1 - SideIndex];
    // For a suggestion the opponent's engine counts as well, since StartComputerMove may borrow
    // it.
    if (mover.EngineIndex >= 0 || (suggestion && opponent.EngineIndex >= 0))
        ProbeMateBeforeEngineMove();
    if (!p.MatedFlag)
        StartComputerMove(suggestion, false, false);
    else
        AnnounceGameEnd();
}

void ProbeMateBeforeEngineMove() {
    TComputerPlayer& p = GamePlayer();
    // The probe is a waiting one-ply suggestion that skips the library, the engines and the status
    // text. It works on the shared player, so search depth and en-passant cells are put back
    // afterwards.
    const int depth = p.SearchDepth;
    p.SearchDepth = 1;
    const auto enPassant = p.EnPassantByPly;
    StartComputerMove(true, true, true);
    p.EnPassantByPly = enPassant;
    p.SearchDepth = depth;
    p.ProbeMode = false;
}

void StartComputerMove(bool suggestion, bool probe, bool wait) {
    TComputerPlayer& p = GamePlayer();
    MainWindowPort& w = MainWindow();
    p.ResetSearchPly();
    p.EvaluationCount = 0;
    int engine = BuiltInEngine;
    p.ClearMoveStack();
    w.Notation().setEnabled(false);

    if (!probe) {
        int depth;
        if (suggestion) {
            const TPlayerInfo& opponent = Players[1 - SideIndex];
            // A suggestion comes from the opponent's outside engine at the opponent's level if
            // there is one, else from the built-in search at depth 4.
            if (opponent.IsComputer && opponent.EngineIndex >= 0) {
                engine = opponent.EngineIndex;
                depth = opponent.Level;
            } else {
                depth = 4;
            }
        } else {
            const TPlayerInfo& mover = Players[SideIndex];
            engine = mover.EngineIndex >= 0 ? mover.EngineIndex : BuiltInEngine;
            depth = mover.Level;
        }
        p.SearchDepth = depth;
        SetPieceCursorMode(0);
        GameActive = true;
    }

    p.ProbeMode = probe;
    // Needed by FinishMove, which restores the flag after taking a suggestion back.
    SavedInCheckFlag = p.InCheckFlag;
    SuggestionActive = suggestion;
    p.MatedFlag = false;

    // Comes before every source, so that none is asked about a finished position.
    if (CountLegalMoves() == 0) {
        EndWithoutLegalMove();
        return;
    }

    if (GameOptions.UseOpenLib && !probe && TryLibraryMove(suggestion)) return;

    if (!probe) {
        const vcl::TBitmap* logo = engine >= 0 ? w.EngineLogo(engine) : nullptr;
        const int item = engine < 0 ? GlyphBuiltIn : p.SideToMove == 1 ? GlyphWhite : GlyphBlack;
        ShowDispatchStatus(" Calculating move...", item, logo);
    }

    if (engine >= 0 && !probe) {
        if (!w.EngineIsRunning(engine)) w.EngineRestart(engine);
        // The position must go out before the engine is started on it. The move is completed
        // later, so this path returns at once, even with wait set.
        w.EngineSendPositionFEN(engine, p.GetPositionFEN());
        w.EngineGo(engine, p.SearchDepth);
        return;
    }

    // ThinkThread holds one search at a time, so an earlier one is ended before it is replaced.
    EndSearchThread();
    ThinkThread = std::make_unique<TThinkThread>(w.SearchWindow());
    ThinkThread->SetPriority(TThreadPriority::tpHigher);
    ThinkThread->SetScore(0);
    ThinkThread->Start(p);

    if (!wait) return;
    while (!ThinkThread->IsDone()) {
        // Rendering keeps the 3D view alive during the wait; otherwise a short sleep keeps the
        // loop from spinning.
        if (DeviceReady() && GameOptions.GrafikMode)
            GameEngine->RenderFrame();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Taking the result here plays nothing, as FinishMove is not involved.
    ThinkThread->TakeResult(p);
    if (p.MatedFlag) AnnounceGameEnd();
}

namespace {

// Only a legal move reaches the board. FirstLegal: a move the generator does
// not list gives way to its first legal move (the built-in search stopped
// before it found one); otherwise it is refused with False.
bool FinishMove(bool firstLegal) {
    MainWindowPort& w = MainWindow();
    TComputerPlayer& p = GamePlayer();
    if (w.QuitRequested()) return true;
    if (p.MatedFlag) {
        AnnounceGameEnd();
        return true;
    }
    // The animation and WaitAndRender let time pass, and DropComputerMove may raise the number
    // meanwhile; going on would then change the new game's board.
    const unsigned game = gGameNumber;

    // Copied first, because FindLegalMove generates its list into the same MoveStack. The legal
    // record is written back to entry 0 before EngineMakeMove plays it.
    const TMoveRecord wanted = p.MoveStack[0];
    TMoveRecord legal;
    if (!FindLegalMove(wanted.From, wanted.To, wanted.Promotion, legal, !firstLegal)) {
        LogLine("FinishComputerMove: " + p.CellToSquareName(wanted.From) +
                p.CellToSquareName(wanted.To) + " is not legal here");
        if (!firstLegal) return false;
        const std::vector<TMoveRecord> moves = LegalMoves();
        if (moves.empty()) {
            SetWaitState(false, "", 0xFFFFFF, nullptr);
            return true;
        }
        legal = moves.front();
    }
    SetWaitState(true, "", 0xFFFFFF, nullptr);
    p.MoveStack[0] = legal;
    const TMoveRecord m = legal;

    TFigureMove r;
    r.From = m.From;
    r.To = m.To;
    // Kind times side gives the signed piece code: 5 for Black becomes -5 and is kept, while 0, 1
    // and 6 of either sign end as 0, no promotion.
    const int code = m.Promotion * p.EngineSide;
    r.Promotion = std::int16_t((code >= 2 && code <= 5) || (code >= -5 && code <= -2) ? code : 0);

    // With the king going to cell 97 the rook travels from 98 to 96; with the king going to 93,
    // from 91 to 94. The rook's animation is not waited for, so both figures move together.
    if (m.Castling == 1 || m.Castling == 2) {
        TFigureMove rook;
        rook.From = std::int16_t(m.Castling == 1 ? m.To + 1 : m.To - 2);
        rook.To = std::int16_t(m.Castling == 1 ? m.To - 1 : m.To + 1);
        rook.Style = 4;
        AnimateFigureMove(rook, false);
        r.Promotion = 0;
    }

    p.EngineMakeMove(0, true);
    if (!SuggestionActive) RecordMoveInNotation();

    const bool castled = m.Castling != 0;
    r.From = m.From;
    r.To = m.To;
    r.Captured = m.Captured;
    r.EnPassant = m.EnPassantCell;
    r.Style = castled && GameOptions.PhysicsOn &&
                      (IsStaticPieceSet(GameOptions.SetFigW) || !w.ButtonDown(TButton::AnimMD2))
                  ? 3
                  : 4;
    AnimateFigureMove(r, true);
    if (game != gGameNumber) return true;

    const bool view2D = !GameOptions.GrafikMode;
    if (SuggestionActive) {
        if (view2D) MoveFigureOnBoards(r, true);
        WaitAndRender(2000);
        if (game != gGameNumber) return true;
        // The views are updated while the move is still made; the 2D board is set from GameBoard
        // only after the move has been taken back.
        ApplyMoveToViews(0, view2D);
        p.EngineUnmakeMove(0);
        if (view2D) {
            w.Brett2D().SetStellung(p.GameBoard);
            w.Brett2D().RedrawAll();
        }
        p.InCheckFlag = SavedInCheckFlag;
    } else {
        MoveFigureOnBoards(r, castled || view2D);
        // EngineSide now names the side to move next, so this is the king the move may have put in
        // check.
        const int king = p.EngineSide == 1 ? p.WhiteKingCell : p.BlackKingCell;
        if (p.IsCellAttacked(king, -p.EngineSide)) {
            // The text takes the colour of the side in check.
            if (p.EngineSide == 1)
                ShowCheckMessage(1, 0xFFFFFF, 0x303030);
            else
                ShowCheckMessage(-1, 0x000000, 0xFFFFFF);
        } else {
            PlayMoveSound();
        }
        ClockRunning = true;
        CurrentMove = r;
        if (GameOptions.GrafikMode) w.RebuildFiguresFromBoard(true, false);
    }

    SetWaitState(false, "", 0xFFFFFF, nullptr);
    ShowStatusLine("", 0, 0, nullptr, false);
    // After a suggestion the turn stays with the same player.
    if (!p.MatedFlag && !SuggestionActive) NextPlayer();
    return true;
}

}  // namespace

void FinishComputerMove() {
    FinishMove(true);
}

bool FinishEngineMove() {
    return FinishMove(false);
}

void SearchDone() {
    if (gDroppingSearch || !ThinkThread) return;
    // False means there is no result to take over, so nothing is completed.
    if (!ThinkThread->TakeResult(GamePlayer())) return;
    FinishComputerMove();
}

void EndSearchThread() {
    if (!ThinkThread) return;
    // Raised around the ending, so that a SearchDone arriving meanwhile returns at once.
    gDroppingSearch = true;
    ThinkThread->Terminate();
    ThinkThread.reset();
    gDroppingSearch = false;
}

void DropComputerMove() {
    ++gGameNumber;
    EndSearchThread();
}

}  // namespace game
