#include "engine3d/core/meshpool.h"

#include "platform/d3dx/d3dx9mesh.h"

TD3DMeshPool::TD3DMeshPool() : TRenderobject(0, 24) {}

TD3DMeshPool::~TD3DMeshPool() {
    SubsetMaterials.clear();
    for (auto*& m : Meshes) {
        if (m) m->Release();
        m = nullptr;
    }
    if (MaterialBuffer) MaterialBuffer->Release();
    MaterialBuffer = nullptr;
}

std::int32_t TD3DMeshPool::Render() {
    if (!Meshes[0]) return 0;
    return std::int32_t(Meshes[0]->GetNumVertices());
}
