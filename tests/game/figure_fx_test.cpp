// The animated sets' effects on the null-device engine with the real
// particle classes: what each attack, death and grave beam asks of the
// particle factories, the effect list, the footsteps, the flying attacks
// and the figures without the Animated option.
#include <cmath>
#include <functional>
#include <optional>

#include "engine3d/objects/md2.h"
#include "engine3d/objects/particles.h"
#include "figure_fixture.h"
#include "game/board3d.h"
#include "game/environment.h"
#include "game/figure_effects.h"
#include "game/figure_models.h"
#include "game/handlers.h"
#include "game/options.h"
#include "platform/media/nullmedia.h"
#include "tests/platform/media/mediatestdata.h"

using namespace game;

namespace {

constexpr float S = 2.0f;  // the figures' Scale in these tests
// Some effect values grow with the root of the figure scale instead of the scale itself; here that
// is about 1.414.
const float RootS = std::sqrt(S);

// The expected request; Std: the configurable emitter.
struct TExpect {
    bool Std = false;
    // Position, Kind, EndMode and Params are compared only for a request made by kind, that is
    // with Std false.
    TD3DVector Position{};
    std::uint8_t Kind = 0;
    std::uint8_t EndMode = 0;
    // Empty means that the factory must have been called without parameters, which is not the same
    // as parameters with default values.
    std::optional<TParticleParams> Params;
    // Settings, Flags, Texture and ImageCode are compared only when Std is true.
    TParticleSettings Settings{};
    std::uint8_t Flags = 0;
    std::string Texture;
    std::uint8_t ImageCode = 1;
    bool P0 = false;  // recorded as the attacker's "p0" effect
};

// Builds the expectation for a system made by its kind number. Parameters are moved in, so a case
// can fill in a TParticleParams first and hand it over.
TExpect Kind(std::uint8_t kind, const TD3DVector& at, std::uint8_t endMode,
             std::optional<TParticleParams> params, bool p0 = false) {
    TExpect e;
    e.Position = at;
    e.Kind = kind;
    e.EndMode = endMode;
    e.Params = std::move(params);
    e.P0 = p0;
    return e;
}

// Builds the expectation for the configurable emitter. The image code comes last because only the
// storm's flashes need one other than 1.
TExpect Std(const TParticleSettings& s, std::uint8_t flags, const std::string& texture,
            bool p0 = false, std::uint8_t imageCode = 1) {
    TExpect e;
    e.Std = true;
    e.Settings = s;
    e.Flags = flags;
    e.Texture = texture;
    e.ImageCode = imageCode;
    e.P0 = p0;
    return e;
}

// Sets the fields that most cases differ in. ValueC, Count, the vectors and the texture name keep
// their defaults, and ExpectParams compares those too, so a value the game sets unexpectedly makes
// the case fail.
TParticleParams Values(float a, float b, float d = 0, float e = 0, D3DCOLOR colour = 0) {
    TParticleParams p;
    p.ValueA = a;
    p.ValueB = b;
    p.ValueD = d;
    p.ValueE = e;
    p.Colour = colour;
    return p;
}

// The text names the field in the failure message, since the line reported lies in this helper and
// not in the case that called it.
void ExpectNear(const D3DVECTOR& a, const D3DVECTOR& b, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

void ExpectColour(const D3DCOLORVALUE& a, const D3DCOLORVALUE& b, const std::string& what) {
    EXPECT_NEAR(a.r, b.r, 1e-5f) << what;
    EXPECT_NEAR(a.g, b.g, 1e-5f) << what;
    EXPECT_NEAR(a.b, b.b, 1e-5f) << what;
    EXPECT_NEAR(a.a, b.a, 1e-5f) << what;
}

// Compares the settings as requested (a) with those expected (b). A field that a case leaves out
// of its initializer has its default value and is still checked, so leaving one out says that the
// game must not set it.
void ExpectSettings(const TParticleSettings& a, const TParticleSettings& b) {
    ExpectNear(a.EmitterPos, b.EmitterPos, "emitter");
    EXPECT_NEAR(a.EmitRadius, b.EmitRadius, 1e-5f);
    ExpectNear(a.MinVelocity, b.MinVelocity, "min velocity");
    ExpectNear(a.MaxVelocity, b.MaxVelocity, "max velocity");
    ExpectNear(a.Acceleration, b.Acceleration, "acceleration");
    EXPECT_FLOAT_EQ(a.SpinSpeed, b.SpinSpeed);
    EXPECT_FLOAT_EQ(a.EmitRate, b.EmitRate);
    EXPECT_FLOAT_EQ(a.EmitDuration, b.EmitDuration);
    EXPECT_FLOAT_EQ(a.ParticleLife, b.ParticleLife);
    EXPECT_EQ(a.SourceId, b.SourceId);
    EXPECT_EQ(a.TargetId, b.TargetId);
    ExpectNear(a.SourceOffset, b.SourceOffset, "source offset");
    ExpectNear(a.TargetOffset, b.TargetOffset, "target offset");
    EXPECT_EQ(a.MaxParticles, b.MaxParticles);
    for (int k = 0; k < 2; ++k) {
        EXPECT_FLOAT_EQ(a.StartSize[k], b.StartSize[k]);
        EXPECT_FLOAT_EQ(a.EndSize[k], b.EndSize[k]);
    }
    ExpectColour(a.StartColor, b.StartColor, "start colour");
    ExpectColour(a.EndColor, b.EndColor, "end colour");
}

// For the shots, Target and TargetCorner hold the smallest and largest corner of the victim's box,
// which the messages name accordingly.
void ExpectParams(const TParticleParams& a, const TParticleParams& b) {
    EXPECT_EQ(a.Count, b.Count);
    ExpectNear(a.Direction, b.Direction, "direction");
    ExpectNear(a.Target, b.Target, "target box min");
    ExpectNear(a.TargetCorner, b.TargetCorner, "target box max");
    EXPECT_EQ(a.Colour, b.Colour);
    EXPECT_FLOAT_EQ(a.ValueA, b.ValueA);
    EXPECT_FLOAT_EQ(a.ValueB, b.ValueB);
    EXPECT_FLOAT_EQ(a.ValueC, b.ValueC);
    EXPECT_FLOAT_EQ(a.ValueD, b.ValueD);
    EXPECT_FLOAT_EQ(a.ValueE, b.ValueE);
    EXPECT_EQ(a.TextureName, b.TextureName);
}

// The requests against the expectations, each one made by the factory, and
// the "p0" entries of Owner exactly the marked ones.
void ExpectRequests(const std::vector<TParticleRequest>& got, const std::vector<TExpect>& want,
                    const TFigur* owner) {
    // The loop indexes both lists with one counter, so a differing count has to stop here. The
    // ASSERT leaves only this helper; the calling test goes on to its next check.
    ASSERT_EQ(got.size(), want.size());
    // Collects the system indices of the marked requests in the order they were made, which is
    // also the order the owner's effect list must have.
    std::vector<std::int32_t> p0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("request " + std::to_string(i));
        const TParticleRequest& g = got[i];
        const TExpect& w = want[i];
        EXPECT_GE(g.Index, 0);
        // The recorder notes what was asked for; this confirms that a system really exists under
        // the index the factory returned. An index out of range makes at() throw.
        EXPECT_NE(GameEngine->ParticleSystems.at(std::size_t(g.Index)), nullptr);
        // The two ways of making a system fill different fields of the request, so comparing
        // further makes sense only if the way is the expected one.
        ASSERT_EQ(g.Standard, w.Std);
        if (w.Std) {
            ExpectSettings(g.Settings, w.Settings);
            EXPECT_EQ(g.Flags, w.Flags);
            EXPECT_EQ(g.Texture, w.Texture);
            EXPECT_EQ(g.ImageCode, w.ImageCode);
        } else {
            ExpectNear(g.Position, w.Position, "position");
            EXPECT_EQ(g.Kind, w.Kind);
            EXPECT_EQ(g.EndMode, w.EndMode);
            // The end mode passed to the factory has to arrive in the system as its StopMode, not
            // just in the request.
            EXPECT_EQ(GameEngine->ParticleSystems[std::size_t(g.Index)]->StopMode, w.EndMode);
            ASSERT_EQ(g.HasParams, w.Params.has_value());
            if (w.Params) ExpectParams(g.Params, *w.Params);
        }
        if (w.P0) p0.push_back(g.Index);
    }
    if (!owner) return;
    // The count must match exactly, so an entry for an unmarked request fails here as well.
    // Callers with no interest in the entries pass a null owner.
    ASSERT_EQ(owner->Effects.size(), p0.size());
    for (std::size_t i = 0; i < p0.size(); ++i) {
        const TFigurEffect& e = owner->Effects[i];
        EXPECT_EQ(e.Name, "p0");
        EXPECT_EQ(e.ObjectKind, 12);
        EXPECT_EQ(e.ObjectIndex, p0[i]);
        // Attack effects stay where they were made; an entry that moves along with its figure,
        // such as the knight's trail, has Follow set.
        EXPECT_FALSE(e.Follow);
    }
}

// A point given as fractions of the box: 0 is the minimum side and 1 the maximum. With MinX 2 and
// MaxX 4, an x of 0.8 gives 2 + 0.8 * 2 = 3.6.
TD3DVector InBox(const TBoundingBox& b, float x, float y, float z) {
    return TD3DVector(b.MinX + x * (b.MaxX - b.MinX), b.MinY + y * (b.MaxY - b.MinY),
                      b.MinZ + z * (b.MaxZ - b.MinZ));
}

// The vector must not have length zero, as the division would then give no usable direction. The
// callers pass the way from a gun to its aim on another square.
TD3DVector Unit(const TD3DVector& v) {
    return v * (1.0f / D3DXVec3Length(&v));
}

// Counts the play calls since the null media's list was last cleared, so a test clears the list
// right before the action it measures.
int SoundPlays() {
    int n = 0;
    for (const std::string& call : media::NullMediaCalls())
        if (call.find("buffer.play") != std::string::npos) ++n;
    return n;
}

class FigureFxTest : public FigureTest {
protected:
    // The base class goes first: it makes the folder the files are written to, and it resets
    // GameOptions, which would undo the Scale set below.
    void SetUp() override {
        FigureTest::SetUp();
        WriteCreatureModels();
        WriteCreatureSounds();
        mediatest::WriteFile(folder / "Sound" / "thunder.wav", mediatest::ToneWave(0.05));
        GameOptions.Scale = S;
        // From here on the game notes its particle requests in this vector, those made while a
        // test is still preparing its figures included. Tests therefore clear it before the call
        // they look at.
        ParticleRequests = &requests;
    }
    void TearDown() override {
        // The pointer is dropped before the base class takes down figures and engine, since the
        // vector belongs to this test object and goes away with it.
        ParticleRequests = nullptr;
        FigureTest::TearDown();
    }
    // A creature of Set on its square, its model made.
    TFigur& Creature(std::uint8_t set, std::uint8_t kind, int colour, TBoardPos square) {
        // The returned reference is good until Figures is cleared; the loops below clear it at the
        // start of each case and then make their figures anew.
        TFigur& f = Add(kind, colour, square);
        EXPECT_TRUE(CreateFigureModel(f.Index, set, kind, colour));
        EXPECT_NE(f.MD2Object(), nullptr);
        EXPECT_FLOAT_EQ(f.Scale, S);
        return f;
    }
    // The attacker holds its move to the victim's square, as it does when
    // it comes near.
    void Aim(TFigur& attacker, TBoardPos to) {
        // The move is written in by hand instead of calling MoveToCell, so the attacker is still
        // on its own square and has not started a trail, which set 8's knight does as soon as it
        // sets off.
        attacker.MoveRecord.TargetCell = to;
        attacker.MoveRecord.TargetPos = SquareCentre(to.X, to.Y);
        attacker.MoveRecord.Moving = true;
        attacker.PauseMove(true);
    }
    // Runs every particle system's frame, Frames times.
    void ParticleFrames(int frames, const std::function<bool()>& done = {}) {
        // One frame is 0.02 s, so 250 frames are 5 s of effect time and 2000 frames are 40 s.
        engine->FrameTime = 0.02;
        for (int i = 0; i < frames; ++i) {
            // Goes by index and reads the size anew on each pass, because an Update can fire a
            // notice that adds a system, such as the burst at a hit. That may move the vector's
            // storage and would break an iterator.
            for (std::size_t k = 0; k < engine->ParticleSystems.size(); ++k)
                if (TParticlesystem* p = engine->ParticleSystems[k]) p->Update();
            // Asked after a whole frame, so the other systems have also had their update when the
            // loop stops early.
            if (done && done()) return;
        }
    }

    std::vector<TParticleRequest> requests;
};

// Both squares lie in the same row, two apart, so an attacker at From looks along +x to reach To.
const TBoardPos From{2, 4}, To{4, 4};

}  // namespace

// Each set and kind's attack: the factory requests (kind or settings,
// position, template values, end mode) and the "p0" entries it records on
// the attacker; the attacker faces its victim (yaw 0 along +x here, so the
// figure's frame turns (x, y, z) into (z, y, -x)) and plays its attack.
TEST_F(FigureFxTest, AttackEffectsOfEverySetAndKind) {
    struct TCase {
        std::uint8_t Set, Kind;
        int Colour;
        bool Victim;
        // A: the attacker's foot point, T the target square's centre, my and
        // v the attacker's and the victim's world boxes before the attack.
        std::function<std::vector<TExpect>(const TD3DVector& a, const TD3DVector& t,
                                           const TBoundingBox& my, const TFigur& v)>
            Want;
    };
    // Takes whatever arguments the table passes and expects no request at all.
    const auto none = [](auto&&...) { return std::vector<TExpect>{}; };
    auto height = [](const TBoundingBox& b) { return b.MaxY - b.MinY; };
    // Two shots, one from each gun. The offsets are already in world directions: a gun at (0.2,
    // 1.0, 0.4) here is at (-0.4, 1.0, 0.2) in the figure's own frame. Both aims are raised by 0.3
    // of the victim's height.
    auto cannons = [&](std::uint8_t kind, D3DCOLOR colour, float shot, TD3DVector gun1,
                       TD3DVector gun2, TD3DVector aim1, TD3DVector aim2) {
        return [=](const TD3DVector& a, const TD3DVector& t, const TBoundingBox&, const TFigur& v) {
            const TBoundingBox vb = v.GetWorldBox();
            const float h = height(vb);
            std::vector<TExpect> out;
            const TD3DVector guns[2] = {a + gun1, a + gun2};
            const TD3DVector aims[2] = {t + aim1 + TD3DVector(0, 0.3f * h, 0),
                                        t + aim2 + TD3DVector(0, 0.3f * h, 0)};
            for (int g = 0; g < 2; ++g) {
                TParticleParams p = Values(0, 0, shot, shot, colour);
                // Each shot has its own direction from its gun to its aim, with length 1, so the
                // distance to the victim does not enter into it.
                p.Direction = Unit(aims[g] - guns[g]);
                p.Target = vb.Min;
                p.TargetCorner = vb.Max;
                out.push_back(Kind(kind, guns[g], 0, p, true));
            }
            return out;
        };
    };
    auto swarm = [](D3DCOLORVALUE from, D3DCOLORVALUE to) {
        return [=](auto&, auto&, const TBoundingBox& my, auto&) {
            // The swarm starts in the middle of the attacker's box, not at its foot point. The two
            // colours differ only in the colour values passed in.
            const TD3DVector centre = (TD3DVector(my.Min) + TD3DVector(my.Max)) * 0.5f;
            return std::vector<TExpect>{Std({.EmitterPos = centre,
                                             .EmitRadius = 0.05f,
                                             .MinVelocity = TD3DVector(-1, 0, -1),
                                             .MaxVelocity = TD3DVector(1, 0, 1),
                                             .EmitRate = 20,
                                             .EmitDuration = 4,
                                             .ParticleLife = 1,
                                             .StartSize = {1, 1},
                                             .EndSize = {2, 2},
                                             .StartColor = from,
                                             .EndColor = to},
                                            35, "shine.tga")};
        };
    };
    // Beside the attacker at half its height, on its box's max z side for
    // White, min z for Black.
    auto flame = [&](bool white) {
        return [=](const TD3DVector& a, auto&, const TBoundingBox& my, auto&) {
            // With RootS at about 1.414 the first two values become about 0.849 and 0.283, the
            // other two RootS itself.
            return std::vector<TExpect>{
                Kind(12, TD3DVector(a.x, a.y + 0.5f * height(my), white ? my.MaxZ : my.MinZ), 0,
                     Values(0.6f * RootS, 0.2f * RootS, RootS, RootS, 0xFFFFA000))};
        };
    };
    // One row for each effect or colour variant. A Want function runs after the attack, gets the
    // attacker's place and box from before it, and builds the expected list from those and from
    // the living victim.
    const std::vector<TCase> cases = {
        {8, 0, 1, true,
         [](auto&, auto& t, auto&, auto&) {
             // The particle count is set only in this case; elsewhere it must still have its
             // default.
             TParticleParams p = Values(1.6f, 1.0f);
             p.Count = 30;
             return std::vector<TExpect>{Kind(30, t, 1, p, true)};
         }},
        {8, 1, 1, true,
         cannons(29, 0xFFF0A0FF, 0.6f, TD3DVector(0.2f, 1.0f, 0.4f), TD3DVector(0.2f, 1.0f, -0.4f),
                 TD3DVector(0, 0, 0.16f), TD3DVector(0, 0, 0.16f))},
        {8, 2, 1, true,
         cannons(28, 0xFFFFF0FF, 0.2f, TD3DVector(0.05f, 0.9f, 0.36f),
                 TD3DVector(0.05f, 0.9f, -0.36f), TD3DVector(0, 0, 0.16f),
                 TD3DVector(0, 0, -0.16f))},
        {5, 2, 1, true, swarm({0.95f, 0.74f, 0.19f, 0.5f}, {1, 0.5f, 0, 1})},
        // The black swarm's negative start colour is clamped.
        {5, 2, -1, true, swarm({0, 0, 0.5f, 0.5f}, {0.1f, 0.1f, 1, 1})},
        {7, 2, 1, true, flame(true)},
        {7, 2, -1, true, flame(false)},
        {8, 3, 1, true,
         [&](auto&, auto&, const TBoundingBox& my, const TFigur& v) {
             // The emitter sits at a point inside the attacker's box, 0.8 along x and z and half
             // way up, and aims at the victim's model at half the height of the victim's box.
             return std::vector<TExpect>{
                 Std({.EmitterPos = InBox(my, 0.8f, 0.5f, 0.8f),
                      .EmitRadius = 0.05f,
                      .SpinSpeed = 10,
                      .EmitRate = 4,
                      .EmitDuration = 2,
                      .ParticleLife = 1,
                      .TargetId = v.ModelObjectId,
                      .TargetOffset = TD3DVector(0, 0.5f * height(v.GetWorldBox()), 0),
                      .StartSize = {1, 1},
                      .EndSize = {1, 1},
                      .StartColor = {0.1f, 0.5f, 0.1f, 1},
                      .EndColor = {1, 1, 1, 1}},
                     67, "particle5.tga")};
         }},
        {9, 3, 1, true,
         [](auto&, auto& t, auto&, auto&) {
             return std::vector<TExpect>{Kind(20, t, 1, Values(6, 0.8f, 2, 2, 0xFFFFFFFF))};
         }},
        {9, 3, -1, true,
         [](auto&, auto& t, auto&, auto&) {
             // Black's version differs from White's only in its colour, which has slightly less
             // red and green.
             return std::vector<TExpect>{Kind(20, t, 1, Values(6, 0.8f, 2, 2, 0xFFF0F0FF))};
         }},
        {6, 4, 1, true,
         [](auto&, auto& t, auto&, auto&) {
             return std::vector<TExpect>{Kind(27, t, 1, Values(2, 1), true)};
         }},
        {7, 4, 1, true,
         [&](auto&, auto&, const TBoundingBox& my, const TFigur& v) {
             // The cloud hangs over the victim, but its height comes from the attacker: 1.5 times
             // the attacker's box. With a box 0.5 high the cloud is 0.75 above the victim's foot
             // and the rain starts 0.2 lower, at 0.55. The order of cloud, rain and flashes is
             // checked too.
             const TD3DVector c = v.Position + TD3DVector(0, 1.5f * height(my), 0);
             return std::vector<TExpect>{// The cloud's end alpha of 5 is clamped.
                                         Std({.EmitterPos = c,
                                              .EmitRadius = 0.2f,
                                              .EmitRate = 3,
                                              .EmitDuration = 8,
                                              .ParticleLife = 5,
                                              .StartSize = {4, 2},
                                              .EndSize = {6, 2},
                                              .StartColor = {1, 1, 1, 0.5f},
                                              .EndColor = {0.7f, 0.7f, 0.7f, 1}},
                                             3, "smoke2.tga"),
                                         Std({.EmitterPos = c - TD3DVector(0, 0.2f, 0),
                                              .EmitRadius = 1,
                                              .Acceleration = TD3DVector(0, -22, 0),
                                              .EmitRate = 50,
                                              .EmitDuration = 6,
                                              .ParticleLife = 1,
                                              .StartSize = {0.1f, 0.2f},
                                              .EndSize = {0.1f, 0.2f},
                                              .StartColor = {1, 1, 1, 0.5f},
                                              .EndColor = {1, 1, 1, 1}},
                                             3, "raindrop.tga"),
                                         Std({.EmitterPos = c,
                                              .EmitRadius = 0.5f,
                                              .EmitRate = 5,
                                              .EmitDuration = 5,
                                              .ParticleLife = 0.1f,
                                              .StartSize = {4, 4},
                                              .EndSize = {4, 4},
                                              .StartColor = {0, 0, 0.5f, 0},
                                              .EndColor = {1, 1, 1, 1}},
                                             3, "blitz23.tga", false, 13)};
         }},
        {8, 4, 1, true,
         [&](auto&, auto&, const TBoundingBox& my, const TFigur& v) {
             // No EmitDuration is given, so the game has to leave it at its default. This is the
             // one configurable emitter in the table that is recorded as "p0".
             return std::vector<TExpect>{
                 Std({.EmitterPos = InBox(my, 0.95f, 0.73f, 0.35f),
                      .EmitRadius = 0.05f,
                      .EmitRate = 1,
                      .ParticleLife = 0.5f,
                      .TargetId = v.ModelObjectId,
                      .TargetOffset = TD3DVector(0, 0.5f * height(v.GetWorldBox()), 0),
                      .StartSize = {0.5f, 0.5f},
                      .EndSize = {2, 2},
                      .StartColor = {0.5f, 0.5f, 1, 1},
                      .EndColor = {0.5f, 0.7f, 1, 1}},
                     35, "particle3.tga", true)};
         }},
        {9, 4, 1, true,
         [&](auto&, auto&, auto&, const TFigur& v) {
             // The radius is a fifth of the victim's width along x, so a broader victim burns over
             // a broader area. The system is tied to the victim's model through SourceId as well
             // as starting at its position.
             const TBoundingBox vb = v.GetWorldBox();
             return std::vector<TExpect>{Std({.EmitterPos = v.Position,
                                              .EmitRadius = 0.2f * (vb.MaxX - vb.MinX),
                                              .MinVelocity = TD3DVector(0.2f, 0, 0.2f),
                                              .MaxVelocity = TD3DVector(-0.2f, 0, -0.2f),
                                              .Acceleration = TD3DVector(0, 8, 0),
                                              .EmitRate = 5,
                                              .EmitDuration = 10,
                                              .ParticleLife = 1,
                                              .SourceId = v.ModelObjectId,
                                              .StartSize = {3, 8},
                                              .EndSize = {2, 4},
                                              .StartColor = {1, 1, 0, 0.9f},
                                              .EndColor = {0.2f, 0.2f, 0, 0}},
                                             3, "burning4.tga")};
         }},
        {10, 4, 1, true,
         [&](auto&, auto&, auto&, const TFigur& v) {
             // There is no EmitterPos here: the place comes from SourceId and SourceOffset, half
             // way up the victim.
             const TBoundingBox vb = v.GetWorldBox();
             return std::vector<TExpect>{Std({.EmitRadius = 0.2f * (vb.MaxX - vb.MinX),
                                              .MinVelocity = TD3DVector(-0.5f, -0.5f, -0.5f),
                                              .MaxVelocity = TD3DVector(0.5f, 0.5f, 0.5f),
                                              .EmitRate = 5,
                                              .EmitDuration = 20,
                                              .ParticleLife = 6,
                                              .SourceId = v.ModelObjectId,
                                              .SourceOffset = TD3DVector(0, 0.5f * height(vb), 0),
                                              .StartSize = {2, 2},
                                              .EndSize = {6, 6},
                                              .StartColor = {0.3f, 0.6f, 0.2f, 0.8f},
                                              .EndColor = {0.5f, 1, 0.2f, 0.1f}},
                                             3, "smoke2.tga")};
         }},
        {8, 5, 1, true,
         [](auto&, auto& t, auto&, auto&) {
             TParticleParams p = Values(1, 1);
             // The texture name is a parameter of this kind; for the other requests made by kind
             // ExpectParams checks that it was left alone.
             p.TextureName = "blitz2.jpg";
             return std::vector<TExpect>{Kind(32, t, 1, p)};
         }},
        {9, 5, 1, true,
         [](auto&, auto& t, auto&, auto&) {
             // This kind is asked for without any parameters, so HasParams must be false.
             return std::vector<TExpect>{Kind(17, t, 1, std::nullopt)};
         }},
        // Only the attack animation.
        {5, 0, 1, true, none},
        {6, 1, 1, true, none},
        {10, 5, 1, true, none},
        // No victim: nothing at all.
        {8, 0, 1, false, none},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE("set " + std::to_string(c.Set) + " kind " + std::to_string(c.Kind) +
                     (c.Colour == 1 ? " white" : " black") + (c.Victim ? "" : " no victim"));
        // Removes the figures of the case before, which frees both squares and takes their effect
        // lists along. The references a and v of that case are invalid from here on.
        Figures.clear();
        TFigur& a = Creature(c.Set, c.Kind, c.Colour, From);
        // The victim is a figure of kind 0 from the same set in the other colour, so -c.Colour
        // turns 1 into -1 and back.
        TFigur* v = c.Victim ? &Creature(c.Set, 0, -c.Colour, To) : nullptr;
        Aim(a, To);
        const TD3DVector start = a.Position;
        // Place and box are taken before the attack, because the attack turns the figure and
        // starts another animation, and the effects are placed from the pose before that.
        const TBoundingBox my = a.GetWorldBox();
        // With a flat box all heights would fall together at the foot, and a wrong height factor
        // would still pass.
        ASSERT_GT(my.MaxY - my.MinY, 0.01f);
        requests.clear();
        PlayAttackEffect(a.Index);
        if (v) {
            ExpectRequests(requests, c.Want(start, SquareCentre(To.X, To.Y), my, *v), &a);
            EXPECT_NEAR(a.Rotation.y, 0.0f, 1e-5f);
            // Animation 5 is the attack. Without a victim the figure stays at animation 0, so not
            // even the movement may start.
            EXPECT_EQ(a.CurrentAnim, 5);
        } else {
            EXPECT_TRUE(requests.empty());
            EXPECT_EQ(a.CurrentAnim, 0);
        }
    }
}

// The victim's death: its animation, the effects of its set and kind, and
// its death sound once; the grave beam over its slot in the captured row.
TEST_F(FigureFxTest, DeathEffectsAndGraveBeams) {
    // Death gets the victim itself, since its effects are placed at or tied to the figure; Grave
    // gets only the place of the slot.
    struct TCase {
        std::uint8_t Set, Kind;
        std::function<std::vector<TExpect>(const TFigur& v)> Death;
        std::function<std::vector<TExpect>(const TD3DVector& slot)> Grave;
    };
    const auto none = [](auto&&) { return std::vector<TExpect>{}; };
    // The beam is the same kind that some deaths use at the victim's square; only the two values
    // and the place differ.
    auto beam = [](float a, float b) {
        return [=](const TD3DVector& at) {
            return std::vector<TExpect>{Kind(23, at, 1, Values(a, b))};
        };
    };
    // The dust rises from the victim's foot point and is not tied to its model, so it stays there
    // when the figure is taken away.
    auto dust = [](const TFigur& v) {
        return std::vector<TExpect>{Std({.EmitterPos = v.Position,
                                         .EmitRadius = 0.2f,
                                         .MinVelocity = TD3DVector(-0.2f, 0.2f, -0.2f),
                                         .MaxVelocity = TD3DVector(0.2f, 0.6f, 0.2f),
                                         .EmitRate = 4,
                                         .EmitDuration = 4,
                                         .ParticleLife = 3,
                                         .StartSize = {5, 5},
                                         .EndSize = {2, 2},
                                         .StartColor = {1, 1, 1, 0.5f},
                                         .EndColor = {0.7f, 0.7f, 0.7f, 1}},
                                        3, "smoke2.tga")};
    };
    auto set8 = [](const TFigur& v) {
        // Two systems in this order: the beam at the victim's place and smoke that gets its place
        // from the victim's model through SourceId.
        return std::vector<TExpect>{Kind(23, v.Position, 1, Values(15, 1)),
                                    Std({.EmitRadius = 0.4f,
                                         .MinVelocity = TD3DVector(-0.1f, 0.4f, -0.1f),
                                         .MaxVelocity = TD3DVector(0.1f, 0.4f, 0.1f),
                                         .EmitRate = 5,
                                         .EmitDuration = 20,
                                         .ParticleLife = 5,
                                         .SourceId = v.ModelObjectId,
                                         .StartSize = {0.4f, 0.4f},
                                         .EndSize = {2, 2},
                                         .StartColor = {1, 1, 1, 1},
                                         .EndColor = {0.2f, 0.2f, 0.2f, 0.1f}},
                                        3, "smoke2.tga")};
    };
    // The cases with none at the end still go through the animation and sound checks below, so a
    // creature without effects must die properly as well.
    const std::vector<TCase> cases = {
        {8, 0, set8, beam(20, 1)},
        {8, 4, set8, beam(20, 1)},
        {5, 1, dust, none},
        {6, 1, dust, none},
        {7, 1, dust, none},
        {7, 4,
         [](const TFigur& v) {
             return std::vector<TExpect>{Kind(23, v.Position, 1, Values(100, 4))};
         },
         beam(100, 1)},
        {6, 4,
         [](const TFigur& v) {
             // This one has a beam at its death but none over its grave, so the two calls must
             // decide separately.
             return std::vector<TExpect>{Kind(23, v.Position, 1, Values(100, 1.4f))};
         },
         none},
        {9, 1, none, none},
        {5, 0, none, none},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE("set " + std::to_string(c.Set) + " kind " + std::to_string(c.Kind));
        Figures.clear();
        TFigur& v = Creature(c.Set, c.Kind, -1, To);
        requests.clear();
        // Making the figure may already have used the media, so its calls are dropped and only the
        // death is counted.
        media::ClearNullMediaCalls();
        PlayDeathEffect(v.Index);
        // Passes no owner, so the victim's own effect list is not checked here.
        ExpectRequests(requests, c.Death(v), nullptr);
        EXPECT_EQ(v.CurrentAnim, 4);
        // A negative DeathSound means that the creature has no such sound, and then nothing may
        // play.
        EXPECT_EQ(SoundPlays(), v.DeathSound >= 0 ? 1 : 0);
        // Cleared between the two calls so that the death's requests are not counted for the grave
        // beam.
        requests.clear();
        D3DVECTOR slot = v.Position;
        // The slot is looked up before the beam is asked for, while the figure is still on its
        // square, so test and game search from the same state.
        FindGraveyardSlot(v.Index, false, slot);
        PlayGraveBeam(v.Index);
        ExpectRequests(requests, c.Grave(slot), nullptr);
    }
}

// RemoveEffectsByName ignores letter case, takes only particle entries and
// looks again at the place an entry was deleted from; a removed system ends
// soon and stops re-emitting.
TEST_F(FigureFxTest, RemoveEffectsByNameTakesExactlyTheP0Entries) {
    TFigur& f = Creature(8, 3, 1, From);
    // The list holds two matches side by side, at places 2 and 3: when the first is deleted the
    // second moves into its place, and a loop that simply went on would miss it. It also has a
    // match at either end.
    const std::vector<std::pair<std::uint8_t, std::string>> entries = {
        {12, "p0"}, {12, "trail"}, {12, "P0"}, {12, "p0"}, {4, "p0"}, {12, "p00"}, {12, "p0"}};
    std::vector<std::int32_t> systems;
    for (const auto& [kind, name] : entries) {
        // Each entry gets a system of its own, so the checks below can tell exactly which systems
        // were ended. End mode 0 is smReEmit, which the last check relies on.
        const std::int32_t i = engine->AddParticleSystem(f.Position, 23, 0, nullptr, -1.0f);
        systems.push_back(i);
        f.AddEffect(kind, i, TD3DVector(0, 0, 0), name, false);
    }
    f.RemoveEffectsByName("P0");
    std::vector<std::string> left;
    for (const TFigurEffect& e : f.Effects)
        left.push_back(std::to_string(e.ObjectKind) + " " + e.Name);
    // "4 p0" stays because of its object kind and "12 p00" because the whole name has to match,
    // not only its beginning. The order of the rest is kept.
    EXPECT_EQ(left, (std::vector<std::string>{"12 trail", "4 p0", "12 p00"}));
    // These are the places of the four removed entries in the original list.
    for (std::size_t k : {0u, 2u, 3u, 6u}) {
        const TParticlesystem* p = engine->ParticleSystems[std::size_t(systems[k])];
        // The system is not deleted at once: its emitting time is cut to 0.1, it loses its target
        // and it stops at its end, so the particles already in the air can fade out.
        EXPECT_FLOAT_EQ(p->Settings.EmitDuration, 0.1f);
        EXPECT_EQ(p->Settings.TargetId, 0);
        EXPECT_EQ(p->StopMode, smStop);
    }
    // The trail between the matches must be untouched and still start over.
    EXPECT_EQ(engine->ParticleSystems[std::size_t(systems[1])]->StopMode, smReEmit);
}

// With MoveSoundMode 2 a run cycle steps twice, at StepFrame1 and
// StepFrame2, only at a change of foot (the frames come through the model's
// animation event); the rooks of sets 5 and 7 raise dust at each step, the
// rook of set 6 not.
TEST_F(FigureFxTest, FootstepsAtEachChangeOfFoot) {
    struct TCase {
        std::uint8_t Set;
        bool Dust;
    };
    for (const TCase c : {TCase{5, true}, TCase{7, true}, TCase{6, false}}) {
        SCOPED_TRACE("set " + std::to_string(c.Set));
        Figures.clear();
        TFigur& f = Creature(c.Set, 1, 1, From);
        // Without a loaded move sound the count of plays below would be 0 for the wrong reason.
        ASSERT_GE(f.MoveSound, 0);
        // The steps are set by hand, so the test does not depend on the values of the creature
        // table: foot 0 comes down at frame 10, foot 1 at frame 13.
        f.MoveSoundMode = 2;
        f.StepFrame1 = 10;
        f.StepFrame2 = 13;
        f.PlayAnimation(2, 1.0f);
        // Cleared after PlayAnimation, so that only what the frames fed in below cause is counted.
        requests.clear();
        media::ClearNullMediaCalls();
        TD3DMD2* md2 = f.MD2Object();
        // Two cycles over frames 10..15 in half-frame steps; each wrap ends.
        for (int cycle = 0; cycle < 2; ++cycle)
            for (float frame = 10; frame < 16; frame += 0.5f)
                md2->OnAnimation(frame == 10 && cycle > 0, frame);
        // Each cycle passes 12 values from 10 to 15.5, but only 10 and 13 change the foot: two
        // cycles with two steps make 4. The end flag is given once, at the start of the second
        // cycle, so AnimEndCount is 1.
        EXPECT_EQ(SoundPlays(), 4);
        EXPECT_EQ(f.AnimEndCount, 1);
        ASSERT_EQ(requests.size(), c.Dust ? 4u : 0u);
        if (!c.Dust) continue;
        const TBoundingBox box = f.GetWorldBox();
        // The dust lies at the lowest point of the figure's box, and its start size is the figure
        // scale.
        for (const TParticleRequest& r : requests) {
            EXPECT_EQ(r.Texture, "smoke2.tga");
            EXPECT_NEAR(r.Settings.EmitterPos.y, box.MinY, 1e-4f);
            EXPECT_FLOAT_EQ(r.Settings.StartSize[0], S);
        }
        // Foot 0 and foot 1 stand apart.
        const TD3DVector gap = TD3DVector(requests[0].Settings.EmitterPos) -
                               TD3DVector(requests[1].Settings.EmitterPos);
        EXPECT_GT(D3DXVec3Length(&gap), 0.01f);
        // Requests 0 and 2 are the same foot in two cycles; as the figure has not moved, both must
        // be at one place.
        ExpectNear(requests[0].Settings.EmitterPos, requests[2].Settings.EmitterPos, "foot 0");
        // The game keeps the index of the newest dust system here.
        EXPECT_EQ(FootDustSystem, requests.back().Index);
    }
}

// Set 8's knight trails smoke while it moves: a "p0" entry that follows it;
// its attack hides the trail, which comes back when the knight walks on.
TEST_F(FigureFxTest, KnightTrailFollowsAndHidesForTheAttack) {
    TFigur& knight = Creature(8, 3, 1, From);
    // The knight needs a victim on the target square, as an attack without one does nothing.
    Creature(8, 0, -1, To);
    // The trail has to start with the move itself, before any frame has run.
    knight.MoveToCell(To, true, -1);
    ASSERT_EQ(requests.size(), 1u);
    const TParticleRequest& r = requests[0];
    EXPECT_EQ(r.Texture, "smoke.tga");
    EXPECT_EQ(r.Settings.SourceId, knight.ModelObjectId);
    EXPECT_FLOAT_EQ(r.Settings.EmitRate, 10);
    ASSERT_EQ(knight.Effects.size(), 1u);
    EXPECT_EQ(knight.Effects[0].Name, "p0");
    EXPECT_TRUE(knight.Effects[0].Follow);
    TParticlesystem* trail = engine->ParticleSystems[std::size_t(r.Index)];
    // Only the figures are updated here, not the particle systems, so it is the knight's own
    // update that carries the trail along.
    Step(3);
    // The offset is in the figure's frame, 0.8 up and 0.2 behind; at yaw 0 it turns into (-0.2,
    // 0.8, 0) in the world.
    ExpectNear(trail->Position,
               knight.Position + TurnWithFigure(knight, TD3DVector(0, 0.8f, -0.2f)),
               "trail follows");
    knight.PauseMove(true);
    PlayAttackEffect(knight.Index);
    // The trail is only hidden, not removed, so the same system can be shown again when the pause
    // ends.
    EXPECT_FALSE(trail->Visible);
    knight.PauseMove(false);
    EXPECT_TRUE(trail->Visible);
}

// The storm cloud's colours, as the engine keeps them, lie in 0..1.
TEST_F(FigureFxTest, StormColoursStayInRange) {
    TFigur& queen = Creature(7, 4, 1, From);
    Creature(7, 0, -1, To);
    Aim(queen, To);
    // Counted after both creatures are made, so the sounds they loaded are already included and
    // the attack may add just the thunder.
    const std::size_t sounds = engine->Sounds.size();
    media::ClearNullMediaCalls();
    PlayAttackEffect(queen.Index);
    ASSERT_EQ(requests.size(), 3u);
    // Looks at the settings the engine's system holds, not at the request. The cloud's end alpha
    // of 5, for example, has to arrive as 1.
    for (const TParticleRequest& r : requests) {
        const TParticlesystem* p = engine->ParticleSystems[std::size_t(r.Index)];
        for (const D3DCOLORVALUE& c : {p->Settings.StartColor, p->Settings.EndColor})
            for (float v : {c.r, c.g, c.b, c.a}) {
                EXPECT_GE(v, 0.0f);
                EXPECT_LE(v, 1.0f);
            }
    }
    // The thunder, once, beside the queen's own attack sound.
    EXPECT_EQ(SoundPlays(), 1 + (queen.AttackSound >= 0 ? 1 : 0));
    EXPECT_EQ(engine->Sounds.size(), sounds + 1);
}

// Without Animated: PlayAnimation sets CurrentAnim and AnimEndCount but
// starts no range and no sound; attack, death, grave beam and trail start
// nothing.
TEST_F(FigureFxTest, WithoutAnimatedNothingStarts) {
    // The knight would start a trail and an attack effect, and the victim has both death effects
    // and a grave beam, so each call below would show something if the option were ignored.
    TFigur& knight = Creature(8, 3, 1, From);
    TFigur& victim = Creature(8, 4, -1, To);
    // Switched off only after the models are made, so both figures have loaded models and sounds
    // and the silence comes from the option alone.
    GameOptions.Animated = false;
    TD3DMD2* md2 = knight.MD2Object();
    // The frame range the model has now must survive the run, attack and death animations asked
    // for below.
    const float start = md2->StartFrame, end = md2->EndFrame;
    media::ClearNullMediaCalls();
    requests.clear();
    for (const std::uint8_t anim : {2, 5, 4}) {
        // Starts from 3 so that the reset to 0 can be seen.
        knight.AnimEndCount = 3;
        knight.PlayAnimation(anim, 1.0f);
        EXPECT_EQ(knight.CurrentAnim, anim);
        EXPECT_EQ(knight.AnimEndCount, 0);
        EXPECT_EQ(md2->StartFrame, start);
        EXPECT_EQ(md2->EndFrame, end);
    }
    // The model's end event still counts, so code that waits for an animation to end does not wait
    // for ever.
    md2->OnAnimation(true, 12);
    EXPECT_EQ(knight.AnimEndCount, 1);
    knight.MoveToCell(To, true, -1);
    knight.PauseMove(true);
    PlayAttackEffect(knight.Index);
    PlayDeathEffect(victim.Index);
    PlayGraveBeam(victim.Index);
    EXPECT_TRUE(requests.empty());
    EXPECT_TRUE(knight.Effects.empty());
    EXPECT_EQ(SoundPlays(), 0);
    // With animation this attack could take the knight off the board until the capture; without it
    // the knight stays on.
    EXPECT_TRUE(knight.GetOnBoard());
}

// The flying attacks: set 7's bishop throws a flame that flies to the
// victim's square and reports its arrival (event 1, with the move) there;
// set 5's bishop sends a homing swarm that reports entering the victim's box
// (event 3, a burst only) and then the end of its run time (event 2). Both
// carry the attacker's index and the capture handler, and the attacker is off
// the board until the capture handler kills the victim and lets it walk on.
TEST_F(FigureFxTest, FlyingAttacksReportAtTheirVictim) {
    // One notice as the spy below sees it. The first five fields are taken before the game's
    // handler runs, the last two after it.
    struct TEvent {
        std::uint8_t Event;
        bool WithMove;
        TD3DVector Target;
        TD3DVector Position;
        double Age;
        bool VictimDying = false;   // after the notice
        bool AttackerBack = false;  // walks on, on the board again
    };
    // These are static because MoveNotify is a plain function pointer: the lambda put in there
    // cannot capture anything and reaches the test's data only this way. They outlive a pass of
    // the loop, so each pass sets them again.
    static std::vector<TEvent> events;
    static TMoveNotify forward = nullptr;
    static const TFigur *attacker = nullptr, *dying = nullptr;
    for (const std::uint8_t set : {7, 5}) {
        SCOPED_TRACE("set " + std::to_string(set));
        Figures.clear();
        events.clear();
        TFigur& bishop = Creature(set, 2, 1, From);
        TFigur& victim = Creature(set, 0, -1, To);
        attacker = &bishop;
        dying = &victim;
        Aim(bishop, To);
        requests.clear();
        PlayAttackEffect(bishop.Index);
        ASSERT_EQ(requests.size(), 1u);
        TParticlesystem* shot = engine->ParticleSystems[std::size_t(requests[0].Index)];
        EXPECT_EQ(shot->MoveNotify, &AttackEffectEvent);
        // The mask has one bit for each event number: event 1 is 1 << 1 = 2, and events 2 and 3
        // together are 4 + 8 = 12.
        EXPECT_EQ(shot->MoveNotifyMask, set == 7 ? 2 : 12);
        // The notice passes only the system's index, so the Tag is how the handler finds the
        // attacker.
        EXPECT_EQ(shot->Tag, bishop.Index);
        EXPECT_EQ(shot->Settings.TargetId, victim.ModelObjectId);
        const TBoundingBox vb = victim.GetWorldBox();
        ExpectNear(shot->Settings.TargetOffset, TD3DVector(0, 0.5f * (vb.MaxY - vb.MinY), 0),
                   "target offset");
        EXPECT_TRUE(shot->Move.Active);
        // 5 times the root of scale 2, about 7.07.
        EXPECT_FLOAT_EQ(shot->Move.Acceleration, 5 * RootS);
        EXPECT_FALSE(bishop.GetOnBoard());
        EXPECT_TRUE(bishop.MoveRecord.Paused);

        // The game's handler is kept and called by the spy, so the capture runs as it does in the
        // game while the test watches.
        forward = shot->MoveNotify;
        shot->MoveNotify = [](std::uint8_t event, std::int32_t index, const TMove* move) {
            const TParticlesystem* p = GameEngine->ParticleSystems[std::size_t(index)];
            // Position and age are copied before the handler is called, since it may change or end
            // the system.
            TEvent e{event, move != nullptr, move ? move->Target : TD3DVector(), p->Position,
                     p->Age};
            const bool result = forward(event, index, move);
            e.VictimDying = dying->CurrentAnim == 4;
            e.AttackerBack = !attacker->MoveRecord.Paused && attacker->GetOnBoard();
            events.push_back(e);
            // The handler's answer is passed on, so the engine goes on as it would without the
            // spy.
            return result;
        };
        if (set == 7) {
            // Stops at the first notice; the 2000 frames, 40 s, are only a limit in case the flame
            // does not arrive.
            ParticleFrames(2000, [] { return !events.empty(); });
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].Event, MoveEventArrival);
            EXPECT_TRUE(events[0].WithMove);
            ExpectNear(events[0].Target, SquareCentre(To.X, To.Y), "flies to the square");
            // The flame moves in steps of a frame and need not stop exactly on the point, so the
            // check allows 0.15, less than a third of a square's width.
            const TD3DVector miss = events[0].Position - SquareCentre(To.X, To.Y);
            EXPECT_LT(D3DXVec3Length(&miss), 0.15f);
            EXPECT_TRUE(events[0].VictimDying);
            EXPECT_TRUE(events[0].AttackerBack);
        } else {
            // The swarm flies to the middle of the victim's box, while the flame flies to the
            // centre of the square at surface height.
            ExpectNear(shot->Move.Target, (TD3DVector(vb.Min) + TD3DVector(vb.Max)) * 0.5f,
                       "flies to the box centre");
            // 250 frames are 5 s, enough to pass the swarm's emitting time of 4 s, so both of its
            // notices fall into this run.
            ParticleFrames(250);
            ASSERT_FALSE(events.empty());
            EXPECT_EQ(events.front().Event, MoveEventTargetReached);
            // The hit has to come before the run time is over, otherwise the order of the two
            // events would not be tested.
            EXPECT_LT(events.front().Age, 4.0);
            // The hit itself is only a burst.
            EXPECT_FALSE(events.front().VictimDying);
            EXPECT_FALSE(events.front().AttackerBack);
            int over = 0;
            // Entering the box may be reported more than once, but the end of the flight exactly
            // once, as that is the notice that kills the victim and sends the attacker on.
            for (const TEvent& e : events) {
                EXPECT_FALSE(e.WithMove);
                if (e.Event == MoveEventFlightOver) {
                    ++over;
                    EXPECT_GT(e.Age, 4.0);
                    EXPECT_TRUE(e.VictimDying);
                    EXPECT_TRUE(e.AttackerBack);
                }
            }
            EXPECT_EQ(over, 1);
        }
    }
}
