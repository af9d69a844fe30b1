// Images and particles: a round spot on three image quads, opaque, half
// transparent and additive, over grey, and above them a fountain of
// additive particles of the same spot, run for a second and a half.
#include "bench/engine3d/scene_snap/snapcase.h"

#include "engine3d/core/random.h"
#include "engine3d/objects/images.h"
#include "engine3d/objects/particles.h"
#include "tests/engine3d/support/pictures.h"

void SnapParticles(TSnapContext& c) {
    TEngine& e = c.Engine();
    SharedRandom().SetSeed(1);
    fixtures::RoundSpot(64).save(QString::fromStdString(c.Path("Textures/spot.bmp")), "BMP");
    const std::uint8_t blends[] = {ImageOpaque, ImageAlphaBlend, ImageAdditive};
    const D3DCOLOR colours[] = {0xFFFF4020, 0x80FF4020, 0xFFFF4020};
    for (int k = 0; k < 3; ++k)
        e.AddImage(D3DVECTOR{float(k - 1) * 1.3f, -1.0f, 0}, D3DVECTOR{0, 0, 0},
                   {MakeAnimInfo("spot.bmp", 0, 0, 0, 1, 1, 1, 0)}, 1.2f, 1.2f, 0, ImageFixed,
                   false, false, true, 1, blends[k], 1, 1, colours[k]);
    TParticleSettings s;
    s.EmitterPos = TD3DVector(0, 0, 0);
    s.EmitRadius = 0.1f;
    s.MinVelocity = TD3DVector(-0.4f, 1.2f, -0.4f);
    s.MaxVelocity = TD3DVector(0.4f, 1.8f, 0.4f);
    s.Acceleration = TD3DVector(0, -1.2f, 0);
    s.SpinSpeed = 1;
    s.EmitRate = 60;
    s.ParticleLife = 1.5f;
    s.StartSize[0] = s.StartSize[1] = 0.35f;
    s.EndSize[0] = s.EndSize[1] = 0.1f;
    s.StartColor = MakeColorValue(0.4f, 0.7f, 1, 1);
    s.EndColor = MakeColorValue(0.1f, 0.1f, 0.6f, 0);
    const std::int32_t fountain =
        e.AddParticleStd(s, pfSizeOverLife | pfColorOverLife, "spot.bmp", 1);
    if (fountain >= 0) {
        TParticlesystem& ps = *e.ParticleSystems[std::size_t(fountain)];
        ps.Billboard->SetTransparent(ImageAdditive);
        e.FrameTime = 0.02;
        for (int k = 0; k < 75; ++k) ps.Update();
    }
    e.ClearColour = 0xFF606060;
    c.Scene.LookAt(D3DVECTOR{0, 0.3f, -4.5f}, D3DVECTOR{0, 0, 0});
}
