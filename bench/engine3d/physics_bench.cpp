// physics_bench [seconds]: a chess set of 32 boxes dropped on a plane and
// stepped as the engine's frame steps it (collide through the engine's near
// callback, quick step, empty the contact group) for 10 simulated seconds.
#include "engine3d/core/global.h"
#include "engine3d/core/physics.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    TPhysicsWorld w;
    CreatePhysicsWorld(w);
    SetDefaultContactParams(ContactParams);

    std::vector<TObjectInfo> records(33);
    std::vector<dGeomID> geoms;
    dGeomID plane = dCreatePlane(w.Space, 0, 1, 0, 0);
    dGeomSetData(plane, &records[32]);
    geoms.push_back(plane);
    // Ranks 1, 2, 7 and 8 of a board of unit squares, pieces 0.4 x 0.8 x 0.4,
    // dropped from a little above the board, each slightly turned.
    int n = 0;
    for (int rank : {0, 1, 6, 7})
        for (int file = 0; file < 8; ++file, ++n) {
            dGeomID g = dCreateBox(w.Space, 0.4, 0.8, 0.4);
            dBodyID b = dBodyCreate(w.World);
            dMass m;
            dMassSetBox(&m, 1, 0.4, 0.8, 0.4);
            dMassAdjust(&m, 1);
            dBodySetMass(b, &m);
            // As the render objects make their bodies: no automatic disabling.
            dBodySetAutoDisableFlag(b, 0);
            dGeomSetBody(g, b);
            dGeomSetData(g, &records[n]);
            dBodySetPosition(b, file - 3.5, 1.0 + 0.1 * (n % 5), rank - 3.5);
            dMatrix3 r;
            dRFromAxisAndAngle(r, 0, 1, 0, 0.1 * n);
            dBodySetRotation(b, r);
            geoms.push_back(g);
        }

    const int steps = static_cast<int>(seconds / PhysicsStepSize);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < steps; ++i) StepPhysicsWorld(w, &NearCallback);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("physics_bench: %d steps, %.1f ms, %.1f us/step\n", steps, ms,
                steps ? ms * 1000.0 / steps : 0.0);

    for (dGeomID g : geoms) dGeomDestroy(g);
    DestroyPhysicsWorld(w);
    return 0;
}
