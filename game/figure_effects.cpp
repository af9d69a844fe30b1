// The animated sets' effects. Each is a particle system of the engine, made
// by kind code (AddParticleSystem with a template record) or as the
// configurable emitter (AddParticleStd); the values are the sets' own, in
// units of the figure's Scale s.
#include "game/figure_effects.h"

#include <algorithm>
#include <cmath>

#include "engine3d/core/engine.h"
#include "engine3d/objects/particles.h"
#include "engine3d/objects/terrain.h"
#include "game/board3d.h"
#include "game/environment.h"
#include "game/figure.h"
#include "game/figure_lookup.h"
#include "game/handlers.h"
#include "game/messages.h"
#include "game/options.h"

namespace game {

std::int32_t FootDustSystem = -1;
// Not owned here. Whoever sets it keeps the vector alive and sets it back to null before the
// vector goes, since Note appends through this pointer whenever it is not null.
std::vector<TParticleRequest>* ParticleRequests = nullptr;

namespace {

constexpr std::uint8_t KeepWhenDone = 0;    // smReEmit
constexpr std::uint8_t RemoveWhenDone = 1;  // smStop
constexpr std::uint8_t Fading = pfColorOverLife | pfSizeOverLife;

// A negative number, one past the end and an empty slot all give null, so callers can pass an
// unchecked index and test the pointer alone. The sign test comes first because the cast would
// turn -1 into a huge number.
TFigur* FigureAt(int i) {
    if (i < 0 || std::size_t(i) >= Figures.size()) return nullptr;
    return Figures[std::size_t(i)].get();
}

// Takes a factory's answer as it comes: an index that is no valid slot gives null, and so does a
// closed engine.
TParticlesystem* System(std::int32_t index) {
    if (!GameEngine || !TEngine::IsValidSlot(&GameEngine->ParticleSystems, index)) return nullptr;
    return GameEngine->ParticleSystems[std::size_t(index)];
}

// Runs after the factory has answered, so the entry carries the index it gave. A refused request
// is recorded too, with whatever index came back.
void Note(TParticleRequest request, std::int32_t index) {
    if (!ParticleRequests) return;
    request.Index = index;
    ParticleRequests->push_back(std::move(request));
}

// GameEngine is used without a null test, so the public functions ask DeviceReady before they get
// here. The request is filled in before the factory runs and thus shows the parameters as they
// were asked for.
std::int32_t AddKind(const D3DVECTOR& position, std::uint8_t kind, std::uint8_t endMode,
                     const TParticleParams* params = nullptr) {
    TParticleRequest r;
    r.Position = position;
    r.Kind = kind;
    r.EndMode = endMode;
    r.HasParams = params != nullptr;
    if (params) r.Params = *params;
    // The factory may write the count back into its copy.
    TParticleParams copy = r.Params;
    // Without a record the factory gets a null pointer and not a default record. HasParams keeps
    // that difference visible in the noted request.
    const std::int32_t index =
        GameEngine->AddParticleSystem(position, kind, endMode, params ? &copy : nullptr, -1.0f);
    Note(std::move(r), index);
    return index;
}

// Works on a copy, so the caller's colour stays as it was. A red of -0.5 becomes 0 and an alpha of
// 5 becomes 1.
D3DCOLORVALUE Clamped(D3DCOLORVALUE c) {
    for (float* v : {&c.r, &c.g, &c.b, &c.a}) *v = std::clamp(*v, 0.0f, 1.0f);
    return c;
}

// Settings come by value because the colours are changed here. The noted request holds the clamped
// colours, the same ones the engine receives, and not the numbers written at the call.
std::int32_t AddStd(TParticleSettings s, std::uint8_t flags, const std::string& texture,
                    std::uint8_t imageCode = 1) {
    // Colours beyond 0..1 would saturate early in the fade.
    s.StartColor = Clamped(s.StartColor);
    s.EndColor = Clamped(s.EndColor);
    TParticleRequest r;
    r.Standard = true;
    r.Settings = s;
    r.Flags = flags;
    r.Texture = texture;
    r.ImageCode = imageCode;
    const std::int32_t index = GameEngine->AddParticleStd(s, flags, texture, imageCode);
    Note(std::move(r), index);
    return index;
}

// Links the system to the figure as an effect of object kind 12, the kind Attack looks for when it
// hides the knight's trail. A negative index means that no system was made, and nothing is linked.
void RecordP0(TFigur& f, std::int32_t index) {
    if (index > -1) f.AddEffect(12, index, TD3DVector(0, 0, 0), "p0", false);
}

TD3DVector Extent(const TBoundingBox& b) {
    return TD3DVector(b.Max) - TD3DVector(b.Min);
}

TD3DVector Centre(const TBoundingBox& b) {
    return (TD3DVector(b.Max) + TD3DVector(b.Min)) * 0.5f;
}

// Box.Min + Fraction (per axis) of the box's extent.
TD3DVector InBox(const TBoundingBox& b, const TD3DVector& fraction) {
    const TD3DVector e = Extent(b);
    // With MinX 2 and MaxX 4, a fraction of 0.8 gives 2 + 0.8 * 2 = 3.6. A fraction of 0 is the
    // low side of the box and 1 the high side.
    return TD3DVector(b.MinX + fraction.x * e.x, b.MinY + fraction.y * e.y,
                      b.MinZ + fraction.z * e.z);
}

// A point of the figure's world box taken round with the figure's turn.
TD3DVector TurnedBoxPoint(const TFigur& f, const TBoundingBox& box, const TD3DVector& fraction) {
    // The turn has to go about the figure's own position, not the world's origin, so the position
    // is taken off before the rotation and added again after it.
    const TD3DVector local = InBox(box, fraction) - f.Position;
    TD3DVector turned;
    D3DXVec3TransformNormal(&turned, &local, &f.RotationMatrix);
    return turned + f.Position;
}

// Finds the yaw that points the figure's x axis at the target. A target along +x gives 0, one
// along +z gives -pi/2 and one along -z gives +pi/2. Pitch and roll are passed through unchanged.
void FaceTarget(TFigur& f) {
    TD3DVector d = f.MoveRecord.TargetPos - f.Position;
    const float length = D3DXVec3Length(&d);
    // On the target itself there is no direction to face; the figure keeps its rotation and the
    // division by zero is avoided.
    if (length <= 0) return;
    d = d * (1.0f / length);
    // Rounding can leave d.x a hair beyond 1, where acos would return NaN. Since acos yields 0 to
    // pi, the sign of z has to choose the side afterwards.
    float yaw = std::acos(std::clamp(d.x, -1.0f, 1.0f));
    if (d.z > 0) yaw = -yaw;
    f.SetRotation(TD3DVector(f.Rotation.x, yaw, f.Rotation.z));
}

// Two equal points give the zero vector instead of a division by zero.
TD3DVector UnitFromTo(const TD3DVector& a, const TD3DVector& b) {
    TD3DVector d = b - a;
    const float length = D3DXVec3Length(&d);
    return length > 0 ? d * (1.0f / length) : TD3DVector(0, 0, 0);
}

// Two cannons beside the attacker, each aimed at its point on the victim.
struct TCannons {
    std::uint8_t Kind;
    D3DCOLOR Colour;
    float ShotSize;     // times s
    TD3DVector Gun[2];  // in the figure's frame, x and y times s
    float AimX[2];      // times s
};

// Needs the attacker already turned to its victim, because guns and aims are both offsets that
// TurnWithFigure takes round with the current rotation. Both shots are linked to the attacker.
void FireCannons(TFigur& a, const TCannons& c, const TBoundingBox& victimBox, float victimHeight) {
    const float s = a.Scale;
    for (int g = 0; g < 2; ++g) {
        // With s = 2 a gun at (-0.18, 0.45, 0.05) lies at (-0.36, 0.9, 0.05) before the turn; the
        // forward distance z is not scaled.
        const TD3DVector gun =
            a.Position + TurnWithFigure(a, TD3DVector(c.Gun[g].x * s, c.Gun[g].y * s, c.Gun[g].z));
        // The aim lies at 0.3 of the victim's height, so a victim 2 high is aimed at 0.6 above the
        // target position. The sideways part is turned with the attacker and so is left or right
        // as the attacker sees it.
        const TD3DVector aim = a.MoveRecord.TargetPos +
                               TurnWithFigure(a, TD3DVector(c.AimX[g] * s, 0.3f * victimHeight, 0));
        TParticleParams p;
        p.Direction = UnitFromTo(gun, aim);
        p.Target = victimBox.Min;
        p.TargetCorner = victimBox.Max;
        p.Colour = c.Colour;
        p.ValueD = p.ValueE = c.ShotSize * s;
        RecordP0(a, AddKind(gun, c.Kind, KeepWhenDone, &p));
    }
}

// The storm of set 7's queen over its victim, with its thunder.
void Thunderstorm(const TFigur& a, const TFigur& v, float attackerHeight) {
    const float s = a.Scale;
    // The height comes from the attacker, not the victim: an attacker 2 high puts the cloud 3
    // above the victim's position. The cloud, the rain and the flashes are all placed from this
    // point.
    const TD3DVector c = v.Position + TD3DVector(0, 1.5f * attackerHeight, 0);
    AddStd({.EmitterPos = c,
            .EmitRadius = 0.1f * s,
            .EmitRate = 3,
            .EmitDuration = 8,
            .ParticleLife = 5,
            .StartSize = {2 * s, s},
            .EndSize = {3 * s, s},
            .StartColor = {1, 1, 1, 0.5f},
            .EndColor = {0.7f, 0.7f, 0.7f, 5}},
           Fading, "smoke2.tga");
    // The rain starts a little under the cloud's centre and is driven down by an acceleration that
    // grows with the scale, so that larger figures get faster rain over their longer fall.
    AddStd({.EmitterPos = c - TD3DVector(0, 0.2f, 0),
            .EmitRadius = 0.5f * s,
            .Acceleration = TD3DVector(0, -11 * s, 0),
            .EmitRate = 50,
            .EmitDuration = 6,
            .ParticleLife = 1,
            .StartSize = {0.05f * s, 0.1f * s},
            .EndSize = {0.05f * s, 0.1f * s},
            .StartColor = {1, 1, 1, 0.5f},
            .EndColor = {1, 1, 1, 1}},
           Fading, "raindrop.tga");
    // These particles live for just 0.05 * s, against 5 for the cloud's, and go from transparent
    // blue to opaque white, which makes them flashes. They also ask for image code 13 in place of
    // AddStd's default of 1.
    AddStd({.EmitterPos = c,
            .EmitRadius = 0.25f * s,
            .EmitRate = 5,
            .EmitDuration = 5,
            .ParticleLife = 0.05f * s,
            .StartSize = {2 * s, 2 * s},
            .EndSize = {2 * s, 2 * s},
            .StartColor = {0, 0, 0.5f, 0},
            .EndColor = {1, 1, 1, 1}},
           Fading, "blitz23.tga", 13);
    // The volume argument is 0 at a VSound of 50 and falls by 100 for each step below it: a VSound
    // of 20 gives 30 * -100 = -3000.
    const std::int32_t thunder =
        GameEngine->AddSound("thunder.wav", (50 - GameOptions.VSound) * -100);
    if (thunder >= 0) PlayGameSound(thunder, true, false);
}

// The bishops of sets 5 and 7 throw their attack: it flies to the victim,
// and the capture handler ends the capture when it hits. Until then the
// attacker counts as off the board.
void Launch(TFigur& a, const TFigur& v, std::int32_t index, const TBoundingBox& victimBox,
            float victimHeight) {
    TParticlesystem* shot = System(index);
    // Leaves before SetOnBoard(false): with no shot there is no hit to end the capture, so the
    // attacker must go on counting as on the board.
    if (!shot) return;
    if (const TD3DTerrain* board = BoardSurface()) {
        // Set 7's shot goes to a point of the target cell on the board, set 5's to the middle of
        // the victim's box.
        const TD3DVector to =
            a.PieceSet == 7
                ? board->GetCellPoint(TPos{a.MoveRecord.TargetCell.X, a.MoveRecord.TargetCell.Y}, 1)
                : Centre(victimBox);
        // The last argument grows with the root of the scale, so s = 4 gives 10 and not 20.
        shot->MoveTo(to, 0, 0, 5 * std::sqrt(a.Scale));
        // Besides the fixed end point the shot is told the victim's model, with an offset of half
        // the victim's height so that it points at the middle of the body and not at its feet.
        shot->Settings.TargetId = v.ModelObjectId;
        shot->Settings.TargetOffset = TD3DVector(0, 0.5f * victimHeight, 0);
        shot->MoveNotify = AttackEffectEvent;
        // The shot carries its attacker's number, as the link from the flying system back to the
        // figure that threw it. The number is narrowed to 16 bits.
        shot->Tag = std::int16_t(a.Index);
    }
    a.SetOnBoard(false);
}

// MyBox and VBox: the world boxes before the attacker turned to its victim.
void Attack(TFigur& a, TFigur& v, const TBoundingBox& myBox, const TBoundingBox& vBox) {
    const float s = a.Scale;
    const bool white = a.GetColor() == 1;
    // Heights are taken from the box of before the turn, like the other measures here that come
    // from myBox and vBox.
    const float vHeight = vBox.MaxY - vBox.MinY;
    const TD3DVector target = a.MoveRecord.TargetPos;
    const std::uint8_t set = a.PieceSet;
    // A kind and set without a branch adds no particles. The attacker has been turned by then, and
    // PlayAttackEffect still plays its animation afterwards.
    switch (a.Kind) {
        case 0:
            if (set == 8) {
                TParticleParams p;
                // The count is rounded to the nearest whole number, halves away from zero: s = 1.5
                // gives 22.5 and so 23.
                p.Count = std::int32_t(std::lround(15 * s));
                p.ValueA = 0.8f * s;
                p.ValueB = 0.5f * s;
                RecordP0(a, AddKind(target, 30, RemoveWhenDone, &p));
            }
            break;
        case 1:
            if (set == 8)
                FireCannons(a,
                            {29,
                             D3DCOLOR_ARGB(255, 240, 160, 255),
                             0.3f,
                             {TD3DVector(-0.2f, 0.5f, 0.2f), TD3DVector(0.2f, 0.5f, 0.2f)},
                             {-0.08f, -0.08f}},
                            vBox, vHeight);
            break;
        case 2:
            if (set == 5) {
                // The negative red and green are raised to 0 in AddStd, so this start colour
                // reaches the engine as {0, 0, 0.5, 0.5}.
                const D3DCOLORVALUE start = white ? D3DCOLORVALUE{0.95f, 0.74f, 0.19f, 0.5f}
                                                  : D3DCOLORVALUE{-0.5f, -0.5f, 0.5f, 0.5f};
                const D3DCOLORVALUE end =
                    white ? D3DCOLORVALUE{1, 0.5f, 0, 1} : D3DCOLORVALUE{0.1f, 0.1f, 1, 1};
                const std::int32_t shot = AddStd({.EmitterPos = Centre(myBox),
                                                  .EmitRadius = 0.05f,
                                                  .MinVelocity = TD3DVector(-1, 0, -1),
                                                  .MaxVelocity = TD3DVector(1, 0, 1),
                                                  .EmitRate = 20,
                                                  .EmitDuration = 4,
                                                  .ParticleLife = 1,
                                                  .StartSize = {0.5f * s, 0.5f * s},
                                                  .EndSize = {s, s},
                                                  .StartColor = start,
                                                  .EndColor = end},
                                                 Fading | pfParticleHoming, "shine.tga");
                // The factory may have given no system, hence the test. Launch looks the index up
                // again for itself, so it can be called either way.
                if (TParticlesystem* system = System(shot)) {
                    system->SetRotation(a.Rotation);
                    system->SetMoveNotify(NotifyFlightOver | NotifyTargetReached);
                }
                Launch(a, v, shot, vBox, vHeight);
            } else if (set == 7) {
                TParticleParams p;
                p.Colour = D3DCOLOR_ARGB(255, 255, 160, 0);
                // Sizes follow the root of the scale here, not the scale: s = 4 gives 1.2, 0.4 and
                // 2.
                p.ValueA = 0.6f * std::sqrt(s);
                p.ValueB = 0.2f * std::sqrt(s);
                p.ValueD = p.ValueE = std::sqrt(s);
                // The shot leaves at half the attacker's height, from the high z side of the box
                // for white and from the low z side for the other colour.
                const TD3DVector from(a.Position.x, a.Position.y + 0.5f * (myBox.MaxY - myBox.MinY),
                                      white ? myBox.MaxZ : myBox.MinZ);
                const std::int32_t shot = AddKind(from, 12, KeepWhenDone, &p);
                if (TParticlesystem* system = System(shot)) system->SetMoveNotify(2);
                Launch(a, v, shot, vBox, vHeight);
            } else if (set == 8) {
                FireCannons(a,
                            {28,
                             D3DCOLOR_ARGB(255, 255, 240, 255),
                             0.1f,
                             {TD3DVector(-0.18f, 0.45f, 0.05f), TD3DVector(0.18f, 0.45f, 0.05f)},
                             {-0.08f, 0.08f}},
                            vBox, vHeight);
            }
            break;
        case 3:
            if (set == 8) {
                // The trail that StartKnightTrail linked is hidden, not removed. Just the front of
                // Effects is looked at, so the trail has to be the first effect linked to the
                // figure for this to find it.
                if (!a.Effects.empty() && a.Effects.front().ObjectKind == 12)
                    if (TParticlesystem* trail = System(a.Effects.front().ObjectIndex))
                        trail->Visible = false;
                FaceTarget(a);
                // The emitter starts at a point of the knight's turned box and is given the
                // victim's model as its target, at half the victim's height.
                AddStd({.EmitterPos = TurnedBoxPoint(a, myBox, TD3DVector(0.8f, 0.5f, 0.8f)),
                        .EmitRadius = 0.05f,
                        .SpinSpeed = 10,
                        .EmitRate = 4,
                        .EmitDuration = 2,
                        .ParticleLife = 1,
                        .TargetId = v.ModelObjectId,
                        .TargetOffset = TD3DVector(0, 0.5f * vHeight, 0),
                        .StartSize = {0.5f * s, 0.5f * s},
                        .EndSize = {0.5f * s, 0.5f * s},
                        .StartColor = {0.1f, 0.5f, 0.1f, 1},
                        .EndColor = {1, 1, 1, 1}},
                       Fading | pfSystemHoming, "particle5.tga");
            } else if (set == 9) {
                TParticleParams p;
                p.Colour =
                    white ? D3DCOLOR_ARGB(255, 255, 255, 255) : D3DCOLOR_ARGB(255, 240, 240, 255);
                p.ValueA = 3 * s;
                p.ValueB = 0.4f * s;
                p.ValueD = p.ValueE = s;
                // The index is dropped, so the attacker holds no link to this system.
                AddKind(target, 20, RemoveWhenDone, &p);
            }
            break;
        case 4:
            if (set == 6) {
                TParticleParams p;
                p.ValueA = s;
                p.ValueB = 0.5f * s;
                RecordP0(a, AddKind(target, 27, RemoveWhenDone, &p));
            } else if (set == 7) {
                Thunderstorm(a, v, myBox.MaxY - myBox.MinY);
            } else if (set == 8) {
                RecordP0(a, AddStd({.EmitterPos =
                                        TurnedBoxPoint(a, myBox, TD3DVector(0.95f, 0.73f, 0.35f)),
                                    .EmitRadius = 0.05f,
                                    .EmitRate = 1,
                                    .EmitDuration = 0,
                                    .ParticleLife = 0.5f,
                                    .TargetId = v.ModelObjectId,
                                    .TargetOffset = TD3DVector(0, 0.5f * vHeight, 0),
                                    .StartSize = {0.25f * s, 0.25f * s},
                                    .EndSize = {s, s},
                                    .StartColor = {0.5f, 0.5f, 1, 1},
                                    .EndColor = {0.5f, 0.7f, 1, 1}},
                                   Fading | pfParticleHoming, "particle3.tga"));
            } else if (set == 9) {
                // A fifth of the victim's width: a box 1.5 wide gives a radius of 0.3, which keeps
                // the flames within its outline.
                const float r = 0.2f * (vBox.MaxX - vBox.MinX);
                AddStd({.EmitterPos = v.Position,
                        .EmitRadius = r,
                        .MinVelocity = TD3DVector(0.2f, 0, 0.2f),
                        .MaxVelocity = TD3DVector(-0.2f, 0, -0.2f),
                        .Acceleration = TD3DVector(0, 4 * s, 0),
                        .EmitRate = 5,
                        .EmitDuration = 10,
                        .ParticleLife = 1,
                        .SourceId = v.ModelObjectId,
                        .StartSize = {1.5f * s, 4 * s},
                        .EndSize = {s, 2 * s},
                        .StartColor = {1, 1, 0, 0.9f},
                        .EndColor = {0.2f, 0.2f, 0, 0}},
                       Fading, "burning4.tga");
            } else if (set == 10) {
                const float r = 0.2f * (vBox.MaxX - vBox.MinX);
                // No emitter position is given; the place comes from the victim's model through
                // SourceId, raised by half the victim's height.
                AddStd({.EmitRadius = r,
                        .MinVelocity = TD3DVector(-0.5f, -0.5f, -0.5f),
                        .MaxVelocity = TD3DVector(0.5f, 0.5f, 0.5f),
                        .EmitRate = 5,
                        .EmitDuration = 20,
                        .ParticleLife = 6,
                        .SourceId = v.ModelObjectId,
                        .SourceOffset = TD3DVector(0, 0.5f * vHeight, 0),
                        .StartSize = {s, s},
                        .EndSize = {3 * s, 3 * s},
                        .StartColor = {0.3f, 0.6f, 0.2f, 0.8f},
                        .EndColor = {0.5f, 1, 0.2f, 0.1f}},
                       Fading, "smoke2.tga");
            }
            break;
        case 5:
            if (set == 8) {
                TParticleParams p;
                p.TextureName = "blitz2.jpg";
                p.ValueA = 0.5f * s;
                p.ValueB = 0.5f * s;
                AddKind(target, 32, RemoveWhenDone, &p);
            } else if (set == 9) {
                // The one kind requested without a parameter record, so the factory receives null
                // for it.
                AddKind(target, 17, RemoveWhenDone);
            }
            break;
        default:
            break;
    }
}

// Fills the two values that the beams of kind 23 are given and leaves the rest of the record at
// its defaults.
TParticleParams BeamSize(float a, float b) {
    TParticleParams p;
    p.ValueA = a;
    p.ValueB = b;
    return p;
}

}  // namespace

// The added quarter turn makes an offset's z axis point the way FaceTarget turns the figure. At
// yaw 0 an offset of (0.2, 0.5, 0.2) becomes (0.2, 0.5, -0.2): z has become x, and x has become
// -z. The height is untouched and no position is added.
TD3DVector TurnWithFigure(const TFigur& f, const D3DVECTOR& offset) {
    D3DXMATRIX turn;
    D3DXMatrixRotationY(&turn, f.Rotation.y + float(M_PI / 2));
    TD3DVector turned;
    D3DXVec3TransformNormal(&turned, &offset, &turn);
    return turned;
}

// Has to run while the victim still stands on the target square, because the victim is found by
// that square. If nobody stands there, the attacker is neither turned nor animated.
void PlayAttackEffect(int figure) {
    if (!DeviceReady() || !GameOptions.Animated) return;
    TFigur* a = FigureAt(figure);
    if (!a || !a->MD2Object()) return;
    // The move record counts cells of the whole terrain, FindFigureAt squares of the board. With
    // an offset of 2, cell 6 is square 4.
    const TBoardPos cell{a->MoveRecord.TargetCell.X - BoardLayout.CellOffset.X,
                         a->MoveRecord.TargetCell.Y - BoardLayout.CellOffset.Y};
    TFigur* v = FigureAt(FindFigureAt(cell).Index);
    if (!v) return;
    // Both boxes are read before FaceTarget, since turning the attacker would change its world box
    // and shift the points that Attack measures from it.
    const TBoundingBox myBox = a->GetWorldBox(), vBox = v->GetWorldBox();
    FaceTarget(*a);
    Attack(*a, *v, myBox, vBox);
    a->PlayAnimation(5, 5.0f);
}

// Animation and sound are played for any set with an MD2 model; the particles are added just for
// the sets and kinds tested below.
void PlayDeathEffect(int figure) {
    if (!DeviceReady() || !GameOptions.Animated) return;
    TFigur* v = FigureAt(figure);
    if (!v || !v->MD2Object()) return;
    const float s = v->Scale;
    const std::uint8_t set = v->PieceSet, kind = v->Kind;
    v->PlayAnimation(4, 5.0f);
    if (set == 8) {
        const TParticleParams beam = BeamSize(15, 0.5f * s);
        AddKind(v->Position, 23, RemoveWhenDone, &beam);
        // The smoke is tied to the model by SourceId and gets no emitter position, unlike the puff
        // in the next branch, which is set at the victim's position.
        AddStd({.EmitRadius = 0.2f * s,
                .MinVelocity = TD3DVector(-0.05f, 0.2f, -0.05f) * s,
                .MaxVelocity = TD3DVector(0.05f, 0.2f, 0.05f) * s,
                .EmitRate = 5,
                .EmitDuration = 20,
                .ParticleLife = 5,
                .SourceId = v->ModelObjectId,
                .StartSize = {0.2f * s, 0.2f * s},
                .EndSize = {s, s},
                .StartColor = {1, 1, 1, 1},
                .EndColor = {0.2f, 0.2f, 0.2f, 0.1f}},
               Fading, "smoke2.tga");
    } else if (kind == 1 && (set == 5 || set == 6 || set == 7)) {
        AddStd({.EmitterPos = v->Position,
                .EmitRadius = 0.2f,
                .MinVelocity = TD3DVector(-0.1f, 0.1f, -0.1f) * s,
                .MaxVelocity = TD3DVector(0.1f, 0.3f, 0.1f) * s,
                .EmitRate = 4,
                .EmitDuration = 4,
                .ParticleLife = 3,
                .StartSize = {2.5f * s, 2.5f * s},
                .EndSize = {s, s},
                .StartColor = {1, 1, 1, 0.5f},
                .EndColor = {0.7f, 0.7f, 0.7f, 1}},
               Fading, "smoke2.tga");
    } else if (kind == 4 && (set == 6 || set == 7)) {
        // With s = 2 the values are 100 and 4 for set 7, and 100 and 1.4 for set 6.
        const TParticleParams beam = BeamSize(50 * s, (set == 7 ? 2.0f : 0.7f) * s);
        AddKind(v->Position, 23, RemoveWhenDone, &beam);
    }
    if (v->DeathSound >= 0) PlayGameSound(v->DeathSound, true, false);
}

// Set 8 has the beam for every kind, set 7 for kind 4 alone; other figures leave before a slot is
// looked up. With s = 2 the first value is 20 for set 8 and 100 for set 7.
void PlayGraveBeam(int figure) {
    if (!DeviceReady() || !GameOptions.Animated) return;
    TFigur* v = FigureAt(figure);
    if (!v || !v->MD2Object()) return;
    const float s = v->Scale;
    float a = 0;
    if (v->PieceSet == 8)
        a = 10 * s;
    else if (v->PieceSet == 7 && v->Kind == 4)
        a = 50 * s;
    else
        return;
    // Preset with the figure's position, then handed to FindGraveyardSlot to be filled, so that
    // the beam stands over the slot and not over the square of the capture.
    D3DVECTOR slot = v->Position;
    FindGraveyardSlot(v->Index, false, slot);
    const TParticleParams beam = BeamSize(a, 0.5f * s);
    AddKind(slot, 23, RemoveWhenDone, &beam);
}

// Does not ask for the Animated option, unlike the other effects, so the caller decides when a
// step raises dust.
void RaiseFootDust(const TFigur& f, int foot) {
    if (!DeviceReady()) return;
    const TBoundingBox b = f.GetLocalBox();
    const TD3DVector e = Extent(b);
    // The feet lie near opposite corners of the box's floor, 0.3 of its extent inwards. For x from
    // -1 to 1, foot 0 is at 0.4 and the other at -0.4. Any number but 0 counts as the second foot.
    D3DVECTOR p = foot == 0 ? TD3DVector(b.MaxX - 0.3f * e.x, b.MinY, b.MaxZ - 0.3f * e.z)
                            : TD3DVector(b.MinX + 0.3f * e.x, b.MinY, b.MinZ + 0.3f * e.z);
    // The point was found in the model's own box, so it must be carried into the world, in place,
    // before it can serve as the emitter's position.
    f.LocalToWorld(p);
    const float s = f.Scale;
    // The previous index is overwritten without touching the system behind it; two quick steps can
    // thus have dust in the air together while just the later one is remembered.
    FootDustSystem = AddStd({.EmitterPos = p,
                             .EmitRadius = 0.1f,
                             .MinVelocity = TD3DVector(0, 0.2f, 0),
                             .MaxVelocity = TD3DVector(0, 0.5f, 0),
                             .EmitRate = 4,
                             .EmitDuration = 2,
                             .ParticleLife = 1.5f,
                             .StartSize = {s, s},
                             .EndSize = {0.5f * s, 0.5f * s},
                             .StartColor = {1, 1, 1, 0.5f},
                             .EndColor = {0.7f, 0.7f, 0.7f, 1}},
                            Fading, "smoke2.tga");
}

void StartKnightTrail(TFigur& f) {
    if (!DeviceReady() || !GameOptions.Animated || f.Kind != 3 || f.PieceSet != 8 || !f.MD2Object())
        return;
    // The world box minus the position gives an offset that SourceId's model carries along, so the
    // smoke follows the moving knight.
    const TBoundingBox box = f.GetWorldBox();
    const float s = f.Scale;
    const std::int32_t trail =
        AddStd({.EmitRadius = 0.05f,
                .MinVelocity = TD3DVector(0, -4, 0),
                .MaxVelocity = TD3DVector(0, -2, 0),
                .EmitRate = 10,
                .EmitDuration = 0,
                .ParticleLife = 0.5f,
                .SourceId = f.ModelObjectId,
                .SourceOffset = InBox(box, TD3DVector(0.2f, 0.9f, 0.5f)) - f.Position,
                .StartSize = {s, s},
                .EndSize = {2 * s, 2 * s},
                .StartColor = {1, 1, 1, 1},
                .EndColor = {0.5f, 0.5f, 0.6f, 1}},
               Fading, "smoke.tga");
    // Linked under object kind 12, by which Attack recognises the trail when the knight strikes.
    if (trail > -1) f.AddEffect(12, trail, TD3DVector(0, 0.8f, -0.2f), "p0", true);
}

}  // namespace game
