// The image quad: construction, colour, cell animations, the per-frame
// step and picking. Its device states and drawing are in images_draw.cpp.
#include "engine3d/objects/images.h"

#include "engine3d/core/engine.h"
#include "engine3d/core/random.h"
#include "engine3d/objects/objectray.h"
#include "engine3d/objects/terrain.h"
#include "platform/base/pascal.h"

#include <algorithm>

namespace {

// The anchor's offset of the unit quad's lower left corner.
void AnchorOffset(std::uint8_t anchor, float& ox, float& oy) {
    // Example: ImageAnchorBottom makes the quad run from -0.5 to 0.5 in x and 0 to 1 in y, so
    // Position is the middle of the lower edge. Any value not listed centres the quad.
    switch (anchor) {
        case ImageAnchorRight:
            ox = -1.0f;
            oy = -0.5f;
            break;
        case ImageAnchorLeft:
            ox = 0.0f;
            oy = -0.5f;
            break;
        case ImageAnchorBottom:
            ox = -0.5f;
            oy = 0.0f;
            break;
        case ImageAnchorTop:
            ox = -0.5f;
            oy = -1.0f;
            break;
        default:
            ox = -0.5f;
            oy = -0.5f;
            break;
    }
}

float FrameSeconds() {
    return GameEngine ? float(GameEngine->FrameTime) : 0.0f;
}

}  // namespace

TD3DImage::TD3DImage(std::int32_t index, float width, float height, const D3DVECTOR& position,
                     const D3DVECTOR& rotation, std::uint8_t tag, bool specular, bool twoSided,
                     std::uint8_t billboardMode, D3DCOLOR colour, std::uint8_t blendMode,
                     std::uint8_t anchor, std::uint8_t kind)
    : TRenderobject(index, kind) {
    // Must come first, because it resets scale, colour, pulse and fade, which would otherwise wipe
    // the values set below.
    InitDefaults();
    Scale = TD3DVector(width, height, 0);
    Position = position;
    Rotation = rotation;
    Tag = tag;
    BillboardMode = billboardMode;
    BlendMode = blendMode;
    SetSpecular(specular);
    Anchor = anchor;
    TwoSided = twoSided;
    SetColorARGB(colour, true);
    // Reads Anchor and Colour, so both must be set by now.
    BuildQuad();
    UpdateMatrix();
    Restore();
}

TD3DImage::~TD3DImage() {
    Animations.clear();
    ReleaseStateBlocks();
}

void TD3DImage::InitDefaults() {
    DrawGroup = 0;
    Batched = false;
    HideWhenAnimationEnds = false;
    CurrentAnimation = 0;
    TextureScaleU = TextureScaleV = 1;
    Scale = TD3DVector(1, 1, 0);
    ScalePulse = TImageScalePulse{};
    ColorFade = TImageColorFade{};
    Colour = D3DCOLORVALUE{};
}

void TD3DImage::BuildQuad() {
    float ox = 0, oy = 0;
    AnchorOffset(Anchor, ox, oy);
    const D3DCOLOR diffuse = ColorValueToARGB(Colour);
    const TD3DVector normal(0, 0, -1);
    // Lower left, upper left, lower right, upper right. Texture v runs downwards, hence 1 at the
    // bottom and 0 at the top. The image array and both triangles in Pick depend on this order.
    const float x[4] = {ox, ox, ox + 1, ox + 1}, y[4] = {oy, oy + 1, oy, oy + 1};
    const float tu[4] = {0, 0, 1, 1}, tv[4] = {1, 0, 1, 0};
    for (int i = 0; i < 4; ++i) {
        Vertices[i] = MakeVertexPNCT(x[i], y[i], 0, normal, diffuse, tu[i], tv[i]);
        Corners[i] = TD3DVector(x[i], y[i], 0);
    }
}

// ---- Appearance ---------------------------------------------------------------------

void TD3DImage::SetColor(const D3DCOLORVALUE& colour, bool keep) {
    Colour = colour;
    const D3DCOLOR diffuse = ColorValueToARGB(colour);
    for (TVertexPNCT& v : Vertices) v.Diffuse = diffuse;
    SetMaterial(MakeMaterial(colour, colour, MakeColorValue(0, 0, 0, 1), MakeColorValue(0, 0, 0, 1),
                             50.0f));
    // BaseColor is what a fade returns to when it ends. The fade itself passes keep as false, so
    // its passing colours do not replace it.
    if (keep) ColorFade.BaseColor = colour;
}

void TD3DImage::SetColorARGB(D3DCOLOR colour, bool keep) {
    SetColor(ARGBToColorValue(colour), keep);
}

void TD3DImage::SetAlpha(float alpha) {
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    Colour.a = alpha;
    SetColor(Colour, true);
    // An opaque blend mode would ignore the alpha, so it is switched to blending. Going back to
    // alpha 1 does not switch it back.
    if (alpha < 1 && BlendMode == ImageOpaque) SetTransparent(ImageAlphaBlend);
}

void TD3DImage::SetTransparent(std::uint8_t blendMode) {
    BlendMode = blendMode;
    RecordStateBlock();
}

void TD3DImage::SetScale(const D3DVECTOR& v) {
    TRenderobject::SetScale(D3DVECTOR{v.x, v.y, 1.0f});
    // The pulse limits are multiples of this size, so resizing during a pulse moves its limits
    // too.
    ScalePulse.BaseSize = v;
}

void TD3DImage::SetTexture(std::int32_t index) {
    TRenderobject::SetTexture(index);
    // UpdateAnimation copies the current animation's texture into TextureIndex every frame.
    // Without this line, a new texture would be lost on the next frame while animation 0 is
    // playing.
    SetAnimationTexture(0, index);
}

void TD3DImage::SetTextureScale(float u, float v) {
    TextureScaleU = u;
    TextureScaleV = v;
}

void TD3DImage::GetVertex(std::int16_t index, TVertexPNCT& out) const {
    // An index outside 0 to 3 yields an empty vertex, not an error.
    out = index >= 0 && index < 4 ? Vertices[index] : TVertexPNCT{};
}

// ---- Animations ---------------------------------------------------------------------

std::int8_t TD3DImage::AddAnimation(std::int32_t texture, std::uint8_t mode, std::int32_t speed,
                                    std::int32_t frameCount, std::int32_t columns,
                                    std::int32_t rows) {
    if (Animations.size() >= MaxImageAnimations) throw RangeError();
    auto a = std::make_unique<TAnimation>(
        CheckedNarrow<std::int16_t>(texture), CheckedNarrow<std::int16_t>(frameCount),
        CheckedNarrow<std::int16_t>(columns), CheckedNarrow<std::int16_t>(rows));
    a->SetMode(mode);
    a->SetSpeed(CheckedNarrow<std::int8_t>(speed));
    Animations.push_back(std::move(a));
    TextureIndex = texture;
    return std::int8_t(Animations.size() - 1);
}

void TD3DImage::SetAnimation(std::int32_t index) {
    if (index < 0) throw RangeError();
    // Choosing the animation already playing does nothing, so it is not restarted. An index past
    // the end is ignored, whereas a negative one throws.
    if (std::size_t(index) >= Animations.size() || index == CurrentAnimation) return;
    Animations[std::size_t(index)]->Start(0);
    CurrentAnimation = std::int8_t(index);
}

void TD3DImage::SetAnimationTexture(std::int32_t animation, std::int32_t texture) {
    if (animation < 0 || std::size_t(animation) >= Animations.size()) return;
    // SetTexture takes 16 bits: anything wider names no texture.
    if (texture < -32768 || texture > 32767) return;
    Animations[std::size_t(animation)]->SetTexture(std::int16_t(texture));
}

void TD3DImage::SetCellCoordinates(const TAnimation& a) {
    std::int32_t column = 0, row = 0;
    a.GetCellPos(column, row);
    // Example with 4 columns, 2 rows, texture scale 1 and cell column 1, row 1: cw = 0.25 and ch =
    // 0.5, so u runs from 0.25 to 0.5 and v from 0.5 to 1. Columns and Rows must not be 0.
    const float cw = (1.0f / float(a.Columns)) * TextureScaleU;
    const float ch = (1.0f / float(a.Rows)) * TextureScaleV;
    const float left = float(column) * cw, top = float(row) * ch;
    const float u[4] = {left, left, left + cw, left + cw}, v[4] = {top + ch, top, top + ch, top};
    for (int i = 0; i < 4; ++i) {
        Vertices[i].tu = u[i];
        Vertices[i].tv = v[i];
    }
}

void TD3DImage::UpdateAnimation() {
    if (CurrentAnimation < 0 || std::size_t(CurrentAnimation) >= Animations.size()) return;
    const std::uint8_t state = Animations[std::size_t(CurrentAnimation)]->Update();
    if (state == AnimWrapped) {
        // Idle variations: now and then animation 2 (or 3) plays once.
        if (Animations.size() > 2 && Random(100) > 80)
            SetAnimation(Animations.size() >= 4 ? 2 + Random(2) : 2);
    } else if (state == AnimEnded) {
        if (HideWhenAnimationEnds)
            Visible = false;
        else
            SetAnimation(0);
    }
    // Looked up again because SetAnimation may just have switched CurrentAnimation. Changed is
    // cleared once used, so the coordinates are rewritten only when the cell changes.
    TAnimation& current = *Animations[std::size_t(CurrentAnimation)];
    TextureIndex = current.GetTexture();
    if (current.Changed) {
        SetCellCoordinates(current);
        current.Changed = false;
    }
}

// ---- The per-frame step ---------------------------------------------------------------

void TD3DImage::Update() {
    const float dt = FrameSeconds();
    // A billboard's matrix depends on the camera, which may move while the image stands still, so
    // it is renewed every frame.
    if (BillboardMode != ImageFixed) MatrixDirty = true;
    UpdateAnimation();
    if (Move.Active) UpdateMoveTo(dt);
    if (Move.Rotating) {
        Rotation = Rotation + Move.AngularVelocity * dt;
        Move.AngularVelocity = Move.AngularVelocity + Move.AngularAcceleration * dt;
        SetRotation(Rotation);
    }
    UpdatePulseAndFade(dt);
}

void TD3DImage::UpdateMoveTo(float dt) {
    // The step uses the speed from before this frame's acceleration: speed 10, acceleration 2 and
    // dt 0.1 move it by 1, then leave the speed at 10.2.
    const float step = Move.Speed * dt;
    Move.Speed += Move.Acceleration * dt;
    // Taken from Start, not from Position, so the course stays the same and an image that passes
    // the target does not turn round.
    const TD3DVector direction = VecNormalize(Move.Target - Move.Start);
    TD3DVector next = Position + direction * step;
    // Only the height is replaced. Where there is no terrain, the height on the straight course
    // stands.
    if (Move.FollowGround && GameEngine) {
        const std::int32_t t = GameEngine->FindTerrainAt(next.x, next.z);
        if (TEngine::IsValidSlot(&GameEngine->Terrains, t))
            GameEngine->Terrains[std::size_t(t)]->GetHeight(next.x, next.z, next.y);
    }
    if (RemainingMoveDistance() < 0) {
        Move.Active = false;
        if (Move.RemoveOnArrival) DrawGroup = 1;
    }
    // Stored directly: no physics and no notices. A fixed image is drawn
    // where it went, as a billboard already is.
    Position = next;
    MatrixDirty = true;
}

void TD3DImage::UpdatePulseAndFade(float dt) {
    TImageScalePulse& p = ScalePulse;
    const TD3DVector maxSize = p.BaseSize * p.MaxFactor, minSize = p.BaseSize * p.MinFactor;
    // Ends a pulse at its limit. Modes 1 to 3 grow and 5 to 7 shrink; of each three, the first
    // stays at the limit, the second returns to the base size and the third sets DrawGroup to 1
    // for removal. Mode 0 then stops further steps.
    auto settle = [&](const TD3DVector& limit, std::uint8_t removes, std::uint8_t restores) {
        Scale = limit;
        if (p.Mode == removes) DrawGroup = 1;
        if (p.Mode == restores) Scale = p.BaseSize;
        p.Mode = 0;
    };
    switch (p.Mode) {
        case 1:
        case 2:
        case 3:
            Scale = Scale + p.BaseSize * (p.Speed * dt);
            if (VecLength(Scale) > VecLength(maxSize)) settle(maxSize, 3, 2);
            MatrixDirty = true;
            break;
        case 5:
        case 6:
        case 7:
            Scale = Scale - p.BaseSize * (p.Speed * dt);
            // The sign test is needed because a length is never negative: with a MinFactor of 0
            // the length could not fall below the limit, and the image would grow again, mirrored.
            if ((Scale.x < 0 && Scale.y < 0) || VecLength(Scale) < VecLength(minSize))
                settle(minSize, 7, 6);
            MatrixDirty = true;
            break;
        case 9:
            // Mode 9 swings without end: direction 5 grows and any other shrinks. Setting the
            // scale to the exact limit on turning keeps an overshoot from adding up.
            Scale = Scale + p.BaseSize * (p.Speed * dt * (p.Direction == 5 ? 1.0f : -1.0f));
            if (p.Direction == 5 && VecLength(Scale) > VecLength(maxSize)) {
                Scale = maxSize;
                p.Direction = 4;
            } else if (p.Direction != 5 && VecLength(Scale) < VecLength(minSize)) {
                Scale = minSize;
                p.Direction = 5;
            }
            MatrixDirty = true;
            break;
        case 10:
            // A fresh size each frame: factors 0.8 and 1.2 with Random() = 0.25 give 0.9 times the
            // base size.
            Scale = p.BaseSize * (p.MinFactor + float(Random()) * (p.MaxFactor - p.MinFactor));
            MatrixDirty = true;
            break;
        default:
            break;
    }

    TImageColorFade& f = ColorFade;
    // Linear blend, ColorA at T = 0 and ColorB at T = 1: a channel going from 0.2 to 1.0 is 0.4 at
    // T = 0.25.
    auto mix = [&] {
        const D3DCOLORVALUE &a = f.ColorA, &b = f.ColorB;
        SetColor({a.r + (b.r - a.r) * f.T, a.g + (b.g - a.g) * f.T, a.b + (b.b - a.b) * f.T,
                  a.a + (b.a - a.a) * f.T},
                 false);
    };
    // Follows the pulse's mode numbers. It runs after mix, so the base colour set here is the one
    // that stays.
    auto finish = [&](std::uint8_t removes, std::uint8_t restores) {
        if (f.Mode == removes) DrawGroup = 1;
        if (f.Mode == restores) SetColor(f.BaseColor, false);
        f.Mode = 0;
    };
    switch (f.Mode) {
        case 1:
        case 2:
        case 3:
            f.T += f.Speed * dt;
            mix();
            if (f.T > 1) finish(3, 2);
            break;
        case 5:
        case 6:
        case 7:
            f.T -= f.Speed * dt;
            mix();
            if (f.T < 0) finish(7, 6);
            break;
        case 9:
            f.T += f.Speed * dt * (f.Direction == 5 ? 1.0f : -1.0f);
            // T is clamped before mixing, so the swinging fade never goes beyond either colour.
            if (f.T > 1) {
                f.T = 1;
                f.Direction = 4;
            } else if (f.T < 0) {
                f.T = 0;
                f.Direction = 5;
            }
            mix();
            break;
        case 10:
            f.T = float(Random());
            mix();
            break;
        default:
            break;
    }
}

// ---- Picking --------------------------------------------------------------------------

bool TD3DImage::Pick(const D3DVECTOR& start, const D3DVECTOR& end, float& u, float& v,
                     float& distance, TD3DVector& localHit, TD3DVector& worldHit, bool& detail) {
    detail = false;
    const TObjectRay ray = ObjectRay(*this, start, end);
    float t = 0;
    // The ray is in the quad's own space, so the unscaled corners can be tested directly. The
    // triangles share the edge from corner 1 to 2. The u and v returned are barycentric within the
    // triangle that was hit, not texture coordinates. On a miss, the hit points and distance are
    // left untouched.
    if (!D3DXIntersectTri(&Corners[0], &Corners[1], &Corners[2], &ray.Origin, &ray.Direction, &u,
                          &v, &t) &&
        !D3DXIntersectTri(&Corners[1], &Corners[2], &Corners[3], &ray.Origin, &ray.Direction, &u,
                          &v, &t))
        return false;
    localHit = ray.Origin + ray.Direction * t;
    TD3DVector hit;
    WorldHit(*this, ray, t, start, hit, distance);
    // A point slightly in front of the surface.
    float nearer = 0;
    // With t = 20 this point lies at 18 along the ray. Its own distance goes into a throwaway
    // variable, so distance still refers to the surface itself.
    WorldHit(*this, ray, 0.9f * t, start, worldHit, nearer);
    return true;
}
