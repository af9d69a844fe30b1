// Shadow casters for the tests: a cube (simple solids build their volume from
// their box mesh), and casting kinds (and one that never casts) that only
// note that the pass asked for their volume.
#pragma once

#include "engine3d/core/engine.h"
#include "engine3d/objects/images.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/scenery.h"
#include "engine3d/objects/light.h"
#include "engine3d/objects/simpleobj.h"
#include "platform/d3dx/d3dx9mesh.h"
#include "tests/engine3d/support/calllog.h"
#include "tests/engine3d/support/recording.h"

#include <string>

// Simple solids build their volume from their own mesh.
using TCasterCube = TSObjCube;

template <class Base>
class TNotedCaster : public Base {
public:
    template <class... A>
    explicit TNotedCaster(const char* name, A&&... args)
        : Base(std::forward<A>(args)...), Name(name) {}
    std::int32_t RenderShadowVolume() override {
        CallLog().Entries.push_back(std::string("Volume ") + Name);
        // As a drawn volume does: the quad darkens only where volumes were.
        if (GameEngine && GameEngine->ShadowView.Active)
            GameEngine->ShadowCovered.push_back(GameEngine->ShadowView.Area);
        return 1;
    }
    const char* Name;
};
