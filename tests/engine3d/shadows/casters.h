// Shadow casters for the tests: a cube that builds its volume from its box
// mesh, and stand-ins of the casting kinds (and of one that never casts)
// that only note that the pass asked for their volume.
#pragma once

#include "engine3d/objects/calllog.h"
#include "engine3d/objects/images.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/scenery.h"
#include "engine3d/objects/light.h"
#include "engine3d/objects/simpleobj.h"
#include "platform/d3dx/d3dx9mesh.h"

#include <string>

class TCasterCube : public TSObjCube {
public:
    using TSObjCube::TSObjCube;
    bool CreateShadowVolume() override {
        if (!Mesh) return false;
        void* vb = nullptr;
        void* ib = nullptr;
        if (FAILED(Mesh->LockVertexBuffer(D3DLOCK_READONLY, &vb))) return false;
        if (FAILED(Mesh->LockIndexBuffer(D3DLOCK_READONLY, &ib))) {
            Mesh->UnlockVertexBuffer();
            return false;
        }
        const bool ok = BuildShadowVolumes(vb, ib, std::int32_t(Mesh->GetNumBytesPerVertex()),
                                           std::int32_t(Mesh->GetNumFaces()));
        Mesh->UnlockIndexBuffer();
        Mesh->UnlockVertexBuffer();
        return ok;
    }
};

template <class Base>
class TNotedCaster : public Base {
public:
    template <class... A>
    explicit TNotedCaster(const char* name, A&&... args)
        : Base(std::forward<A>(args)...), Name(name) {}
    std::int32_t RenderShadowVolume() override {
        CallLog().Entries.push_back(std::string("Volume ") + Name);
        return 1;
    }
    const char* Name;
};
