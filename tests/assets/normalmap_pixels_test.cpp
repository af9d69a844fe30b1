// The sign of the framework's normal maps as lights.fx reads them, on the
// OpenGL device (xvfb-run): a sphere whose normal map comes from a height
// field sloping along u or v, lit by a point light, is brighter where the
// slopes face the light than with a flat map, and darker where they face
// away. Skips where no GL 3.3 core context can be made.
#include <gtest/gtest.h>

#include "assets/common/imagetools.h"
#include "tests/engine3d/effects/effectpixels.h"

namespace {

using namespace fxtest;

// A 64 x 64 height field rising by one a pixel along u (or v), or its
// opposite, as the generators' normal map.
std::vector<D3DCOLOR> Ramp(bool alongU, float sign) {
    assets::HeightField f;
    f.width = f.height = 64;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) f.values.push_back(sign * float(alongU ? x : y));
    const QImage map = assets::NormalMapFromHeights(f, 0.7f, false);
    std::vector<D3DCOLOR> texels;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) texels.push_back(0xFF000000 | map.pixel(x, y));
    return texels;
}

long Brightness(const d3d9test::Image& img) {
    long sum = 0;
    for (UINT y = 0; y < img.height; ++y)
        for (UINT x = 0; x < img.width; ++x) sum += img.luma(x, y);
    return sum;
}

TEST(NormalMapPixels, SlopesFacingThePointLightAreBrighter) {
    Scene scene;
    if (!scene.Open()) GTEST_SKIP() << "no OpenGL 3.3 core context here";
    std::string message;
    ID3DXEffect* fx = scene.Load("lights.fx", &message);
    ASSERT_NE(fx, nullptr) << message;
    Camera camera;
    SetTransforms(fx, camera);
    SetMaterial(fx, Material{});
    fx->SetTexture("colorMapTexture", scene.Solid(0xFFFFFFFF));
    struct Case {
        const char* what;
        D3DVECTOR light;
        bool alongU;
    };
    // The camera looks along +z at the sphere's front, where u runs to the
    // right and v down the screen. A height rising to the right leans the
    // normals left; one rising down the picture leans them up.
    for (const Case& c : {Case{"light on the left, slope along u", {-3, 0, -1}, true},
                          Case{"light above, slope along v", {0, 3, -1}, false}}) {
        SCOPED_TRACE(c.what);
        Light light;
        light.pos = c.light;
        SetLight(fx, "lights[0].", light);
        long lit[3];
        const std::vector<D3DCOLOR> maps[3] = {Ramp(c.alongU, 1), Ramp(c.alongU, 0),
                                               Ramp(c.alongU, -1)};
        for (int i = 0; i < 3; ++i) {
            fx->SetTexture("normalMapTexture", scene.Texture(64, 64, maps[i]));
            scene.Clear(0xFF000000);
            ASSERT_TRUE(scene.Draw(fx, "NormalMappingPointLighting"));
            lit[i] = Brightness(scene.Read());
        }
        EXPECT_GT(lit[0], lit[1] * 11 / 10) << "toward the light";
        EXPECT_LT(lit[2], lit[1] * 9 / 10) << "away from it";
    }
}

}  // namespace
