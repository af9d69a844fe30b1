// An engine on the null device in a program folder of its own with the
// library's own classes, and MD2 files written into its Data folder. The
// numbered models put raw vertex i at x = i and key frame f at y = f, so
// that a triangle's corners name their command vertices and a shown
// position names its frame.
#pragma once

#include "engine3d/objects/md2.h"
#include "platform/base/gui/messagebox.h"
#include "platform/d3dx/d3dx9mesh.h"
#include "tests/engine3d/support/md2writer.h"
#include "tests/engine3d/support/nullengine.h"
#include "tests/engine3d/support/xwriter.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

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

class MD2Test : public NullEngineTest {
protected:
    MD2Test() : NullEngineTest("md2") {}
    void SetUp() override {
        NullEngineTest::SetUp();
        SetMessageBoxHandler([this](std::string_view text) { messages.emplace_back(text); });
        Start();
    }
    void TearDown() override {
        NullEngineTest::TearDown();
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
    UINT Locks() const { return Stats().bufferLocks; }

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
