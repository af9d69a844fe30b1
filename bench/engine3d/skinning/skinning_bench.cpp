// skinning_bench: on the null device, a generated ribbon of 5,000 vertices
// on four bones, all of them turning, and the default swaying tree, each
// updated 1,000 times at 10 ms a frame (skinning, drawing, the joined mesh,
// the part cubes); then the joining of the ribbon's deformed part from
// scratch, which the updates skip while the parts stay the same.
#include "engine3d/core/engine.h"
#include "engine3d/objects/skinnedmesh.h"
#include "engine3d/objects/treemesh.h"
#include "platform/d3d9/d3d9test.h"
#include "tests/engine3d/support/xskinwriter.h"

#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

constexpr int kUpdates = 1000;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double MicrosPerUpdate(TD3DSkinnedMesh& mesh) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kUpdates; ++i) mesh.Update(-1, nullptr);
    return Seconds(start) * 1e6 / kUpdates;
}

}  // namespace

int main() {
    QTemporaryDir folder;
    ProgramFolder = folder.path().toStdString();
    std::filesystem::create_directories(ProgramFolder + "/Data");
    D3D9NullSettings settings;
    D3D9UseNullDevice(&settings);
    auto engine = std::make_unique<TEngine>();
    engine->Init(nullptr);
    if (!engine->Initialised) {
        std::fprintf(stderr, "skinning_bench: no device\n");
        return 1;
    }
    engine->FrameTime = 0.01;

    using namespace fixtures;
    XFrame body;
    body.Name = "Body";
    body.Meshes.push_back(XSkinnedRibbon(2499, {"Bone0", "Bone1", "Bone2", "Bone3"}));
    XAnimationSet bend = XBendSet("Bend", "Bone1", 30, 1000);
    for (const char* bone : {"Bone2", "Bone3"})
        bend.Animations.push_back(XBendSet("", bone, 30, 1000).Animations[0]);
    WriteBytes(ProgramFolder + "/Data/ribbon.x", XSceneFile({body, XBoneChain(4)}, {bend}, 100));

    auto ribbonMesh = std::make_unique<TD3DSkinnedMesh>("ribbon.x");
    TD3DSkinnedMesh& ribbon = *ribbonMesh;
    if (!ribbon.FrameRoot) {
        std::fprintf(stderr, "skinning_bench: the model did not load\n");
        return 1;
    }
    ribbon.Update(-1, nullptr);
    const auto vertices = ribbon.CombinedMesh ? ribbon.CombinedMesh->GetNumVertices() : 0u;
    const double skinned = MicrosPerUpdate(ribbon);

    auto treeMesh = std::make_unique<TD3DTreeMesh>();
    TD3DTreeMesh& tree = *treeMesh;
    tree.Update(-1, nullptr);
    const double swaying = MicrosPerUpdate(tree);

    // The deformed part joined from scratch, as every frame did before reuse.
    D3DXFRAME* frame = D3DXFrameFind(ribbon.FrameRoot, "Body");
    ID3DXMesh* part = frame ? frame->pMeshContainer->MeshData.pMesh : nullptr;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kUpdates && part; ++i) {
        ID3DXMesh* joined = nullptr;
        D3DXConcatenateMeshes(&part, 1, D3DXMESH_MANAGED, nullptr, nullptr, nullptr, engine->Device,
                              &joined);
        if (joined) joined->Release();
    }
    const double concat = Seconds(start) * 1e6 / kUpdates;

    std::printf(
        "skinning_bench: %u vertices, %.1f us/update skinned, %d tree nodes, %.1f us/update tree, "
        "%.1f us/concat\n",
        vertices, skinned, tree.NodeCount, swaying, concat);
    ribbonMesh.reset();
    treeMesh.reset();
    engine.reset();
    GameEngine = nullptr;
    D3D9UseNullDevice(nullptr);
    return 0;
}
