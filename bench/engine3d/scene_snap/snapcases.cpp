// The table of scene-snap's cases. A new case is a function in a file of its
// own (case_<name>.cpp) and one line here, kept in name order.
#include "bench/engine3d/scene_snap/snapcase.h"

void SnapLitCube(TSnapContext& c);
void SnapSolids(TSnapContext& c);

const std::vector<TSnapCase>& SnapCases() {
    static const std::vector<TSnapCase> cases{
        {"lit_cube", "a red X-model cube under a point light on its left", SnapLitCube},
        {"solids", "a cube and a textured sphere as simple solids under a light", SnapSolids},
    };
    return cases;
}
