// A red X-model cube, turned by 45 degrees, under a point light on the left:
// the lit side bright, the other dark.
#include "bench/engine3d/scene_snap/snapcase.h"

#include "engine3d/objects/models.h"
#include "tests/engine3d/support/xwriter.h"

void SnapLitCube(TSnapContext& c) {
    using namespace fixtures;
    TEngine& e = c.Engine();
    WriteBytes(c.Path("Data/cube.x"),
               XMeshFile(XBox({-1, -1, -1}, {1, 1, 1}, {ColourMaterial(0xFFFF0000)})));
    e.AddD3DObject("cube.x", D3DVECTOR{0, 2, 0}, D3DVECTOR{0, 0.7853982f, 0}, D3DVECTOR{1, 1, 1}, 5,
                   0, 0, 1.0f, "");
    c.Scene.AddLight(D3DVECTOR{-6, 2, -2}, D3DVECTOR{1, 0, 0}, D3DCOLORVALUE{1, 1, 1, 1},
                     D3DCOLORVALUE{0.1f, 0.1f, 0.1f, 1}, D3DLIGHT_POINT, 40);
    e.ClearColour = 0xFF0000FF;
    c.Scene.LookAt(D3DVECTOR{0, 2, -6}, D3DVECTOR{0, 2, 0});
}
