// An initialised engine on the null device with its physics world, and a
// small render object whose drawing tests can watch.
#pragma once

#include "engine3d/core/engine.h"
#include "engine3d/core/renderobject.h"
#include "platform/d3d9/d3d9test.h"
#include "tests/engine3d/support/testfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

class TTestObject : public TRenderobject {
public:
    TTestObject(std::int32_t index, std::uint8_t kind, const TBoundingBox& box)
        : TRenderobject(index, kind) {
        LocalBox = box;
        UpdateMatrix();
    }
    std::int32_t Render() override {
        ++renders;
        if (onRender) onRender();
        return 7;
    }
    void UpdateMatrix() override {
        ++matrixBuilds;
        TRenderobject::UpdateMatrix();
    }
    void BuildTriMesh() override {
        if (mesh) CreateTriMeshGeom(mesh);
    }
    using TRenderobject::UpdatePhysics;

    int renders = 0;
    int matrixBuilds = 0;
    std::function<void()> onRender;
    ID3DXMesh* mesh = nullptr;
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineClockTest::Reset();
        folder = MakeTestProgramFolder("renderobject");
        D3D9UseNullDevice(&settings);
        engine = new TEngine();
        engine->Init(nullptr);
        ASSERT_TRUE(engine->Initialised);
        engine->CreatePhysicsWorld();
        SetDefaultContactParams(ContactParams);
    }
    void TearDown() override {
        for (TRenderobject* o : objects) delete o;
        objects.clear();
        delete engine;
        engine = nullptr;
        GameEngine = nullptr;
        D3D9UseNullDevice(nullptr);
        EngineClockTest::Reset();
    }
    // An object of its own kind 1 slot (not in the engine's lists).
    TTestObject* Make(const TBoundingBox& box, std::int32_t index = 0, std::uint8_t kind = 1) {
        auto* o = new TTestObject(index, kind, box);
        objects.push_back(o);
        return o;
    }
    static TBoundingBox Box(float sx, float sy, float sz) {
        return MakeBoundingBox(-sx / 2, sx / 2, -sy / 2, sy / 2, -sz / 2, sz / 2);
    }
    // One step as the engine's frame runs it, then each object's Update.
    void Step(std::initializer_list<TRenderobject*> updated) {
        StepPhysicsWorld(engine->Physics, engine->ContactCallback);
        for (TRenderobject* o : updated) o->Update();
    }

    D3D9NullSettings settings;
    std::filesystem::path folder;
    TEngine* engine = nullptr;
    std::vector<TRenderobject*> objects;
};
