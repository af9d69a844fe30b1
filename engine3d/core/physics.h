// The rigid-body world: one ODE world with auto-disable, one hash collision
// space and one group of contact joints, the contact-surface parameters of
// the two contact cases and the near callback that turns collisions into
// contact joints. ODE is built with double precision here (dReal is double);
// our vectors and matrices are floats, so every call converts.
#pragma once

#include "platform/base/d3dxmath.h"

#include <ode/ode.h>

// Fixed step of the physics, in seconds; the near callback uses it too.
constexpr float PhysicsStepSize = 0.03f;
// Contacts taken from one pair of geoms.
constexpr int MaxContactsPerPair = 100;

// Contact surface of a body against a geom without body (Static*) and of two
// bodies (Dynamic*). The scene set-up of the game writes the record by these
// twelve positions. The third Single of each set is a second slip value that
// the engine's callback does not read: it uses the Fds value for both
// friction directions.
struct TContactParams {
    float StaticMu;
    float StaticFds;
    float StaticSlip2;
    float StaticErp;
    float StaticCfm;
    float StaticBounce;
    float DynamicMu;
    float DynamicFds;
    float DynamicSlip2;
    float DynamicErp;
    float DynamicCfm;
    float DynamicBounce;
};
static_assert(sizeof(TContactParams) == 48);

// The engine's contact surfaces; SetDefaultContactParams fills the defaults.
extern TContactParams ContactParams;
void SetDefaultContactParams(TContactParams& p);

// Handles of one physics world; all nil while no world exists.
struct TPhysicsWorld {
    dWorldID World = nullptr;
    dSpaceID Space = nullptr;
    dJointGroupID ContactGroup = nullptr;
};

// The world that the near callback puts its contact joints into: the one
// created last, nil after it is destroyed.
extern TPhysicsWorld* ActivePhysicsWorld;

// Destroys any world of W first, then makes the world (auto-disable on,
// angular threshold 10, 5 steps; gravity (0, -10, 0), ERP 0.6, CFM 1e-5), the
// hash space (which leaves its geoms to their owners) and the contact group.
// Each world initialises ODE once and its destruction closes it again, so a
// world made after another was destroyed runs on an initialised library.
// W becomes the active world.
void CreatePhysicsWorld(TPhysicsWorld& w);
// True when W held a world and it was destroyed (with its contact group).
bool DestroyPhysicsWorld(TPhysicsWorld& w);

// Soft ERP and CFM of a contact from an ERP value and a CFM value by way of
// the spring constants kp and kd at step size h; this gives back erp and cfm
// (up to rounding). A CFM of 0 gives erp and 0 instead of a division by zero.
void ContactSoftness(float erp, float cfm, float h, dReal& softErp, dReal& softCfm);

// Collides G1 with G2 (at most 100 contacts) and fills Out with the contacts
// that get a joint, their surfaces set for the body-against-body or the
// body-against-static case; the result is their number. Contacts of a geom
// without an object record (user data) get none; a pair without any body
// stops at its first contact.
int MakeContacts(dGeomID g1, dGeomID g2, dContact (&out)[MaxContactsPerPair]);

// The engine's ODE near callback: MakeContacts, then one contact joint in the
// active world's contact group per contact, attached to the bodies of the
// contact's two geoms. Data is not read.
void NearCallback(void* data, dGeomID g1, dGeomID g2);

// One fixed step as the engine runs it: collide the space through Callback,
// quick-step the world by PhysicsStepSize, empty the contact group.
void StepPhysicsWorld(const TPhysicsWorld& w, dNearCallback* callback);

// Our rotation matrices are row-major for row vectors, ODE's 3x4 rotations
// row-major for column vectors: each is the transpose of the other's upper
// 3x3. D3DToODERotation clears R's fourth column; D3DToODERotation3 clears
// m14, m24, m34 and leaves M's fourth row alone. Both return True.
bool D3DToODERotation(const D3DMATRIX& m, dMatrix3 r);
bool D3DToODERotation3(const dMatrix3 r, D3DMATRIX& m);
