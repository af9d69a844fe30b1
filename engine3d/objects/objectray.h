// A pick ray in a render object's own space, shared by the objects whose
// pick tests their local box first and then their mesh.
#pragma once

#include "engine3d/core/renderobject.h"

struct TObjectRay {
    D3DXVECTOR3 Origin, Target;  // the ray's two points in object space
    D3DXVECTOR3 Direction;       // normalised
};

// The world points Origin and Target moved into the object's space.
TObjectRay ObjectRay(const TRenderobject& object, const D3DVECTOR& origin, const D3DVECTOR& target);
// True when the ray starts inside the object's local box (bounds
// inclusive) or meets one of its twelve box triangles.
bool RayMeetsLocalBox(const TRenderobject& object, const TObjectRay& ray);
// The point Distance along the ray in world space, and its distance from
// the world origin of the ray.
void WorldHit(const TRenderobject& object, const TObjectRay& ray, float distance,
              const D3DVECTOR& worldOrigin, TD3DVector& hitPoint, float& worldDistance);
