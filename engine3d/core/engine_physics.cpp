// The engine's physics world: World and Space are the handles of Physics,
// whose contact group the physics step empties.
#include "engine3d/core/engine.h"

void TEngine::CreatePhysicsWorld() {
    ::CreatePhysicsWorld(Physics);
    World = Physics.World;
    Space = Physics.Space;
}

bool TEngine::DestroyPhysicsWorld() {
    const bool destroyed = ::DestroyPhysicsWorld(Physics);
    World = nullptr;
    Space = nullptr;
    return destroyed;
}
