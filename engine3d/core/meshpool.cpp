/*
 * Draws one mesh subset per entry of SubsetMaterials, either with plain device state or through a
 * D3DX effect. Render leaves early without a mesh, engine or device, then lets UseEffect choose
 * the path; both paths return the first mesh's vertex count. The pool holds a reference to its
 * three meshes and its material buffer, which the destructor gives back.
 */
#include "engine3d/core/meshpool.h"

#include "engine3d/core/effectbinder.h"
#include "engine3d/core/engine.h"
#include "engine3d/core/resources.h"
#include "platform/d3dx/d3dx9effect.h"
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

namespace {

IDirect3DTexture9* PoolTexture(const TEngine& engine, std::int32_t index) {
    // An invalid slot gives null, which clears texture stage 0, so the subset does not inherit the
    // texture of the one before.
    if (!TEngine::IsValidSlot(&engine.Textures, index)) return nullptr;
    return engine.Textures[std::size_t(index)]->Texture;
}

}  // namespace

std::int32_t TD3DMeshPool::Render() {
    TEngine* engine = GameEngine;
    if (!Meshes[0] || !engine || !engine->Device) return 0;
    IDirect3DDevice9* device = engine->Device;
    if (!UseEffect()) {
        for (std::size_t s = 0; s < SubsetMaterials.size(); ++s) {
            device->SetMaterial(&SubsetMaterials[s].Material);
            device->SetTexture(0, PoolTexture(*engine, SubsetMaterials[s].TextureIndex));
            // The position in SubsetMaterials is the subset number: entry 3 supplies the material
            // and texture for subset 3.
            if (Meshes[1]) Meshes[1]->DrawSubset(DWORD(s));
        }
        return std::int32_t(Meshes[0]->GetNumVertices());
    }
    PrepareEffectParams();
    const TEffectFile* file = EffectFileAt(*engine, EffectParams.EffectIndex);
    ID3DXEffect* fx = file ? file->Effect : nullptr;
    D3DXHANDLE technique = fx ? fx->GetTechniqueByName(EffectParams.Technique.c_str()) : nullptr;
    UINT passes = 0;
    // Without a usable technique nothing is drawn, yet the vertex count is still returned. End is
    // not owed, because Begin did not succeed.
    if (!technique || FAILED(fx->SetTechnique(technique)) || FAILED(fx->Begin(&passes, 0)))
        return std::int32_t(Meshes[0]->GetNumVertices());
    for (std::size_t s = 0; s < SubsetMaterials.size(); ++s) {
        EffectParams.Material = SubsetMaterials[s].Material;
        EffectParams.TextureIndex = SubsetMaterials[s].TextureIndex;
        // Binding comes before BeginPass, since D3DX passes on values set inside an open pass only
        // after CommitChanges.
        BindEffectParams(*engine, &EffectParams, nullptr, false);
        for (UINT p = 0; p < passes; ++p) {
            // A pass that did not begin must not be ended, so it is skipped whole and the next one
            // is tried.
            if (FAILED(fx->BeginPass(p))) continue;
            if (Meshes[1]) Meshes[1]->DrawSubset(DWORD(s));
            fx->EndPass();
        }
    }
    fx->End();
    return std::int32_t(Meshes[0]->GetNumVertices());
}
