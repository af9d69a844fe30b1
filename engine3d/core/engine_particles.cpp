// The particle factories: a kind code 3..33 picks the particle class, its
// textures and its starting values, which the caller's record may replace;
// the configurable system takes its settings record.
#include <optional>

#include "engine3d/core/engine.h"
#include "engine3d/core/particleparams.h"
#include "engine3d/objects/objectclasses.h"
#include "engine3d/objects/particles.h"
#include "platform/base/pascal.h"

namespace {

// Builds particle systems and enters them in the engine's ParticleSystems list. Both factories run
// the same course: open a THeldTextures scope, load textures, pick a slot, construct the system
// with that slot number, store it through Place, then hand the texture references over with
// GiveTo. AddParticleSystem chooses class and values by kind code, while AddParticleStd takes them
// from a settings record. The slot is chosen before construction and filled afterwards, so nothing
// in between may add to or remove from the list.
constexpr std::size_t MaxTextureName = 40;

// The cloud's five values: half width, half height, particle width and
// height, speed.
template <class Cloud>
TParticlesystem* MakeCloud(std::int32_t slot, const D3DVECTOR& position, std::int32_t count,
                           const float (&v)[5], std::int32_t texture, D3DCOLOR colour,
                           std::uint8_t blendMode) {
    return new Cloud(slot, position, count, v[0], v[1], v[2], v[3], v[4], texture, colour,
                     blendMode);
}

// Counts derived from the record's values: nearest integer, halves to even.
std::int32_t CountOf(double value) {
    return std::int32_t(Round(value));
}

// The texture references taken while a system is made are the system's
// own, given back when it goes; those of a system that was not made go back
// at once.
class THeldTextures {
public:
    // While this object lives, the engine's TextureHolder points at Refs, so it must be created
    // before the first LoadTexture call. The previous holder is kept in Outer and put back, which
    // lets such scopes nest.
    explicit THeldTextures(TEngine& e) : E(e), Outer(e.TextureHolder) { e.TextureHolder = &Refs; }
    // After GiveTo, Refs is empty and this releases nothing; it matters when no system was made or
    // an exception left the factory early.
    ~THeldTextures() {
        E.TextureHolder = Outer;
        E.ReleaseTextureRefs(Refs);
    }
    // A copy would release the same references a second time, and the engine holds the address of
    // this object's own Refs.
    THeldTextures(const THeldTextures&) = delete;
    THeldTextures& operator=(const THeldTextures&) = delete;
    void GiveTo(TParticlesystem& system) {
        E.TextureHolder = Outer;
        for (const TEngine::TSceneTexture& r : Refs) system.HoldTexture(r.Index, r.Serial);
        // Without this the destructor would give back references that the system now owns.
        Refs.clear();
    }

private:
    TEngine& E;
    TEngine::TTextureRefs Refs;
    TEngine::TTextureRefs* const Outer;
};

// Through the registered wrapper into Slot (the first free one, or one past
// the end).
TParticlesystem* Place(std::vector<TParticlesystem*>& list, std::int32_t slot,
                       TParticlesystem* made) {
    // The wrapper may return another object than it was given, so callers must go on with the
    // pointer Place returns.
    if (ObjectClasses().ParticleSystem) made = ObjectClasses().ParticleSystem(made);
    // A slot equal to the size appends; a smaller one fills a free place. A larger one would write
    // outside the list.
    if (std::size_t(slot) == list.size())
        list.push_back(made);
    else
        list[std::size_t(slot)] = made;
    return made;
}

}  // namespace

// Returns the slot of the new system, or -1 for a kind without a case. The switch only constructs;
// storing, texture ownership, stop mode and lifetime are handled once below for all kinds. The
// caller's record is optional, and kinds 3 and 13 may write a Count back into it.
std::int32_t TEngine::AddParticleSystem(const D3DVECTOR& position, std::uint8_t kind,
                                        std::uint8_t endMode, TParticleParams* params,
                                        float particleLife) {
    TParticleParams* const p = params;
    THeldTextures held(*this);
    // The record's texture when it names one that loads, else the kind's own
    // (colour key black unless told otherwise).
    auto texture = [&](const char* own, bool recordOverride, bool ownKey = true,
                       D3DCOLOR recordKey = 0) -> std::int32_t {
        // Kinds that pass false for recordOverride keep their own texture even when the record
        // names one. The name is limited to MaxTextureName characters, and a negative result from
        // LoadTexture leads on to the kind's own file.
        if (p && recordOverride && !p->TextureName.empty()) {
            std::int32_t t =
                LoadTexture(ShortString(p->TextureName, MaxTextureName), true, recordKey);
            if (t >= 0) return t;
        }
        return LoadTexture(own, ownKey, 0);
    };
    // Here -1 stands for no second texture, and there is no file to fall back on.
    auto second = [&]() -> std::int32_t {
        return p && !p->SecondTextureName.empty() ? LoadTexture(p->SecondTextureName, true, 0) : -1;
    };

    std::int32_t slot = FindFreeSlot(&ParticleSystems);
    // With no free slot, the index one past the end makes Place append.
    if (slot < 0) slot = std::int32_t(ParticleSystems.size());
    const TD3DVector up = MakeVector(0, 1, 0);
    const D3DXVECTOR2 unitPair(1.0f, 1.0f);
    TParticlesystem* made = nullptr;
    // Both stay empty unless the kind sets them, and are applied only after Place, to the object
    // that ends up in the list.
    std::optional<float> life;
    std::optional<TD3DVector> emission;

    switch (kind) {
        case 3: {
            TD3DVector direction = up;
            std::int32_t count = 10;
            float a = 0.2f, b = 1.0f;
            if (p) {
                // The replacement is written into the caller's record, so the caller sees 15
                // afterwards. Without a record the count is 10.
                if (p->Count < 1) p->Count = 15;
                direction = p->Direction;
                count = p->Count;
                // ValueB goes into a and ValueA into b; the other kinds that read the pair keep
                // this crossed order too.
                a = p->ValueB;
                b = p->ValueA;
            }
            made = new TParticleSmoke(slot, position, direction, count, a, b,
                                      texture("smoke.jpg", true), 0);
            emission = MakeVector(3, 3, 3);
            break;
        }
        case 4:
            made = new TParticleSmoke(slot, position, up, 3, 0.2f, 1.0f,
                                      texture("smoke.jpg", false), 1);
            emission = MakeVector(1, 1, 1);
            break;
        case 5:
            made = new TParticleSmoke(slot, position, up, 20, 0.2f, 3.0f,
                                      texture("smoke.jpg", false), 0);
            emission = MakeVector(0.2f, 0.2f, 0.2f);
            break;
        case 6:
        case 7:
        case 8:
            // Kinds 6, 7 and 8 become variants 0, 1 and 2 of the sprinkler.
            made = new TParticleSprinkler(slot, position, 50, std::uint8_t(kind - 6));
            break;
        case 10:
            made = new TParticleFirework(slot, position, 25, texture("star.jpg", false));
            break;
        case 11:
            made = new TParticleFirework(slot, position, 25, texture("spark.jpg", false));
            break;
        case 12:
        case 13:
        case 14: {
            struct Preset {
                std::int32_t count;
                float a, b;
                D3DCOLOR colour;
                float life;
            };
            static const Preset presets[] = {{30, 0.2f, 0.6f, 0xA0FFFF00, 5.0f},
                                             {25, 0.15f, 1.5f, 0xA0FFFF00, 10.0f},
                                             {30, 0.2f, 2.0f, 0xFFFFFF00, 5.0f}};
            // Kinds 12, 13 and 14 select rows 0, 1 and 2, so the rows must stay in kind order.
            const Preset& preset = presets[kind - 12];
            std::int32_t count = preset.count;
            float a = preset.a, b = preset.b;
            D3DXVECTOR2 pair = unitPair;
            D3DCOLOR colour = preset.colour;
            if (p) {
                // With ValueA 0.5 and ValueB 0.25, kind 12 gets 0.75 * 20 + 15 = 30 particles and
                // kind 14 gets 45.
                if (kind == 12) count = CountOf((double(p->ValueA) + p->ValueB) * 20 + 15);
                if (kind == 13) {
                    // Only a missing count is derived, for example 0.5 + 0.25 + 25 = 25.75,
                    // rounded to 26, and it is stored in the caller's record as well.
                    if (p->Count < 1) p->Count = CountOf(double(p->ValueA) + p->ValueB + 25);
                    count = p->Count;
                }
                if (kind == 14) count = CountOf((double(p->ValueA) + p->ValueB) * 20 + 30);
                a = p->ValueB;
                b = p->ValueA;
                pair = D3DXVECTOR2(p->ValueD, p->ValueE);
                colour = p->Colour;
            }
            std::int32_t first = kind == 12   ? texture("flame.jpg", true)
                                 : kind == 13 ? texture("feuer.tga", true, false)
                                              : texture("particle.jpg", true);
            std::int32_t secondTexture = kind == 14 ? -1 : second();
            made =
                new TParticleFire(slot, position, count, a, b, pair, colour, first, secondTexture);
            life = preset.life;
            break;
        }
        case 15: {
            float values[5] = {0.5f, 0.8f, 1.0f, 1.0f, 1.0f};
            if (p) {
                // The order is that of MakeCloud's five values, not that of the record's fields:
                // ValueC, the speed, comes last.
                const float fromRecord[5] = {p->ValueB, p->ValueA, p->ValueD, p->ValueE, p->ValueC};
                std::copy(fromRecord, fromRecord + 5, values);
            }
            made = MakeCloud<TParticleCloud>(slot, position, 10, values,
                                             texture("smoke.jpg", false), 0xFFFFFFFF, 1);
            break;
        }
        case 16:
        case 17:
        case 19: {
            // These kinds take nothing from the record, not even its texture; they differ only in
            // second size, count and colour.
            const float values[5] = {0.2f, kind == 19 ? 0.5f : 0.4f, 1.0f, 1.0f, 1.0f};
            const D3DCOLOR colour = kind == 16 ? 0xFF5050C0 : kind == 17 ? 0xFFFF5000 : 0xFF50FF50;
            made = MakeCloud<TParticleCloud>(slot, position, kind == 19 ? 15 : 20, values,
                                             texture("smoke.jpg", false), colour, 1);
            break;
        }
        case 18: {
            const float values[5] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
            made = MakeCloud<TParticleFireBall>(slot, position, 25, values,
                                                texture("flame2.jpg", false), 0xFFFFFF50, 1);
            life = 1.0f;
            break;
        }
        case 20: {
            std::int32_t t = texture("sprk.jpg", true);
            if (p) {
                // A record changes the class as well as the numbers: with one, a
                // TParticleMagicCloud is made, without one a plain TParticleCloud. The particle
                // width and height are a tenth of ValueD and ValueE. ValueA 0.5 and ValueB 0.25
                // give 57.5 particles, rounded to the even 58.
                const float values[5] = {p->ValueB, p->ValueA, 0.1f * p->ValueD, 0.1f * p->ValueE,
                                         1.0f};
                made = MakeCloud<TParticleMagicCloud>(
                    slot, position, CountOf((double(p->ValueA) + p->ValueB) * 10 + 50), values, t,
                    p->Colour, 2);
            } else {
                const float values[5] = {0.5f, 0.8f, 1.0f, 1.0f, 1.0f};
                made = MakeCloud<TParticleCloud>(slot, position, 50, values, t, 0xFF000000, 1);
            }
            break;
        }
        case 23: {
            std::int32_t t = texture("particlesmog.jpg", false, false);
            // The record supplies only ValueB and ValueA here; texture and colours are fixed.
            if (p)
                made = new TParticleBeam(slot, position, p->ValueB, p->ValueA, t, 0xA010A0FF);
            else
                made = new TParticleBeam(slot, position, 0.5f, 50.0f, t, 0x501010F0);
            break;
        }
        case 24: {
            std::int32_t t = texture("fliege.jpg", true);
            if (p)
                made = new TParticleMosquito(slot, position,
                                             CountOf((double(p->ValueA) + p->ValueB) * 0.5 + 5),
                                             p->ValueB, p->ValueA, p->ValueD, t);
            else
                made = new TParticleMosquito(slot, position, 10, 0.5f, 1.5f, 1.0f, t);
            break;
        }
        case 27:
        case 30:
        case 31:
        case 32:
        case 33: {
            struct Preset {
                const char* texture;
                bool recordTexture;
                std::int32_t count;
                float a, b;
            };
            static const Preset presets[] = {{"muzzle.jpg", true, 20, 0.3f, 0.5f},
                                             {"blitz.jpg", false, 15, 0.5f, 0.8f},
                                             {"blitz2.jpg", true, 15, 0.3f, 0.5f},
                                             {"particle1.jpg", true, 30, 0.3f, 0.8f},
                                             {"star.jpg", true, 15, 0.3f, 0.5f}};
            // Kind 27 takes row 0, and kinds 30 to 33 take rows 1 to 4 through kind - 29.
            const Preset& preset = presets[kind == 27 ? 0 : kind - 29];
            std::int32_t count = preset.count;
            float a = preset.a, b = preset.b;
            if (p) {
                const double sum = double(p->ValueA) + p->ValueB;
                // Kinds 30 and 33 take the record's Count as it stands. For a sum of 0.75 the
                // others give 18.75, so 19, for kind 27, 16 for kind 31 and 30 for kind 32.
                count = kind == 27   ? CountOf(sum * 5 + 15)
                        : kind == 31 ? CountOf(sum + 15)
                        : kind == 32 ? CountOf(sum * 20 + 15)
                                     : p->Count;
                a = p->ValueB;
                b = p->ValueA;
            }
            // For kind 33 the record's colour serves as the colour key, but only for the record's
            // own texture; the fallback star.jpg is loaded with key 0.
            std::int32_t t = texture(preset.texture, preset.recordTexture, true,
                                     kind == 33 && p ? p->Colour : 0);
            made = new TParticleMagic(slot, position, count, a, b, t);
            // Kind 33 alone in this group follows particleLife, with -1 meaning the default of 1;
            // the others are fixed at 5.
            life = kind == 33 ? (particleLife == -1.0f ? 1.0f : particleLife) : 5.0f;
            break;
        }
        case 28:
        case 29: {
            std::int32_t t = texture(kind == 28 ? "laser.jpg" : "particle3.jpg", true);
            TD3DVector direction = up;
            D3DXVECTOR2 pair(0.4f, 0.2f);
            // The target box: Target and the record's second corner.
            TBoundingBox target{};
            D3DCOLOR colour = kind == 28 ? 0xA0FFFFFF : 0x00FFFFFF;
            // Without a record the system points straight up and its target box is all zeros.
            if (p) {
                direction = p->Direction;
                pair = D3DXVECTOR2(p->ValueD, p->ValueE);
                target.Min = p->Target;
                target.Max = p->TargetCorner;
                colour = p->Colour;
            }
            if (kind == 28)
                made = new TParticleLaserCanon(slot, position, direction, pair, t, target, colour);
            else
                made = new TParticlePlasmaCanon(slot, position, direction, pair, t, target, colour);
            life = 5.0f;
            break;
        }
        default:
            break;
    }

    if (!made) {
        // Nothing was placed, so no empty slot is left behind.
        ShowMessage("Partikeleffekt nicht definiert");
        // The last index is reset too, so it does not go on naming an earlier object after a
        // failed call.
        LastObjectIndex = -1;
        return -1;
    }
    made = Place(ParticleSystems, slot, made);
    // Comes after Place so that the references go to the object in the list, which the wrapper may
    // have exchanged.
    held.GiveTo(*made);
    if (emission) made->SetDriftScale(*emission);
    made->StopMode = endMode;
    // A lifetime set by the kind wins over the particleLife argument, which counts only for kinds
    // that left life empty.
    made->Settings.ParticleLife = life ? *life : particleLife;
    // 12 is the kind code of particle systems, so slot 7 belongs to id 1200007.
    LogObject(12, slot);
    LastObjectIndex = slot;
    return slot;
}

std::int32_t TEngine::AddParticleStd(const TParticleSettings& settings, std::uint8_t flags,
                                     const std::string& textureName, std::uint8_t anchor) {
    // The caller's settings are const, so the loaded texture index goes into a copy. With an empty
    // name the Texture already in the settings stays.
    TParticleSettings copy = settings;
    THeldTextures held(*this);
    if (!textureName.empty()) copy.Texture = LoadTexture(textureName, true, 0);
    std::int32_t slot = FindFreeSlot(&ParticleSystems);
    if (slot < 0) slot = std::int32_t(ParticleSystems.size());
    TParticlesystem* made = new TParticleStd(slot, copy, flags, anchor);
    // From here on the steps match those of AddParticleSystem, but stop mode and lifetime are not
    // set, as the constructor has received the settings.
    made = Place(ParticleSystems, slot, made);
    held.GiveTo(*made);
    LogObject(12, slot);
    LastObjectIndex = slot;
    return slot;
}
