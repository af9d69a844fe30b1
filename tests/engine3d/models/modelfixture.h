// An engine on the null device in a program folder of its own, with the
// library's own model and object classes, and the X files the model tests
// read, written into its Data folder.
#pragma once

#include "engine3d/core/engine.h"
#include "engine3d/core/geometry.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/objectclasses.h"
#include "platform/d3d9/d3d9test.h"
#include "platform/d3dx/d3dx9mesh.h"
#include "tests/engine3d/support/calllog.h"
#include "tests/engine3d/support/pakwriter.h"
#include "tests/engine3d/support/statelog.h"
#include "tests/engine3d/support/testfolder.h"
#include "tests/engine3d/support/xwriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStubs();
        RegisterLibraryClasses();
        folder = MakeTestProgramFolder("models");
    }
    void TearDown() override {
        if (engine && inner) {
            engine->Device->Release();
            engine->Device = inner;
        }
        delete engine;
        engine = nullptr;
        inner = nullptr;
        GameEngine = nullptr;
        D3D9UseNullDevice(nullptr);
    }
    // Reads the pack of the program folder as it is now.
    TEngine& Start() {
        D3D9UseNullDevice(&settings);
        engine = new TEngine();
        engine->Init(nullptr);
        EXPECT_TRUE(engine->Initialised);
        return *engine;
    }
    // From now on the engine draws through a device that logs what it is told.
    TStateLogDevice& LogDevice() {
        inner = engine->Device;
        auto* logged = new TStateLogDevice(inner);
        engine->Device = logged;
        return *logged;
    }
    void WriteData(const std::string& name, const std::string& bytes) const {
        ASSERT_TRUE(fixtures::WriteBytes((folder / "Data" / name).string(), bytes));
    }
    // The model file Name in Data, loaded through the engine's factory as
    // an object at the origin; the object's index.
    std::int32_t AddObject(const std::string& name, std::uint8_t mode = 0,
                           D3DVECTOR scale = {1, 1, 1}) {
        return engine->AddD3DObject(name, D3DVECTOR{0, 0, 0}, D3DVECTOR{0, 0, 0}, scale, 5, mode, 0,
                                    1.0f, "");
    }
    TD3DObject& Object(std::int32_t index) { return *engine->D3DObjects[std::size_t(index)]; }
    TXFile& ModelOf(std::int32_t object) {
        return *engine->XFiles[std::size_t(Object(object).GetModelIndex())];
    }

    D3D9NullSettings settings;
    std::filesystem::path folder;
    TEngine* engine = nullptr;
    IDirect3DDevice9* inner = nullptr;
};

// The positions of a mesh's vertices (the first 12 bytes of each).
inline std::vector<TD3DVector> Positions(ID3DXMesh* mesh) {
    std::vector<TD3DVector> out;
    void* data = nullptr;
    if (!mesh || FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data))) return out;
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (DWORD i = 0; i < mesh->GetNumVertices(); ++i) {
        TD3DVector v;
        std::memcpy(&v, p + i * mesh->GetNumBytesPerVertex(), 12);
        out.push_back(v);
    }
    mesh->UnlockVertexBuffer();
    return out;
}

inline TBoundingBox BoxOf(ID3DXMesh* mesh) {
    TBoundingBox box{};
    const std::vector<TD3DVector> p = Positions(mesh);
    if (p.empty()) return box;
    box.Min = box.Max = p[0];
    for (const TD3DVector& v : p) ExtendBox(box.Min, box.Max, v);
    return box;
}
