// An engine on the null device in a program folder of its own with a
// texture for the particles, the real classes, the shared random generator
// seeded with 1 and the frame time set by hand; and a kind that runs its
// particles by the base's rules.
#pragma once

#include "engine3d/core/engine.h"
#include "engine3d/core/enginetimer.h"
#include "engine3d/core/random.h"
#include "engine3d/objects/objectclasses.h"
#include "engine3d/objects/particles.h"
#include "platform/d3d9/d3d9test.h"
#include "tests/engine3d/support/pictures.h"
#include "tests/engine3d/support/testfolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// Starts each particle opaque at the system's position rising at 1 unit a
// second (its start count in Distance), and updates them all with the base
// rules each frame.
class TBaseKind : public TParticlesystem {
public:
    TBaseKind(std::int32_t index, const D3DVECTOR& position, std::int32_t count,
              std::int32_t texture)
        : TParticlesystem(index, position, count, texture, 1) {
        Restart();
    }
    void Emit() override {
        std::int32_t i = 0;
        while (i < GetParticleCount())
            if (UpdateParticle(i)) ++i;
    }
    void InitParticle(std::int32_t i) override {
        TParticle& p = Particles[std::size_t(i)];
        const float starts = p.Distance + 1;
        p = TParticle{};
        p.Position = Position;
        p.Velocity = TD3DVector(0, 1, 0);
        p.Color = 0xFFFFFFFF;
        p.Size[0] = p.Size[1] = 1;
        p.Distance = starts;
    }
};

class ParticleTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterLibraryClasses();
        SharedRandom().SetSeed(1);
        EngineClockTest::SetManual(true);
        folder.Write("Textures/spark.bmp", fixtures::Bmp(8, 8, Qt::white));
        D3D9UseNullDevice(&settings);
        engine = std::make_unique<TEngine>();
        engine->Init(nullptr);
        ASSERT_TRUE(engine->Initialised);
        spark = engine->LoadTexture("spark.bmp", false, 0);
        ASSERT_GE(spark, 0);
        engine->FrameTime = 0.02;
    }
    void TearDown() override {
        engine.reset();
        GameEngine = nullptr;
        D3D9UseNullDevice(nullptr);
        EngineClockTest::Reset();
    }
    // Puts the system into the engine's list, as the factories do.
    template <class T>
    T* Keep(T* system) {
        engine->ParticleSystems.push_back(system);
        return system;
    }
    // One frame of the engine on the manual clock, Dt after the last: its
    // scene updates with the frame time the frame before measured.
    void Frame(double dt) {
        EngineClockTest::AdvanceManual(dt);
        engine->RenderFrame();
    }
    static bool Finite(const D3DVECTOR& v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    }

    fixtures::ProgramFolderScope folder;
    D3D9NullSettings settings;
    std::unique_ptr<TEngine> engine;
    std::int32_t spark = -1;
};
