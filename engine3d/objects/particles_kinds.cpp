// The factory's fixed effects: fire, smoke, beam, sparks, firework and the
// sprinkler's water jet.
#include "engine3d/core/engine.h"
#include "engine3d/core/geometry.h"
#include "engine3d/core/random.h"
#include "engine3d/objects/engineaccess.h"
#include "engine3d/objects/particles.h"
#include "platform/base/pascal.h"

#include <algorithm>
#include <cmath>

namespace {

// Each effect here fills the base class's particle list and reshapes it frame by frame. A
// constructor stores its parameters and then calls Restart, so whatever InitParticle reads has to
// be set before that call. Emit hands EachParticle a callback that adjusts size, colour or place
// and ends particles that have left the effect's bounds. Render passes a TKindDraw and, where
// needed, a per-particle callback to DrawKind, except for the water jet, which sends its own lines
// to the device. Fire and beam keep positions relative to the emitter and set Relative; the others
// store world positions that start from Position.
constexpr DWORD LineFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr D3DCOLOR LineColour = 0x50FFFFFF;

// Used as a fraction from 0 to 1; the palette lookups depend on that range to stay within their
// five entries.
float R() {
    return float(Random());
}

// A life below 0.00001 counts as one second where the kinds divide by it.
float LifeOrOne(float life) {
    return life < 0.00001f ? 1.0f : life;
}

// Alpha comes last in the arguments although it is the top byte of the packed colour.
D3DCOLOR Argb(float r, float g, float b, float a) {
    return ColorValueToARGB(MakeColorValue(r, g, b, a));
}

}  // namespace

// ---- Fire ---------------------------------------------------------------------------------

TParticleFire::TParticleFire(std::int32_t index, const D3DVECTOR& position, std::int32_t count,
                             float radius, float height, const D3DXVECTOR2& scale, D3DCOLOR colour,
                             std::int32_t texture, std::int32_t glowTexture)
    : TParticlesystem(index, position, count, texture, 1),
      Radius(radius),
      Height(height),
      GlowTexture(glowTexture) {
    Reset();
    // A scale of zero or less counts as 1, so a flame keeps a size. Radius 2 with scale.x 1.5
    // gives a FlameWidth of 2 * 2 * 1.5 = 6.
    const float sx = scale.x > 0 ? scale.x : 1.0f;
    const float sy = scale.y > 0 ? scale.y : 1.0f;
    FlameWidth = 2 * Radius * sx;
    FlameHeight = 2 * Radius * sy;
    // The colour goes to the billboard and not to the particles, because Render switches the
    // particle colours off.
    Billboard->SetColorARGB(colour, true);
    Restart();
}

void TParticleFire::InitParticle(std::int32_t i) {
    TParticle& p = Particles[std::size_t(i)];
    p.Age = 0;
    p.Texture = TextureIndex;
    // Flames start on the ground in a square with sides of 2 * Radius centred on the emitter. In
    // its corners Distance reaches about 1.41 * Radius, so Distance / Radius may exceed 1 in Emit.
    p.Position = TD3DVector(2 * R() * Radius - Radius, 0, 2 * R() * Radius - Radius);
    p.Distance = std::sqrt(p.Position.x * p.Position.x + p.Position.z * p.Position.z);
    p.Size[0] = FlameWidth;
    p.Size[1] = FlameHeight;
    // The black is not seen, since Render draws with the billboard's colour, but the alpha must
    // not be zero: the base update ends a particle that has none.
    p.Color = 0xC8000000;
    p.SpinSpeed = -0.25f * R();
    // The sideways drift is at most 0.1 either way while the upward acceleration is at least 1, so
    // each flame gathers speed until it passes the height at which Emit ends it.
    p.Velocity = TD3DVector(0.2f * R() - 0.1f, 2 * R(), 0.2f * R() - 0.1f);
    p.Acceleration = TD3DVector(0.4f * R() - 0.2f, R() + 1, 0.4f * R() - 0.2f);
}

void TParticleFire::Emit() {
    EachParticle([this](std::int32_t i) {
        const auto n = std::int32_t(Particles.size());
        TParticle& p = Particles[std::size_t(i)];
        // With a glow texture the last particle is the glow. It is put back at the origin at each
        // Emit, so its velocity can't carry it away, and it returns before the height tests that
        // would end it. Its size flickers between 0.8 and 1.
        if (GlowTexture >= 0 && i == n - 1) {
            const float s = 0.8f + 0.2f * R();
            p.Size[0] = p.Size[1] = s;
            p.Position = TD3DVector(0, 0, 0);
            return false;
        }
        p.Distance = std::sqrt(p.Position.x * p.Position.x + p.Position.z * p.Position.z);
        if (p.Position.y < 0) p.Position.y = 0;
        // The height as a fraction of the whole flame; without a Height each particle counts as
        // being at the top, which also avoids the division by zero.
        const float h = Height > 0 ? std::clamp(p.Position.y / Height, 0.0f, 1.0f) : 1.0f;
        if (h > 0.5f) {
            // In the upper half the flame is drawn twice as tall and narrows slowly: the factor is
            // 0.76 at h = 0.8 and 0.7 at the top.
            const float f = 1 - 0.3f * h;
            p.Size[0] = FlameWidth * f;
            p.Size[1] = 2 * FlameHeight * f;
        } else {
            // In the lower half only the width shrinks, with height and with distance from the
            // middle. At h = 0.25 and half the radius out, the factor is 0.75 * 0.9 = 0.675.
            const float f = (1 - h) * (1 - 0.2f * (Radius != 0 ? p.Distance / Radius : 0));
            p.Size[0] = FlameWidth * f;
            p.Size[1] = FlameHeight;
        }
        // The first half is recycled at half the height, the rest at the top.
        if ((i < n / 2 && p.Position.y > Height / 2) || (i >= n / 2 && p.Position.y > Height))
            return KillParticle(i);
        return false;
    });
}

std::int32_t TParticleFire::Render() {
    TKindDraw how;
    how.Relative = true;
    how.Colours = false;  // every flame in the billboard's colour
    // With no particles this wraps to the largest size_t, which matches no index.
    const std::size_t glow = Particles.size() - 1;
    return DrawKind(how, [this, glow](std::size_t i, TParticle& p, TD3DVector&) {
        // The glow's texture is put in at draw time, as InitParticle gives every particle the
        // flame's.
        if (GlowTexture >= 0 && i == glow) p.Texture = GlowTexture;
    });
}

// ---- Smoke --------------------------------------------------------------------------------

TParticleSmoke::TParticleSmoke(std::int32_t index, const D3DVECTOR& position,
                               const D3DVECTOR& direction, std::int32_t count, float startSize,
                               float range, std::int32_t texture, std::uint8_t styleFlag)
    : TParticlesystem(index, position, count, texture, 1), Range(range), StartSize(startSize) {
    // Normalised, so only the direction given matters and its length does not change the speed.
    // InitParticle reads it, hence the place before Restart.
    DriftScale = VecNormalize(direction);
    Restart();
    StyleFlag = styleFlag;
}

void TParticleSmoke::InitParticle(std::int32_t i) {
    TParticle& p = Particles[std::size_t(i)];
    p.Position = Position;
    p.Size[0] = p.Size[1] = StartSize;
    // The vertical part is 0.05 to 0.1 and the horizontal parts 0.02 to 0.045, each times the
    // direction's component, so smoke sent diagonally still bends upwards. There is no
    // acceleration, and the puff holds this velocity.
    p.Velocity = TD3DVector(DriftScale.x * (R() / 40 + 0.02f), DriftScale.y * (R() / 20 + 0.05f),
                            DriftScale.z * (R() / 40 + 0.02f));
    p.Acceleration = TD3DVector(0, 0, 0);
    p.Texture = TextureIndex;
    p.Color = 0xC8505050;
    // A restarted puff lives its whole life again.
    p.Age = 0;
}

void TParticleSmoke::Emit() {
    EachParticle([this](std::int32_t i) {
        TParticle& p = Particles[std::size_t(i)];
        p.Distance = VecLength(p.Position - Position);
        // The share of Range already travelled; a Range of 0 leaves the puff at full size and at
        // its starting alpha of 0.8.
        const float d = Range != 0 ? p.Distance / Range : 0;
        // Only the later half of the puffs shrink, down to a fifth of StartSize at Range. The
        // others keep their size and just fade, which mixes the cloud.
        if (i > std::int32_t(Particles.size()) / 2) {
            const float s = StartSize * (1 - 0.8f * d);
            p.Size[0] = p.Size[1] = s;
        }
        // Transparent at Range: the puff dies at its next update.
        p.Color = (p.Color & 0x00FFFFFF) | D3DCOLOR(ColorChannelByte(0.8f - 0.8f * d)) << 24;
        // A shrinking puff reaches size 0 at 1.25 times Range, after its alpha has run out at
        // Range. The test catches one that goes that far in a single step, as well as a StartSize
        // of 0.
        return p.Size[1] <= 0 && KillParticle(i);
    });
}

std::int32_t TParticleSmoke::Render() {
    return DrawKind(TKindDraw{});
}

// ---- Beam ---------------------------------------------------------------------------------

TParticleBeam::TParticleBeam(std::int32_t index, const D3DVECTOR& position, float width,
                             float height, std::int32_t texture, D3DCOLOR colour)
    : TParticlesystem(index, position,
                      std::int32_t(std::min<std::int64_t>(Round(double(width) + height) + 20, 50)),
                      texture, 1),
      Width(width),
      Height(height) {
    // The base was given Round(width + height) + 20 particles with a limit of 50: width 4 and
    // height 10 make 34, and sums from 30 up reach the limit.
    Reset();
    // Colour 0 asks for random colours. The alpha must still be set, because InitParticle and Emit
    // take it from BaseColor in both modes.
    if (colour == 0) {
        RandomColors = true;
        BaseColor.a = 1.0f;
    } else {
        RandomColors = false;
        BaseColor = ARGBToColorValue(colour);
    }
    Restart();
}

// InitParticle starts particles at the foot of the beam. Lifting each by a random part of Height
// fills the beam from the first frame, whereas particles started again later rise from the foot.
void TParticleBeam::Restart() {
    for (std::size_t i = 0; i < Particles.size(); ++i) {
        InitParticle(std::int32_t(i));
        Particles[i].Position.y += R() * Height;
        Particles[i].Age = 0;
    }
}

void TParticleBeam::InitParticle(std::int32_t i) {
    TParticle& p = Particles[std::size_t(i)];
    // Between one half and one, so the particles differ in size but keep the beam's proportions.
    const float s = (R() + 1) / 2;
    p.Size[0] = s * Width;
    p.Size[1] = s * Height;
    // The centre starts half the particle's height below the emitter: with Height 10 and s = 0.8
    // the size is 8 and y is -4.
    p.Position = TD3DVector((R() - 0.5f) * Width, -p.Size[1] / 2, (R() - 0.5f) * Width);
    p.Distance = VecLength(p.Position);
    p.SpinSpeed = 0;
    p.Velocity.y = R() / 100 + 0.05f;
    // Scaled by Height, so a taller beam also climbs faster.
    p.Acceleration = TD3DVector(0, Height / 20, 0);
    const float f = std::max(Height != 0 ? 1 - p.Position.y / Height : 0.0f, 0.0f);
    p.Color = Argb(f * BaseColor.r, f * BaseColor.g, f * BaseColor.b, BaseColor.a);
    p.Age = 0;
}

void TParticleBeam::Emit() {
    EachParticle([this](std::int32_t i) {
        TParticle& p = Particles[std::size_t(i)];
        // The brightness falls evenly with height: 1 at the emitter, 0.25 at three quarters of
        // Height and 0 at the top. A Height of 0 gives 0 and ends the particle at once. The alpha
        // stays at BaseColor.a until then, so the beam darkens and does not turn transparent.
        // Random colours are drawn anew at each Emit, which makes them flicker.
        const float f = Height != 0 ? 1 - p.Position.y / Height : 0.0f;
        if (f <= 0)
            p.Color = 0;  // dies at its next update
        else if (RandomColors)
            p.Color = Argb(R() * f, R() * f, R() * f, BaseColor.a);
        else
            p.Color = Argb(f * BaseColor.r, f * BaseColor.g, f * BaseColor.b, BaseColor.a);
        return false;
    });
}

// No texture test: a beam never ends through its draw.
std::int32_t TParticleBeam::Render() {
    // Set once on the billboard for the whole beam, since Textures is false below.
    Billboard->SetTexture(TextureIndex);
    TKindDraw how;
    how.Relative = true;
    how.Textures = false;
    how.NeedTexture = false;
    return DrawKind(how, [](std::size_t, TParticle&, TD3DVector& scale) {
        scale.x /= 2;
        scale.y /= 2;
    });
}

// ---- Sparks -------------------------------------------------------------------------------

TParticleMagic::TParticleMagic(std::int32_t index, const D3DVECTOR& position, std::int32_t count,
                               float width, float height, std::int32_t texture)
    : TParticlesystem(index, position, count, texture, 1),
      Width(width),
      Height(height),
      Palette{0xFF0000FF, 0xFFFF00FF, 0xFFFF0000, 0xFF00FF00, 0xFFFF00FF} {
    Restart();
}

void TParticleMagic::Restart() {
    for (std::size_t i = 0; i < Particles.size(); ++i) {
        InitParticle(std::int32_t(i));
        Particles[i].Age = 0;
    }
}

void TParticleMagic::InitParticle(std::int32_t i) {
    TParticle& p = Particles[std::size_t(i)];
    // Sparks start anywhere in a box that stands on the emitter, Width on both sides and Height
    // tall.
    p.Position = Position + TD3DVector((R() - 0.5f) * Width, R() * Height, (R() - 0.5f) * Width);
    // The distance is measured on the ground only; height does not count.
    const float dx = p.Position.x - Position.x, dz = p.Position.z - Position.z;
    p.Distance = std::sqrt(dx * dx + dz * dz);
    p.Size[0] = p.Size[1] = Height / 3;
    p.SpinSpeed = -10 * R() * Height;
    p.Velocity.y = 0;
    p.Acceleration = TD3DVector(0, 0, 0);
    // Halves go to the even neighbour: the first and last entries come half
    // as often.
    p.Color = Palette[Round(4 * R())];
    p.Texture = TextureIndex;
    p.Age = 0;
}

void TParticleMagic::Emit() {
    EachParticle([this](std::int32_t i) {
        TParticle& p = Particles[std::size_t(i)];
        // A new colour at each Emit makes the spark twinkle. Index 0 and 4 each come one time in
        // eight and the others one in four; as entries 1 and 4 are the same colour, that one comes
        // three times in eight.
        p.Color = Palette[Round(4 * R())];
        // A spark above the box is started again in place and not killed, so the floor test below
        // already sees its new position.
        if (p.Position.y > Position.y + Height) InitParticle(i);
        if (p.Position.y < Position.y) {
            p.Position.y = Position.y;
            // A spark that falls through the floor is put back on it and thrown up at 20 to 30
            // times Height.
            p.Velocity.y = (30 - 10 * R()) * Height;
        }
        return false;
    });
}

// The sparks flicker in size.
std::int32_t TParticleMagic::Render() {
    return DrawKind(TKindDraw{}, [](std::size_t, TParticle&, TD3DVector& scale) {
        // Only the scale for this draw changes. Working on p.Size would shrink the spark further
        // with each frame.
        scale.x *= R();
        scale.y *= R();
    });
}

// ---- Firework -----------------------------------------------------------------------------

TParticleFirework::TParticleFirework(std::int32_t index, const D3DVECTOR& position,
                                     std::int32_t count, std::int32_t texture)
    : TParticlesystem(index, position, count, texture, 1) {
    // Set ahead of Restart because InitParticle draws the starting ages from it: with a life of 10
    // they lie between 0 and 5.
    Settings.ParticleLife = 10.0f;
    Reset();
    Restart();
}

void TParticleFirework::InitParticle(std::int32_t i) {
    TParticle& p = Particles[std::size_t(i)];
    p.Position = Position;
    // Sparks leave upwards at 3 to 5 against a pull of 1. One that starts at 4 is back at launch
    // height after 2 * 4 / 1 = 8 units of time.
    p.Velocity = TD3DVector(R() - 0.5f, 2 * R() + 3, R() - 0.5f);
    p.Acceleration = TD3DVector(0, -1, 0);
    p.Age = R() * Settings.ParticleLife * 0.5f;  // staggered sparks
    p.Texture = TextureIndex;
    p.Color = 0xFFFFFFFF;
}

void TParticleFirework::Emit() {
    EachParticle([this](std::int32_t i) {
        TParticle& p = Particles[std::size_t(i)];
        // The spark grows with age from 0.5 to 1.5; at age 5 of 10 it is 1.
        const float s = p.Age / LifeOrOne(Settings.ParticleLife) + 0.5f;
        p.Size[0] = p.Size[1] = s;
        // A bang that is still playing goes on.
        const std::int32_t v = Random(100);
        // Of the hundred values, 0 to 40 pick the first sound, 41 to 80 the second and 81 to 99
        // the third: 41, 40 and 19 in a hundred.
        const std::int32_t bang = v < 41   ? FireworkSound1
                                  : v < 81 ? FireworkSound2
                                           : FireworkSound3;
        // This is asked for by each particle at each Emit, not once per burst.
        if (GameEngine) GameEngine->PlaySound(bang, false, false, 0);
        // Strictly below, since a new spark stands exactly at launch height and would otherwise
        // end at once.
        return p.Position.y < Position.y && KillParticle(i);
    });
}

std::int32_t TParticleFirework::Render() {
    // Without depth writes a near, half-transparent spark does not hide those drawn after it.
    if (IDirect3DDevice9* d = EngineDevice()) d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    const float life = LifeOrOne(Settings.ParticleLife);
    return DrawKind(TKindDraw{}, [life](std::size_t, TParticle& p, TD3DVector&) {
        // The colour is random at each draw. The alpha falls from 1 to 0.2 over the life, 0.6 at
        // the half, and is kept from going negative for a spark older than 1.25 lives.
        p.Color = Argb(R(), R(), R(), std::max(1 - 0.8f * p.Age / life, 0.0f));
    });
}

// ---- Sprinkler ----------------------------------------------------------------------------

TParticleSprinkler::TParticleSprinkler(std::int32_t index, const D3DVECTOR& position,
                                       std::int32_t count, std::uint8_t mode)
    : TParticlesystem(index, position, count, -1, 1) {
    // Both are read by InitParticle, so they come before Restart.
    Angle = 0;
    Mode = mode;
    Restart();
}

void TParticleSprinkler::InitParticle(std::int32_t i) {
    TParticle& p = Particles[std::size_t(i)];
    // Setting both ends to the nozzle keeps a restarted drop from drawing a line back to where it
    // last was.
    p.Position = p.PrevPosition = Position;
    if (Mode <= 2) {
        // Mode 0 takes Angle as radians, modes 1 and 2 a five-hundredth of it. Angle 0 points
        // along +z, and each drop strays by up to 0.05 sideways.
        const float a = Mode == 0 ? Angle : Angle / 500;
        p.Velocity = TD3DVector(std::sin(a) + 0.1f * R() - 0.05f, 0.5f * R() + 0.5f,
                                std::cos(a) + 0.1f * R() - 0.05f);
    }
    // The horizontal speed comes to about 0.02 and the upward one to between 0.01 and 0.02.
    // Against the pull below, a drop is back at nozzle height after some 20 to 41 units of time.
    p.Velocity = p.Velocity * 0.02f;
    p.Acceleration = TD3DVector(0, -0.00098f, 0);
    p.Age = 0;
    // The line colour: a drop without alpha would die at every update and
    // the jet would never leave the nozzle.
    p.Color = LineColour;
}

// Each drop's position is kept before the base update moves it.
void TParticleSprinkler::Emit() {
    for (TParticle& p : Particles) p.PrevPosition = p.Position;
    EachParticle([this](std::int32_t i) {
        TParticle& p = Particles[std::size_t(i)];
        return p.Position.y < Position.y && KillParticle(i);
    });
}

// Lines in view space from memory; the billboard is not used. The world box
// follows the drops so that the engine culls and sorts the jet where it is.
std::int32_t TParticleSprinkler::Render() {
    TBoundingBox box{};
    bool any = false;
    for (const TParticle& p : Particles) {
        for (const TD3DVector& q : {p.PrevPosition, p.Position}) {
            // The first point sets both corners; growing the zeroed box would always take in the
            // world's origin.
            if (!any) {
                box.Min = box.Max = q;
                any = true;
            } else {
                ExtendBox(box.Min, box.Max, q);
            }
        }
    }
    // Done before the device test, so the bounds are kept up to date even when nothing can be
    // drawn.
    SetDrawnBounds(any, box);
    IDirect3DDevice9* d = EngineDevice();
    if (!d) return 0;
    D3DXMATRIX view;
    // The view is kept both to transform the drops below and to be put back at the end. With view
    // and world at identity the device adds only the projection.
    d->GetTransform(D3DTS_VIEW, &view);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    d->SetTransform(D3DTS_VIEW, &identity);
    d->SetTransform(D3DTS_WORLD, &identity);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    d->SetTexture(0, nullptr);
    d->SetFVF(LineFVF);
    std::int32_t count = 0;
    const TD3DVector normal(0, 0, -1);
    // Only the first half of the drops become lines, though the box above covers them all. A
    // hundred drops give up to 50 lines and, at two vertices each, a result of 100.
    for (std::size_t i = 0; i < Particles.size() / 2; ++i) {
        D3DXVECTOR3 a, b;
        D3DXVec3TransformCoord(&a, &Particles[i].PrevPosition, &view);
        D3DXVec3TransformCoord(&b, &Particles[i].Position, &view);
        const TVertexPNCT line[2] = {MakeVertexPNCT(a.x, a.y, a.z, normal, LineColour, 0, 0),
                                     MakeVertexPNCT(b.x, b.y, b.z, normal, LineColour, 0, 0)};
        if (SUCCEEDED(d->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, sizeof(TVertexPNCT)))) count += 2;
    }
    d->SetTransform(D3DTS_VIEW, &view);
    d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    return count;
}
