/*
 * Sets up the common state of a scene object, tears down what it holds and fits objects to a box
 * or size. The constructor fills Info with the object's identity; GetObjectInfo refreshes its
 * placement and box from the live fields before copying it out. The fitting helpers end in
 * UpdateMatrix, so the matrices follow the new placement, and they ignore a null object.
 */
#include "engine3d/core/renderobject.h"

#include "engine3d/core/engine.h"
#include "engine3d/core/geometry.h"
#include "engine3d/core/shadow.h"

#include <cstring>

namespace {

D3DMATERIAL9 DefaultMaterial() {
    return MakeMaterial(MakeColorValue(0.6f, 0.6f, 0.6f, 1), MakeColorValue(0.6f, 0.6f, 0.6f, 1),
                        MakeColorValue(1, 1, 1, 1), MakeColorValue(0, 0, 0, 1), 50.0f);
}

}  // namespace

TRenderobject::TRenderobject(std::int32_t index, std::uint8_t kind) {
    D3DXMatrixIdentity(&World);
    D3DXMatrixIdentity(&InverseWorld);
    D3DXMatrixIdentity(&RotationMatrix);
    Material = BaseMaterial = DefaultMaterial();
    Info = TObjectInfo{};
    Info.Kind = kind;
    Info.Category = 5;
    Info.Index = index;
    // Kind 11 with index 7 gives 1100007; ids of different kinds stay distinct while the index is
    // below 100000.
    Info.Id = std::int32_t(kind) * 100000 + index;
    Info.Number = GameEngine ? GameEngine->NextObjectNumber() : 0;
}

TRenderobject::~TRenderobject() {
    ClearEffectList();
    FreeShadowVolumes();
    // The base's own debug displays, whatever a subclass made of the calls.
    TRenderobject::ShowBoundingBox(false);
    TRenderobject::ShowBoundingSphere(false);
    EnableDebugText(false);
    // Joints, body and geom go while Info, their user data, still exists.
    FreeJoints();
    RemoveLinkedObjects();
}

bool TRenderobject::CreateShadowVolume() {
    return false;
}
HRESULT TRenderobject::Release() {
    return S_OK;
}
HRESULT TRenderobject::Restore() {
    return S_OK;
}

void TRenderobject::GetObjectInfo(TObjectInfo& info) {
    Info.Position = Position;
    Info.Rotation = Rotation;
    Info.Box = WorldBox;
    info = Info;
}

void TRenderobject::FreeShadowVolumes() {
    for (TD3DShadowVolume* v : ShadowVolumes) delete v;
    ShadowVolumes.clear();
}

void TRenderobject::BuildBoundingBoxLines() {
    const TBoundingBox& b = LocalBox;
    // Bits 0, 1 and 2 of the corner number pick the maximum of X, Y and Z: corner 5 is MaxX, MinY,
    // MaxZ.
    auto corner = [&](int i) {
        return TD3DVector{(i & 1) ? b.MaxX : b.MinX, (i & 2) ? b.MaxY : b.MinY,
                          (i & 4) ? b.MaxZ : b.MinZ};
    };
    // Two triangles per face, the faces x-, x+, y-, y+, z-, z+.
    static const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                    {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    int n = 0;
    for (const auto& f : faces) {
        // A face a, b, c, d is split into a b c and a c d; 6 faces of 6 points fill the 36 entries
        // of BoxTriangles.
        for (int k : {f[0], f[1], f[2], f[0], f[2], f[3]}) BoxTriangles[n++] = corner(k);
    }
}

void FitObjectToBox(TRenderobject* object, const D3DVECTOR& min, const D3DVECTOR& max) {
    if (!object) return;
    TD3DVector size = max - min;
    object->Scale = size;
    // A box from (0,0,0) to (2,4,6) gives scale (2,4,6) and position (1,2,3).
    object->Position = min + size * 0.5f;
    object->UpdateMatrix();
}

void FitObjectToBoxRec(TRenderobject* object, const TBoundingBox& box) {
    FitObjectToBox(object, box.Min, box.Max);
}

void SetObjectPosScale(TRenderobject* object, const D3DVECTOR& position, float size) {
    if (!object) return;
    object->Position = position;
    object->Scale = TD3DVector{size, size, size};
    object->UpdateMatrix();
}
