// TFigur: the rigid body and its one box in the engine's world. ODE is
// double precision, our vectors floats: every call converts. The box carries
// no user data, so that the game's contact rule tells figures from scenery.
#include <algorithm>

#include "engine3d/core/engine.h"
#include "game/figure.h"

namespace game {

namespace {

constexpr dReal BodyMass = 0.1;
constexpr dReal BoxDensity = 0.1;
// A figure without a model measures nothing; ODE refuses a mass of zero.
constexpr dReal MinMassSide = 0.001;
constexpr float MaxBoxSide = 100.0f;

dWorldID World() {
    return GameEngine ? GameEngine->World : nullptr;
}

void StopBody(dBodyID body) {
    dBodySetLinearVel(body, 0, 0, 0);
    dBodySetAngularVel(body, 0, 0, 0);
    dBodySetForce(body, 0, 0, 0);
    dBodySetTorque(body, 0, 0, 0);
}

}  // namespace

void TFigur::CreatePhysics() {
    if (!World()) return;
    if (!Geom) Geom = dCreateBox(GameEngine->Space, 1, 1, 1);
    if (Body) StopBody(Body);
    SetPhysics(true);
    SizeGeom();
    SyncBodyRotation();
    PlaceBody();
}

void TFigur::SetPhysics(bool on) {
    const dWorldID world = World();
    if (!world) return;
    if (!on) {
        if (Body) dBodyDestroy(Body);
        Body = nullptr;
    } else {
        if (Body) return;
        const TD3DVector s = GetSize();
        Body = dBodyCreate(world);
        dMass mass;
        dMassSetBox(&mass, BoxDensity, std::max<dReal>(s.x, MinMassSide),
                    std::max<dReal>(s.y, MinMassSide), std::max<dReal>(s.z, MinMassSide));
        dMassAdjust(&mass, BodyMass);
        dBodySetMass(Body, &mass);
        dBodySetAutoDisableFlag(Body, 1);
        dBodySetAutoDisableLinearThreshold(Body, 0.5);
        dBodySetAutoDisableAngularThreshold(Body, 1.0);
        dBodySetAutoDisableSteps(Body, 50);
    }
    // Without a body the box stays as a fixed obstacle.
    if (Geom) dGeomSetBody(Geom, Body);
    SizeGeom();
    SyncBodyRotation();
    PlaceBody();
}

void TFigur::SizeGeom() {
    if (!Geom) return;
    TD3DVector s = GetSize();
    s.x = std::min(s.x, MaxBoxSide);
    s.z = std::min(s.z, MaxBoxSide);
    dGeomBoxSetLengths(Geom, 0.8 * s.x, s.y, 0.8 * s.z);
}

void TFigur::PlaceBody() {
    if (Geom) {
        dVector3 lengths;
        dGeomBoxGetLengths(Geom, lengths);
        const TD3DVector half(0, float(lengths[1]) / 2, 0);
        TD3DVector offset;
        D3DXVec3TransformNormal(&offset, &half, &RotationMatrix);
        const TD3DVector centre = Position + offset;
        dGeomSetPosition(Geom, centre.x, centre.y, centre.z);
    }
    if (Body) StopBody(Body);
}

void TFigur::SyncBodyRotation() {
    D3DXMatrixRotationYawPitchRoll(&RotationMatrix, Rotation.y, Rotation.x, Rotation.z);
    dMatrix3 r;
    D3DToODERotation(RotationMatrix, r);
    if (Body) dBodySetRotation(Body, r);
    if (Geom) dGeomSetRotation(Geom, r);
}

void TFigur::DestroyPhysics() {
    // The world takes its bodies along when it goes; only a live world's
    // handles are ours to free.
    if (World()) {
        if (Geom) dGeomDestroy(Geom);
        if (Body) dBodyDestroy(Body);
    }
    Geom = nullptr;
    Body = nullptr;
}

}  // namespace game
