// The scenes' effects of the per-frame update: flickering lights, the
// brightness switch of the meadow, the fires at the side to move of the
// torch rooms and the candle room's random events.
#include <cstdint>

#include "chess/player.h"
#include "engine3d/core/engine.h"
#include "engine3d/core/enginetimer.h"
#include "engine3d/core/particleparams.h"
#include "engine3d/core/random.h"
#include "engine3d/objects/light.h"
#include "engine3d/objects/md2.h"
#include "engine3d/objects/particles.h"
#include "game/environment.h"
#include "game/figure_lookup.h"
#include "game/lights.h"
#include "game/messages.h"
#include "game/objects.h"
#include "game/options.h"
#include "platform/base/pascal.h"

namespace game {

namespace {

bool ValidLight(const TEngine& e, std::int32_t i) {
    return i >= 0 && std::size_t(i) < e.LightSources.size();
}

// A light source named by LightSourceIds[slot]; an id outside the list
// raises the range error.
TLightSource& ListedLight(TEngine& e, std::size_t slot) {
    return CheckedAt(e.LightSources, LightSourceIds[slot]);
}

// Current range := (0.95 + Random x 0.05) x maximum, one draw.
void Flicker(TLightSource& l) {
    Radius(l) = float(0.95 + Random() * 0.05) * BaseRadius(l);
}

// Current range anywhere between minimum and maximum.
void Waver(TLightSource& l) {
    Radius(l) = MinRadius(l) + (BaseRadius(l) - MinRadius(l)) * float(Random());
}

// The meadow's sun by day and its bluish light by night.
void Environment4(TEngine& e) {
    const bool day = Brightness > 0.5f;
    const int level = day ? 80 : 100;
    if (AmbientLevel == level || e.LightSources.empty()) return;
    TLightSource& sun = e.LightSources[0];
    sun.Position = TD3DVector(-10.0f, 3.6f, 11.7f);
    BaseRadius(sun) = day ? 80.0f : 100.0f;
    MinRadius(sun) = day ? 30.0f : 50.0f;
    const float b = 1.3f * Brightness;
    sun.Diffuse = day ? MakeColorValue(b, b, b, 1) : MakeColorValue(0.7f, 0.7f, 1, 1);
    sun.Ambient = day ? MakeColorValue(0.5f, 0.5f, 0.5f, 1) : MakeColorValue(0.4f, 0.4f, 1, 1);
    AmbientLevel = level;
    AmbientMinimum = 50;
    SetupLights();
}

void Environment5(TEngine& e) {
    if (e.LightSources.empty()) return;
    if (Random() > 0.8) {
        TLightSource& main = e.LightSources[0];
        Radius(main) = Brightness * float(0.95 + Random() * 0.05) * BaseRadius(main);
        if (Radius(main) < MinRadius(main)) Radius(main) = MinRadius(main);
    }
    for (std::size_t slot : {0u, 1u})
        if (Random() > 0.8 && ValidLight(e, LightSourceIds[slot]))
            Flicker(e.LightSources[std::size_t(LightSourceIds[slot])]);
}

// Fires stop emitting and end once their flames are gone.
void StopFires(TEngine& e, std::size_t first) {
    for (std::size_t i = first; i < first + 2; ++i) {
        if (TEngine::IsValidSlot(&e.ParticleSystems, FireIds[i]))
            e.ParticleSystems[std::size_t(FireIds[i])]->StopMode = smStop;
        FireIds[i] = -1;
    }
}

struct TSideFires {
    TD3DVector At[2];
    std::int32_t Count;
    D3DCOLOR Colour;
    float Height, Radius, PairX, PairY;
};

void LightFires(TEngine& e, std::size_t first, const TSideFires& f) {
    StopFires(e, 2 - first);
    for (std::size_t k = 0; k < 2; ++k) {
        TParticleParams p;
        p.Count = f.Count;
        p.Colour = f.Colour;
        p.ValueA = f.Height;
        p.ValueB = f.Radius;
        p.ValueD = f.PairX;
        p.ValueE = f.PairY;
        FireIds[first + k] = e.AddParticleSystem(f.At[k], 13, 0, &p, -1.0f);
    }
}

bool FiresLit(std::size_t first) {
    return FireIds[first] != -1 && FireIds[first + 1] != -1;
}

// The torch rooms: the main light and the fires follow the side to move.
void TorchRoom(TEngine& e, std::uint8_t env) {
    TLightSource& main = e.LightSources[0];
    if (Radius(main) < MinRadius(main)) Radius(main) = MinRadius(main);
    TD3DLight* light = e.Lights.empty() ? nullptr : e.Lights[0];
    const bool white = GamePlayer().SideToMove == 1;
    const std::size_t mine = white ? 0 : 2;
    if (env == 8) {
        main.Diffuse = white ? MakeColorValue(1, 1, 0.8f, 1) : MakeColorValue(0.2f, 0.5f, 1, 1);
        if (light)
            light->SetDiffuse(white ? MakeColorValue(1, 1, 0.75f, 1)
                                    : MakeColorValue(0.75f, 1, 1, 1));
        main.Position = white ? TD3DVector(-0.7f, 3, -1.5f) : TD3DVector(-0.7f, 3, 3);
        // On the side's two fire bowls, on its side of the board, where the
        // build lights White's first pair.
        if (!FiresLit(mine)) {
            const float z = white ? -3.2f : 8.0f;
            LightFires(e, mine,
                       {{TD3DVector(3.5f, 1.5f, z), TD3DVector(-4.5f, 1.5f, z)},
                        30,
                        white ? 0x50F0F050u : 0x5000FFFFu,
                        3.0f,
                        0.4f,
                        2.0f,
                        1.5f});
        }
    } else if (!FiresLit(mine)) {
        main.Position = white ? TD3DVector(0, 4, -7) : TD3DVector(0, 4, 7);
        // On the side's two pedestals, as scene 8's on its bowls.
        const float z = white ? -6.5f : 6.7f;
        LightFires(e, mine,
                   {{TD3DVector(5.7f, 0.2f, z), TD3DVector(-5.5f, 0.2f, z)},
                    0,
                    0x50F0F050u,
                    2.0f,
                    0.3f,
                    2.0f,
                    1.0f});
    }
    if (light) {
        light->SetAmbient(light->Diffuse);
        light->SetPosition(main.Position);
        light->Light.Range = Radius(main);
        light->Update();
    }
    if (env == 8) {
        for (std::size_t slot : {2u, 3u})
            if (ValidLight(e, LightSourceIds[slot]))
                Waver(e.LightSources[std::size_t(LightSourceIds[slot])]);
    } else {
        for (std::size_t slot = 0; slot < 4; ++slot)
            if (ValidLight(e, LightSourceIds[slot]) && Random() > 0.8)
                Waver(e.LightSources[std::size_t(LightSourceIds[slot])]);
    }
}

// Without light sources the torch rooms' light alone wavers.
void TorchRoomWithoutSources(TEngine& e) {
    if (Random() <= 0.8 || e.Lights.empty() || !e.Lights[0]) return;
    const float v = float(0.7 + Random() * 0.1);
    TD3DLight& light = *e.Lights[0];
    light.SetAmbient(MakeColorValue(v, v, v - 0.2f, 1));
    light.SetDiffuse(MakeColorValue(v, v, v - 0.2f, 1));
    light.Update();
}

// The spider's dance and the room's sounds, each after its own random pause.
void RunTimedEvents(TEngine& e) {
    const double now = EngineClock::Seconds();
    for (TTimedEvent& t : TimedEvents) {
        if (!t.Active) continue;
        if (now - t.LastTime <= t.MinInterval + Random() * t.RandomInterval) continue;
        if (t.Kind == 2 && TEngine::IsValidSlot(&e.MD2Objects, t.Index)) {
            const auto repeat = std::int32_t(2 + Round(Random() * 5));
            const bool front = Random() > 0.5;
            e.MD2Objects[std::size_t(t.Index)]->SetAnimation(9, repeat, front ? 0.0f : 7.0f,
                                                             front ? 3.0f : 10.0f, 5.0f);
            PlayGameSound(SpiderSound, true, false);
        } else if (t.Kind == 19 && TEngine::IsValidSlot(&e.Sounds, t.Index)) {
            PlayGameSound(t.Index, true, false);
        }
        t.LastTime = now;
    }
}

}  // namespace

void UpdateEnvironmentEffects() {
    if (!DeviceReady()) return;
    TEngine& e = *GameEngine;
    switch (GameOptions.Environment) {
        case 3:
            if (Random() > 0.8) {
                Flicker(ListedLight(e, 0));
                Flicker(ListedLight(e, 1));
            }
            break;
        case 4:
            Environment4(e);
            break;
        case 5:
            Environment5(e);
            break;
        case 8:
        case 9:
            if (e.LightSources.empty())
                TorchRoomWithoutSources(e);
            else
                TorchRoom(e, GameOptions.Environment);
            break;
        case 10:
            RunTimedEvents(e);
            break;
        default:
            break;
    }
}

}  // namespace game
