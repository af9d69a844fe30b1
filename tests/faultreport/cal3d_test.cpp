// The Cal3D render object on the null device, with models built through
// Cal3D's own API.
#include "faultreport/d3dcal3d.h"

#include "engine3d/core/engine.h"
#include "platform/base/log.h"
#include "platform/d3d9/d3d9test.h"

#include <cal3d/cal3d.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A core model with one bone, one material (ambient red, diffuse green,
// specular blue, shininess 7) and the given meshes: per mesh the vertex
// counts of its submeshes, each run of three vertices one triangle.
CalCoreModel* MakeCoreModel(const std::vector<std::vector<int>>& meshes) {
    auto* core = new CalCoreModel("test");
    auto* skeleton = new CalCoreSkeleton();
    auto* bone = new CalCoreBone("root");
    // A parent id of -1 makes the bone a root. It is set before the bone joins the skeleton, and
    // calculateState then works out the bone's absolute state starting from the roots.
    bone->setParentId(-1);
    bone->setCoreSkeleton(skeleton);
    const int boneId = skeleton->addCoreBone(bone);
    skeleton->calculateState();
    core->setCoreSkeleton(skeleton);

    auto* material = new CalCoreMaterial();
    material->setAmbientColor({255, 0, 0, 255});
    material->setDiffuseColor({0, 255, 0, 255});
    material->setSpecularColor({0, 0, 255, 255});
    material->setShininess(7.0f);
    const int materialId = core->addCoreMaterial(material);
    // A submesh names a material thread, not a material. Thread 0 with set 0 leads to materialId,
    // so the material must be added first to have an id.
    core->createCoreMaterialThread(0);
    core->setCoreMaterialId(0, 0, materialId);

    for (const auto& submeshes : meshes) {
        auto* mesh = new CalCoreMesh();
        for (const int n : submeshes) {
            auto* sub = new CalCoreSubmesh();
            // 0 vertices give 0 faces, which is how the tests build an empty submesh; 6 give 2.
            const int faces = n / 3;
            // Sizes the arrays first, because the set calls below write by index and do not
            // append.
            sub->reserve(n, 1, faces, 0);
            sub->setCoreMaterialThreadId(0);
            for (int i = 0; i < n; ++i) {
                CalCoreSubmesh::Vertex v;
                // Each run of three gives the corners (0,0), (1,0) and (2,1), so no triangle is
                // degenerate. Later triangles lie on top of the first.
                v.position = CalVector(float(i % 3), float((i + 1) % 3 == 0), 0.0f);
                v.normal = CalVector(0, 0, -1);
                v.collapseId = -1;
                v.faceCollapseCount = 0;
                // The full weight on the single bone makes the vertex follow it alone.
                v.vectorInfluence.push_back({boneId, 1.0f});
                sub->setVertex(i, v);
                sub->setTextureCoordinate(i, 0, {float(i % 3) / 2.0f, 0.5f});
            }
            for (int f = 0; f < faces; ++f)
                sub->setFace(f, {{CalIndex(3 * f), CalIndex(3 * f + 1), CalIndex(3 * f + 2)}});
            mesh->addCoreSubmesh(sub);
        }
        core->addCoreMesh(mesh);
    }
    return core;
}

// Remembers its reference count when it goes and the order of destruction.
std::vector<std::string> destroyed;

struct ProbeModel : TCal3DModel {
    using TCal3DModel::TCal3DModel;
    // Runs before the base destructor, so the count can still be read here.
    ~ProbeModel() override { destroyed.push_back("model refs " + std::to_string(RefCount())); }
};

// Counts the two device passes and does none of the base class's work in them.
struct ProbeObject : TD3DCal3D {
    using TD3DCal3D::TD3DCal3D;
    ~ProbeObject() override { destroyed.push_back("object"); }
    HRESULT Release() override {
        ++releases;
        return S_OK;
    }
    HRESULT Restore() override {
        ++restores;
        return S_OK;
    }
    int releases = 0, restores = 0;
};

class Cal3DTest : public ::testing::Test {
protected:
    // The list of destroyed probes is global and is emptied for each test. The null device must be
    // chosen before Init, which creates the device.
    void SetUp() override {
        destroyed.clear();
        D3D9UseNullDevice(&settings);
        engine = new TEngine();
        engine->Init(nullptr);
        ASSERT_TRUE(engine->Device);
    }
    void TearDown() override {
        // The engine goes while the null device's settings are still in place; they are withdrawn
        // after it.
        delete engine;
        D3D9UseNullDevice(nullptr);
        SetDebugSink(nullptr);
    }
    // A listed model with an object drawing it.
    TD3DCal3D& Add(const std::vector<std::vector<int>>& meshes) {
        // The model goes into the list first because the object finds it by index: after the first
        // push the size is 1 and the index 0. The engine's lists take both pointers, so tests
        // don't delete them.
        engine->Cal3DModels.push_back(new TCal3DModel("m", MakeCoreModel(meshes)));
        auto* o = new TD3DCal3D(0, std::int32_t(engine->Cal3DModels.size()) - 1);
        engine->Cal3DObjects.push_back(o);
        return *o;
    }
    // The draw counts are running totals, so tests take them before and after a call and compare
    // the difference.
    D3D9TestStats Stats() { return D3D9GetTestStats(engine->Device); }

    D3D9NullSettings settings;
    TEngine* engine = nullptr;
};

}  // namespace

TEST_F(Cal3DTest, OneTriangleWithTheRenderersMaterial) {
    TD3DCal3D& o = Add({{3}});
    EXPECT_EQ(o.GetModel()->RefCount(), 1);
    const D3D9TestStats before = Stats();
    EXPECT_EQ(o.Render(), 1);
    const D3D9TestStats after = Stats();
    EXPECT_EQ(after.drawCalls - before.drawCalls, 1u);
    EXPECT_EQ(after.primitives - before.primitives, 1u);
    // A new mesh each frame, and the last one goes: nothing piles up (the
    // device keeps only the buffers still bound).
    o.Render();
    EXPECT_EQ(Stats().liveResources, after.liveResources);
    D3DMATERIAL9 m{};
    engine->Device->GetMaterial(&m);
    // The bytes of the core material become floats from 0 to 1, so 255 is read back as 1.0.
    EXPECT_FLOAT_EQ(m.Ambient.r, 1.0f);
    EXPECT_FLOAT_EQ(m.Ambient.g, 0.0f);
    EXPECT_FLOAT_EQ(m.Diffuse.g, 1.0f);
    EXPECT_FLOAT_EQ(m.Specular.b, 1.0f);
    EXPECT_FLOAT_EQ(m.Specular.r, 0.0f);
    EXPECT_FLOAT_EQ(m.Emissive.r + m.Emissive.g + m.Emissive.b + m.Emissive.a, 0.0f);
    EXPECT_FLOAT_EQ(m.Power, 7.0f);
    EXPECT_FALSE(o.CreateShadowVolume());
}

// Expected triangles are vertices divided by three over the submeshes drawn: 3 and 6 give 1 + 2 =
// 3. An empty submesh stops the later meshes too, so {3}, {0, 3}, {3} gives 1. An oversized
// submesh is only skipped: of 65538 and 3 the second is still drawn. 65538 is the smallest
// multiple of three above the 65536 vertices that 16-bit indices can reach.
TEST_F(Cal3DTest, WhatIsDrawn) {
    const struct {
        const char* what;
        std::vector<std::vector<int>> meshes;
        unsigned triangles;
    } cases[] = {
        {"two submeshes", {{3, 6}}, 3},
        {"an empty submesh ends the model", {{3}, {0, 3}, {3}}, 1},
        {"an empty first submesh draws nothing", {{0, 3}}, 0},
        {"too many vertices for 16-bit indices", {{65538, 3}}, 1},
    };
    std::vector<std::string> log;
    SetDebugSink([&](std::string_view text) { log.emplace_back(text); });
    for (const auto& c : cases) {
        log.clear();
        TD3DCal3D& o = Add(c.meshes);
        const D3D9TestStats before = Stats();
        o.Render();
        EXPECT_EQ(Stats().primitives - before.primitives, c.triangles) << c.what;
        // One message for the skipped submesh, none in the other cases.
        EXPECT_EQ(log.size(), c.meshes[0].front() > 65535 ? 1u : 0u) << c.what;
    }
}

TEST_F(Cal3DTest, WithoutAModelNothingIsDrawn) {
    for (const std::int32_t index : {-1, 0, 5}) {
        // Lives on the stack and is not put in the engine's list, so it goes at the end of each
        // round.
        TD3DCal3D o(0, index);  // the model list is empty
        EXPECT_EQ(o.GetModel(), nullptr);
        const D3D9TestStats before = Stats();
        EXPECT_EQ(o.Render(), 0);
        o.Update();
        EXPECT_EQ(Stats().drawCalls, before.drawCalls);
    }
}

TEST_F(Cal3DTest, DevicePassesAndFreeAll) {
    engine->Cal3DModels.push_back(new ProbeModel("probe", MakeCoreModel({{3}})));
    auto* o = new ProbeObject(0, 0);
    engine->Cal3DObjects.push_back(o);
    // The object has taken its reference on construction, before anything was drawn.
    EXPECT_EQ(engine->Cal3DModels[0]->RefCount(), 1);
    engine->ReleaseDeviceObjects();
    EXPECT_EQ(engine->RestoreDeviceObjects(), 0);
    EXPECT_EQ(o->releases, 1);
    EXPECT_EQ(o->restores, 1);
    engine->FreeAllObjects();
    // The objects must go first: each gives back its reference, so the model sees 0. In the other
    // order the model would go with a count of 1 while an object still pointed to it.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"object", "model refs 0"}));
    EXPECT_TRUE(engine->Cal3DObjects.empty());
    EXPECT_TRUE(engine->Cal3DModels.empty());
}

TEST_F(Cal3DTest, AdapterInfosAreCopies) {
    std::vector<TAdapterRecord> infos;
    engine->GetAdapterInfos(infos);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_STREQ(infos[0].Identifier.Description, "Null device");
    EXPECT_STREQ(infos[0].Identifier.Driver, "null");
}
