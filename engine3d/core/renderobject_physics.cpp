// The rigid-body side of the render-object base: one collision geom in the
// engine's space, optionally a body in the engine's world, joints to the
// static world, and the per-frame step that takes the placement back from
// the body. Our vectors are floats and ODE's dReal is double: every call
// converts.
#include "engine3d/core/renderobject.h"

#include "engine3d/core/engine.h"
#include "engine3d/core/physics.h"
#include "engine3d/objects/simpleobj.h"
#include "platform/d3dx/d3dx9mesh.h"

#include <algorithm>
#include <cstring>

// Gives a render object a collision geom and, on request, a rigid body, and keeps both in step
// with its placement. CreatePhysics and CreateTriMeshPhysics replace the old geom, attach the body
// and push the placement outwards through SyncPhysics; while physics drives the object,
// UpdatePhysics copies the body's placement back and applies damping. The Physics record holds the
// geom, the mesh arrays it reads and the index of the debug cube. FreePhysics drops that record
// but leaves the body, so a geom can be swapped under a living body; FreeJoints takes down joints,
// geom and body.
static_assert(sizeof(dTriIndex) == 4, "the triangle mesh hands ODE 32-bit indices");

namespace {

// A zero side (a flat object) would give the body no mass at all.
constexpr float MinMassSide = 0.001f;

dWorldID EngineWorld() {
    return GameEngine ? GameEngine->World : nullptr;
}
dSpaceID EngineSpace() {
    return GameEngine ? GameEngine->Space : nullptr;
}

TSimpleObj* EngineSimpleObject(std::int32_t index) {
    if (!GameEngine || index < 0 || std::size_t(index) >= GameEngine->SimpleObjects.size())
        return nullptr;
    return GameEngine->SimpleObjects[std::size_t(index)];
}

// Returns -1 for no geom, so a test of the class matches nothing and ODE is not handed a null
// geom. SyncGeomSize relies on this, having no null test of its own.
int GeomClass(dGeomID g) {
    return g ? dGeomGetClass(g) : -1;
}

TD3DVector ToVector(const dReal* v) {
    return TD3DVector(float(v[0]), float(v[1]), float(v[2]));
}

}  // namespace

TD3DVector TRenderobject::GetPhysicsBoxSize() const {
    return VecMul(VecSub(LocalBox.Max, LocalBox.Min), Scale);
}

// ---- Geom and body ------------------------------------------------------------------

bool TRenderobject::CreatePhysics(std::uint8_t kind, bool withBody) {
    const dSpaceID space = EngineSpace();
    if (!space) return false;
    // Read before FreePhysics, which removes the debug cube and resets its index.
    const bool shapeWasShown = Physics.Geom && Physics.ShapeIndex > -1;
    FreePhysics();
    dGeomID geom = nullptr;
    switch (kind) {
        case 1:
            geom = dCreatePlane(space, 0, 1, 0, Position.y);
            break;
        case 2:
            geom = dCreateBox(space, 1, 1, 1);
            break;
        case 3:
            geom = dCreateSphere(space, 1);
            break;
        case 4:
            // ODE's cylinder runs along its local z axis; SyncGeomSize gives it
            // the length of the box's y side, so an object stands on such a
            // cylinder only when its rotation turns z upright.
            geom = dCreateCylinder(space, 1, 1);
            break;
        case 5:
            return CreateTriMeshPhysics(withBody);
        default:
            return false;
    }
    Physics.Geom = geom;
    // ODE planes have no placement and cannot be attached to a body. For the other kinds the body
    // must be attached before SyncPhysics: setting the placement of an attached geom also moves
    // its body, and that is how a new body gets its starting position.
    if (kind != 1 && withBody) CreateBody();
    dGeomSetData(geom, &Info);
    Physics.ShapeIndex = -1;
    SyncPhysics(true, true, true);
    if (shapeWasShown) ShowPhysicsShape(true);
    SyncBody();
    return true;
}

bool TRenderobject::CreateTriMeshPhysics(bool withBody) {
    if (!EngineWorld() || !EngineSpace()) return false;
    const bool shapeWasShown = Physics.Geom && Physics.ShapeIndex > -1;
    FreePhysics();
    BuildTriMesh();
    if (!Physics.Geom) return false;
    if (withBody) CreateBody();
    if (shapeWasShown) ShowPhysicsShape(true);
    // Size stays false: for a mesh geom SyncGeomSize calls this method again, and passing true
    // would recurse without end.
    SyncPhysics(true, true, false);
    SyncBody();
    return true;
}

void TRenderobject::BuildTriMesh() {}

bool TRenderobject::CreateTriMeshGeom(ID3DXMesh* mesh) {
    if (!mesh || !GameEngine || !EngineSpace()) return false;
    ID3DXMesh* clone = nullptr;
    // A 32-bit mesh stays 32-bit in the clone; the clone says which it is.
    const DWORD options = D3DXMESH_SYSTEMMEM | (mesh->GetOptions() & D3DXMESH_32BIT);
    // Cloning brings any vertex layout to position plus normal in system memory, so the copy loop
    // can rely on fixed offsets and the locks do not touch the caller's mesh.
    if (FAILED(
            mesh->CloneMeshFVF(options, D3DFVF_XYZ | D3DFVF_NORMAL, GameEngine->Device, &clone)) ||
        !clone)
        return false;
    const bool wide = (clone->GetOptions() & D3DXMESH_32BIT) != 0;
    const std::int32_t vertexCount = std::int32_t(clone->GetNumVertices());
    const std::int32_t indexCount = std::int32_t(clone->GetNumFaces()) * 3;
    const DWORD stride = clone->GetNumBytesPerVertex();

    bool ok = false;
    void* vb = nullptr;
    void* ib = nullptr;
    if (SUCCEEDED(clone->LockVertexBuffer(D3DLOCK_READONLY, &vb)) && vb) {
        if (SUCCEEDED(clone->LockIndexBuffer(D3DLOCK_READONLY, &ib)) && ib) {
            Physics.VertexCount = vertexCount;
            Physics.IndexCount = indexCount;
            Physics.ShapeIndex = -1;
            // Four floats per vertex, of which three are copied; the trailing () zeroes the
            // fourth. This 16-byte step is the stride given to ODE below.
            auto* vertices = new float[std::size_t(vertexCount) * 4]();
            auto* normals = new float[std::size_t(vertexCount) * 4]();
            auto* indices = new dTriIndex[std::size_t(indexCount)];
            const auto* src = static_cast<const std::uint8_t*>(vb);
            for (std::int32_t i = 0; i < vertexCount; ++i) {
                // XYZ | NORMAL: three floats of position, three of normal.
                std::memcpy(&vertices[i * 4], src + std::size_t(i) * stride, 3 * sizeof(float));
                std::memcpy(&normals[i * 4], src + std::size_t(i) * stride + 3 * sizeof(float),
                            3 * sizeof(float));
            }
            for (std::int32_t i = 0; i < indexCount; ++i)
                indices[i] = wide ? static_cast<const std::uint32_t*>(ib)[i]
                                  : static_cast<const std::uint16_t*>(ib)[i];
            Physics.Vertices = vertices;
            Physics.Normals = normals;
            Physics.Indices = indices;
            const dTriMeshDataID data = dGeomTriMeshDataCreate();
            Physics.MeshData = data;
            // ODE keeps pointers to these arrays instead of copying them, so they must live as
            // long as the mesh data. That is why they are stored in Physics and deleted in
            // FreePhysics, while the clone can be released here.
            dGeomTriMeshDataBuildSingle(data, vertices, 4 * sizeof(float), vertexCount, indices,
                                        indexCount, 3 * sizeof(dTriIndex));
            Physics.Geom = dCreateTriMesh(EngineSpace(), data, nullptr, nullptr, nullptr);
            if (Physics.Geom) dGeomSetData(Physics.Geom, &Info);
            ok = Physics.Geom != nullptr;
            clone->UnlockIndexBuffer();
        }
        clone->UnlockVertexBuffer();
    }
    clone->Release();
    return ok;
}

// New bodies do not disable themselves; owners that want it set their own
// thresholds.
void TRenderobject::CreateBody() {
    const dWorldID world = EngineWorld();
    // An existing body is kept with its mass and motion; only the geom is attached to it below.
    if (world && !Body) {
        Body = dBodyCreate(world);
        SetBodyMass(Mass);
        dBodySetData(Body, &Info);
        dBodySetAutoDisableFlag(Body, 0);
    }
    if (Physics.Geom && Body) dGeomSetBody(Physics.Geom, Body);
}

// A box of the physics size with total mass M, whatever its size.
void TRenderobject::SetBodyMass(float mass) {
    Mass = mass;
    if (!Body) return;
    const TD3DVector s = GetPhysicsBoxSize();
    dMass m;
    // dMassSetBox takes a density, so passing the mass here only fixes the proportions of the
    // inertia; dMassAdjust then scales it to the wanted total. Mass 10 with sides 2, 1, 1 first
    // gives 20, and the adjustment halves mass and inertia to reach 10.
    dMassSetBox(&m, mass, std::max(s.x, MinMassSide), std::max(s.y, MinMassSide),
                std::max(s.z, MinMassSide));
    dMassAdjust(&m, mass);
    dBodySetMass(Body, &m);
}

// ---- Keeping placement and physics in step ----------------------------------------

void TRenderobject::SyncPhysics(bool position, bool rotation, bool size) {
    if (!Physics.Geom) return;
    if (position) SyncGeomPosition();
    if (rotation) SyncGeomRotation();
    if (size) SyncGeomSize();
    SyncBody();
}

void TRenderobject::SyncGeomPosition() {
    if (!Physics.Geom) return;
    // A plane is not placeable in ODE, so its height is set through the plane equation instead of
    // a position.
    if (GeomClass(Physics.Geom) == dPlaneClass)
        dGeomPlaneSetParams(Physics.Geom, 0, 1, 0, Position.y);
    else
        dGeomSetPosition(Physics.Geom, Position.x, Position.y, Position.z);
}

void TRenderobject::SyncGeomRotation() {
    if (!Physics.Geom || GeomClass(Physics.Geom) == dPlaneClass) return;
    dMatrix3 r;
    D3DToODERotation(RotationMatrix, r);
    dGeomSetRotation(Physics.Geom, r);
}

void TRenderobject::SyncGeomSize() {
    const TD3DVector s = GetPhysicsBoxSize();
    switch (GeomClass(Physics.Geom)) {
        case dBoxClass:
            dGeomBoxSetLengths(Physics.Geom, s.x, s.y, s.z);
            break;
        case dSphereClass:
            // Half the longest side: sides 2, 1, 4 give radius 2. The 0 in the list keeps the
            // radius from going negative.
            dGeomSphereSetRadius(Physics.Geom, std::max({s.x / 2, s.y / 2, s.z / 2, 0.0f}));
            break;
        case dCylinderClass:
            dGeomCylinderSetParams(Physics.Geom, s.x / 2, s.y);
            break;
        case dTriMeshClass:
            // A mesh geom has no size to set, so it is rebuilt through BuildTriMesh. Passing
            // whether a body exists gets the new geom attached to it again.
            CreateTriMeshPhysics(Body != nullptr);
            break;
        default:
            break;
    }
}

// Works on the debug cube, not on the ODE body: it fits the cube to the geom's current bounds.
// Without a shown cube it does nothing, so callers need not check.
void TRenderobject::SyncBody() {
    if (!Physics.Geom) return;
    TSimpleObj* shape = EngineSimpleObject(Physics.ShapeIndex);
    if (!shape) return;
    dReal aabb[6];
    dGeomGetAABB(Physics.Geom, aabb);
    FitObjectToBox(shape, D3DVECTOR{float(aabb[0]), float(aabb[2]), float(aabb[4])},
                   D3DVECTOR{float(aabb[1]), float(aabb[3]), float(aabb[5])});
}

// The PhysicsDriven branch of Update. Reads the body in place, no allocation.
void TRenderobject::UpdatePhysics() {
    if (!Body || !Physics.Geom) return;
    const TD3DVector p = ToVector(dBodyGetPosition(Body));
    D3DXMATRIX r = RotationMatrix;
    D3DToODERotation3(dBodyGetRotation(Body), r);
    bool moved = VecLength(VecSub(Position, p)) > 0.01f;
    // With the position within 0.01, a turn is looked for by comparing where (1, 1, 1) lands under
    // the old and the new matrix. Smaller shifts are not lost: Position stays as it was, so slow
    // drift adds up until it passes the limit.
    if (!moved) {
        const TD3DVector one(1, 1, 1);
        moved = VecLength(VecSub(VecTransformNormal(one, RotationMatrix),
                                 VecTransformNormal(one, r))) > 0.01f;
    }
    if (moved) {
        // Written directly rather than through SetPosition, which would push the same placement
        // back into the geom and its body.
        Position = p;
        RotationMatrix = r;
        UpdateMatrix();
        SyncBody();
    }
    const TD3DVector w = ToVector(dBodyGetAngularVel(Body));
    if (GeomClass(Physics.Geom) == dSphereClass) {
        // Braking torque against the spin, growing with radius and speed: radius 0.5 and
        // RollingResistance 0.1 turn a spin of 4 about x into a torque of -0.2.
        const float radius = float(dGeomSphereGetRadius(Physics.Geom)) * RollingResistance;
        if (VecLengthSq(w) > 0) dBodyAddTorque(Body, -w.x * radius, -w.y * radius, -w.z * radius);
    }
    const TD3DVector v = ToVector(dBodyGetLinearVel(Body));
    if (LinearDamping > 0 && VecLengthSq(v) > 0) {
        // The force has the fixed size LinearDamping whatever the speed: velocity (3, 0, 4) with
        // damping 2 gives (-1.2, 0, -1.6). The test above keeps a body at rest out of the
        // normalisation.
        const TD3DVector f = VecScale(VecNormalize(v), -LinearDamping);
        dBodyAddForce(Body, f.x, f.y, f.z);
    }
    if (AngularDamping > 0 && VecLengthSq(w) > 0) {
        const TD3DVector t = VecScale(VecNormalize(w), -AngularDamping);
        dBodyAddTorque(Body, t.x, t.y, t.z);
    }
}

void TRenderobject::AddForceAtPos(const D3DVECTOR& force, const D3DVECTOR& position) {
    if (Body)
        dBodyAddForceAtPos(Body, force.x, force.y, force.z, position.x, position.y, position.z);
}

// ---- Joints -------------------------------------------------------------------------

// Kinds: 1 ball (anchor), 2 hinge (anchor, axis 1), 3 slider (axis 1),
// 4 universal (anchor, both axes); each ties the body to the static world.
// Other kinds are refused.
std::int32_t TRenderobject::AddJoint(std::uint8_t kind, const D3DVECTOR& anchor,
                                     const D3DVECTOR& axis1, const D3DVECTOR& axis2) {
    const dWorldID world = EngineWorld();
    if (!Body || !world || kind < 1 || kind > 4) return -1;
    dJointID joint = nullptr;
    switch (kind) {
        case 1:
            // The null group means the joint lives until dJointDestroy. It is attached before its
            // anchor is set because ODE stores anchors and axes relative to the attached body; the
            // same order holds for each kind below.
            joint = dJointCreateBall(world, nullptr);
            dJointAttach(joint, Body, nullptr);
            dJointSetBallAnchor(joint, anchor.x, anchor.y, anchor.z);
            break;
        case 2:
            joint = dJointCreateHinge(world, nullptr);
            dJointAttach(joint, Body, nullptr);
            dJointSetHingeAnchor(joint, anchor.x, anchor.y, anchor.z);
            dJointSetHingeAxis(joint, axis1.x, axis1.y, axis1.z);
            break;
        case 3:
            joint = dJointCreateSlider(world, nullptr);
            dJointAttach(joint, Body, nullptr);
            dJointSetSliderAxis(joint, axis1.x, axis1.y, axis1.z);
            break;
        case 4:
            joint = dJointCreateUniversal(world, nullptr);
            dJointAttach(joint, Body, nullptr);
            dJointSetUniversalAnchor(joint, anchor.x, anchor.y, anchor.z);
            dJointSetUniversalAxis1(joint, axis1.x, axis1.y, axis1.z);
            dJointSetUniversalAxis2(joint, axis2.x, axis2.y, axis2.z);
            break;
    }
    Joints.push_back(TJointEntry{joint, kind});
    return std::int32_t(Joints.size()) - 1;
}

// Joints go first and the body last, so neither a joint nor the geom is left pointing at a
// destroyed body.
void TRenderobject::FreeJoints() {
    for (const TJointEntry& j : Joints)
        if (j.Joint) dJointDestroy(j.Joint);
    Joints.clear();
    FreePhysics();
    if (Body) dBodyDestroy(Body);
    Body = nullptr;
}

// The body survives: only FreeJoints frees it.
void TRenderobject::FreePhysics() {
    if (!Physics.Geom) return;
    // The geom goes before the mesh data and the data before the arrays, because each one refers
    // to the next.
    dGeomDestroy(Physics.Geom);
    if (Physics.MeshData) dGeomTriMeshDataDestroy(static_cast<dTriMeshDataID>(Physics.MeshData));
    delete[] static_cast<float*>(Physics.Vertices);
    delete[] static_cast<float*>(Physics.Normals);
    delete[] static_cast<dTriIndex*>(Physics.Indices);
    // Must come before the record is reset, which would lose the cube's index and leave the cube
    // in the engine.
    RemovePhysicsShape();
    Physics = TPhysicsRecord{};
    Physics.ShapeIndex = -1;
}

// ---- The debug shape ----------------------------------------------------------------

// An opaque cyan cube in the engine's simple objects, fitted to the geom's box.
void TRenderobject::ShowPhysicsShape(bool on) {
    if (!Physics.Geom || !GameEngine) return;
    if ((Physics.ShapeIndex > -1) == on) return;
    RemovePhysicsShape();
    if (on) {
        Physics.ShapeIndex = GameEngine->AddCube(Position, D3DVECTOR{0, 0, 0}, D3DVECTOR{1, 1, 1},
                                                 0xFF00FFFF, true);
        if (TSimpleObj* cube = EngineSimpleObject(Physics.ShapeIndex)) {
            cube->Pickable = false;
            cube->SetSpecular(false);
            cube->CastsShadow = false;
        }
        SyncBody();
    }
    // Records whether a cube exists, not what was asked for.
    ShowShape = Physics.ShapeIndex > -1;
}

void TRenderobject::RemovePhysicsShape() {
    if (GameEngine && Physics.ShapeIndex > -1) GameEngine->RemoveObject(11, Physics.ShapeIndex);
    Physics.ShapeIndex = -1;
}
