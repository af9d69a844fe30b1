// The render objects' shadow hooks: one volume per object, built from the
// light that LightIndices[0] names and drawn by the engine's shadow pass.
#include "engine3d/core/renderobject.h"

#include "engine3d/core/engine.h"
#include "engine3d/core/geometry.h"
#include "engine3d/core/shadow.h"
#include "engine3d/objects/light.h"
#include "platform/d3dx/d3dx9mesh.h"

namespace {

// What LightIndices[0] names for an object: no light in the engine at all,
// no light named, a light that is off or out of reach, or the light reaching
// the object, with its position in object space.
struct TShadowLight {
    enum { NoLights, NoneNamed, OutOfReach, Reaches } State = NoLights;
    TD3DVector Local{};
    float Range = 0;
};

// The state is raised step by step, so each early return already carries the right answer. Local
// is filled in only for Reaches.
TShadowLight ShadowLightOf(const TRenderobject& o) {
    TShadowLight out;
    const TEngine* engine = GameEngine;
    if (!engine) return out;
    const std::size_t sources = engine->LightSources.size();
    if ((sources ? sources : engine->Lights.size()) == 0) return out;
    const std::int32_t index = o.LightIndices[0];
    if (index < 0) {
        out.State = TShadowLight::NoneNamed;
        return out;
    }
    out.State = TShadowLight::OutOfReach;
    TD3DVector position{};
    std::int32_t type = 1;
    // An index below the size of LightSources names an entry there; a larger one falls to Lights
    // at the same index, without subtracting. With two sources, 1 names LightSources[1] and 2
    // names Lights[2].
    if (std::size_t(index) < sources) {
        const TLightSource& s = engine->LightSources[std::size_t(index)];
        if (!s.Enabled) return out;
        position = s.Position;
        type = s.LightType;
        out.Range = s.Range;
    } else if (std::size_t(index) < engine->Lights.size() && engine->Lights[std::size_t(index)]) {
        const TD3DLight& l = *engine->Lights[std::size_t(index)];
        if (!l.Enabled) return out;
        position = l.Position;
        type = std::int32_t(l.Light.Type);
        out.Range = l.Light.Range;
    } else {
        return out;
    }
    // The light's range is the sphere's radius, so a light whose sphere misses the world box
    // leaves the state at OutOfReach.
    if (!BoxIntersectsSphere(o.WorldBox,
                             TD3DVector4(position.x, position.y, position.z, out.Range)))
        return out;
    D3DXVECTOR3 local;
    // The volume is built from untransformed vertices, so the light has to be brought into the
    // object's space.
    D3DXVec3TransformCoord(&local, &position, &o.InverseWorld);
    if (type == 3) {
        D3DXMATRIX inverseRotation;
        D3DXMatrixInverse(&inverseRotation, nullptr, &o.RotationMatrix);
        D3DXVECTOR3 turned;
        D3DXVec3TransformCoord(&turned, &local, &inverseRotation);
        local = turned;
    }
    out.Local = local;
    out.State = TShadowLight::Reaches;
    return out;
}

}  // namespace

// Returns false only when there is no engine or it has no lights. A light that is off or out of
// reach still returns true but leaves the object with no volume.
bool TRenderobject::BuildShadowVolumes(const void* vertices, const void* indices,
                                       std::int32_t stride, std::int32_t faceCount,
                                       bool indices32) {
    const TShadowLight light = ShadowLightOf(*this);
    if (light.State == TShadowLight::NoLights) return false;
    if (ShadowVolumes.size() != 1) {
        FreeShadowVolumes();
        ShadowVolumes.push_back(new TD3DShadowVolume());
    }
    if (light.State == TShadowLight::Reaches) {
        TD3DShadowVolume* volume = ShadowVolumes[0];
        volume->SetTransform(World);
        volume->Build(vertices, indices, stride, faceCount, light.Local, light.Range, Moved,
                      nullptr, nullptr, indices32);
        volume->Active = true;
    } else {
        ShadowVolumes[0]->Active = false;
        FreeShadowVolumes();
    }
    // Cleared only after Build has seen it. In the other branch the volume is gone, so the next
    // light in reach starts with a new one.
    Moved = false;
    return true;
}

// Asks first whether a rebuild is needed, so the mesh is locked only then. With no single volume
// in place the question goes to a fresh one, as that is what the other overload will create.
bool TRenderobject::BuildShadowVolumes(ID3DXMesh* mesh) {
    if (!mesh) return false;
    const TShadowLight light = ShadowLightOf(*this);
    if (light.State == TShadowLight::NoLights) return false;
    // A volume that the light and the object left as it was needs no vertices.
    const bool rebuild =
        light.State == TShadowLight::Reaches &&
        (ShadowVolumes.size() != 1 ? TD3DShadowVolume().NeedsBuild(light.Local, Moved)
                                   : ShadowVolumes[0]->NeedsBuild(light.Local, Moved));
    // With null vertices this still updates the transform, clears Moved and frees the volume when
    // no light reaches the object. It depends on Build agreeing with NeedsBuild that nothing has
    // to be read.
    if (!rebuild) return BuildShadowVolumes(nullptr, nullptr, 0, 0);
    void* vertices = nullptr;
    void* indices = nullptr;
    // A failed lock leaves Moved set, so the next call tries again.
    if (FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &vertices))) return false;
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
    // CreateShadowVolume comes after the cheap tests and before the look at ShadowVolumes, because
    // building can free the volume when no light reaches the object.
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
