// The factory's fire, smoke and sparks side by side over a dark floor of
// grey, each from its kind code with a round glowing spot as its texture,
// run for four seconds.
#include "bench/engine3d/scene_snap/snapcase.h"

#include "engine3d/core/particleparams.h"
#include "engine3d/core/random.h"
#include "engine3d/objects/particles.h"
#include "tests/engine3d/support/pictures.h"

void SnapParticleKinds(TSnapContext& c) {
    TEngine& e = c.Engine();
    SharedRandom().SetSeed(1);
    for (const char* name : {"Textures/flame.jpg", "Textures/smoke.jpg", "Textures/particle1.jpg"})
        fixtures::RoundSpot(64).save(QString::fromStdString(c.Path(name)), "JPG");
    // Fire of the game's candles and torches, a smoke column, sparks.
    TParticleParams fire;
    fire.ValueA = 0.9f;   // height
    fire.ValueB = 0.25f;  // radius
    fire.ValueD = fire.ValueE = 1.0f;
    fire.Colour = 0xA0FF9020;
    TParticleParams smoke;
    smoke.Count = 14;
    smoke.Direction = TD3DVector(0.2f, 1, 0);
    smoke.ValueA = 1.6f;   // range
    smoke.ValueB = 0.45f;  // start size
    const std::int32_t systems[] = {
        e.AddParticleSystem(D3DVECTOR{-1.4f, -1, 0}, 12, 0, &fire, -1),
        e.AddParticleSystem(D3DVECTOR{0, -1, 0}, 3, 0, &smoke, 6),
        e.AddParticleSystem(D3DVECTOR{1.4f, -1, 0}, 32, 0, nullptr, -1),
    };
    e.FrameTime = 0.02;
    for (int k = 0; k < 200; ++k)
        for (std::int32_t i : systems)
            if (i >= 0) e.ParticleSystems[std::size_t(i)]->Update();
    e.ClearColour = 0xFF181820;
    c.Scene.LookAt(D3DVECTOR{0, 0.2f, -4.5f}, D3DVECTOR{0, 0, 0});
}
