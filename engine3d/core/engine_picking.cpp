// Picking (a pixel turned into a ray, tested against the kinds in a fixed
// order, hits sorted by distance), the ground height under a point and the
// frustum tests with the no-culling switch.
#include "engine3d/core/engine.h"

#include "engine3d/core/renderobject.h"
#include "engine3d/core/water.h"
#include "engine3d/objects/images.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/particles.h"
#include "engine3d/objects/scenery.h"
#include "engine3d/objects/simpleobj.h"

namespace {

// The kinds mask has one bit per kind number: 0x202 has bits 1 and 9 set, so it selects D3DObjects
// and Terrains. The kind must stay below 32, the width of the mask.
bool HasKind(std::uint32_t kinds, std::uint8_t kind) {
    return (kinds >> kind) & 1u;
}

// The set is a byte with one bit per category, so 0x05 holds categories 0 and 2. A category above
// 7 has no bit and belongs to no set.
bool InCategorySet(std::uint8_t set, std::uint8_t category) {
    return category <= 7 && ((set >> category) & 1u);
}

// Clears the busy flag and the hit list on every way out of PickAt, also
// when a handler throws.
struct TPickGuard {
    TEngine& Engine;
    // While the flag is up, PickAt refuses to start, so a handler that calls it again gets False
    // instead of a nested pick.
    explicit TPickGuard(TEngine& e) : Engine(e) { Engine.PickInProgress = true; }
    ~TPickGuard() {
        Engine.PickHits.clear();
        Engine.PickInProgress = false;
    }
    TPickGuard(const TPickGuard&) = delete;
    TPickGuard& operator=(const TPickGuard&) = delete;
};

}  // namespace

// ---- Picking ------------------------------------------------------------------------

bool TEngine::PickAt(bool includeHidden) {
    // Turns the mouse position into a ray, lets PickRay fill PickHits, then reports the nearest
    // hit to OnPick, LastPick and the editor, and the whole list to OnPickList. True means that
    // something was hit.
    if (!HasDirect3D || PickInProgress) return false;
    RECT view{};
    GetViewSize(view);
    // The right and bottom edges count as inside.
    if (MouseState.X < 0 || MouseState.X > view.right || MouseState.Y < 0 ||
        MouseState.Y > view.bottom)
        return false;
    // The guard is built only after the early returns. Built sooner, a refused nested call would
    // clear the flag and the hits of the pick still running.
    TPickGuard guard(*this);

    TD3DVector nearPoint{0, 0, 0}, farPoint{0, 0, 0};
    const POINT mouse{MouseState.X, MouseState.Y};
    if (PickRayMode == 0)
        ScreenToWorld(mouse, nearPoint, farPoint);
    else if (PickRayMode == 1)
        MouseRay(mouse, nearPoint, farPoint);

    TD3DVector hitPoint{}, point2{};
    // The -1 and 0 at the end switch the exclusion off. The return value is not needed, as the
    // hits are read from PickHits.
    PickRay(PickKinds, nearPoint, farPoint, hitPoint, point2, 10000.0f, true, includeHidden, -1, 0);

    bool result = false;
    if (!PickHits.empty()) {
        std::size_t nearest = 0;
        // The strict comparison keeps the earlier entry when two hits lie at the same distance.
        for (std::size_t i = 1; i < PickHits.size(); ++i)
            if (PickHits[i].Distance < PickHits[nearest].Distance) nearest = i;
        // A copy, because OnPick may run a ray test, which clears PickHits. LastPick is set after
        // OnPick has returned, so during that call it still holds the previous pick.
        const TCollisionInfo hit = PickHits[nearest];
        if (OnPick) OnPick(hit);
        LastPick = hit;
        if (Editor) Editor->EnginePick(hit);
        result = true;
    }
    // The handler gets a copy, so that a ray test it runs cannot pull the
    // list away under it.
    if (OnPickList && !PickHits.empty()) {
        const TArrCollisionInfo hits = PickHits;
        OnPickList(hits);
    }
    // Decided before the list handler ran: a handler that empties PickHits does not turn a hit
    // into a miss.
    return result;
}

// Keeps the list sorted by rising distance and returns where the hit went. The scan runs from the
// back and remembers the lowest position whose distance is greater, so equal distances keep their
// order of arrival: a hit at 5 put into 2, 5, 9 lands at position 2, behind the other 5.
std::int32_t TEngine::CollectHit(TArrCollisionInfo& list, const TCollisionInfo& hit) {
    std::size_t position = list.size();
    for (std::size_t i = list.size(); i-- > 0;)
        if (hit.Distance < list[i].Distance) position = i;
    list.insert(list.begin() + std::ptrdiff_t(position), hit);
    return std::int32_t(position);
}

// Tests each requested kind in turn and collects every accepted hit in PickHits, which stays
// filled until the next ray test or the end of PickAt. hitPoint doubles as the working variable of
// the single tests, so it means something to the caller only when the result is True.
bool TEngine::PickRay(std::uint32_t kinds, const D3DVECTOR& origin, const D3DVECTOR& target,
                      TD3DVector& hitPoint, TD3DVector& point2, float maxDistance, bool skipBoxTest,
                      bool includeHidden, std::int16_t excludeIndex, std::uint8_t excludeKind) {
    PickHits.clear();
    // The side byte is the last one an image test set, for every later kind.
    std::uint8_t side = 0;
    // Both parts must be given: kind 0 or index -1 excludes nothing. Kind 1 with index 3 leaves
    // out D3DObjects[3] and no other object.
    auto excluded = [&](std::uint8_t kind, std::size_t index) {
        return excludeKind != 0 && excludeIndex != -1 && kind == excludeKind &&
               std::int32_t(index) == excludeIndex;
    };
    // includeHidden overrides only Visible; an object that is not Pickable stays out in either
    // case.
    auto shown = [&](const TRenderobject& o) { return (o.Visible || includeHidden) && o.Pickable; };
    auto collect = [&](TRenderobject* object, std::uint8_t kind, std::size_t index, float distance,
                       const TD3DVector& point, const TD3DVector& second, float cellU, float cellV,
                       std::int32_t frame) {
        TCollisionInfo hit;
        // Without an object the record gets just its kind and list index; the water surfaces are
        // collected this way.
        if (object) {
            object->GetObjectInfo(hit.Info);
        } else {
            hit.Info.Kind = kind;
            hit.Info.Index = std::int32_t(index);
        }
        hit.Distance = distance;
        hit.Point = point;
        hit.Point2 = second;
        hit.CellU = cellU;
        hit.CellV = cellV;
        hit.Frame = frame;
        hit.Side = side;
        CollectHit(PickHits, hit);
    };
    // Images and 3D texts: the world point in front of the quad and the
    // local hit as the second point; the detail flag is the side byte.
    float imageDistance = 0;
    TD3DVector imageLocal{};
    auto pickImage = [&](TD3DImage& o) {
        float u = 0, v = 0;
        bool detail = false;
        imageDistance = 0;
        imageLocal = TD3DVector{};
        const bool hit = o.Pick(origin, target, u, v, imageDistance, imageLocal, hitPoint, detail);
        // Only a hit changes the side byte, so a missed image leaves the value of the last one
        // that was hit.
        if (hit) side = detail ? 1 : 0;
        return hit;
    };
    // IntersectRay reports only a distance: the point is the scratch value.
    auto rayKind = [&](auto& list, std::uint8_t kind) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            TRenderobject* o = list[i];
            if (!o || excluded(kind, i) || !shown(*o)) continue;
            float distance = 0;
            if (o->IntersectRay(origin, target, distance) && distance <= maxDistance)
                collect(o, kind, i, distance, hitPoint, hitPoint, 0, 0, -1);
        }
    };

    if (HasKind(kinds, 9))
        for (std::size_t i = 0; i < Terrains.size(); ++i) {
            TD3DTerrain* o = Terrains[i];
            // Removing an object leaves an empty slot in its list, so null entries are normal here
            // and the loop index remains the object's index.
            if (!o || excluded(9, i) || !shown(*o)) continue;
            float u = 0, v = 0, distance = 0;
            std::int32_t col = 0, row = 0;
            // A terrain hit carries the cell's column and row.
            if (o->Pick(origin, target, u, v, distance, hitPoint, col, row) &&
                distance < maxDistance)
                collect(o, 9, i, distance, hitPoint, hitPoint, float(col), float(row), -1);
        }
    if (HasKind(kinds, 1))
        for (std::size_t i = 0; i < D3DObjects.size(); ++i) {
            TD3DObject* o = D3DObjects[i];
            if (!o || excluded(1, i) || !shown(*o)) continue;
            // The frame comes from the object's own test; the other kinds record -1 in its place.
            std::int32_t frame = -1;
            float u = 0, v = 0, distance = 0;
            if (o->Pick(origin, target, u, v, distance, hitPoint, frame, skipBoxTest) &&
                distance < maxDistance)
                collect(o, 1, i, distance, hitPoint, hitPoint, 0, 0, frame);
        }
    if (HasKind(kinds, 4))
        for (std::size_t i = 0; i < Images.size(); ++i) {
            TD3DImage* o = Images[i];
            if (!o || excluded(4, i) || !shown(*o)) continue;
            // pickImage leaves its distance and local point in the shared variables, which must be
            // used before the next image overwrites them.
            if (pickImage(*o) && imageDistance <= maxDistance)
                collect(o, 4, i, imageDistance, hitPoint, imageLocal, 0, 0, -1);
        }
    if (HasKind(kinds, 5)) rayKind(ImageArrays, 5);
    if (HasKind(kinds, 2))
        for (std::size_t i = 0; i < MD2Objects.size(); ++i) {
            TD3DMD2* o = MD2Objects[i];
            if (!o || excluded(2, i) || !shown(*o)) continue;
            float u = 0, v = 0, distance = 0;
            if (o->Pick(origin, target, u, v, distance, hitPoint, skipBoxTest, false) &&
                distance <= maxDistance)
                collect(o, 2, i, distance, hitPoint, hitPoint, 0, 0, -1);
        }
    // 3D texts and water surfaces take no visibility or pickable filter.
    if (HasKind(kinds, 8))
        for (std::size_t i = 0; i < Texts3D.size(); ++i) {
            TD3DText* o = Texts3D[i];
            if (!o || excluded(8, i)) continue;
            if (pickImage(*o) && imageDistance <= maxDistance)
                collect(o, 8, i, imageDistance, hitPoint, imageLocal, 0, 0, -1);
        }
    if (HasKind(kinds, 11))
        for (std::size_t i = 0; i < SimpleObjects.size(); ++i) {
            TSimpleObj* o = SimpleObjects[i];
            if (!o || excluded(11, i) || !shown(*o)) continue;
            float u = 0, v = 0, distance = 0;
            if (o->Pick(origin, target, u, v, distance, hitPoint, skipBoxTest, false) &&
                distance <= maxDistance)
                collect(o, 11, i, distance, hitPoint, hitPoint, 0, 0, -1);
        }
    if (HasKind(kinds, 10))
        for (std::size_t i = 0; i < Waters.size(); ++i) {
            TD3DWater* o = Waters[i];
            if (!o || excluded(10, i)) continue;
            float distance = 0;
            if (o->Pick(origin, target, false, skipBoxTest, hitPoint, distance) &&
                distance <= maxDistance)
                collect(nullptr, 10, i, distance, hitPoint, hitPoint, 0, 0, -1);
        }
    if (HasKind(kinds, 12)) rayKind(ParticleSystems, 12);

    if (PickHits.empty()) return false;
    // The front entry is the nearest because CollectHit inserts in order. On a tie the kind tested
    // first wins: a terrain and a D3DObject both at distance 50 give the terrain.
    hitPoint = PickHits.front().Point;
    point2 = PickHits.front().Point2;
    return true;
}

// The viewport is the one the ray has always used: MinZ the near plane
// (0.95 for a near plane of exactly 1.0), so that depth 1.0 unprojects close
// to the near plane, then MaxZ 1.0 for the far plane.
void TEngine::ScreenToWorld(POINT point, TD3DVector& nearPoint, TD3DVector& farPoint) {
    // Reads the current matrices back from the device into View and Projection, which other code
    // then sees as well; without a device the stored ones are used.
    if (Device) {
        Device->GetTransform(D3DTS_VIEW, &View);
        Device->GetTransform(D3DTS_PROJECTION, &Projection);
    }
    RECT size{};
    GetViewSize(size);
    // Unprojecting maps depth to (z - MinZ) / (MaxZ - MinZ). With near plane 1 and far plane 1000
    // the first call gives 0.05 / 999.05, almost 0, and the second, with MaxZ 1, gives 0.05 / 0.05
    // = 1. A MinZ of exactly 1 would make that last divisor zero, hence the 0.95. Negative sizes
    // are raised to 0 because they would wrap to huge DWORD values.
    D3DVIEWPORT9 viewport{0,
                          0,
                          DWORD(std::max(size.right, 0)),
                          DWORD(std::max(size.bottom, 0)),
                          NearPlane == 1.0f ? 0.95f : NearPlane,
                          FarPlane};
    const D3DVECTOR screen{float(point.x), float(point.y), 1.0f};
    D3DXVec3Unproject(&nearPoint, &screen, &viewport, &Projection, &View, &IdentityMatrix);
    viewport.MaxZ = 1.0f;
    D3DXVec3Unproject(&farPoint, &screen, &viewport, &Projection, &View, &IdentityMatrix);
}

// Builds the ray by hand instead of unprojecting two points: the pixel becomes a direction in view
// space, the inverse view matrix turns it into world space, and both points are laid along it from
// the eye.
void TEngine::MouseRay(POINT point, TD3DVector& nearPoint, TD3DVector& farPoint) {
    if (Device) Device->GetTransform(D3DTS_PROJECTION, &Projection);
    RECT size{};
    GetViewSize(size);
    // An empty view counts as one pixel, which keeps the divisions below defined.
    const float width = size.right > 0 ? float(size.right) : 1.0f;
    const float height = size.bottom > 0 ? float(size.bottom) : 1.0f;
    // The pixel is scaled to the range -1 to 1 and divided by the projection's scale: x 600 in a
    // width of 800 gives 0.5 before that division. Y is negated because pixel rows grow downwards.
    const TD3DVector v(((2.0f * float(point.x) / width) - 1.0f) / Projection._11,
                       -((2.0f * float(point.y) / height) - 1.0f) / Projection._22, 1.0f);
    if (Device) Device->GetTransform(D3DTS_VIEW, &View);
    D3DXMATRIX m;
    // A view matrix that cannot be inverted is replaced by the identity, so the ray starts from
    // the world origin.
    if (!D3DXMatrixInverse(&m, nullptr, &View)) D3DXMatrixIdentity(&m);
    // Only the upper three rows take part, since a direction must be rotated but not moved.
    const TD3DVector direction = VecNormalize(TD3DVector(v.x * m._11 + v.y * m._21 + v.z * m._31,
                                                         v.x * m._12 + v.y * m._22 + v.z * m._32,
                                                         v.x * m._13 + v.y * m._23 + v.z * m._33));
    // The fourth row of the inverted view matrix is the camera position in the world.
    const TD3DVector eye(m._41, m._42, m._43);
    // The far point is measured from the near point, not from the eye: with planes 1 and 1000 the
    // two lie 1 and 1001 units out.
    nearPoint = eye + direction * NearPlane;
    farPoint = nearPoint + direction * FarPlane;
}

// ---- Ground height ------------------------------------------------------------------

bool TEngine::GetGroundHeight(float& height, std::uint32_t kinds, float x, float z,
                              std::uint8_t include, std::uint8_t exclude) {
    // Finds the highest surface at x, z among terrains, D3DObjects and MD2 objects. A mask of 0
    // stands for AllKinds, and bit 26 selects all three lists whatever the other bits say.
    if (kinds == 0) kinds = AllKinds;
    const bool all = HasKind(kinds, 26);
    bool found = false;
    float best = 0;
    // Objects are measured with a vertical ray from y 1000 down to y -1000; terrains give their
    // height directly.
    const TD3DVector top(x, 1000, z), bottom(x, -1000, z);
    // The cheap test on the box in x and z comes first and spares most ray tests. A zero include
    // or exclude set means no restriction, and exclude wins over include: include 0x06 with
    // exclude 0x04 leaves category 1 alone.
    auto candidate = [&](TRenderobject& o) {
        const TBoundingBox& b = o.WorldBox;
        if (x < b.MinX || x > b.MaxX || z < b.MinZ || z > b.MaxZ) return false;
        if (include != 0 && !InCategorySet(include, o.Info.Category)) return false;
        if (exclude != 0 && InCategorySet(exclude, o.Info.Category)) return false;
        return o.Visible;
    };
    // The first height is taken whatever its value, so ground below zero is not beaten by the
    // initial 0: -12 followed by -5 gives -5.
    auto take = [&](float h) {
        if (!found || h > best) best = h;
        found = true;
    };
    if (all || HasKind(kinds, 9))
        for (TD3DTerrain* o : Terrains) {
            float h = 0;
            if (o && candidate(*o) && o->GetHeight(x, z, h)) take(h);
        }
    if (all || HasKind(kinds, 1))
        for (TD3DObject* o : D3DObjects) {
            std::int32_t frame = -1;
            TD3DVector hit{};
            float u = 0, v = 0, distance = 0;
            if (o && candidate(*o) && o->Pick(top, bottom, u, v, distance, hit, frame, true))
                take(hit.y);
        }
    if (all || HasKind(kinds, 2))
        for (TD3DMD2* o : MD2Objects) {
            TD3DVector hit{};
            float u = 0, v = 0, distance = 0;
            if (o && candidate(*o) && o->Pick(top, bottom, u, v, distance, hit, true, false))
                take(hit.y);
        }
    height = best;
    return found;
}

// Returns 0 both for ground at height 0 and for no ground at all; use GetGroundHeight where the
// difference matters. The include set comes before the coordinates here, and after them there.
float TEngine::GetHeightAt(std::uint32_t kinds, std::uint8_t include, float x, float z,
                           std::uint8_t exclude) {
    float height = 0;
    GetGroundHeight(height, kinds, x, z, include, exclude);
    return height;
}

// Where terrains overlap, the first one in the list wins.
std::int32_t TEngine::FindTerrainAt(float x, float z) {
    for (std::size_t i = 0; i < Terrains.size(); ++i)
        if (Terrains[i] && Terrains[i]->ContainsPoint(x, z)) return std::int32_t(i);
    return -1;
}

// ---- Culling ------------------------------------------------------------------------

bool TEngine::BoxInFrustum(const TBoundingBox& box) const {
    // RenderNoCulling is a bit number, not a mask. With the bit set every box passes and the
    // frustum planes are not read.
    if (RenderOptions & (1u << RenderNoCulling)) return true;
    return ::BoxInFrustum(box.Min, box.Max, FrustumPlanes);
}

bool TEngine::SphereInFrustum(const TBoundingSphere& sphere) const {
    if (RenderOptions & (1u << RenderNoCulling)) return true;
    // The helper returns a number, and only a value above zero counts as visible.
    return ::SphereInFrustum(sphere.Center, FrustumPlanes, sphere.Radius) > 0;
}

bool TEngine::PointInFrustum(const D3DVECTOR& p) const {
    if (RenderOptions & (1u << RenderNoCulling)) return true;
    return ::PointInFrustum(p, FrustumPlanes);
}
