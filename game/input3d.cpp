/*
 * Turns the collision hits of a mouse press in the 3D view into picking up, placing or dropping a
 * figure. OnPickResult hands the hits to HandlePick, which decides which hit counts, lets scene
 * objects react and, if input is allowed, acts on PieceCursorMode. With an empty hand PickUp runs;
 * with a figure held, PlaceInSetup or Drop runs, followed by LetGo. HeldFigure carries the choice
 * from one press to the next and is looked up again each time, because figures can be freed in
 * between.
 */
#include "game/input3d.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "chess/board2d/brett.h"
#include "chess/opening_library.h"
#include "chess/player.h"
#include "engine3d/core/particleparams.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/particles.h"
#include "engine3d/objects/terrain.h"
#include "game/board3d.h"
#include "game/environment.h"
#include "game/figure.h"
#include "game/figure_lookup.h"
#include "game/gamelog.h"
#include "game/handlers.h"
#include "game/host/mainwindowport.h"
#include "game/messages.h"
#include "game/moves.h"
#include "game/objects.h"
#include "game/options.h"
#include "game/piecesets.h"
#include "game/state.h"
#include "platform/vcl/vclcontrols.h"

namespace game {

// 0 with an empty hand, 1 while a figure is held. Change it through SetPieceCursorMode, which
// keeps the cursor shape and HeldFigure in step.
std::uint8_t PieceCursorMode = 0;
// Index into Figures, -1 for none. An index rather than a pointer, so that FigureAt can notice a
// figure that has gone.
int HeldFigure = -1;

namespace {

// Object kinds of the hits the game reads.
constexpr std::uint8_t HitMesh = 1;
constexpr std::uint8_t HitMD2 = 2;
constexpr std::uint8_t HitTerrain = 9;

// Null both for an index out of range and for an empty slot, so callers need a single test.
TFigur* FigureAt(int index) {
    if (index < 0 || index >= int(Figures.size())) return nullptr;
    return Figures[std::size_t(index)].get();
}

// Kind and index must both agree, since an index means something only within its kind. A negative
// index is a figure without a model and owns no hit.
bool OwnsHit(const TFigur& f, const TCollisionInfo& hit) {
    std::uint8_t kind = NoModel;
    const std::int32_t index = f.GetModel(kind);
    return index >= 0 && hit.Info.Kind == kind && hit.Info.Index == index;
}

// The first figure (index order) whose model the hit is, -1 none.
int HitOwner(const TCollisionInfo& hit) {
    if (hit.Info.Kind != HitMesh && hit.Info.Kind != HitMD2) return -1;
    for (std::size_t i = 0; i < Figures.size(); ++i)
        if (Figures[i] && OwnsHit(*Figures[i], hit)) return int(i);
    return -1;
}

bool IsBoardHit(const TCollisionInfo& hit) {
    return hit.Info.Kind == HitTerrain && hit.Info.Index == BoardTerrain;
}

// The square of a terrain hit after its cell was rewritten to board
// coordinates.
TBoardPos HitSquare(const TCollisionInfo& hit) {
    // Rounds to the nearest square, so a 2.9999 left over from the subtraction still gives 3,
    // where a plain cast would give 2.
    return TBoardPos{int(std::lround(hit.CellU)), int(std::lround(hit.CellV))};
}

int FigureCode(const TFigur& f) {
    return KindToPieceCode(f.GetKind(), f.GetColor());
}

// The result is left in GamePlayer().TargetCells, where PickUp and HandlePick read it straight
// after the call.
void CollectTargetsOf(const TFigur& f) {
    const TBoardPos p = f.GetBoardPos();
    GamePlayer().CollectMoveTargets(FigureCode(f), BoardPosToCell(p.X, p.Y));
}

void ClearBoardMarks() {
    if (TD3DTerrain* board = BoardSurface()) board->ClearMarks();
}

// A square of the game board and the 2D board set; the material and the
// king cells follow the board at once.
void SetSetupCell(int cell, int code) {
    SetGameBoardCell(code, cell);
    MainWindow().Brett2D().SetSquare(cell, code);
    GamePlayer().RecountBoard();
}

// Takes the figure out of every captured-row slot; True when one held it.
bool TakeOutOfCapturedRows(int figure) {
    bool found = false;
    for (auto& row : CapturedRows)
        for (auto& slot : row)
            if (slot.FigureIndex == figure) {
                slot.FigureIndex = -1;
                found = true;
            }
    return found;
}

void DragonBreathesFire() {
    TEngine& e = *GameEngine;
    TParticleSettings s;
    s.EmitterPos = TD3DVector(8.6f, 1.5f, 2.3f);
    // The x range of -5 to -2 drives the flame towards negative x, while the small y and z ranges
    // only spread it.
    s.MinVelocity = TD3DVector(-5.0f, -0.5f, -0.5f);
    s.MaxVelocity = TD3DVector(-2.0f, 0.5f, 0.5f);
    s.EmitRate = 40.0f;
    s.EmitDuration = 3.0f;
    s.ParticleLife = 2.0f;
    s.StartSize[0] = s.StartSize[1] = 2.0f;
    s.EndSize[0] = s.EndSize[1] = 15.0f;
    s.StartColor = D3DCOLORVALUE{1.0f, 0.6f, 0.0f, 1.0f};
    s.EndColor = D3DCOLORVALUE{0.1f, 0.2f, 0.0f, 0.2f};
    // Recorded, so that the next scene build removes the effect.
    const bool recording = e.RecordObjects;
    e.RecordObjects = true;
    const std::int32_t index =
        e.AddParticleStd(s, pfColorOverLife | pfSizeOverLife, "particle7.tga", 1);
    e.RecordObjects = recording;
    // The effect may not have been created; without a valid slot there is nothing to light or to
    // play a sound from.
    if (!TEngine::IsValidSlot(&e.ParticleSystems, index)) return;
    TParticlesystem& fire = *e.ParticleSystems[std::size_t(index)];
    fire.SetTransparent(true);
    fire.PlaySound("dragonbreath.wav", 0);
}

// Scene objects that answer a click, whoever is to move.
void SceneReactions(const TCollisionInfo& hit) {
    if (!GameEngine) return;
    TEngine& e = *GameEngine;
    if (GameOptions.Environment == 10 && hit.Info.Kind == HitMD2) {
        TTimedEvent& spider = TimedEvents[0];
        // Only the active event that belongs to the clicked model is touched, by resetting its
        // time.
        if (spider.Active && spider.Index == hit.Info.Index) spider.LastTime = 0;
    }
    if (GameOptions.Environment == 8 && hit.Info.Kind == HitMesh) {
        const std::int32_t cage = SceneObjectId(0), dragon = SceneObjectId(1);
        // The cage slot is checked because the object is used below; the dragon's index is merely
        // compared.
        if (cage >= 0 && hit.Info.Index == cage && TEngine::IsValidSlot(&e.D3DObjects, cage)) {
            TD3DVector nearPoint{}, farPoint{};
            e.ScreenToWorld(POINT{MouseState.X, MouseState.Y}, nearPoint, farPoint);
            // The push runs from the near point under the mouse towards the hit. Normalising it
            // first makes the strength 10 however far away the cage is.
            TD3DVector along = TD3DVector(hit.Point) - nearPoint;
            D3DXVec3Normalize(&along, &along);
            e.D3DObjects[std::size_t(cage)]->AddForceAtPos(along * 10.0f, hit.Point);
        } else if (dragon >= 0 && hit.Info.Index == dragon) {
            DragonBreathesFire();
        }
    }
    // Developer build: a middle click opens the chosen hit in the scene editor.
    if (DeveloperBuild && MouseState.MiddleDown && e.Editor && e.GetRenderObject(hit.Info.Id))
        e.Editor->GamePick(hit.Info.Id, hit.Frame, hit.Point);
}

bool InputAllowed(bool setup) {
    if (WaitingState || !DeviceReady() || IsComputerThinking()) return false;
    if (MainWindow().ButtonDown(TButton::Suggest)) return false;
    // Setting up a position skips the player test, so figures can be moved even when the side to
    // move is a computer or remote.
    if (setup) return true;
    const TPlayerInfo& p = Players[SideIndex];
    return !p.IsComputer && !p.IsRemote;
}

// Idle: the nearest hit picks a figure up.
void PickUp(const TCollisionInfo& hit0, bool setup) {
    const bool board = IsBoardHit(hit0);
    if (hit0.Info.Kind != HitMD2 && hit0.Info.Kind != HitMesh && !board) return;
    for (std::size_t i = 0; i < Figures.size(); ++i) {
        TFigur* f = Figures[i].get();
        if (!f) continue;
        // A click on the square counts as well as one on the model, so a figure can be taken by
        // the board cell it stands on.
        const bool candidate = OwnsHit(*f, hit0) || (board && f->GetBoardPos() == HitSquare(hit0));
        if (!candidate) continue;
        // In play only figures on the board that belong to a local human can be taken; the set-up
        // mode also takes those beside the board, of either colour.
        if (!setup && !(f->GetOnBoard() && IsLocalHumanSide(f->GetColor()))) continue;
        HeldFigure = int(i);
        SetPieceCursorMode(1);
        f->PlayAnimation(1, 2.0f);
        // Black's buttons follow White's six: kind 4 presses button 4 for White and button 10 for
        // Black.
        if (setup)
            MainWindow().SetSetupPieceButtonDown(f->GetKind() + (f->GetColor() == -1 ? 6 : 0),
                                                 true);
        break;
    }
    // When no figure matched, HeldFigure is still -1 and the press has no effect.
    TFigur* f = FigureAt(HeldFigure);
    if (!f) return;
    f->SetBoardPos(f->GetBoardPos());
    if (GameOptions.Lernmodus && f->GetOnBoard() && !setup) {
        f->SetThreatMark(false);
        CollectTargetsOf(*f);
        if (TD3DTerrain* surface = BoardSurface()) {
            surface->ClearMarks();
            for (const TBoardPos& t : GamePlayer().TargetCells) {
                // Targets are board squares while the terrain counts its own cells, so the offset
                // is added here and taken off again in HandlePick. With an offset of 4, square 3
                // is terrain cell 7.
                const TPos cell{t.X + BoardLayout.CellOffset.X, t.Y + BoardLayout.CellOffset.Y};
                surface->MarkCell(cell);
                surface->HighlightCell(cell);
            }
        }
    }
    if (setup) {
        const TBoardPos p = f->GetBoardPos();
        // The call comes first because it also empties the captured-row slot. A figure from such a
        // slot holds no square, so only one lifted from the board clears its cell.
        if (!TakeOutOfCapturedRows(HeldFigure) && p.X >= 0 && p.Y >= 0) {
            SetSetupCell(BoardPosToCell(p.X, p.Y), Empty);
            MainWindow().Brett2D().RedrawAll();
            Board2DOverlayDirty = true;
        }
        if (GameOptions.PhysicsOn) SnapFiguresToSquares(false);
    }
    // Physics stays off while the figure is in the hand; LetGo turns it on again if the option is
    // set.
    f->SetPhysics(false);
}

// Holding in the set-up mode: a left click on an empty square places the
// figure, any other press puts it beside the board. False when the square
// was taken (the figure stays in the hand).
bool PlaceInSetup(TFigur& f, const TCollisionInfo& chosen) {
    MainWindowPort& w = MainWindow();
    const TBoardPos sq = HitSquare(chosen);
    if (MouseState.LeftDown && IsBoardHit(chosen) && sq.X >= 0 && sq.Y >= 0) {
        const int cell = BoardPosToCell(sq.X, sq.Y);
        // The figure's own former square passes this test, because PickUp has already emptied it
        // in GameBoard.
        if (GamePlayer().GameBoard[std::size_t(cell)] != Empty) return false;
        f.SetBoardPos(sq);
        f.SetOnBoard(true);
        SetSetupCell(cell, FigureCode(f));
        PlayMoveSound();
    } else {
        // Read before PlaceCapturedFigure gives the figure a new place, since the old square still
        // has to be cleared afterwards.
        const TBoardPos from = f.GetBoardPos();
        PlaceCapturedFigure(f.Index);
        if (from.X >= 0 && from.Y >= 0) SetSetupCell(BoardPosToCell(from.X, from.Y), Empty);
    }
    for (int i = 0; i < 12; ++i) w.SetSetupPieceButtonDown(i, false);
    if (GameOptions.PhysicsOn) SnapFiguresToSquares(false);
    w.Brett2D().RedrawAll();
    Board2DOverlayDirty = true;
    return true;
}

// Holding in play: the drop tries the move and moves the figure.
void Drop(TFigur& f, const TCollisionInfo& chosen) {
    f.Restand(false);
    const TBoardPos from = f.GetBoardPos();
    const int fromCell = BoardPosToCell(from.X, from.Y);
    TBoardPos target{-1, -1};
    bool hasTarget = false;
    if (IsBoardHit(chosen)) {
        target = HitSquare(chosen);
        hasTarget = true;
    } else if (const TFigur* owner = FigureAt(HitOwner(chosen))) {
        // A click on another figure stands for its square, which is how a capture can be made by
        // clicking the victim. A hit with no owner leaves hasTarget false.
        target = owner->GetBoardPos();
        hasTarget = true;
    }
    bool played = false;
    if (hasTarget) {
        const int toCell = BoardPosToCell(target.X, target.Y);
        // The call with false runs only if the one with true has accepted the move.
        played = PlayMove(fromCell, toCell, true, AskPromotion) &&
                 PlayMove(fromCell, toCell, false, AskPromotion);
        if (played) {
            // Without animation the victim is removed and the figure set down at once. Otherwise
            // the figure walks there and RenderDelay keeps drawing until it arrives.
            if (IsStaticPieceSet(GameOptions.SetFigW) || !GameOptions.Animated) {
                if (CaptureFigureAt(target) >= 0) PlayRandomMoveSound();
                f.SetBoardPos(target);
            } else {
                f.MoveToCell(TBoardPos{target.X + BoardLayout.CellOffset.X,
                                       target.Y + BoardLayout.CellOffset.Y},
                             true, -1);
                // Both values must be set before RenderDelay starts, as they name the figure whose
                // arrival ends the wait. Frames are drawn meanwhile and figures may be freed, so
                // the played path does not use f after this point.
                AnimatedFigure = std::int8_t(f.Index);
                AnimatedModelKind = f.GetModelKind();
                RenderDelay(0);
            }
            TMoveRecord m;
            m.From = std::int16_t(fromCell);
            m.To = std::int16_t(toCell);
            CellToBookSquare(m);
            OpeningLibrary().LearnBookMove(m);
            PlayMoveSound();
            ShowCheck();
            if (GameOptions.GrafikMode) MainWindow().RebuildFiguresFromBoard(false, false);
            NextPlayer();
        }
    }
    if (!played) {
        // A promotion may have been chosen before the move was refused, so the figure's model is
        // loaded again.
        if (CurrentMove.Promotion != 0) f.ReloadModel();
        // Putting the figure back on its own square is a way to change one's mind and brings no
        // message or beep.
        if (!hasTarget || !(target == from)) {
            ShowCenterMessage("Invalid move", 14, ViewHeight() / 2, 0xFFC0C0, 0, 0, nullptr);
            vcl::MessageBeep();
        }
        f.SetBoardPos(from);
        if (GameOptions.PhysicsOn) SnapFiguresToSquares(false);
    } else {
        MoveFigureOnBoards(CurrentMove, false);
        Board2DOverlayDirty = true;
    }
    if (GameOptions.PhysicsOn) SnapFiguresToSquares(false);
    // Removes the target marks that PickUp set in learning mode, before the threats are marked for
    // the side now to move.
    ClearBoardMarks();
    MarkThreatenedPieces(GamePlayer().SideToMove);
}

void LetGo(TFigur& f) {
    if (GameOptions.PhysicsOn) f.SetPhysics(true);
    // Every lifted figure is set down, not just the held one. The mode change comes last because
    // it forgets HeldFigure.
    for (auto& other : Figures)
        if (other && other->Lifted) {
            other->Restand(false);
            other->Lifted = false;
        }
    SetPieceCursorMode(0);
}

// Takes the list by value because the terrain cells are rewritten below; the caller's hits stay as
// they were.
void HandlePick(TArrCollisionInfo hits) {
    if (!GameObjectsReady || MouseState.RightDown || hits.empty()) return;
    const bool setup = MainWindow().ButtonDown(TButton::SetPos);
    TFigur* held = PieceCursorMode == 1 ? FigureAt(HeldFigure) : nullptr;

    // Which hit counts: a figure level with the nearest hit, the board at
    // any distance while a figure is held.
    int figureHit = -1, boardHit = -1;
    float bestDistance = -1.0f;
    // Relies on the first hit being the nearest one, as does the call to PickUp further down.
    const float nearest = hits[0].Distance;
    for (std::size_t i = 0; i < hits.size(); ++i) {
        TCollisionInfo& h = hits[i];
        const int owner = HitOwner(h);
        // The held figure is left out so that it cannot be its own target when it is in the way of
        // the cursor.
        if (owner >= 0 && h.Distance <= nearest && (figureHit < 0 || h.Distance < bestDistance) &&
            !setup && !(held && owner == held->Index)) {
            figureHit = int(i);
            bestDistance = h.Distance;
        }
        if (IsBoardHit(h) && (held || h.Distance <= nearest)) boardHit = int(i);
        // Done once for each terrain hit, whether or not it is chosen, because HitSquare expects
        // board coordinates and PickUp uses the first hit.
        if (h.Info.Kind == HitTerrain) {
            h.CellU -= float(BoardLayout.CellOffset.X);
            h.CellV -= float(BoardLayout.CellOffset.Y);
        }
    }
    // Stays 0, the nearest hit, when neither board nor figure qualifies, so that scenery can still
    // react.
    int chosen = 0;
    if (boardHit >= 0 && figureHit >= 0) {
        bool target = false;
        if (held) {
            CollectTargetsOf(*held);
            const auto& cells = GamePlayer().TargetCells;
            target = std::find(cells.begin(), cells.end(),
                               HitSquare(hits[std::size_t(boardHit)])) != cells.end();
        }
        const bool boardNearer =
            hits[std::size_t(boardHit)].Distance < hits[std::size_t(figureHit)].Distance;
        // With a figure hit at 9.5 and the board at 10.0, the board wins only if its square is a
        // legal target of the held figure; this lets a drop land behind a figure that hides the
        // square.
        chosen = boardNearer || target || setup ? boardHit : figureHit;
    } else if (boardHit >= 0) {
        chosen = boardHit;
    } else if (figureHit >= 0) {
        chosen = figureHit;
    }
    const TCollisionInfo& hit = hits[std::size_t(chosen)];

    // Runs before the input check, so scenery answers even while the computer is thinking.
    SceneReactions(hit);
    if (!InputAllowed(setup)) return;

    if (PieceCursorMode == 0) {
        PickUp(hits[0], setup);
        return;
    }
    if (PieceCursorMode != 1) return;
    if (!held) {
        // The held figure is gone (the figures were freed): idle again.
        SetPieceCursorMode(0);
        return;
    }
    if (setup) {
        // Leaving here skips LetGo, so the mode stays 1 and the next press tries again.
        if (!PlaceInSetup(*held, hit)) return;
    } else {
        Drop(*held, hit);
    }
    // The drop may have rendered frames; the figure may be gone since.
    if (TFigur* f = FigureAt(HeldFigure))
        LetGo(*f);
    else
        SetPieceCursorMode(0);
}

}  // namespace

bool OnPickResult(const TArrCollisionInfo& hits) {
    try {
        // An exception is logged and goes no further than this callback, which reports true in
        // either case.
        HandlePick(hits);
    } catch (const std::exception& e) {
        LogLine(std::string("OnPickResult: ") + e.what());
    }
    return true;
}

void SetPieceCursorMode(std::uint8_t mode) {
    // While the device is not ready nothing changes, neither the mode nor HeldFigure.
    if (!DeviceReady()) return;
    if (mode == 0) {
        if (HasMainWindow()) MainWindow().SetScreenCursor(CursorHand1);
        // A figure that is still walking keeps its current animation; only a standing one is
        // switched to animation 0. This needs HeldFigure, so it comes before the reset.
        if (TFigur* f = FigureAt(HeldFigure))
            if (!f->IsMoving()) f->PlayAnimation(0, 5.0f);
        HeldFigure = -1;
    } else if (mode == 1) {
        if (HasMainWindow()) MainWindow().SetScreenCursor(CursorHand2);
    }
    PieceCursorMode = mode;
}

}  // namespace game
