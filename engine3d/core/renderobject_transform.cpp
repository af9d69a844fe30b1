// Placement, world matrix, bounds, visibility, the ray test and the draw
// wrapper of the render-object base.
#include "engine3d/core/renderobject.h"

#include "engine3d/core/debugtext.h"
#include "engine3d/core/engine.h"
#include "engine3d/core/frustum.h"
#include "engine3d/core/geometry.h"
#include "engine3d/objects/simpleobj.h"

#include <cstring>

namespace {

// Rebuild at once, or leave it to the draw wrapper.
void Settle(TRenderobject& o) {
    // Without AutoUpdateMatrix several setters cost a single rebuild, which RenderEffects does
    // before drawing. Until then World, WorldBox and the linked objects still show the old
    // placement.
    if (o.AutoUpdateMatrix)
        o.UpdateMatrix();
    else
        o.MatrixDirty = true;
}

bool SameBits(const void* a, const void* b, std::size_t n) {
    return std::memcmp(a, b, n) == 0;
}

TSimpleObj* EngineSimpleObject(std::int32_t index) {
    if (!GameEngine || index < 0 || std::size_t(index) >= GameEngine->SimpleObjects.size())
        return nullptr;
    return GameEngine->SimpleObjects[std::size_t(index)];
}

}  // namespace

// ---- Placement ----------------------------------------------------------------

void TRenderobject::SetPosition(const D3DVECTOR& v) {
    // Compared before Position is overwritten. Moved is only raised here; BuildShadowVolumes
    // clears it once the shadow has taken the change into account.
    if (!(v == Position)) Moved = true;
    Position = v;
    Settle(*this);
    if (Physics.Geom) SyncPhysics(true, false, false);
}

void TRenderobject::SetRotation(const D3DVECTOR& v) {
    if (!(v == Rotation)) Moved = true;
    Rotation = v;
    D3DXQUATERNION q;
    // The arguments are yaw, pitch, roll, hence the order y, x, z. D3DX applies roll about z
    // first, then pitch about x, then yaw about y; the angles are radians.
    D3DXQuaternionRotationYawPitchRoll(&q, v.y, v.x, v.z);
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &q);
    SetRotationMatrix(m);
}

// Stores the matrix alone: Rotation keeps the angles last given to it, so GetRotation does not
// reflect a matrix set this way.
void TRenderobject::SetRotationMatrix(const D3DMATRIX& m) {
    RotationMatrix = m;
    Settle(*this);
    if (Physics.Geom) SyncPhysics(false, true, false);
}

void TRenderobject::SetScale(const D3DVECTOR& v) {
    // Signs are dropped, so a negative scale cannot mirror the object. BaseScale takes the same
    // value and becomes the reference for later ScaleBy calls.
    Scale = VecAbs(v);
    BaseScale = Scale;
    Settle(*this);
    if (Physics.Geom) SyncPhysics(false, false, true);
}

void TRenderobject::SetScaleXYZ(float x, float y, float z) {
    SetScale(D3DVECTOR{x, y, z});
}
void TRenderobject::SetUniformScaleV(float s) {
    SetScale(D3DVECTOR{s, s, s});
}

// The geom keeps its size: only SetScale pushes a size to it.
void TRenderobject::ScaleBy(const D3DVECTOR& f) {
    // Factors apply to BaseScale, so they do not pile up: with BaseScale 2, a factor of 3 gives 6,
    // and a second call with 3 gives 6 again.
    Scale = VecMul(BaseScale, VecAbs(f));
    Settle(*this);
}

void TRenderobject::SetUniformScale(float s) {
    ScaleBy(D3DVECTOR{s, s, s});
}

// A flat edge gives an infinite quotient, which never wins.
void TRenderobject::ScaleToSize(float size) {
    // The smallest of the three quotients wins. For sides of 8 in z, 2 in y and 4 in x and a size
    // of 4 they are 0.5, 2 and 1, so the factor is 0.5.
    float factor = size / (WorldBox.MaxZ - WorldBox.MinZ);
    const float y = size / (WorldBox.MaxY - WorldBox.MinY);
    if (y < factor) factor = y;
    const float x = size / (WorldBox.MaxX - WorldBox.MinX);
    if (x < factor) factor = x;
    SetUniformScale(factor);
}

TD3DVector TRenderobject::GetRotation() {
    return Rotation;
}
TD3DVector TRenderobject::GetPosition() {
    return Position;
}

// ---- Matrices and bounds ----------------------------------------------------------

void TRenderobject::UpdateMatrix() {
    // World still holds the previous translation here and is overwritten below, so it has to be
    // read first.
    const TD3DVector oldPosition{World._41, World._42, World._43};
    D3DXMATRIX s, t, sr;
    D3DXMatrixScaling(&s, Scale.x, Scale.y, Scale.z);
    D3DXMatrixTranslation(&t, Position.x, Position.y, Position.z);
    // Vectors are rows, so the leftmost matrix acts first: scale, rotate, then move. Moving first
    // would scale and turn the position as well.
    D3DXMatrixMultiply(&sr, &s, &RotationMatrix);
    D3DXMatrixMultiply(&World, &sr, &t);
    D3DXMatrixInverse(&InverseWorld, nullptr, &World);
    UpdateBounds();
    // Linked objects take over only the position, so a change of rotation or scale alone does not
    // touch them.
    if (!Links.empty() && !SameBits(&oldPosition, &Position, sizeof(TD3DVector)))
        UpdateLinkedObjects();
    MatrixDirty = false;
}

void TRenderobject::LocalToWorld(D3DVECTOR& p) const {
    const D3DVECTOR in = p;
    D3DXVec3TransformCoord(&p, &in, &World);
}

void TRenderobject::UpdateBounds() {
    const TBoundingBox oldBox = WorldBox;
    const TBoundingSphere oldSphere = WorldSphere;
    const TBoundingBox& b = LocalBox;
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the corner: 5 is binary 101 and gives MaxX, MinY, MaxZ. All eight
        // are needed because after a rotation any of them can be outermost; a unit cube turned 45
        // degrees about y gets a box about 1.41 wide.
        const D3DVECTOR corner{(i & 1) ? b.MaxX : b.MinX, (i & 2) ? b.MaxY : b.MinY,
                               (i & 4) ? b.MaxZ : b.MinZ};
        D3DVECTOR w;
        D3DXVec3TransformCoord(&w, &corner, &World);
        if (i == 0) {
            WorldBox.Min = w;
            WorldBox.Max = w;
        } else {
            ExtendBox(WorldBox.Min, WorldBox.Max, w);
        }
    }
    WorldSphere = SphereFromBox(WorldBox);

    // Keep the debug displays on the bounds.
    if (ShowBox && !SameBits(&oldBox, &WorldBox, sizeof(TBoundingBox)))
        if (TSimpleObj* box = EngineSimpleObject(DebugBoxIndex)) FitObjectToBoxRec(box, WorldBox);
    if (ShowSphere && !SameBits(&oldSphere, &WorldSphere, sizeof(TBoundingSphere)))
        if (TSimpleObj* sphere = EngineSimpleObject(DebugSphereIndex))
            SetObjectPosScale(sphere, WorldSphere.Center, 2 * WorldSphere.Radius);
}

// ---- Tests ------------------------------------------------------------------------

bool TRenderobject::IsVisible() {
    if (!Visible) return false;
    if (!GameEngine) return true;
    // With a clip plane active, the plane alone decides and the frustum is not consulted.
    if (const TD3DVector4* plane = GameEngine->ClipActive) {
        auto inFront = [plane](const D3DVECTOR& p) {
            return plane->x * p.x + plane->y * p.y + plane->z * p.z + plane->w >= 0;
        };
        return inFront(WorldBox.Min) || inFront(WorldBox.Max);
    }
    if (GameEngine->RenderOptions & 2) return true;
    return SphereInFrustum(WorldSphere.Center, GameEngine->FrustumPlanes, WorldSphere.Radius) > 0 &&
           BoxInFrustum(WorldBox.Min, WorldBox.Max, GameEngine->FrustumPlanes);
}

// Picking sorts hits by this distance: to the box centre, not to the point
// where the ray enters the box.
bool TRenderobject::IntersectRay(const D3DVECTOR& rayStart, const D3DVECTOR& rayPoint,
                                 float& distance) {
    if (!Visible) return false;
    // rayPoint is a second point on the ray, not a direction.
    const D3DXVECTOR3 dir = VecNormalize(rayPoint - rayStart);
    if (PointInBox(rayStart, WorldBox)) {
        distance = 0;
        return true;
    }
    const D3DXVECTOR3 mn(WorldBox.Min), mx(WorldBox.Max), start(rayStart);
    if (D3DXBoxBoundProbe(&mn, &mx, &start, &dir)) {
        distance = VecLength(rayStart - WorldSphere.Center);
        return true;
    }
    return false;
}

bool TRenderobject::IsTransparent() {
    return Transparency > 0;
}

// ---- The draw wrapper -------------------------------------------------------------

std::int32_t TRenderobject::RenderEffects() {
    // Cleared before the visibility test, so a hidden object does not keep the figures of its last
    // drawing.
    RenderResult = 0;
    RenderTime = 0;
    if (!Visible) return 0;
    IDirect3DDevice9* device = GameEngine ? GameEngine->Device : nullptr;
    const double start = GameEngine ? GameEngine->GetFrameTime() : 0;
    // Lighting is left as this object wants it, not restored: the objects
    // drawn next (and the scene objects' own drawing) rely on finding the
    // state of the last object.
    if (device) {
        DWORD lighting = 0;
        device->GetRenderState(D3DRS_LIGHTING, &lighting);
        if ((lighting != 0) != Specular) device->SetRenderState(D3DRS_LIGHTING, Specular ? 1u : 0u);
    }
    const bool wireframe = (GameEngine && GameEngine->Wireframe) || Wireframe;
    if (wireframe && device) device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    if (MatrixDirty) {
        UpdateMatrix();
        MatrixDirty = false;
    }
    RenderResult = Render();
    if (GameEngine) RenderTime = GameEngine->GetFrameTime() - start;
    RefreshDebugText(*this);
    // Put back to solid, unlike the lighting state, so this object's wireframe does not carry over
    // to the next one.
    if (wireframe && device) device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    return RenderResult;
}
