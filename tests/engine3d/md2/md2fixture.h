// An engine on the null device in a program folder of its own with the
// library's own classes, and MD2 files written into its Data folder. The
// numbered models put raw vertex i at x = i and key frame f at y = f, so
// that a triangle's corners name their command vertices and a shown
// position names its frame.
#pragma once

#include "engine3d/core/engine.h"
#include "engine3d/objects/calllog.h"
#include "engine3d/objects/md2.h"
#include "engine3d/objects/objectclasses.h"
#include "platform/base/gui/messagebox.h"
#include "platform/d3d9/d3d9test.h"
#include "platform/d3dx/d3dx9mesh.h"
#include "tests/engine3d/support/md2writer.h"
#include "tests/engine3d/support/statelog.h"
#include "tests/engine3d/support/testfolder.h"
#include "tests/engine3d/support/xwriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#ifndef MD2_TEST_AREA
#define MD2_TEST_AREA "md2"
#endif

// Vertex i at (i, f, 0) in key frame f.
inline fixtures::MD2File Numbered(int vertices, int frames,
                                  std::vector<fixtures::MD2Command> commands) {
    fixtures::MD2File m;
    for (int f = 0; f < frames; ++f) {
        fixtures::MD2Frame frame;
        frame.Translate = {0, float(f), 0};
        for (int i = 0; i < vertices; ++i) frame.Vertices.push_back({std::uint8_t(i), 0, 0, 0});
        m.Frames.push_back(frame);
    }
    m.Commands = std::move(commands);
    return m;
}

// A strip or fan over command vertices 0 .. N-1, texture coordinates (i, -i).
inline fixtures::MD2Command Command(bool strip, int n) {
    fixtures::MD2Command c;
    c.Strip = strip;
    for (int i = 0; i < n; ++i) c.Vertices.push_back({float(i), float(-i), i});
    return c;
}

class MD2Test : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStubs();
        RegisterStubClasses();
        folder = MakeTestProgramFolder(MD2_TEST_AREA);
        SetMessageBoxHandler([this](std::string_view text) { messages.emplace_back(text); });
        D3D9UseNullDevice(&settings);
        engine = new TEngine();
        engine->Init(nullptr);
        ASSERT_TRUE(engine->Initialised);
    }
    void TearDown() override {
        if (engine && inner) {
            engine->Device->Release();
            engine->Device = inner;
        }
        delete engine;
        engine = nullptr;
        GameEngine = nullptr;
        D3D9UseNullDevice(nullptr);
        SetMessageBoxHandler(nullptr);
    }
    void Write(const std::string& name, const fixtures::MD2File& m) const {
        ASSERT_TRUE(fixtures::WriteBytes((folder / "Data" / name).string(), fixtures::MD2Bytes(m)));
    }
    // Written and loaded through the engine; null when it made no entry.
    TQuakeModel* Load(const std::string& name, const fixtures::MD2File& m) {
        Write(name, m);
        const std::int32_t index = engine->LoadMD2File(name);
        return index < 0 ? nullptr : engine->MD2Models[std::size_t(index)];
    }
    // From now on the engine draws through a device that logs what it is told.
    TStateLogDevice& LogDevice() {
        inner = engine->Device;
        auto* logged = new TStateLogDevice(inner);
        engine->Device = logged;
        return *logged;
    }
    UINT Locks() const { return D3D9GetTestStats(inner ? inner : engine->Device).bufferLocks; }

    D3D9NullSettings settings;
    std::filesystem::path folder;
    TEngine* engine = nullptr;
    IDirect3DDevice9* inner = nullptr;
    std::vector<std::string> messages;
};

// The mesh's vertices (52 bytes each).
inline std::vector<TModelVertex> MeshVertices(ID3DXMesh* mesh) {
    std::vector<TModelVertex> out;
    void* data = nullptr;
    if (!mesh || FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data))) return out;
    out.resize(mesh->GetNumVertices());
    std::memcpy(out.data(), data, out.size() * sizeof(TModelVertex));
    mesh->UnlockVertexBuffer();
    return out;
}
