// The scene's static collision geometry and the game's near callback.
#pragma once

#include "engine3d/core/global.h"
#include "engine3d/core/physics.h"

namespace game {

// The ground plane (normal up at GroundLevel) and the box standing for the
// table when the scene has no table object; null while none exists.
extern dGeomID GroundPlaneGeom;
extern dGeomID TableBoxGeom;
// User data of every static scene geometry: the near callback tells the
// scenery from the figures' boxes, which carry none.
extern int SceneGeomTag;

void CreateScenePhysics();
void DestroyScenePhysics();

// The contacts of one pair as the game's callback makes them: N contacts
// with their surfaces, and the two bodies (null for a plane or a fixed
// geometry). 0 when the bodies are joined by a joint that is not a contact.
int MakeGameContacts(dGeomID g1, dGeomID g2, dContact (&out)[MaxContactsPerPair], dBodyID& b1,
                     dBodyID& b2);
// The engine's ContactCallback: one contact joint per contact, the touching
// bodies enabled again (except in the set-up mode).
void GameNearCallback(void* data, dGeomID g1, dGeomID g2);

}  // namespace game
