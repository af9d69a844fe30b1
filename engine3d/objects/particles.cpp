// The particle-system base: the billboard, ageing and re-emission, the
// flight of the whole system to a target, the draw loop and the system's
// own sound.
#include "engine3d/objects/particles.h"

#include "engine3d/core/engine.h"
#include "engine3d/core/geometry.h"
#include "engine3d/core/resources.h"
#include "engine3d/objects/engineaccess.h"
#include "engine3d/objects/scenery.h"
#include "engine3d/objects/simpleobj.h"
#include "engine3d/objects/sound.h"
#include "platform/base/log.h"

#include <algorithm>
#include <exception>

std::int32_t LaserShotSound = -1, HitSound = -1, PlasmaShotSound = -1;
std::int32_t FireworkSound1 = -1, FireworkSound2 = -1, FireworkSound3 = -1;

namespace {

bool EngineHasTexture(std::int32_t index) {
    return GameEngine && TEngine::IsValidSlot(&GameEngine->Textures, index);
}

// Box grows over B (the first one starts it).
void GrowBox(TBoundingBox& box, bool& first, const TBoundingBox& b) {
    // Starting from b rather than from the zeroed box keeps the world origin out of the bounds.
    if (first) {
        box = b;
        first = false;
    } else {
        ExtendBox(box.Min, box.Max, b.Min);
        ExtendBox(box.Min, box.Max, b.Max);
    }
}

// In the mirror's pass, whether a billboard within Box can give a fragment
// that the board's quad reads: one outside the mirror's frustum (a candle or
// a fire below the board lies behind the mirror) or reaching no texel read
// gives none. Elsewhere true.
bool MirrorMayShow(const TBoundingBox& box) {
    const TEngine* e = GameEngine;
    if (!e || !e->FrameShortcuts || !(e->RenderOptions & (1u << RenderMirrorPass))) return true;
    // Without an EnvMirror the frustum test alone decides.
    return e->BoxInFrustum(box) && (!e->EnvMirror || e->EnvMirror->BoxMayShow(box));
}

// Null for an index that is not a valid slot; Update tests for this before it fits a debug solid.
TSimpleObj* DebugSolid(std::int32_t index) {
    return GameEngine && TEngine::IsValidSlot(&GameEngine->SimpleObjects, index)
               ? GameEngine->SimpleObjects[std::size_t(index)]
               : nullptr;
}

}  // namespace

TParticlesystem::TParticlesystem(std::int32_t index, const D3DVECTOR& position, std::int32_t count,
                                 std::int32_t texture, std::uint8_t anchor)
    : TRenderobject(index, 12) {
    // The system's own matrix is never drawn with; its box comes from the
    // particles.
    AutoUpdateMatrix = false;
    // One image serves all the particles: the draw loops move, scale and colour it for each in
    // turn. It has to exist before Reset below, which dereferences it.
    Billboard =
        std::make_unique<TD3DImage>(index, 1.0f, 1.0f, position, TD3DVector(0, 0, 0), 0, false,
                                    false, ImageUpright, 0xFFFFFFFF, ImageAdditive, anchor, 12);
    Billboard->Batched = true;
    // The draw loops call RefreshMatrix themselves once position and scale are set.
    Billboard->AutoUpdateMatrix = false;
    TextureIndex = texture;
    SoundIndex = -1;
    if (texture >= 0) {
        Billboard->SetTexture(texture);
        TextureIndex = texture;
    }
    MoveNotifyMask = 1 | 2 | NotifyFlightOver;
    ShowBoundingBox(false);
    Pickable = false;
    Reset();
    SetPosition(position);
    // Until the first draw the bounds are a single point at the position.
    WorldBox.Min = WorldBox.Max = Position;
    WorldSphere = SphereFromBox(WorldBox);
    FlightVelocity = FlightAcceleration = TD3DVector(0, 0, 0);
    // A negative count gives an empty list, while MaxParticles keeps the number as passed. The
    // entries are default ones here; InitParticle fills them on Restart or when a particle is
    // re-emitted.
    Particles.assign(std::size_t(std::max(count, 0)), TParticle{});
    Settings.MaxParticles = count;
    // A negative life means unlimited: UpdateParticle then leaves the particle's age alone.
    Settings.ParticleLife = -1.0f;
    Age = 0;
}

TParticlesystem::~TParticlesystem() {
    Particles.clear();
    // Runs while the billboard still exists, because Release passes the call on to it. The held
    // textures go back last, once the billboard that draws with them is gone.
    TParticlesystem::Release();
    Billboard.reset();
    RemoveOwnSound();
    if (GameEngine)
        for (const auto& [index, serial] : HeldTextures_) GameEngine->GiveBackTexture({index, serial});
}

// Each call adds an entry, even for a pair already listed, and the destructor gives back one
// texture per entry.
void TParticlesystem::HoldTexture(std::int32_t index, std::uint64_t serial) {
    HeldTextures_.emplace_back(index, serial);
}

// Without an engine the step is zero, so particles neither age nor move.
float TParticlesystem::FrameSeconds() const {
    return GameEngine ? float(GameEngine->FrameTime) : 0.0f;
}

// ---- Settings ---------------------------------------------------------------------------

void TParticlesystem::Reset() {
    Billboard->SetColor(MakeColorValue(1, 1, 1, 1), true);
    Billboard->SetSpecular(false);
    StopMode = smReEmit;
}

// Only the direction is stored; the system's own matrix is not turned.
void TParticlesystem::SetRotation(const D3DVECTOR& v) {
    Direction = v;
}

void TParticlesystem::SetTexture(std::int32_t index) {
    TRenderobject::SetTexture(index);
    if (TextureIndex >= 0) Billboard->SetTexture(index);
}

// Neither value is the additive mode that the constructor gives the billboard.
void TParticlesystem::SetTransparent(bool on) {
    Billboard->SetTransparent(on ? ImageAlphaBlend : ImageOpaque);
}

void TParticlesystem::SetDriftScale(const D3DVECTOR& v) {
    DriftScale = v;
    // All particles are initialised anew and drawn at once, so those in flight are lost.
    Restart();
}

HRESULT TParticlesystem::Release() {
    if (FAILED(TRenderobject::Release())) return E_FAIL;
    if (Billboard && FAILED(Billboard->Release())) return E_FAIL;
    return S_OK;
}

HRESULT TParticlesystem::Restore() {
    if (FAILED(TRenderobject::Restore())) return E_FAIL;
    return Billboard ? Billboard->Restore() : S_OK;
}

// ---- Particles --------------------------------------------------------------------------

std::int32_t TParticlesystem::AddParticle() {
    // Growing the list can move its storage, so references to particles taken before this call
    // must not be used after it.
    Particles.push_back(TParticle{});
    return std::int32_t(Particles.size()) - 1;
}

// Returns true when the particle was removed, which shifts the later ones down: after removing 2,
// index 2 holds the former 3. In any stop mode but smStop it is initialised again in its place and
// the result is false.
bool TParticlesystem::KillParticle(std::int32_t i) {
    if (StopMode == smStop) {
        Particles.erase(Particles.begin() + i);
        return true;
    }
    InitParticle(i);
    return false;
}

// False means that the entry at i is gone and the index now belongs to the next particle. A
// re-emitted particle returns true and is not moved until the next step.
bool TParticlesystem::UpdateParticle(std::int32_t i) {
    const float dt = FrameSeconds();
    TParticle& p = Particles[std::size_t(i)];
    bool dying = false;
    // An unlimited life does not age.
    if (Settings.ParticleLife >= 0) {
        p.Age += dt;
        if (p.Age > Settings.ParticleLife) dying = true;
    }
    // A fully transparent particle dies at any age, even with unlimited life; the colour
    // 0x00FFFFFF is such a case.
    if ((p.Color >> 24) == 0) dying = true;
    // Nothing may touch p after this: once the entry is erased, p refers to the next particle or
    // to the end of the list.
    if (dying) return !KillParticle(i);
    // The position uses the velocity from before this step. With velocity 10, acceleration -10 and
    // dt 0.1 the particle moves by 1.0 and its velocity then becomes 9.
    p.Position = p.Position + p.Velocity * dt;
    p.Velocity = p.Velocity + p.Acceleration * dt;
    return true;
}

void TParticlesystem::Restart() {
    for (std::size_t i = 0; i < Particles.size(); ++i) InitParticle(std::int32_t(i));
    Render();
}

// ---- The per-frame step -----------------------------------------------------------------

void TParticlesystem::Update() {
    // Taken before the base update, which may finish the move; comparing it with the state
    // afterwards finds the one frame in which the move ended.
    const bool wasMoving = Move.Active;
    TRenderobject::Update();
    Billboard->Update();
    const float dt = FrameSeconds();
    Age += dt;
    if (wasMoving && !Move.Active && StopMode == smEndWithMove) MarkDead();
    if ((Flags & pfSystemHoming) && Settings.EmitDuration > 0) Fly(dt);
    if (Settings.EmitDuration > 0 && Age > Settings.EmitDuration && MoveNotify &&
        (MoveNotifyMask & NotifyFlightOver)) {
        // Cleared so that the end is reported once, and before the call, so that a handler which
        // sets the bit again keeps it. While no handler is set the bit stays, and one installed
        // later is still told.
        MoveNotifyMask &= std::uint8_t(~NotifyFlightOver);
        MoveNotify(MoveEventFlightOver, Info.Index, nullptr);
    }
    // Comes after ageing and flight, so it works with this frame's Age and Position.
    Emit();
    if (ShowBox)
        if (TSimpleObj* box = DebugSolid(DebugBoxIndex)) FitObjectToBoxRec(box, WorldBox);
    // The scale passed is the diameter: a radius of 1.5 gives 3.
    if (ShowSphere)
        if (TSimpleObj* sphere = DebugSolid(DebugSphereIndex))
            SetObjectPosScale(sphere, WorldSphere.Center, 2 * WorldSphere.Radius);
}

// When no target object can be decoded, TargetOffset alone is the target, taken as a world point,
// and the box stays a default one.
TD3DVector TParticlesystem::TargetPoint(TBoundingBox* box) const {
    TObjectInfo info;
    TD3DVector target(0, 0, 0);
    if (box) *box = TBoundingBox{};
    if (Settings.TargetId > 0 && GameEngine &&
        GameEngine->DecodeObjectId(Settings.TargetId, info)) {
        target = info.Position;
        if (box) *box = info.Box;
    }
    return target + Settings.TargetOffset;
}

// The handler decides whether it is told again: returning false clears the bit, returning true
// repeats the call in each frame that finds the point inside the box.
void TParticlesystem::NotifyTargetBox(const D3DVECTOR& p, const TBoundingBox& box) {
    if (!MoveNotify || !(MoveNotifyMask & NotifyTargetReached) || !PointInBox(p, box)) return;
    if (!MoveNotify(MoveEventTargetReached, Info.Index, nullptr))
        MoveNotifyMask &= std::uint8_t(~NotifyTargetReached);
}

// The constant acceleration that brings the system onto the target when the
// flight time runs out, computed anew each frame so that it follows a moving
// target. Within the last step (and after it) the quotient would blow up:
// the system flies on with its last motion.
void TParticlesystem::Fly(float dt) {
    TBoundingBox box;
    const TD3DVector target = TargetPoint(&box);
    // Update has already added dt to Age, so r is the time left after this step.
    const double r = double(Settings.EmitDuration) - Age;
    SetPosition(Position + FlightVelocity * dt);
    FlightVelocity = FlightVelocity + FlightAcceleration * dt;
    if (r > dt) {
        const TD3DVector d = target - Position;
        // Solves d = v r + a r^2 / 2 for a. With 10 units to go, no velocity and 2 seconds left, a
        // = 10 * 2 / 4 = 5, and 5 * 4 / 2 covers the 10.
        FlightAcceleration = (d - FlightVelocity * float(r)) * float(2.0 / (r * r));
    }
    NotifyTargetBox(Position, box);
}

bool TParticlesystem::WritesDepth() const {
    return Billboard && Billboard->BlendMode == ImageOpaque;
}

// ---- Drawing ----------------------------------------------------------------------------

std::int32_t TParticlesystem::Render() {
    // A system without a usable texture ends here, before BeginDraw, so no draw is left open.
    if (TextureIndex < 0 || !EngineHasTexture(TextureIndex)) {
        MarkDead();
        return 0;
    }
    std::int32_t count = 0;
    TBoundingBox box{};
    bool first = true;
    Billboard->BeginDraw();
    IDirect3DDevice9* device = GameEngine ? GameEngine->Device : nullptr;
    TBillboardClipView clip;
    // Must precede the first ClipBillboard call, which overwrites the scissor state that clip
    // keeps for restoring after the loop.
    const bool clipping = ClipReady(device, clip);
    for (const TParticle& p : Particles) {
        Billboard->SetPosition(p.Position);
        // Half the size goes in as the scale, so a particle of size 2 is drawn at scale 1.
        // DrawKind passes the full size instead.
        Billboard->SetScale(D3DVECTOR{p.Size[0] / 2, p.Size[1] / 2, 1});
        Billboard->SetRotation(D3DVECTOR{0, 0, p.Spin});
        Billboard->RefreshMatrix();
        // Grown before the visibility tests, so the bounds also cover particles that are not
        // drawn; otherwise a system out of view would shrink to a point.
        GrowBox(box, first, Billboard->WorldBox);
        if (Billboard->IsVisible() && MirrorMayShow(Billboard->WorldBox)) {
            // Has to come before ClipBillboard, which reads the alpha from the billboard's
            // vertices.
            Billboard->SetColorARGB(p.Color, false);
            if (clipping && !ClipBillboard(device, clip)) continue;
            count += Billboard->Render();
        }
    }
    // Puts back the scissor state read before the loop; otherwise the last particle's rectangle
    // would cut whatever is drawn next.
    if (clipping) {
        device->SetScissorRect(&clip.Scissor);
        device->SetRenderState(D3DRS_SCISSORTESTENABLE, clip.ScissorOn);
    }
    Billboard->EndDraw();
    SetDrawnBounds(!first, box);
    return count;
}

bool TParticlesystem::ClipReady(IDirect3DDevice9* device, TBillboardClipView& view) {
    // The rectangle is worked out for filled quads whose alpha follows from the texture stage
    // states, so effects and wireframe are drawn without it.
    if (!device || !GameEngine || !GameEngine->FrameShortcuts || Billboard->UseEffect() ||
        Billboard->Wireframe)
        return false;
    view.Read(device);
    return view.Usable;
}

const TPassableTexels* TParticlesystem::ClipTexels(IDirect3DTexture9* texture) {
    if (!texture) return nullptr;
    for (const auto& t : ClipTexels_)
        if (t->Holds(texture)) return t.get();
    // A texture that could not be read is remembered by address, so the read is not tried again
    // for every particle; its billboards are drawn whole.
    if (std::find(ClipUnreadable_.begin(), ClipUnreadable_.end(), texture) != ClipUnreadable_.end())
        return nullptr;
    // The alpha is read once per texture: the particles' textures come from
    // files and are not written afterwards. A system shows one or two.
    auto t = std::make_unique<TPassableTexels>();
    if (!t->Read(texture)) {
        if (ClipUnreadable_.size() >= 4) ClipUnreadable_.erase(ClipUnreadable_.begin());
        ClipUnreadable_.push_back(texture);
        return nullptr;
    }
    // At most four are kept and the oldest goes first. The entries are held by pointer, so growth
    // of the list does not move them, but a returned pointer ends with its entry.
    if (ClipTexels_.size() >= 4) ClipTexels_.erase(ClipTexels_.begin());
    ClipTexels_.push_back(std::move(t));
    return ClipTexels_.back().get();
}

// False means that the caller must skip this billboard. Texture, matrix and colour must already be
// set, since all three are read here; the alpha of corner 0 stands for the whole quad.
bool TParticlesystem::ClipBillboard(IDirect3DDevice9* device, const TBillboardClipView& view) {
    RECT r{};
    const TPassableTexels* texels = ClipTexels(EngineTexture(Billboard->TextureIndex));
    const TBillboardClip how =
        texels ? BillboardClipRect(*texels, view, Billboard->World, Billboard->Vertices,
                                   std::uint8_t(Billboard->Vertices[0].Diffuse >> 24), r)
               : TBillboardClip::Whole;
    if (how == TBillboardClip::Nothing) return false;
    // Only the pixels that can pass the alpha test are rasterised.
    device->SetScissorRect(how == TBillboardClip::Rect ? &r : &view.Scissor);
    device->SetRenderState(D3DRS_SCISSORTESTENABLE,
                           how == TBillboardClip::Rect ? TRUE : DWORD(view.ScissorOn));
    return true;
}

void TParticlesystem::SetDrawnBounds(bool any, const TBoundingBox& box) {
    WorldBox = box;
    if (!any) WorldBox.Min = WorldBox.Max = Position;
    WorldSphere = SphereFromBox(WorldBox);
}

// The draw loop for systems whose particles differ in position base, colour, texture or scale, as
// how and adjust direct.
std::int32_t TParticlesystem::DrawKind(const TKindDraw& how, const TDrawAdjust& adjust) {
    if (how.NeedTexture && (TextureIndex < 0 || !EngineHasTexture(TextureIndex))) {
        MarkDead();
        return 0;
    }
    const TD3DVector origin = how.Relative ? Position : TD3DVector(0, 0, 0);
    std::int32_t count = 0;
    TBoundingBox box{};
    bool first = true;
    std::int32_t texture = 0;
    bool anyTexture = false;
    Billboard->BeginDraw();
    Billboard->SetRotation(D3DVECTOR{0, 0, 0});
    IDirect3DDevice9* device = GameEngine ? GameEngine->Device : nullptr;
    TBillboardClipView clip;
    const bool clipping = ClipReady(device, clip);
    for (std::size_t i = 0; i < Particles.size(); ++i) {
        TParticle& p = Particles[i];
        TD3DVector scale(p.Size[0], p.Size[1], 1);
        // The hook may change both the particle and its scale, and the changes show in this same
        // draw. It must not add or remove particles, as p refers into the list.
        if (adjust) adjust(i, p, scale);
        Billboard->SetPosition(origin + p.Position);
        Billboard->SetScale(scale);
        Billboard->RefreshMatrix();
        GrowBox(box, first, Billboard->WorldBox);
        if (how.Colours) Billboard->SetColorARGB(p.Color, false);
        // Sets the texture only when it changes: particles with textures 0, 0, 3 cause two calls.
        // The flag is needed because texture starts at 0, which a first particle may really use.
        // It precedes the clip, which looks the texture up through the billboard.
        if (how.Textures && (!anyTexture || p.Texture != texture)) {
            texture = p.Texture;
            anyTexture = true;
            Billboard->SetTexture(texture);
        }
        if (!MirrorMayShow(Billboard->WorldBox)) continue;
        if (clipping && !ClipBillboard(device, clip)) continue;
        // A negative result from Render must not lower the count.
        count += std::max(Billboard->Render(), 0);
    }
    if (clipping) {
        device->SetScissorRect(&clip.Scissor);
        device->SetRenderState(D3DRS_SCISSORTESTENABLE, clip.ScissorOn);
    }
    Billboard->EndDraw();
    SetDrawnBounds(!first, box);
    return count;
}

// The index advances only when step returns false; true says that step removed the particle
// itself. With A, B, C and A removed, i stays 0 and B comes next. The size is read afresh each
// round, so particles appended by step are visited too.
void TParticlesystem::EachParticle(const std::function<bool(std::int32_t)>& step) {
    std::int32_t i = 0;
    while (i < std::int32_t(Particles.size())) {
        if (!UpdateParticle(i)) continue;  // removed: index I holds the next one
        if (!step(i)) ++i;
    }
    if (Particles.empty()) MarkDead();
}

// ---- The system's own sound ---------------------------------------------------------------

// Only the sound this system made: a slot that has since gone to another
// sound keeps it.
void TParticlesystem::RemoveOwnSound() {
    if (SoundIndex >= 0 && GameEngine && TEngine::IsValidSlot(&GameEngine->Sounds, SoundIndex) &&
        GameEngine->Sounds[std::size_t(SoundIndex)]->Info.Number == SoundNumber)
        GameEngine->RemoveObject(19, SoundIndex);
    // Forgotten even when nothing was removed, so a slot taken over by another sound is not looked
    // at again.
    SoundIndex = -1;
    SoundNumber = -1;
}

void TParticlesystem::PlaySound(const std::string& name, std::int32_t volume) {
    RemoveOwnSound();
    if (!GameEngine) return;
    const std::int32_t index = GameEngine->AddSound(name, 0);
    if (index < 0) return;
    TD3DSound* sound = GameEngine->Sounds[std::size_t(index)];
    // Recorded before Play, so that a sound whose play throws still belongs to the system and is
    // removed with it.
    SoundIndex = index;
    SoundNumber = sound->Info.Number;
    try {
        sound->Play(true, true, volume);
    } catch (const std::exception& e) {
        // The game sets its effects up with this: a refused play must not
        // end the set-up.
        OutputDebugString("PlaySound " + name + ": " + e.what());
    }
}
