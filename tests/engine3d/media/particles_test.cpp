// The particle factory: every kind code with and without a record builds its
// class with the values its constructor stores, and the codes that name no
// effect.
#include "tests/engine3d/media/mediafixture.h"

#include <QImage>

#include <cmath>
#include <cstring>
#include <optional>
#include <typeindex>

#include "engine3d/core/particleparams.h"
#include "engine3d/core/resources.h"
#include "engine3d/objects/particles.h"

namespace {

// The first sixteen are the kinds' own textures; custom.jpg and second.jpg are the two named by
// Record(). A kind that asks for another file needs it listed here, otherwise its texture index
// stays at -1.
const char* const TextureFiles[] = {
    "smoke.jpg",     "star.jpg",  "spark.jpg",        "flame.jpg",     "feuer.tga",  "particle.jpg",
    "flame2.jpg",    "sprk.jpg",  "particlesmog.jpg", "fliege.jpg",    "muzzle.jpg", "laser.jpg",
    "particle3.jpg", "blitz.jpg", "blitz2.jpg",       "particle1.jpg", "custom.jpg", "second.jpg"};

// Adds the texture files and helpers that look at systems by slot. The engine itself comes from
// the base fixture through Make(), so the helpers reading engine work only after MakeReady().
class ParticleTest : public MediaEngineTest {
protected:
    void SetUp() override {
        MediaEngineTest::SetUp();
        // Small pictures under the names the kinds ask for.
        QImage picture(4, 4, QImage::Format_RGB32);
        // A new QImage holds undefined pixels until it is filled.
        picture.fill(Qt::white);
        std::filesystem::create_directories(folder / "Textures");
        // The format is passed explicitly, so each file holds BMP data whatever its extension
        // says; Qt would otherwise choose the writer from the suffix.
        for (const char* name : TextureFiles)
            ASSERT_TRUE(
                picture.save(QString::fromStdString((folder / "Textures" / name).string()), "BMP"));
    }
    TEngine& MakeReady() {
        TEngine& e = Make();
        e.Init(nullptr);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns one.
        EXPECT_TRUE(e.Initialised);
        return e;
    }
    // The file name behind a texture index ("" for -1).
    std::string TextureName(std::int32_t index) const {
        if (index < 0) return "";
        // at() throws for an index beyond the list, which fails the test instead of reading past
        // the end.
        std::string name = engine->Textures.at(std::size_t(index))->GetName();
        // A texture's stored name may carry a leading star: "*Smoke.jpg" is compared as
        // "smoke.jpg".
        if (!name.empty() && name[0] == '*') name.erase(0, 1);
        return LowerCase(name);
    }
    // The system in slot I.
    TParticlesystem* Kind(std::int32_t i) const {
        TParticlesystem* kind = engine->ParticleSystems.at(std::size_t(i));
        EXPECT_NE(kind, nullptr);
        return kind;
    }
    // The values differ from one another so that a constructor argument taken from the wrong field
    // shows up. Direction has length 2 on purpose of the cannon rows, which expect it at length 1.
    // The result is a copy, so a test may change it freely.
    static TParticleParams Record() {
        TParticleParams p;
        p.Count = 7;
        p.Direction = MakeVector(2, 0, 0);
        p.Target = MakeVector(5, 6, 7);
        p.TargetCorner = MakeVector(8, 9, 10);
        p.Colour = 0x11223344;
        p.ValueA = 0.5f;
        p.ValueB = 0.3f;
        p.ValueC = 0.7f;
        p.ValueD = 2.0f;
        p.ValueE = 4.0f;
        p.TextureName = "custom.jpg";
        p.SecondTextureName = "second.jpg";
        return p;
    }
};

// What one built system must look like. The order of values has to match what StoredValues returns
// for that class, since the two lists are compared position by position.
struct Expected {
    std::type_index cls;
    std::int32_t count;
    const char* texture;
    std::vector<float> values;           // the constructor's values as the class stores them
    float life;                          // NAN: the caller's
    std::optional<TD3DVector> emission;  // DriftScale; the cannons' shot direction
    // Null skips the glow check; any other value also requires the system to be a TParticleFire.
    const char* second = nullptr;        // the fire kinds' glow texture
};

std::vector<float> Colour(D3DCOLOR c) {
    // A float keeps 24 significant bits, so a 32-bit colour word may be rounded. The expected
    // colours go through the same conversion and round alike.
    return {float(c)};
}

// What each class keeps of its constructor's values, in constructor order
// (colours as ARGB words).
std::vector<float> StoredValues(TParticlesystem* ps) {
    // The first list is taken by value, so it can be extended and returned without touching the
    // caller's.
    auto join = [](std::vector<float> a, const std::vector<float>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The casts also accept derived classes. TParticleFireBall and TParticleMagicCloud have no
    // branch of their own and are read as TParticleCloud, TParticlePlasmaCanon as
    // TParticleLaserCanon. The exact class is therefore checked separately with typeid.
    if (auto* k = dynamic_cast<TParticleSmoke*>(ps))
        return {k->StartSize, k->Range, float(k->StyleFlag)};
    if (auto* k = dynamic_cast<TParticleSprinkler*>(ps)) return {float(k->Mode)};
    // A firework has no values to compare, yet it needs its branch: falling through to the end
    // would count as a failure.
    if (dynamic_cast<TParticleFirework*>(ps)) return {};
    // The colour is read from the billboard, not from the system itself, as the last of five
    // values.
    if (auto* k = dynamic_cast<TParticleFire*>(ps))
        return join({k->Radius, k->Height, k->FlameWidth, k->FlameHeight},
                    Colour(ColorValueToARGB(k->Billboard->Colour)));
    // Seven values: two half extents, the particle size, the speed, the colour and the billboard's
    // blend mode.
    if (auto* k = dynamic_cast<TParticleCloud*>(ps))
        return join({k->HalfWidth, k->HalfHeight, k->ParticleWidth, k->ParticleHeight, k->Speed},
                    join(Colour(ColorValueToARGB(k->BaseColor)), {float(k->Billboard->BlendMode)}));
    if (auto* k = dynamic_cast<TParticleBeam*>(ps))
        return join({k->Width, k->Height, float(k->RandomColors)},
                    Colour(ColorValueToARGB(k->BaseColor)));
    if (auto* k = dynamic_cast<TParticleMosquito*>(ps))
        return {k->Width, k->Height, k->ParticleScale};
    if (auto* k = dynamic_cast<TParticleMagic*>(ps)) return {k->Width, k->Height};
    // Nine values: the shot's two sizes, the six box coordinates and the colour. Without a record
    // the rows expect all six coordinates to be zero.
    if (auto* k = dynamic_cast<TParticleLaserCanon*>(ps)) {
        const TBoundingBox& b = k->TargetBox;
        return join(
            {k->ShotSize[0], k->ShotSize[1], b.Min.x, b.Min.y, b.Min.z, b.Max.x, b.Max.y, b.Max.z},
            Colour(ColorValueToARGB(k->BaseColor)));
    }
    // Reports a class that no branch knows; the empty list then also differs in size from a row
    // that expects values.
    ADD_FAILURE() << "no kind";
    return {};
}

// Marks the rows whose life must be the one passed by the test. NaN compares unequal even to
// itself, so it has to be recognised with isnan.
constexpr float Caller = NAN;
// Rec is the colour of Record(), so a row with Rec expects the record's colour to be used.
const float C1 = float(0xA0FFFF00u), C2 = float(0xFFFFFF00u), White = float(0xFFFFFFFFu),
            Rec = float(0x11223344u);

// With record false the factory gets a null pointer and must fall back on the kind's own values.
struct Case {
    int kind;
    bool record;
    Expected expected;
};

// Most kinds have a row without and a row with the record. Kinds 4 and 5 expect the same result in
// both, so the record must change nothing there. Kind 15 takes its sizes and speed from the record
// but keeps its own count, texture and white colour.
std::vector<Case> Cases() {
    using P = TParticleSmoke;
    // The shot direction of both cannons when no record gives one.
    const TD3DVector up = MakeVector(0, 1, 0);
    // The record's direction (2, 0, 0) brought to length 1.
    const TD3DVector x = MakeVector(1, 0, 0);
    // Example, kind 12 with the record: ValueB 0.3 and ValueA 0.5 become radius and height, and
    // the flame of 1.2 by 2.4 is 0.6 times ValueD 2 and ValueE 4. Its count is 31 although the
    // record says 7. Kind 23 with the record gives Round(0.8) + 20 = 21. An emission of {} is left
    // unset and not checked.
    return {
        {3, false, {typeid(P), 10, "smoke.jpg", {0.2f, 1.0f, 0}, Caller, MakeVector(3, 3, 3)}},
        {3, true, {typeid(P), 7, "custom.jpg", {0.3f, 0.5f, 0}, Caller, MakeVector(3, 3, 3)}},
        {4, false, {typeid(P), 3, "smoke.jpg", {0.2f, 1.0f, 1}, Caller, MakeVector(1, 1, 1)}},
        {4, true, {typeid(P), 3, "smoke.jpg", {0.2f, 1.0f, 1}, Caller, MakeVector(1, 1, 1)}},
        {5,
         false,
         {typeid(P), 20, "smoke.jpg", {0.2f, 3.0f, 0}, Caller, MakeVector(0.2f, 0.2f, 0.2f)}},
        {5,
         true,
         {typeid(P), 20, "smoke.jpg", {0.2f, 3.0f, 0}, Caller, MakeVector(0.2f, 0.2f, 0.2f)}},
        {6, false, {typeid(TParticleSprinkler), 50, "", {0}, Caller, {}}},
        {7, true, {typeid(TParticleSprinkler), 50, "", {1}, Caller, {}}},
        {8, false, {typeid(TParticleSprinkler), 50, "", {2}, Caller, {}}},
        {10, true, {typeid(TParticleFirework), 25, "star.jpg", {}, Caller, {}}},
        {11, false, {typeid(TParticleFirework), 25, "spark.jpg", {}, Caller, {}}},
        {12,
         false,
         {typeid(TParticleFire), 30, "flame.jpg", {0.2f, 0.6f, 0.4f, 0.4f, C1}, 5.0f, {}, ""}},
        {12,
         true,
         {typeid(TParticleFire),
          31,
          "custom.jpg",
          {0.3f, 0.5f, 1.2f, 2.4f, Rec},
          5.0f,
          {},
          "second.jpg"}},
        {13,
         false,
         {typeid(TParticleFire), 25, "feuer.tga", {0.15f, 1.5f, 0.3f, 0.3f, C1}, 10.0f, {}, ""}},
        {13,
         true,
         {typeid(TParticleFire),
          7,
          "custom.jpg",
          {0.3f, 0.5f, 1.2f, 2.4f, Rec},
          10.0f,
          {},
          "second.jpg"}},
        {14,
         false,
         {typeid(TParticleFire), 30, "particle.jpg", {0.2f, 2.0f, 0.4f, 0.4f, C2}, 5.0f, {}, ""}},
        {14,
         true,
         {typeid(TParticleFire), 46, "custom.jpg", {0.3f, 0.5f, 1.2f, 2.4f, Rec}, 5.0f, {}, ""}},
        {15,
         false,
         {typeid(TParticleCloud), 10, "smoke.jpg", {0.5f, 0.8f, 1, 1, 1, White, 1}, Caller, {}}},
        {15,
         true,
         {typeid(TParticleCloud), 10, "smoke.jpg", {0.3f, 0.5f, 2, 4, 0.7f, White, 1}, Caller, {}}},
        {16,
         true,
         {typeid(TParticleCloud),
          20,
          "smoke.jpg",
          {0.2f, 0.4f, 1, 1, 1, float(0xFF5050C0u), 1},
          Caller,
          {}}},
        {17,
         false,
         {typeid(TParticleCloud),
          20,
          "smoke.jpg",
          {0.2f, 0.4f, 1, 1, 1, float(0xFFFF5000u), 1},
          Caller,
          {}}},
        {18,
         true,
         {typeid(TParticleFireBall),
          25,
          "flame2.jpg",
          {1, 1, 1, 1, 1, float(0xFFFFFF50u), 1},
          1.0f,
          {}}},
        {19,
         false,
         {typeid(TParticleCloud),
          15,
          "smoke.jpg",
          {0.2f, 0.5f, 1, 1, 1, float(0xFF50FF50u), 1},
          Caller,
          {}}},
        {20,
         false,
         {typeid(TParticleCloud),
          50,
          "sprk.jpg",
          {0.5f, 0.8f, 1, 1, 1, float(0xFF000000u), 1},
          Caller,
          {}}},
        {20,
         true,
         {typeid(TParticleMagicCloud),
          58,
          "custom.jpg",
          {0.3f, 0.5f, 0.2f, 0.4f, 1, Rec, 2},
          Caller,
          {}}},
        {23,
         false,
         {typeid(TParticleBeam),
          50,  // Round(50.5) + 20, at most 50
          "particlesmog.jpg",
          {0.5f, 50, 0, float(0x501010F0u)},
          Caller,
          {}}},
        {23,
         true,
         {typeid(TParticleBeam),
          21,
          "particlesmog.jpg",
          {0.3f, 0.5f, 0, float(0xA010A0FFu)},
          Caller,
          {}}},
        {24, false, {typeid(TParticleMosquito), 10, "fliege.jpg", {0.5f, 1.5f, 1}, Caller, {}}},
        {24, true, {typeid(TParticleMosquito), 5, "custom.jpg", {0.3f, 0.5f, 2}, Caller, {}}},
        {27, false, {typeid(TParticleMagic), 20, "muzzle.jpg", {0.3f, 0.5f}, 5.0f, {}}},
        {27, true, {typeid(TParticleMagic), 19, "custom.jpg", {0.3f, 0.5f}, 5.0f, {}}},
        {28,
         false,
         {typeid(TParticleLaserCanon),
          1,  // the first shot leaves at once
          "laser.jpg",
          {0.4f, 0.2f, 0, 0, 0, 0, 0, 0, float(0xA0FFFFFFu)},
          5.0f,
          up}},
        {28,
         true,
         {typeid(TParticleLaserCanon), 1, "custom.jpg", {2, 4, 5, 6, 7, 8, 9, 10, Rec}, 5.0f, x}},
        {29,
         false,
         {typeid(TParticlePlasmaCanon),
          1,
          "particle3.jpg",
          {0.4f, 0.2f, 0, 0, 0, 0, 0, 0, float(0x00FFFFFFu)},
          5.0f,
          up}},
        {29,
         true,
         {typeid(TParticlePlasmaCanon), 1, "custom.jpg", {2, 4, 5, 6, 7, 8, 9, 10, Rec}, 5.0f, x}},
        {30, false, {typeid(TParticleMagic), 15, "blitz.jpg", {0.5f, 0.8f}, 5.0f, {}}},
        {30, true, {typeid(TParticleMagic), 7, "blitz.jpg", {0.3f, 0.5f}, 5.0f, {}}},
        {31, false, {typeid(TParticleMagic), 15, "blitz2.jpg", {0.3f, 0.5f}, 5.0f, {}}},
        {31, true, {typeid(TParticleMagic), 16, "custom.jpg", {0.3f, 0.5f}, 5.0f, {}}},
        {32, false, {typeid(TParticleMagic), 30, "particle1.jpg", {0.3f, 0.8f}, 5.0f, {}}},
        {32, true, {typeid(TParticleMagic), 31, "custom.jpg", {0.3f, 0.5f}, 5.0f, {}}},
        {33, false, {typeid(TParticleMagic), 15, "star.jpg", {0.3f, 0.5f}, 2.5f, {}}},
        {33, true, {typeid(TParticleMagic), 7, "custom.jpg", {0.3f, 0.5f}, 2.5f, {}}},
    };
}

}  // namespace

TEST_F(ParticleTest, EveryKindBuildsItsClassWithItsValues) {
    TEngine& e = MakeReady();
    for (const Case& c : Cases()) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << (c.record ? " with record" : ""));
        // A fresh record for every row, because the factory can write a count back into the one it
        // is given.
        TParticleParams record = Record();
        const std::int32_t index = e.AddParticleSystem(MakeVector(1, 2, 3), std::uint8_t(c.kind), 2,
                                                       c.record ? &record : nullptr, 2.5f);
        // Nothing below makes sense without a valid slot, so a failure ends the test here.
        ASSERT_GE(index, 0);
        EXPECT_EQ(LastObjectIndex, index);
        TParticlesystem* ps = e.ParticleSystems.at(std::size_t(index));
        ASSERT_NE(ps, nullptr);
        const Expected& x = c.expected;
        // typeid on the dereferenced pointer gives the exact class, so a plain TParticleCloud does
        // not pass for a TParticleFireBall.
        EXPECT_EQ(std::type_index(typeid(*ps)), x.cls);
        EXPECT_EQ(ps->Info.Index, index);
        EXPECT_EQ(ps->GetParticleCount(), x.count);
        EXPECT_EQ(TextureName(ps->TextureIndex), x.texture);
        if (x.second) {
            auto* fire = dynamic_cast<TParticleFire*>(ps);
            ASSERT_NE(fire, nullptr);
            EXPECT_EQ(TextureName(fire->GlowTexture), x.second);
        }
        const std::vector<float> values = StoredValues(ps);
        // Equal sizes are required first, because the loop indexes both lists with one counter.
        ASSERT_EQ(values.size(), x.values.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_FLOAT_EQ(values[i], x.values[i]) << "value " << i;
        EXPECT_EQ(ps->StopMode, 2);
        // The call passes 2.5 as the life. Kinds with a life of their own override it: kind 12
        // ends with 5, kind 3 keeps 2.5.
        EXPECT_FLOAT_EQ(ps->Settings.ParticleLife, std::isnan(x.life) ? 2.5f : x.life);
        if (x.emission) {
            // The plasma cannon passes this cast too. For the cannons the expected vector is the
            // shot direction, for the other classes the drift scale.
            auto* cannon = dynamic_cast<TParticleLaserCanon*>(ps);
            const TD3DVector v = cannon ? cannon->ShotDirection : ps->DriftScale;
            EXPECT_FLOAT_EQ(v.x, x.emission->x);
            EXPECT_FLOAT_EQ(v.y, x.emission->y);
            EXPECT_FLOAT_EQ(v.z, x.emission->z);
        }
    }
}

TEST_F(ParticleTest, CodesWithoutAnEffectShowTheMessageAndLeaveNoSlot) {
    TEngine& e = MakeReady();
    // One valid system fills slot 0 first, so the size of 1 checked in the loop shows that a
    // refused code neither adds a slot nor removes one.
    ASSERT_EQ(e.AddParticleSystem(MakeVector(0, 0, 0), 10, 0, nullptr, -1), 0);
    // The codes missing between 3 and 33, those on either side of that range, and 255 as the
    // largest value a byte can hold.
    for (int kind : {9, 21, 22, 25, 26, 2, 34, 0, 1, 255}) {
        SCOPED_TRACE(kind);
        messages.clear();
        // The codes are refused even with a complete record.
        TParticleParams record = Record();
        EXPECT_EQ(e.AddParticleSystem(MakeVector(0, 0, 0), std::uint8_t(kind), 0, &record, -1), -1);
        EXPECT_EQ(LastObjectIndex, -1);
        EXPECT_EQ(messages, std::vector<std::string>{"Partikeleffekt nicht definiert"});
        EXPECT_EQ(e.ParticleSystems.size(), 1u);
    }
}

TEST_F(ParticleTest, CountsWrittenBackAndDerivedFromTheValues) {
    TEngine& e = MakeReady();
    TParticleParams smoke = Record();
    // A count of zero asks the factory to choose. With a record kind 3 then takes 15, not the 10
    // it uses without one, and stores the choice in the caller's record.
    smoke.Count = 0;
    std::int32_t i = e.AddParticleSystem(MakeVector(0, 0, 0), 3, 0, &smoke, -1);
    EXPECT_EQ(Kind(i)->GetParticleCount(), 15);
    EXPECT_EQ(smoke.Count, 15);

    TParticleParams fire = Record();
    fire.Count = 0;
    i = e.AddParticleSystem(MakeVector(0, 0, 0), 13, 0, &fire, -1);
    EXPECT_EQ(fire.Count, 26);  // 0.5 + 0.3 + 25, to the nearest
    EXPECT_EQ(Kind(i)->GetParticleCount(), 26);

    // (0.5 + 0.3) x 20 + 15 = 31; halves go to the even neighbour.
    struct Case {
        // a and b become ValueA and ValueB. 0.125 x 20 + 15 = 17.5 rounds up to 18, while 0.375 x
        // 20 + 15 = 22.5 rounds down to 22; rounding halves upwards would give 23 for the second.
        float a, b;
        std::int32_t count;
    } cases[] = {{0.5f, 0.3f, 31}, {0.0f, 0.125f, 18}, {0.375f, 0.0f, 22}, {0.0f, 0.0f, 15}};
    for (const Case& c : cases) {
        // Count stays at 7 here, yet the derived number is expected: kind 12 does not use the
        // record's count.
        TParticleParams p = Record();
        p.ValueA = c.a;
        p.ValueB = c.b;
        i = e.AddParticleSystem(MakeVector(0, 0, 0), 12, 0, &p, -1);
        EXPECT_EQ(Kind(i)->GetParticleCount(), c.count) << c.a << " + " << c.b;
    }
}

TEST_F(ParticleTest, KindThirtyThreeLivesOneSecondUnlessTold) {
    TEngine& e = MakeReady();
    // A negative life stands for none given and becomes 1; a life of 3 is kept.
    for (auto [given, life] : {std::pair{-1.0f, 1.0f}, {3.0f, 3.0f}}) {
        std::int32_t i = e.AddParticleSystem(MakeVector(0, 0, 0), 33, 0, nullptr, given);
        EXPECT_FLOAT_EQ(e.ParticleSystems[std::size_t(i)]->Settings.ParticleLife, life);
    }
}

TEST_F(ParticleTest, TexturesThatDoNotLoadLeaveMinusOneOrTheKindsOwn) {
    // Removed before the engine exists, so no texture loaded earlier can stand in for it.
    std::filesystem::remove(folder / "Textures" / "smoke.jpg");
    TEngine& e = MakeReady();
    std::int32_t i = e.AddParticleSystem(MakeVector(0, 0, 0), 4, 0, nullptr, -1);
    // The system is built all the same, only without a texture.
    EXPECT_EQ(Kind(i)->TextureIndex, -1);
    TParticleParams p = Record();
    p.TextureName = "missing.jpg";
    i = e.AddParticleSystem(MakeVector(0, 0, 0), 27, 0, &p, -1);
    // A texture named by the record that cannot be loaded gives way to the kind's own.
    EXPECT_EQ(TextureName(Kind(i)->TextureIndex), "muzzle.jpg");
}

TEST_F(ParticleTest, NewSystemsTakeTheFirstFreeSlot) {
    TEngine& e = MakeReady();
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(e.AddParticleSystem(MakeVector(0, 0, 0), 6, 0, nullptr, -1), n);
    // Deleting alone is not enough: the null pointer is what marks the slot as free.
    delete e.ParticleSystems[1];
    e.ParticleSystems[1] = nullptr;
    // The gap at 1 is filled before the list grows, so the size stays at 3 and the systems in
    // slots 0 and 2 keep their indices.
    EXPECT_EQ(e.AddParticleSystem(MakeVector(0, 0, 0), 7, 0, nullptr, -1), 1);
    EXPECT_EQ(e.ParticleSystems.size(), 3u);
}

TEST_F(ParticleTest, StandardSystemGetsItsRecordWithTheTexture) {
    TEngine& e = MakeReady();
    // Every field a value of its own, as the game's 39-field record.
    float fields[ParticleSettingsFields];
    // Field 0 gets 0.5, field 1 gets 1.5 and so on, so two exchanged fields cannot go unnoticed.
    for (std::size_t f = 0; f < ParticleSettingsFields; ++f) fields[f] = float(f) + 0.5f;
    TParticleSettings settings;
    // Fills the record byte by byte, which needs a plain structure no larger than the float array.
    std::memcpy(&settings, fields, sizeof settings);
    // These four are assigned after the copy, which would overwrite them if it came later.
    settings.SourceId = 7;
    settings.TargetId = 8;
    settings.Texture = 3;
    settings.MaxParticles = 27;
    const std::int32_t index = e.AddParticleStd(settings, 3, "star.jpg", 9);
    ASSERT_GE(index, 0);
    EXPECT_EQ(LastObjectIndex, index);
    auto* ps = dynamic_cast<TParticleStd*>(e.ParticleSystems.at(std::size_t(index)));
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(TextureName(ps->Settings.Texture), "star.jpg");
    TParticleSettings expected = settings;
    // The texture index is the one field allowed to change. It was checked by name above and is
    // taken over here, so that all the other bytes can be compared at once.
    expected.Texture = ps->Settings.Texture;
    EXPECT_EQ(std::memcmp(&ps->Settings, &expected, sizeof expected), 0);
    EXPECT_EQ(ps->Flags, 3);
    EXPECT_EQ(ps->Billboard->Anchor, 9);
    // The caller's record is left as it was; without a name the field stays.
    EXPECT_EQ(settings.Texture, 3);
    const std::int32_t plain = e.AddParticleStd(settings, 1, "", 0);
    EXPECT_EQ(e.ParticleSystems.at(std::size_t(plain))->Settings.Texture, 3);
}
