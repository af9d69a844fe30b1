// The animated MD2 object: animation modes, drawing by effect or fixed
// function, the shadow copy, picking and the local box.
#include "engine3d/objects/md2.h"

#include "engine3d/core/effectbinder.h"
#include "engine3d/core/effectparams.h"
#include "engine3d/core/geometry.h"
#include "engine3d/objects/engineaccess.h"
#include "engine3d/objects/objectray.h"
#include "platform/d3dx/d3dx9effect.h"
#include "platform/d3dx/d3dx9mesh.h"
#include "platform/d3dx/meshhelpers.h"

#include <cmath>

namespace {

constexpr std::uint8_t OptionNoEffects = 1 << 5;
// In frames: a smaller change of position than this keeps the shadow copy already made.
constexpr float ShadowMove = 0.00001f;

enum : std::uint8_t {
    PhaseWrapped,
    PhaseStopped,
    PhaseHolding,
    PhaseRunning,
    PhaseBack,
    PhaseForth
};

}  // namespace

// Takes a reference on the model, given back by the destructor or SetModel. The texture index is
// only stored: SkinIndex_ stays -1 until AdoptSkin or SetTexture.
TD3DMD2::TD3DMD2(std::int32_t textureIndex, std::int32_t modelIndex, float scale,
                 std::uint8_t infoTag, std::int32_t index)
    : TRenderobject(index, 2), ModelIndex(modelIndex) {
    Info.Category = infoTag;
    TextureIndex = textureIndex;
    if (TQuakeModel* model = Model()) {
        Info.Name = model->GetName();
        model->AddRef();
    }
    TRenderobject::SetMaterial(
        MakeMaterial(MakeColorValue(0.9f, 0.9f, 0.9f, 1.0f), MakeColorValue(0.9f, 0.9f, 0.9f, 0.9f),
                     MakeColorValue(0.1f, 0.1f, 0.1f, 1.0f), MakeColorValue(0, 0, 0, 1), 5));
    Position = TD3DVector(0, 0, 0);
    Rotation = TD3DVector(0, 0, 0);
    Scale = BaseScale = TD3DVector(scale, scale, scale);
    BuildLocalBox();
    UpdateMatrix();
    TD3DMD2::Restore();
}

TD3DMD2::~TD3DMD2() {
    GiveBackSkin();
    if (TQuakeModel* model = Model()) model->Release();
    ReleaseAndClear(ShadowMesh);
}

// Clearing the index makes a second call do nothing, so a reference is given back once.
void TD3DMD2::GiveBackSkin() {
    if (GameEngine && SkinIndex_ >= 0) GameEngine->GiveBackTexture({SkinIndex_, SkinSerial_});
    SkinIndex_ = -1;
    SkinSerial_ = 0;
}

// Takes over a reference the caller has already counted; adding one here would leave the entry
// with one too many.
void TD3DMD2::AdoptSkin(std::int32_t index, std::uint64_t serial) {
    GiveBackSkin();
    SkinIndex_ = index;
    SkinSerial_ = serial;
}

void TD3DMD2::SetTexture(std::int32_t index) {
    TRenderobject::SetTexture(index);
    if (!GameEngine || TextureIndex < 0) {
        GiveBackSkin();
        return;
    }
    TTexture& t = *GameEngine->Textures[std::size_t(TextureIndex)];
    // The serial is compared as well because the slot may hold another entry by now. On a full
    // match the reference is already held, and a second one would never be given back.
    if (TextureIndex == SkinIndex_ && t.Serial == SkinSerial_) return;
    // The new reference first: the old one may be the entry's last.
    t.AddRef();
    AdoptSkin(TextureIndex, t.Serial);
}

// Looked up by index on each call, so the object keeps no model pointer that could go stale;
// callers must expect null.
TQuakeModel* TD3DMD2::Model() const {
    if (!GameEngine || !TEngine::IsValidSlot(&GameEngine->MD2Models, ModelIndex)) return nullptr;
    return GameEngine->MD2Models[std::size_t(ModelIndex)];
}

void TD3DMD2::MatchTangents() {
    // The flag belongs to the shared model, so the last object to call this decides it for the
    // others too.
    if (TQuakeModel* model = Model()) model->SetUseTangents(UseNormalMap || UseHeightMap);
}

// The box of the corners at position 0; it does not follow the animation.
void TD3DMD2::BuildLocalBox() {
    TQuakeModel* model = Model();
    if (!model) return;
    TTriangleArray triangles;
    model->GetTrianglePositions(triangles, 0);
    if (triangles.empty()) return;
    // Starting from a real corner keeps the origin out of the box when the model lies away from
    // it.
    LocalBox.Min = LocalBox.Max = triangles[0].P[0];
    for (const TTriangle& t : triangles)
        for (const TD3DVector& p : t.P) ExtendBox(LocalBox.Min, LocalBox.Max, p);
    BuildBoundingBoxLines();
}

// ---- Animation ------------------------------------------------------------------------

void TD3DMD2::Update() {
    TRenderobject::Update();
    Animate();
}

void TD3DMD2::Animate() {
    if (AnimMode == 0) return;
    // In frames: a frame time of 0.02 at speed 5 moves 0.1. Without an engine the step is 0, but
    // the mode logic and the event still run.
    const float step = float((GameEngine ? GameEngine->SmoothFrameTime : 0.0) * Speed);
    const float S = StartFrame, E = EndFrame;
    // With -1 the model takes both frames from the position; only the wrap of mode 8 names them
    // itself.
    FrameA = FrameB = -1;
    bool ended = false;
    float& p = FramePosition;
    switch (AnimMode) {
        case 1:
        case 2:
            // The test comes before the step, so the end is noticed one call late: with E 10 and a
            // step of 0.1, position 9.95 becomes 10.05 now and the next call handles the end.
            if (p < E) {
                p += step;
                AnimPhase = PhaseRunning;
            } else {
                ended = true;
                // Repeats are runs after the first: a count of 2 plays the range three times. A
                // negative count ends like 0 here.
                if (RepeatCount > 0) {
                    p = S;
                    --RepeatCount;
                } else if (AnimMode == 1) {
                    p = E;
                    AnimPhase = PhaseHolding;
                } else {
                    p = 0;
                    AnimPhase = PhaseStopped;
                    // Mode 0 returns at the top of Animate, so the event for this step is the last
                    // one.
                    AnimMode = 0;
                }
            }
            break;
        case 5:
            if (p > 0) {
                p -= step;
                AnimPhase = PhaseRunning;
            } else {
                ended = true;
                // Back to E even with no repeats left. The holding phase then lasts one step,
                // since the next call finds the position above 0 and runs down again, unless E is
                // 0.
                p = E;
                if (RepeatCount > 0)
                    --RepeatCount;
                else
                    AnimPhase = PhaseHolding;
            }
            break;
        case 6:
            if (p > S) {
                p -= step;
                AnimPhase = PhaseRunning;
            } else {
                ended = true;
                if (RepeatCount > 0) {
                    p = E;
                    --RepeatCount;
                } else {
                    p = 0;
                    AnimPhase = PhaseStopped;
                    AnimMode = 0;
                }
            }
            break;
        case 8:
            p += step;
            if (p < E + 1) {
                AnimPhase = PhaseRunning;
                // One frame past E: the last frame blends into the first.
                if (p > E) {
                    // With S 2 and E 9, position 9.4 lies between frames 9 and 2, a pair that
                    // cannot be read from the position alone.
                    FrameA = std::int32_t(std::trunc(E));
                    FrameB = std::int32_t(std::trunc(S));
                }
            } else {
                ended = true;
                // Keeps the overshoot so the loop runs evenly: S 2, E 9 and position 10.3 give
                // 2.3. A step longer than the range would still land outside it and starts at S
                // instead.
                p = p - E - 1 + S;
                if (p < S || p > E) p = S;
                AnimPhase = PhaseWrapped;
                // A negative count passes both tests and loops without end; at 0 the position
                // stays where the wrap put it.
                if (RepeatCount == 0)
                    AnimMode = 0;
                else if (RepeatCount > 0)
                    --RepeatCount;
            }
            break;
        case 4:
        case 9:
            if (AnimPhase == PhaseForth) {
                if (p < E) {
                    // Clamped to E, so the turn happens on the next call, from exactly E; the way
                    // down does the same at S.
                    p = std::fmin(p + step, E);
                } else {
                    p -= step;
                    AnimPhase = PhaseBack;
                    ended = true;
                }
            } else if (AnimPhase == PhaseBack) {
                if (p > S) {
                    p = std::fmax(p - step, S);
                } else {
                    p += step;
                    AnimPhase = PhaseForth;
                    ended = true;
                    // Mode 4 takes a negative count as finished, mode 9 does not. The count drops
                    // only after these tests, so a count of 1 gives two round trips.
                    if (AnimMode == 4 && RepeatCount <= 0) {
                        p = 0;
                        AnimPhase = PhaseStopped;
                        AnimMode = 0;
                    } else if (AnimMode == 9 && RepeatCount == 0) {
                        AnimMode = 0;
                    }
                    if (RepeatCount > 0) --RepeatCount;
                }
            }
            break;
        default:  // 3, 7, 10 and above: no stepping
            break;
    }
    // A step down can pass 0: position 0.05 less 0.1 would give -0.05, which is no frame.
    if (p < 0) p = 0;
    // Comes last, so a handler may call SetAnimation without this step overwriting what it sets.
    if (OnAnimation) OnAnimation(ended, p);
}

void TD3DMD2::SetAnimation(std::uint8_t mode, std::int32_t repeat, float start, float end,
                           float speed) {
    TQuakeModel* model = Model();
    if (!model) return;
    // A speed of 0 or less keeps the present one.
    if (speed > 0) Speed = speed;
    // The upper limit is applied before the lower one, so a model without frames, where this is
    // -1, still gets the range 0 to 0. With 40 frames, start 50 and end 20 become 39 and 20, and
    // then both 20.
    const float last = float(model->NumFrames() - 1);
    if (start > last) start = last;
    if (start < 0) start = 0;
    if (end > last) end = last;
    if (end < 0) end = 0;
    if (start > end) start = end;
    StartFrame = start;
    EndFrame = end;
    // Matters for the modes the switch leaves alone, such as 3 and 7; the others place the
    // position below.
    if (FramePosition < start || FramePosition > end) FramePosition = start;
    AnimMode = mode;
    RepeatCount = repeat;
    switch (mode) {
        case 0:
        case 1:
        case 2:
        case 8:
        case 10:
            FramePosition = start;
            AnimPhase = PhaseRunning;
            break;
        case 5:
        case 6:
            FramePosition = end;
            AnimPhase = PhaseRunning;
            break;
        case 4:
        case 9:
            FramePosition = start;
            // Modes 4 and 9 move only in the forth or back phase; with a phase left over from
            // another mode they would stand still.
            AnimPhase = PhaseForth;
            break;
        default:
            break;
    }
}

// ---- Drawing ----------------------------------------------------------------------------

std::int32_t TD3DMD2::Render() {
    TQuakeModel* model = Model();
    if (!model || !Visible || !IsVisible()) return -1;
    TEngine* engine = GameEngine;
    IDirect3DDevice9* d = EngineDevice();
    if (!d) return 0;
    std::int32_t count = 0;
    bool drawn = false;
    TEffectFile* file = !Effects.empty() && !(engine->RenderOptions & OptionNoEffects)
                            ? EffectFileAt(*engine, Effects[0])
                            : nullptr;
    // The clip transform the draw's vertices go through, for the facing
    // lists (a shortcut: off, the device culls every back face itself).
    D3DXMATRIX clip;
    TMD2Facing* facing = engine->FrameShortcuts ? &Facing : nullptr;
    if (ID3DXEffect* fx = file ? file->Effect : nullptr) {
        // Direct3D uses row vectors, so the order is world, view, projection.
        D3DXMatrixMultiply(&clip, &World, &engine->View);
        D3DXMatrixMultiply(&clip, &clip, &engine->Projection);
        PrepareEffectParams();
        // Set between preparing and binding, so that the effect receives this object's present
        // material, highlight included.
        EffectParams.Material = Material;
        BindEffectParams(*engine, &EffectParams, nullptr, false);
        if (SUCCEEDED(fx->SetTechnique(file->GetFileName().c_str()))) {
            // Set once the technique is accepted: if Begin or a pass fails after that, the
            // fixed-function path does not step in.
            drawn = true;
            UINT passes = 0;
            if (SUCCEEDED(fx->Begin(&passes, 0))) {
                for (UINT i = 0; i < passes; ++i) {
                    // A pass that did not begin must not be ended. The count adds up over the
                    // passes, so 600 vertices in two passes report 1200.
                    if (FAILED(fx->BeginPass(i))) continue;
                    count += model->RenderNoStates(FrameA, FrameB, FramePosition, facing, &clip);
                    fx->EndPass();
                }
                fx->End();
            }
        }
    }
    if (!drawn) {
        d->SetTexture(0, EngineTexture(TextureIndex));
        d->SetTransform(D3DTS_WORLD, &World);
        D3DXMATRIX view, projection;
        // Read from the device because the fixed-function draw uses its transforms, which may
        // differ from the engine's. If a read fails, clip is not filled and no facing may go with
        // it.
        const bool placed = SUCCEEDED(d->GetTransform(D3DTS_VIEW, &view)) &&
                            SUCCEEDED(d->GetTransform(D3DTS_PROJECTION, &projection));
        if (placed) {
            D3DXMatrixMultiply(&clip, &World, &view);
            D3DXMatrixMultiply(&clip, &clip, &projection);
        }
        count = model->Render(FrameA, FrameB, FramePosition, &Material, Transparency,
                              placed ? facing : nullptr, &clip);
    }
    // After the draw, while the shared mesh still shows this object's pose, and before
    // LastDrawPosition changes, since the copy compares against the position of the draw before.
    RefreshShadowCopy();
    LastDrawPosition = FramePosition;
    return count;
}

// A position-only copy of the shared mesh as it was drawn for this object.
void TD3DMD2::RefreshShadowCopy() {
    TQuakeModel* model = Model();
    if (!model || !GameEngine || !GameEngine->ShadowsOn || !CastsShadow) return;
    if (ShadowMesh && std::fabs(FramePosition - LastDrawPosition) < ShadowMove) return;
    Moved = true;
    ReleaseAndClear(ShadowMesh);
    ID3DXMesh* mesh = model->GetMesh();
    if (!mesh) return;
    // System memory and bare positions are enough, as the copy serves the shadow volume and is not
    // drawn here. After a failure the pointer is null and CreateShadowVolume returns false.
    if (FAILED(mesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM, D3DFVF_XYZ, GameEngine->Device, &ShadowMesh)))
        ShadowMesh = nullptr;
    // Balances the reference GetMesh added, also when cloning failed.
    mesh->Release();
    if (ShadowMesh && model->CleanShadowMesh) CleanMesh(ShadowMesh, kCleanWeldAll, 1.0f);
}

bool TD3DMD2::CreateShadowVolume() {
    // The copy is made by Render, so an object not yet drawn has no volume.
    if (!Model() || !Visible || !CastsShadow || !ShadowMesh) return false;
    return BuildShadowVolumes(ShadowMesh);
}

// ---- Picking ------------------------------------------------------------------------------

bool TD3DMD2::Pick(const D3DVECTOR& origin, const D3DVECTOR& point, float& u, float& v,
                   float& distance, TD3DVector& hitPoint, bool meshTest, bool ignorePickable) {
    distance = -1;
    if (!Visible || (!Pickable && !ignorePickable)) return false;
    // The ray is brought into object space, so the box and the mesh can be tested without being
    // transformed.
    const TObjectRay ray = ObjectRay(*this, origin, point);
    // From inside, a box test would only hit the walls on the way out and say nothing about the
    // figure.
    if (PointInBox(ray.Origin, LocalBox)) meshTest = true;
    bool hit = false;
    if (!meshTest) {
        // Six sides of two triangles each. A ray through the box hits on entry and exit, say at 4
        // and 7, and the smaller distance is kept.
        for (int i = 0; i < 12; ++i) {
            float tu = 0, tv = 0, td = 0;
            if (D3DXIntersectTri(&BoxTriangles[3 * i], &BoxTriangles[3 * i + 1],
                                 &BoxTriangles[3 * i + 2], &ray.Origin, &ray.Direction, &tu, &tv,
                                 &td)) {
                u = tu;
                v = tv;
                if (distance == -1 || distance > td) distance = td;
            }
        }
        hit = distance > -1;
    } else if (TQuakeModel* model = Model()) {
        if (ID3DXMesh* mesh = model->GetMesh()) {
            BOOL meshHit = FALSE;
            float d = 0;
            // The call also succeeds when the ray misses, so the hit flag has to be tested too.
            if (SUCCEEDED(D3DXIntersect(mesh, &ray.Origin, &ray.Direction, &meshHit, nullptr, &u,
                                        &v, &d, nullptr, nullptr)) &&
                meshHit) {
                hit = true;
                distance = d;
            }
            mesh->Release();
        }
    }
    if (!hit) return false;
    // The distance goes in measured in object space and comes back in world space; a scaled object
    // makes the two differ.
    WorldHit(*this, ray, distance, origin, hitPoint, distance);
    return true;
}

// ---- Model, orientation, highlight, maps, device loss -------------------------------------

void TD3DMD2::SetHighlight(bool on) {
    Highlighted = on;
    // Starts from the base material each time, so repeated calls do not add up and switching off
    // restores it; specular and power stay those of the base.
    Material = BaseMaterial;
    if (!on) return;
    Material.Diffuse = MakeColorValue(1, 1, 1, 1);
    Material.Ambient = MakeColorValue(0.8f, 0.2f, 0.2f, 0.7f);
    Material.Emissive = MakeColorValue(1, 1, 1, 1);
}

void TD3DMD2::SetOrientation(const D3DMATRIX& m) {
    RotationMatrix = m;
    UpdateMatrix();
}

void TD3DMD2::SetModel(std::int32_t index) {
    if (!GameEngine || !TEngine::IsValidSlot(&GameEngine->MD2Models, index)) return;
    // Before the index changes, because Model() finds the old model through it.
    if (TQuakeModel* old = Model()) old->Release();
    ModelIndex = index;
    Model()->AddRef();
    // The new model needs the tangent setting of this object's maps, and the box has to come from
    // its own frame 0.
    MatchTangents();
    BuildLocalBox();
    UpdateMatrix();
}

bool TD3DMD2::SetNormalMap(std::int32_t index) {
    const bool result = TRenderobject::SetNormalMap(index);
    // After the base call, which settles the map flags read here, and whatever its result.
    MatchTangents();
    return result;
}

void TD3DMD2::LoadNormalMap(const std::string& name) {
    TRenderobject::LoadNormalMap(name);
    MatchTangents();
}

HRESULT TD3DMD2::Release() {
    // The lists are made again by later draws, so Restore has nothing to do for them.
    Facing.Release();
    return FAILED(TRenderobject::Release()) ? E_FAIL : S_OK;
}

HRESULT TD3DMD2::Restore() {
    return FAILED(TRenderobject::Restore()) ? E_FAIL : S_OK;
}
