// An engine on the null device in a folder of its own, and the meshes the
// shadow tests build volumes from.
#pragma once

#include "engine3d/core/engine.h"
#include "platform/d3d9/d3d9test.h"
#include "tests/engine3d/support/calllog.h"
#include "tests/engine3d/support/testfolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <vector>

class ShadowEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStubs();
        EngineClockTest::Reset();
        folder = MakeTestProgramFolder("shadows");
    }
    void TearDown() override {
        delete engine;
        engine = nullptr;
        GameEngine = nullptr;
        D3D9UseNullDevice(nullptr);
        EngineClockTest::Reset();
    }
    TEngine& MakeInitialised() {
        D3D9UseNullDevice(&settings);
        engine = new TEngine();
        engine->Init(nullptr);
        EXPECT_TRUE(engine->Initialised);
        return *engine;
    }

    D3D9NullSettings settings;
    std::filesystem::path folder;
    TEngine* engine = nullptr;
};

// A triangle list: positions (12-byte stride) and index triples.
struct TTestMesh {
    std::vector<TD3DVector> Vertices;
    std::vector<std::uint32_t> Indices;
    std::int32_t Faces() const { return std::int32_t(Indices.size() / 3); }
    std::vector<std::uint16_t> Indices16() const {
        return std::vector<std::uint16_t>(Indices.begin(), Indices.end());
    }
};

// Faces wound clockwise seen from outside (Direct3D's front side).
inline TTestMesh UnitCube() {
    TTestMesh m;
    for (int i = 0; i < 8; ++i)
        m.Vertices.push_back(TD3DVector{(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f,
                                        (i & 4) ? 0.5f : -0.5f});
    // Each face as a quad of corners, clockwise from outside.
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 4, 6, 2},
                             {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}};
    for (const auto& q : quads)
        for (int k : {q[0], q[1], q[2], q[0], q[2], q[3]}) m.Indices.push_back(std::uint32_t(k));
    return m;
}

// A closed star-shaped surface: a latitude-longitude sphere whose radius
// varies at random per vertex, with its vertex order shuffled.
inline TTestMesh RandomClosedMesh(std::mt19937& rng, int slices, int stacks) {
    std::uniform_real_distribution<float> radius(0.7f, 1.3f);
    TTestMesh m;
    std::vector<std::uint32_t> id;
    auto add = [&](const TD3DVector& p) {
        m.Vertices.push_back(p * radius(rng));
        return std::uint32_t(m.Vertices.size() - 1);
    };
    const std::uint32_t top = add(TD3DVector{0, 1, 0});
    const std::uint32_t bottom = add(TD3DVector{0, -1, 0});
    std::vector<std::vector<std::uint32_t>> ring(std::size_t(stacks - 1));
    for (int s = 1; s < stacks; ++s) {
        const float phi = 3.14159265f * float(s) / float(stacks);
        for (int k = 0; k < slices; ++k) {
            const float theta = 6.2831853f * float(k) / float(slices);
            ring[std::size_t(s - 1)].push_back(add(TD3DVector{std::sin(phi) * std::cos(theta),
                                                              std::cos(phi),
                                                              std::sin(phi) * std::sin(theta)}));
        }
    }
    auto tri = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        m.Indices.insert(m.Indices.end(), {a, b, c});
    };
    for (int k = 0; k < slices; ++k) {
        const int k2 = (k + 1) % slices;
        tri(top, ring[0][std::size_t(k2)], ring[0][std::size_t(k)]);
        for (int s = 0; s + 1 < stacks - 1; ++s) {
            const auto& r0 = ring[std::size_t(s)];
            const auto& r1 = ring[std::size_t(s + 1)];
            tri(r0[std::size_t(k)], r0[std::size_t(k2)], r1[std::size_t(k)]);
            tri(r0[std::size_t(k2)], r1[std::size_t(k2)], r1[std::size_t(k)]);
        }
        tri(bottom, ring.back()[std::size_t(k)], ring.back()[std::size_t(k2)]);
    }
    // Shuffle the vertex numbers so that edge order does not follow them.
    std::vector<std::uint32_t> perm(m.Vertices.size());
    for (std::size_t i = 0; i < perm.size(); ++i) perm[i] = std::uint32_t(i);
    std::shuffle(perm.begin(), perm.end(), rng);
    std::vector<TD3DVector> moved(m.Vertices.size());
    for (std::size_t i = 0; i < perm.size(); ++i) moved[perm[i]] = m.Vertices[i];
    m.Vertices = moved;
    for (auto& i : m.Indices) i = perm[i];
    return m;
}
