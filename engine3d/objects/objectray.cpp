/*
 * Carries a world-space pick ray into an object's own space and a hit back out to the world.
 * ObjectRay builds the local ray, RayMeetsLocalBox uses it to rule an object out before its mesh
 * is tested, and WorldHit takes the distance a mesh test found along the local direction.
 */
#include "engine3d/objects/objectray.h"

#include "engine3d/core/geometry.h"

TObjectRay ObjectRay(const TRenderobject& object, const D3DVECTOR& origin,
                     const D3DVECTOR& target) {
    TObjectRay ray;
    D3DXVec3TransformCoord(&ray.Origin, &origin, &object.InverseWorld);
    D3DXVec3TransformCoord(&ray.Target, &target, &object.InverseWorld);
    ray.Direction = VecNormalize(ray.Target - ray.Origin);
    return ray;
}

bool RayMeetsLocalBox(const TRenderobject& object, const TObjectRay& ray) {
    if (PointInBox(ray.Origin, object.LocalBox)) return true;
    const TD3DVector* t = object.BoxTriangles;
    for (int i = 0; i < 12; ++i)
        if (D3DXIntersectTri(&t[3 * i], &t[3 * i + 1], &t[3 * i + 2], &ray.Origin, &ray.Direction,
                             nullptr, nullptr, nullptr))
            return true;
    return false;
}

void WorldHit(const TRenderobject& object, const TObjectRay& ray, float distance,
              const D3DVECTOR& worldOrigin, TD3DVector& hitPoint, float& worldDistance) {
    const D3DXVECTOR3 local = ray.Origin + ray.Direction * distance;
    D3DXVec3TransformCoord(&hitPoint, &local, &object.World);
    // Measured again in world space, since scaling in World changes lengths: 3 local units under a
    // scale of 2 are 6 world units.
    worldDistance = VecLength(hitPoint - TD3DVector(worldOrigin));
}
