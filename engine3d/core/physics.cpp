/*
 * Runs the rigid-body simulation on ODE and converts rotations between the D3D and ODE layouts.
 * CreatePhysicsWorld sets up the handles and makes the world active; StepPhysicsWorld then
 * collides, steps and clears. With NearCallback as the callback, each close pair goes through
 * MakeContacts, which reads the shared ContactParams, and its contacts become joints that last one
 * step. NearCallback finds its world through ActivePhysicsWorld, not through the step's argument,
 * so the world being stepped has to be the active one.
 */
#include "engine3d/core/physics.h"

#include <cmath>

TContactParams ContactParams{};
TPhysicsWorld* ActivePhysicsWorld = nullptr;

void SetDefaultContactParams(TContactParams& p) {
    // Zeroes the slip and bounce values, which are not set below.
    p = TContactParams{};
    p.StaticMu = 10000.0f;
    p.StaticErp = 0.6f;
    p.StaticCfm = 0.0005f;
    p.DynamicMu = 10000.0f;
    p.DynamicErp = 0.2f;
    p.DynamicCfm = 5e-7f;
}

void CreatePhysicsWorld(TPhysicsWorld& w) {
    DestroyPhysicsWorld(w);
    // ODE counts its initialisations; the matching dCloseODE is in
    // DestroyPhysicsWorld. The thread data is needed by the colliders.
    dInitODE2(0);
    dAllocateODEDataForThread(dAllocateMaskAll);

    w.World = dWorldCreate();
    dWorldSetAutoDisableFlag(w.World, 1);
    dWorldSetAutoDisableAngularThreshold(w.World, 10.0);
    dWorldSetAutoDisableSteps(w.World, 5);
    w.Space = dHashSpaceCreate(nullptr);
    // The render objects destroy their own geoms.
    dSpaceSetCleanup(w.Space, 0);
    w.ContactGroup = dJointGroupCreate(0);
    dWorldSetGravity(w.World, 0, -10.0, 0);
    dWorldSetERP(w.World, 0.6);
    dWorldSetCFM(w.World, 1e-5);
    // Only the address is kept, so the record must stay where it is until DestroyPhysicsWorld has
    // run on it.
    ActivePhysicsWorld = &w;
}

bool DestroyPhysicsWorld(TPhysicsWorld& w) {
    // World marks a live set of handles. A second call stops here, so dCloseODE runs once for each
    // initialisation.
    if (!w.World) return false;
    // The group goes first: destroying the world only deactivates the joints
    // of a group, their memory stays with the group.
    if (w.ContactGroup) dJointGroupDestroy(w.ContactGroup);
    if (w.Space) dSpaceDestroy(w.Space);
    dWorldDestroy(w.World);
    w = TPhysicsWorld{};
    // Compares addresses, so clearing the record first does no harm, and destroying a world that
    // is not active leaves the active one in place.
    if (ActivePhysicsWorld == &w) ActivePhysicsWorld = nullptr;
    dCloseODE();
    return true;
}

void ContactSoftness(float erp, float cfm, float h, dReal& softErp, dReal& softCfm) {
    if (cfm == 0) {
        softErp = erp;
        softCfm = 0;
        return;
    }
    // With erp 0.2, cfm 5e-7 and h 0.03, h * kp is 400000 and kd is 1600000. Their sum of 2000000
    // gives back 0.2 and 5e-7.
    const float kp = erp / (h * cfm);
    const float kd = (1.0f - erp) / cfm;
    softErp = h * kp / (h * kp + kd);
    softCfm = 1.0f / (h * kp + kd);
}

namespace {

bool IsPlane(dGeomID g) {
    return dGeomGetClass(g) == dPlaneClass;
}

dBodyID BodyOf(dGeomID g) {
    // A plane cannot be placed on a body in ODE, so it counts as static.
    return IsPlane(g) ? nullptr : dGeomGetBody(g);
}

void SetSurface(dSurfaceParameters& s, int mode, float mu, float fds, float erp, float cfm,
                float bounce) {
    // Apart from mu, ODE heeds these fields only where mode carries their flag; storing a value
    // does not switch it on.
    s.mode = mode;
    s.mu = mu;
    s.slip1 = fds;
    s.slip2 = fds;
    ContactSoftness(erp, cfm, PhysicsStepSize, s.soft_erp, s.soft_cfm);
    s.bounce = bounce;
}

}  // namespace

int MakeContacts(dGeomID g1, dGeomID g2, dContact (&out)[MaxContactsPerPair]) {
    dContact contacts[MaxContactsPerPair]{};
    // The stride of a whole dContact lets dCollide fill the geom part of each array element,
    // leaving the surface part for SetSurface.
    const int n = dCollide(g1, g2, MaxContactsPerPair, &contacts[0].geom, sizeof(dContact));
    const void* info1 = dGeomGetData(g1);
    const void* info2 = dGeomGetData(g2);
    const TContactParams& p = ContactParams;
    int made = 0;
    for (int i = 0; i < n; ++i) {
        if (!info1 || !info2) continue;
        const dBodyID b1 = BodyOf(g1);
        const dBodyID b2 = BodyOf(g2);
        dContact c = contacts[i];
        if (b1 && b2) {
            SetSurface(c.surface, dContactSlip1 | dContactSlip2 | dContactSoftERP | dContactSoftCFM,
                       p.DynamicMu, p.DynamicFds, p.DynamicErp, p.DynamicCfm, p.DynamicBounce);
        } else if (b1 || b2) {
            // dContactApprox1 makes mu a friction coefficient that scales with the normal force;
            // without it, as in the two-body case, mu is a plain force limit.
            SetSurface(c.surface, dContactSoftERP | dContactSoftCFM | dContactApprox1, p.StaticMu,
                       p.StaticFds, p.StaticErp, p.StaticCfm, p.StaticBounce);
        } else {
            // The bodies belong to the pair, not to the single contact, so the remaining contacts
            // could not get a joint either.
            break;
        }
        out[made++] = c;
    }
    return made;
}

void NearCallback(void* /*data*/, dGeomID g1, dGeomID g2) {
    const TPhysicsWorld* w = ActivePhysicsWorld;
    if (!w || !w->World) return;
    dContact contacts[MaxContactsPerPair];
    const int n = MakeContacts(g1, g2, contacts);
    for (int i = 0; i < n; ++i) {
        const dJointID j = dJointCreateContact(w->World, w->ContactGroup, &contacts[i]);
        // A null body ties that side of the joint to the static environment, which is how a body
        // comes to rest on a plane.
        dJointAttach(j, dGeomGetBody(contacts[i].geom.g1), dGeomGetBody(contacts[i].geom.g2));
    }
}

void StepPhysicsWorld(const TPhysicsWorld& w, dNearCallback* callback) {
    if (!w.World) return;
    // The callback must make its joints before the step that uses them. Emptying the group
    // afterwards keeps old contacts from piling up and acting in the next step.
    dSpaceCollide(w.Space, nullptr, callback);
    dWorldQuickStep(w.World, PhysicsStepSize);
    dJointGroupEmpty(w.ContactGroup);
}

bool D3DToODERotation(const D3DMATRIX& m, dMatrix3 r) {
    // ODE stores rows of four, so row i, column j sits at r[4 * i + j]. Element _21 therefore
    // lands in r[1], the first row's second column.
    r[0] = m._11;
    r[1] = m._21;
    r[2] = m._31;
    r[3] = 0;
    r[4] = m._12;
    r[5] = m._22;
    r[6] = m._32;
    r[7] = 0;
    r[8] = m._13;
    r[9] = m._23;
    r[10] = m._33;
    r[11] = 0;
    return true;
}

bool D3DToODERotation3(const dMatrix3 r, D3DMATRIX& m) {
    // Reads the same places that D3DToODERotation writes, narrowed to float: _12 went to r[4] and
    // comes back from it.
    m._11 = static_cast<float>(r[0]);
    m._12 = static_cast<float>(r[4]);
    m._13 = static_cast<float>(r[8]);
    m._14 = 0;
    m._21 = static_cast<float>(r[1]);
    m._22 = static_cast<float>(r[5]);
    m._23 = static_cast<float>(r[9]);
    m._24 = 0;
    m._31 = static_cast<float>(r[2]);
    m._32 = static_cast<float>(r[6]);
    m._33 = static_cast<float>(r[10]);
    m._34 = 0;
    return true;
}
