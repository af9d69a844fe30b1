// The figures' boxes carry no user data, so the engine's own near callback
// gives them no contacts. Until the game's callback exists, the figure tests
// and benchmark collide every pair with the scene's contact values.
#pragma once

#include "engine3d/core/physics.h"

inline void FigureNearCallback(void*, dGeomID g1, dGeomID g2) {
    const TPhysicsWorld* w = ActivePhysicsWorld;
    if (!w || !w->World) return;
    dContact contacts[MaxContactsPerPair]{};
    const int n = dCollide(g1, g2, MaxContactsPerPair, &contacts[0].geom, sizeof(dContact));
    const dBodyID b1 = dGeomGetClass(g1) == dPlaneClass ? nullptr : dGeomGetBody(g1);
    const dBodyID b2 = dGeomGetClass(g2) == dPlaneClass ? nullptr : dGeomGetBody(g2);
    if (!b1 && !b2) return;
    for (int i = 0; i < n; ++i) {
        dContact& c = contacts[i];
        c.surface.mode = dContactSlip1 | dContactSlip2 | dContactSoftERP | dContactSoftCFM;
        c.surface.mu = 0.4;
        c.surface.soft_erp = 0.6;
        c.surface.soft_cfm = 0.1;
        const dJointID j = dJointCreateContact(w->World, w->ContactGroup, &c);
        dJointAttach(j, b1, b2);
    }
}
