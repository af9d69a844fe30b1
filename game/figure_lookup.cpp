/*
 * Keeps the list of figures and answers questions about it: it adds figures, swaps the models of
 * one colour for another piece set, finds the figure on a square and plays the move sounds. It
 * also moves the held figure under the mouse. For that, UpdateHover casts a ray into the scene and
 * chooses between the board's terrain, another figure and the table, and HoverOverBoard settles
 * what happens when the held figure is above another one. Figures is the shared state; its entries
 * may be null, and a figure's place in it is the number the other functions use.
 */
#include "game/figure_lookup.h"

#include "engine3d/core/engine.h"
#include "engine3d/core/geometry.h"
#include "engine3d/core/random.h"
#include "engine3d/objects/models.h"
#include "game/environment.h"
#include "game/figure.h"
#include "game/figure_models.h"
#include "game/handlers.h"
#include "game/host/mainwindowport.h"
#include "game/input3d.h"
#include "game/messages.h"
#include "game/objects.h"
#include "game/options.h"
#include "game/physics.h"
#include "game/piecesets.h"
#include "game/state.h"
#include "platform/base/pascal.h"

namespace game {

int AddFigure(std::uint8_t kind, int colour, TBoardPos home) {
    if (!DeviceReady()) return -1;
    Figures.push_back(nullptr);
    const int n = int(Figures.size()) - 1;
    Figures.back() = std::make_unique<TFigur>(home, kind);
    TFigur& f = *Figures.back();
    // Handlers, number and colour are set after the reset, so that it cannot wipe them.
    f.ResetState();
    f.OnArrive = FigureArrived;
    f.OnNear = FigureNearTarget;
    f.Index = n;
    f.SetColor(colour);
    return n;
}

bool ChangePieceSet(std::uint8_t set, int colour, bool force) {
    std::uint8_t& current = colour == 1 ? GameOptions.SetFigW : GameOptions.SetFigS;
    // Choosing the set already in use does nothing and reports false. Force rebuilds the models
    // all the same.
    if (current == set && !force) return false;
    if (DeviceReady()) {
        // Physics goes before the models are removed and is created again at the end, when the new
        // models exist.
        DestroyScenePhysics();
        // The old models' skins go back once the new ones have taken theirs,
        // so that a skin both sets show stays loaded.
        TEngine::TTextureRefs oldSkins;
        // The engine's former pointer is kept and put back before the new models are made. It must
        // not stay on oldSkins, which lives on this stack frame.
        TEngine::TTextureRefs* const outer = GameEngine->DeferredTextureRefs;
        GameEngine->DeferredTextureRefs = &oldSkins;
        for (auto& f : Figures) {
            if (!f || f->GetColor() != colour) continue;
            // The effects linked to the old model go with it.
            f->ClearEffects();
            std::uint8_t modelKind = NoModel;
            const std::int32_t index = f->GetModel(modelKind);
            if (index >= 0) GameEngine->RemoveObject(modelKind, index);
            f->ClearModelRefs();
        }
        GameEngine->DeferredTextureRefs = outer;
        for (std::size_t i = 0; i < Figures.size(); ++i) {
            TFigur* f = Figures[i].get();
            // The new set is passed along because the option behind current still holds the old
            // one until the end.
            if (f && f->GetColor() == colour) CreateFigureModel(int(i), set, f->GetKind(), colour);
        }
        GameEngine->ReleaseTextureRefs(oldSkins);
        // Physics is switched off in the options themselves, so going back to a static set later
        // does not switch it on again.
        if (!IsStaticPieceSet(set) && !MainWindow().ButtonDown(TButton::AnimMD2) &&
            !GameOptions.UseODEAnim)
            GameOptions.PhysicsOn = false;
        if (GameOptions.PhysicsOn) CreateScenePhysics();
    }
    // Also reached without a device: the choice is stored although no model was changed.
    current = set;
    return true;
}

// The search runs to the end of the list, so if two figures share a square the later one is
// returned. An empty square gives the default TFigureInfo.
TFigureInfo FindFigureAt(TBoardPos pos) {
    TFigureInfo result;
    for (std::size_t i = 0; i < Figures.size(); ++i) {
        const TFigur* f = Figures[i].get();
        if (!f || !(f->GetBoardPos() == pos)) continue;
        result.Kind = f->GetKind();
        result.Index = int(i);
        result.Colour = f->GetColor();
    }
    return result;
}

void PlayGameSound(std::int32_t sound, bool restart, bool loop) {
    if (!GameOptions.SoundOn || !GameEngine) return;
    GameEngine->PlaySound(sound, restart, loop, 0);
}

void PlayMoveSound() {
    if (!IsStaticPieceSet(GameOptions.SetFigW)) return;
    const std::int32_t sound = GameOptions.TexBrett == 1   ? Move1Sound
                               : GameOptions.TexBrett == 5 ? Move2Sound
                                                           : Move3Sound;
    PlayGameSound(sound, true, false);
}

// Meant for 0 to 100, split into near thirds: 33 gives the first sound, 34 and 66 the second, 67
// the third.
std::int32_t RandomMoveSound(std::int64_t r) {
    return r < 34 ? Move1Sound : r < 67 ? Move2Sound : Move3Sound;
}

void PlayRandomMoveSound() {
    if (!IsStaticPieceSet(GameOptions.SetFigW)) return;
    PlayGameSound(RandomMoveSound(Round(Random() * 100.0)), true, false);
}

namespace {

bool IsFigureHit(const TFigur& f, const TCollisionInfo& hit) {
    std::uint8_t kind = NoModel;
    const std::int32_t index = f.GetModel(kind);
    // Indexes count within one kind of model, so the kind must match too. A figure without a model
    // has a negative index and is never hit.
    return index >= 0 && hit.Info.Kind == kind && hit.Info.Index == index;
}

bool IsTableOrBoardModel(const TCollisionInfo& hit) {
    return hit.Info.Id == TableObject.Id || (hit.Info.Kind == 1 && hit.Info.Index == BoardModel);
}

// A figure raised by an earlier hover stands on its square again.
void PutBack(TFigur& f) {
    if (!f.Lifted) return;
    f.Restand(false);
    f.Lifted = false;
}

void HoverOverBoard(TFigur& held, const TD3DVector& p, bool setup) {
    held.SetPosition(p);
    for (auto& owned : Figures) {
        if (!owned) continue;
        TFigur& f = *owned;
        PutBack(f);
        if (&f == &held) continue;
        // F stands under the held figure in x and z.
        TBoundingBox a = held.GetPhysicsBox();
        // Stretching one box down and the other up by 100 takes height out of the test, leaving
        // the overlap in x and z.
        a.MinY -= 100;
        TBoundingBox b = f.GetPhysicsBox();
        b.MaxY += 100;
        if (!BoxesIntersect(a, b)) continue;
        // Over its own colour, or in set-up, the held figure is placed 0.1 above the other's top.
        // Over an opponent without physics the opponent rises instead: a held figure 2 high at
        // height 0 sends it to 2.2.
        if (f.GetColor() == held.GetColor() || setup) {
            held.SetPosition(TD3DVector(p.x, f.GetWorldBox().MaxY + 0.1f, p.z));
        } else if (!GameOptions.PhysicsOn) {
            held.SetPosition(p);
            const TD3DVector fp = f.GetPosition();
            f.SetPosition(TD3DVector(fp.x, p.y + 1.1f * held.GetSize().y, fp.z));
            f.Lifted = true;
        }
    }
}

// The figure whose model the hit names, else null.
TFigur* FigureOfHit(const TCollisionInfo& hit) {
    for (auto& f : Figures)
        if (f && IsFigureHit(*f, hit)) return f.get();
    return nullptr;
}

}  // namespace

void UpdateHover(const D3DXVECTOR3& rayStart, const D3DXVECTOR3& rayEnd) {
    if (!GameObjectsReady || !DeviceReady() || PieceCursorMode != 1) return;
    if (HeldFigure < 0 || std::size_t(HeldFigure) >= Figures.size() || !Figures[HeldFigure]) return;
    const bool setup = MainWindow().ButtonDown(TButton::SetPos);
    // White's set decides for both colours: animated figures walk when dropped.
    if (!IsStaticPieceSet(GameOptions.SetFigW) && GameOptions.Animated && !setup) return;
    TFigur& held = *Figures[HeldFigure];

    // A bit mask by object kind: bits 1 and 9 make 514, and set-up adds bit 2 for 518.
    std::uint32_t kinds = (1u << 1) | (1u << 9);
    if (setup) kinds |= 1u << 2;
    std::uint8_t heldKind = NoModel;
    const std::int32_t heldIndex = held.GetModel(heldKind);
    TD3DVector hitPoint, second;
    GameEngine->PickRay(kinds, rayStart, rayEnd, hitPoint, second, 200.0f, false, false,
                        std::int16_t(heldIndex), heldKind);
    const TArrCollisionInfo& hits = GameEngine->PickHits;
    if (hits.empty()) return;

    const TCollisionInfo* boardHit = nullptr;
    for (const TCollisionInfo& hit : hits)
        if (hit.Info.Kind == 9 && hit.Info.Index == BoardTerrain) boardHit = &hit;
    if (boardHit) {
        HoverOverBoard(held, boardHit->Point, setup);
        return;
    }

    const TCollisionInfo& nearest = hits.front();
    if (GameOptions.PhysicsOn && held.GetOnBoard() && !IsTableOrBoardModel(nearest)) {
        if (!setup) return;
        // Set-up: on top of the figure under the mouse, else on the hit point.
        TD3DVector p = nearest.Point;
        if (TFigur* under = FigureOfHit(nearest); under && under != &held)
            p.y = under->GetPosition().y + 1.1f * under->GetSize().y;
        held.SetPosition(p);
        return;
    }

    TD3DVector p = nearest.Point;
    if (IsTableOrBoardModel(nearest) && BoardModel != -1 &&
        TEngine::IsValidSlot(&GameEngine->D3DObjects, BoardModel))
        p.y = GameEngine->D3DObjects[std::size_t(BoardModel)]->WorldBox.MaxY;
    held.SetPosition(p);
    for (auto& owned : Figures) {
        if (!owned) continue;
        TFigur& f = *owned;
        // Off the board too, figures raised by an earlier hover have to come down again, or an
        // opponent would stay in the air.
        PutBack(f);
        if (&f != &held && IsFigureHit(f, nearest))
            held.SetPosition(TD3DVector(p.x, f.GetPosition().y + 1.1f * f.GetSize().y, p.z));
    }
}

}  // namespace game
