/*
 * Gives the scene its collision geometry and turns touching pairs into contact joints. Building
 * starts with a teardown, then adds the ground, the board, the table and the figures when physics
 * is on, and ends by snapping the figures to their squares. During simulation the near callback
 * collides each pair it is given, choosing surface values by whether scenery takes part, which it
 * reads from the geometry's user data. The remembered world decides whether old geometry may still
 * be destroyed.
 */
#include "game/physics.h"

#include <exception>

#include "engine3d/core/engine.h"
#include "engine3d/core/renderobject.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/terrain.h"
#include "game/board3d.h"
#include "game/environment.h"
#include "game/figure.h"
#include "game/gamelog.h"
#include "game/host/mainwindowport.h"
#include "game/input3d.h"
#include "game/messages.h"
#include "game/objects.h"
#include "game/options.h"

namespace game {

dGeomID GroundPlaneGeom = nullptr;
dGeomID TableBoxGeom = nullptr;
// Only the address matters: it serves as non-null user data.
int SceneGeomTag = 0;

namespace {

// The world the static geometry was made in: geometry of a world that is
// gone is only forgotten, never destroyed.
dWorldID SceneWorld = nullptr;

dBodyID BodyOf(dGeomID g) {
    // An ODE plane cannot be placed and so has no body.
    return dGeomGetClass(g) == dPlaneClass ? nullptr : dGeomGetBody(g);
}

TRenderobject* TableRenderObject() {
    // The index is checked against the list its Kind names, 1 for meshes and 9 for terrains;
    // anything else gives null, which MakeStatic and FreeStatic accept.
    if (!GameEngine || TableObject.Id <= 0) return nullptr;
    if (TableObject.Kind == 1 && TEngine::IsValidSlot(&GameEngine->D3DObjects, TableObject.Index))
        return GameEngine->D3DObjects[std::size_t(TableObject.Index)];
    if (TableObject.Kind == 9 && TEngine::IsValidSlot(&GameEngine->Terrains, TableObject.Index))
        return GameEngine->Terrains[std::size_t(TableObject.Index)];
    return nullptr;
}

// The engine's objects carry their object record as user data already.
void MakeStatic(TRenderobject* object) {
    if (object) object->CreateTriMeshPhysics(false);
}

void FreeStatic(TRenderobject* object) {
    if (object && object->Physics.Geom) object->FreePhysics();
}

}  // namespace

int MakeGameContacts(dGeomID g1, dGeomID g2, dContact (&out)[MaxContactsPerPair], dBodyID& b1,
                     dBodyID& b2) {
    b1 = BodyOf(g1);
    b2 = BodyOf(g2);
    // Contact joints are left out of this test, so bodies that already touch still get new
    // contacts, while parts held together by another joint do not collide.
    if (b1 && b2 && dAreConnectedExcluding(b1, b2, dJointTypeContact)) return 0;
    // Joints between two fixed geometries would move nothing.
    if (!b1 && !b2) return 0;
    // The stride of a whole dContact lets ODE fill the geom part of each element and step over its
    // surface.
    const int n = dCollide(g1, g2, MaxContactsPerPair, &out[0].geom, sizeof(dContact));
    if (n <= 0) return 0;
    // One side with user data is enough: a figure on the board gets the static values, two figures
    // get the dynamic ones.
    const bool scene = dGeomGetData(g1) || dGeomGetData(g2);
    const TContactParams& p = ContactParams;
    for (int i = 0; i < n; ++i) {
        dSurfaceParameters& s = out[i].surface;
        s = dSurfaceParameters{};
        // ODE reads the slip, ERP and CFM fields only when their mode bits are set.
        s.mode = dContactSlip1 | dContactSlip2 | dContactSoftERP | dContactSoftCFM;
        if (scene) {
            s.mu = p.StaticMu;
            s.slip1 = s.slip2 = p.StaticFds;
            s.soft_erp = p.StaticErp;
            s.soft_cfm = p.StaticCfm;
        } else {
            s.mu = p.DynamicMu;
            s.slip1 = p.DynamicFds;
            s.slip2 = p.DynamicSlip2;
            s.soft_erp = p.DynamicErp;
            s.soft_cfm = p.DynamicCfm;
        }
    }
    return n;
}

void GameNearCallback(void*, dGeomID g1, dGeomID g2) {
    try {
        if (!GameEngine || !GameEngine->Physics.World) return;
        dContact contacts[MaxContactsPerPair];
        dBodyID b1 = nullptr, b2 = nullptr;
        const int n = MakeGameContacts(g1, g2, contacts, b1, b2);
        if (n <= 0) return;
        const bool setup = HasMainWindow() && MainWindow().ButtonDown(TButton::SetPos);
        for (int i = 0; i < n; ++i) {
            // A body that touches anything never stays disabled.
            if (!setup) {
                if (b1) dBodyEnable(b1);
                if (b2) dBodyEnable(b2);
            }
            const dJointID j = dJointCreateContact(GameEngine->Physics.World,
                                                   GameEngine->Physics.ContactGroup, &contacts[i]);
            // Taken from the contact and not from b1 and b2, because the normal refers to the
            // contact's own order of geometries.
            dJointAttach(j, BodyOf(contacts[i].geom.g1), BodyOf(contacts[i].geom.g2));
        }
    } catch (const std::exception& e) {
        LogLine(std::string("GameNearCallback: ") + e.what());
    } catch (...) {
        LogLine("GameNearCallback: unknown error");
    }
}

void CreateScenePhysics() {
    if (!DeviceReady()) return;
    // Must come first, as the handles of the old plane and box are overwritten below.
    DestroyScenePhysics();
    TEngine& e = *GameEngine;
    if (GameOptions.PhysicsOn && e.Space) {
        SceneWorld = e.World;
        GroundPlaneGeom = dCreatePlane(e.Space, 0, 1, 0, GroundLevel);
        dGeomSetData(GroundPlaneGeom, &SceneGeomTag);
        if (TEngine::IsValidSlot(&e.D3DObjects, BoardModel))
            MakeStatic(e.D3DObjects[std::size_t(BoardModel)]);
        MakeStatic(BoardSurface());
        if (TableObject.Id > 0) {
            MakeStatic(TableRenderObject());
        } else if (TableBounds.MaxX > TableBounds.MinX && TableBounds.MaxY > TableBounds.MinY &&
                   TableBounds.MaxZ > TableBounds.MinZ) {
            // An empty slab stands for no table.
            const TD3DVector max(TableBounds.Max);
            const TD3DVector size = max - TD3DVector(TableBounds.Min);
            // With X from -4 to 6 the size is 10 and the centre 6 - 5 = 1; ODE places a box by its
            // centre.
            const TD3DVector centre = max - size * 0.5f;
            TableBoxGeom = dCreateBox(e.Space, size.x, size.y, size.z);
            dGeomSetPosition(TableBoxGeom, centre.x, centre.y, centre.z);
            dGeomSetData(TableBoxGeom, &SceneGeomTag);
        }
        for (auto& f : Figures)
            if (f) f->CreatePhysics();
        // The held figure got its physics with the others and is switched off again.
        if (HeldFigure >= 0 && std::size_t(HeldFigure) < Figures.size() &&
            Figures[std::size_t(HeldFigure)])
            Figures[std::size_t(HeldFigure)]->SetPhysics(false);
    }
    SnapFiguresToSquares(true);
}

void DestroyScenePhysics() {
    for (auto& f : Figures)
        if (f) f->DestroyPhysics();
    if (!GameEngine || !GameEngine->World) {
        GroundPlaneGeom = TableBoxGeom = nullptr;
        SceneWorld = nullptr;
        return;
    }
    // After a change of world the stored handles point to geometry that went with the old one, so
    // they are only set to null.
    const bool ours = SceneWorld == GameEngine->World;
    if (ours && GroundPlaneGeom) dGeomDestroy(GroundPlaneGeom);
    FreeStatic(BoardSurface());
    FreeStatic(TableRenderObject());
    if (ours && TableBoxGeom) dGeomDestroy(TableBoxGeom);
    GroundPlaneGeom = TableBoxGeom = nullptr;
    SceneWorld = nullptr;
}

}  // namespace game
