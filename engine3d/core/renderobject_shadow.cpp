// The render objects' shadow hooks: one volume per object, built from the
// light that LightIndices[0] names and drawn by the engine's shadow pass.
#include "engine3d/core/renderobject.h"

#include "engine3d/core/engine.h"
#include "engine3d/core/geometry.h"
#include "engine3d/core/shadow.h"
#include "engine3d/objects/light.h"
#include "platform/d3dx/d3dx9mesh.h"

namespace {

struct TShadowLight {
    TD3DVector Position{};
    std::int32_t Type = 1;
    bool Enabled = false;
    float Range = 0;
};

}  // namespace

bool TRenderobject::BuildShadowVolumes(const void* vertices, const void* indices,
                                       std::int32_t stride, std::int32_t faceCount,
                                       bool indices32) {
    TEngine* engine = GameEngine;
    if (!engine) return false;
    const std::size_t sources = engine->LightSources.size();
    const std::size_t lightCount = sources ? sources : engine->Lights.size();
    if (lightCount == 0) return false;
    if (ShadowVolumes.size() != 1) {
        FreeShadowVolumes();
        ShadowVolumes.push_back(new TD3DShadowVolume());
    }
    const std::int32_t index = LightIndices[0];
    if (index < 0) {
        FreeShadowVolumes();
        Moved = false;
        return true;
    }
    TShadowLight light;
    bool found = false;
    if (std::size_t(index) < sources) {
        const TLightSource& s = engine->LightSources[std::size_t(index)];
        light = {s.Position, s.LightType, s.Enabled, s.Range};
        found = true;
    } else if (std::size_t(index) < engine->Lights.size() && engine->Lights[std::size_t(index)]) {
        // Direct3D lights have no switch of their own here: they count as on.
        const TD3DLight& l = *engine->Lights[std::size_t(index)];
        light = {l.Position, std::int32_t(l.Light.Type), true, l.Light.Range};
        found = true;
    }
    if (found && light.Enabled &&
        BoxIntersectsSphere(WorldBox, TD3DVector4(light.Position.x, light.Position.y,
                                                  light.Position.z, light.Range))) {
        D3DXVECTOR3 local;
        D3DXVec3TransformCoord(&local, &light.Position, &InverseWorld);
        if (light.Type == 3) {
            D3DXMATRIX inverseRotation;
            D3DXMatrixInverse(&inverseRotation, nullptr, &RotationMatrix);
            D3DXVECTOR3 turned;
            D3DXVec3TransformCoord(&turned, &local, &inverseRotation);
            local = turned;
        }
        TD3DShadowVolume* volume = ShadowVolumes[0];
        volume->SetTransform(World);
        volume->Build(vertices, indices, stride, faceCount, local, light.Range, Moved, nullptr,
                      nullptr, indices32);
        volume->Active = true;
    } else {
        ShadowVolumes[0]->Active = false;
        FreeShadowVolumes();
    }
    Moved = false;
    return true;
}

bool TRenderobject::BuildShadowVolumes(ID3DXMesh* mesh) {
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!mesh || FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &vertices))) return false;
    if (FAILED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &indices))) {
        mesh->UnlockVertexBuffer();
        return false;
    }
    const bool ok = BuildShadowVolumes(
        vertices, indices, std::int32_t(mesh->GetNumBytesPerVertex()),
        std::int32_t(mesh->GetNumFaces()), (mesh->GetOptions() & D3DXMESH_32BIT) != 0);
    mesh->UnlockIndexBuffer();
    mesh->UnlockVertexBuffer();
    return ok;
}

std::int32_t TRenderobject::RenderShadowVolume() {
    TEngine* engine = GameEngine;
    if (!Visible || !engine || !engine->ShadowsOn || !CastsShadow || !CreateShadowVolume() ||
        ShadowVolumes.empty() || !engine->Device)
        return 0;
    IDirect3DDevice9* device = engine->Device;
    device->SetTransform(D3DTS_WORLD, &World);
    if (Wireframe) device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    std::int32_t sum = 0;
    for (TD3DShadowVolume* v : ShadowVolumes) sum += v->Render();
    if (Wireframe) device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    return sum;
}
