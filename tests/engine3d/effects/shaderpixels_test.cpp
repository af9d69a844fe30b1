// The game's effect files judged by their pixels on the OpenGL device: a
// lit sphere on a 128 x 128 target, parameters set by name. Skips where no
// GL 3.3 core context can be made; runs under xvfb-run with llvmpipe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "tests/engine3d/effects/effectpixels.h"

using namespace fxtest;
using d3d9test::Image;

namespace {

constexpr D3DCOLOR kBlack = 0xFF000000, kWhite = 0xFFFFFFFF, kFlatNormal = 0xFF8080FF;

// Each test gets its own scene and camera. The usual path is Lights() to load and fill an effect,
// SetLight for the slots the test needs, then Draw() for an image to measure.
class ShaderPixelTest : public ::testing::Test {
protected:
    // GTEST_SKIP returns from here and keeps the test body from running, so white may stay null in
    // that case.
    void SetUp() override {
        if (!scene.Open()) GTEST_SKIP() << "no OpenGL 3.3 core context here";
        white = scene.Solid(kWhite);
    }

    // lights.fx with the standard material and transforms, white colour
    // map and a flat normal map.
    ID3DXEffect* Lights(const char* file = "lights.fx") {
        std::string message;
        ID3DXEffect* fx = scene.Load(file, &message);
        EXPECT_NE(fx, nullptr) << message;
        // ASSERT_NE returns without a value, so it cannot be used in a function that returns a
        // pointer. The failure is recorded by the EXPECT above, and the callers stop on the null.
        if (!fx) return nullptr;
        SetTransforms(fx, camera);
        SetMaterial(fx, Material{});
        fx->SetTexture("colorMapTexture", white);
        fx->SetTexture("normalMapTexture", scene.Solid(kFlatNormal));
        return fx;
    }
    // Clears before each draw, so an image holds one technique's result and nothing of the draw
    // before. A failed draw is recorded but the target is still read, so the caller's pixel checks
    // run too.
    Image Draw(ID3DXEffect* fx, const char* technique, D3DCOLOR clear = kBlack) {
        scene.Clear(clear);
        EXPECT_TRUE(scene.Draw(fx, technique)) << technique;
        return scene.Read();
    }

    Scene scene;
    Camera camera;
    IDirect3DTexture9* white = nullptr;
};

// A shift of 16 gives red, 8 green and 0 blue: for 0xFF8040C0 that is 128, 64 and 192. The result
// is an int so that the difference of two channels can go below zero.
int Channel(D3DCOLOR c, int shift) {
    return int((c >> shift) & 0xFF);
}

// The largest difference of a colour channel over the whole image.
int MaxDifference(const Image& a, const Image& b) {
    // Alpha is left out of the comparison. The loops follow the size of a, so b must be at least
    // as large.
    int worst = 0;
    for (UINT y = 0; y < a.height; ++y)
        for (UINT x = 0; x < a.width; ++x)
            for (int s : {0, 8, 16})
                worst = std::max(worst, std::abs(Channel(a.at(x, y), s) - Channel(b.at(x, y), s)));
    return worst;
}

// Where the brightest pixels are: their mean position.
struct Spot {
    // Both are sums while Highlight() runs and become the mean only at its end.
    float x = 0, y = 0;
    int peak = 0;
};
// Needs two passes, as the peak must be known before the pixels close to it can be averaged. The
// image must have at least one pixel; then the peak pixel itself counts and n is never zero. On a
// uniform image every pixel counts, and the result is the centre.
Spot Highlight(const Image& img) {
    Spot s;
    for (UINT y = 0; y < img.height; ++y)
        for (UINT x = 0; x < img.width; ++x) s.peak = std::max(s.peak, img.luma(x, y));
    int n = 0;
    for (UINT y = 0; y < img.height; ++y)
        for (UINT x = 0; x < img.width; ++x)
            if (img.luma(x, y) >= s.peak - 6) {
                // Pixels up to 6 below the peak count as well, so the position rests on a patch
                // rather than on a single pixel that rounding might favour.
                s.x += float(x);
                s.y += float(y);
                ++n;
            }
    s.x /= float(n);
    s.y /= float(n);
    return s;
}

// Counts the pixels that something was drawn on, with alpha masked out. A pixel drawn in exactly
// the clear colour is not counted, so the clear colour should be one the effect is unlikely to
// produce.
int Differing(const Image& img, D3DCOLOR clear) {
    int n = 0;
    for (D3DCOLOR c : img.pixels)
        if ((c & 0xFFFFFF) != (clear & 0xFFFFFF)) ++n;
    return n;
}

// The tolerance is inclusive and applies to each channel by itself. The channels use EXPECT, so a
// wrong colour is reported with all of its differing parts.
void ExpectColour(const Image& img, UINT x, UINT y, int r, int g, int b, int tolerance) {
    EXPECT_NEAR(img.r(x, y), r, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(img.g(x, y), g, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(img.b(x, y), b, tolerance) << "at " << x << "," << y;
}

// The sphere spans about x 27..101 on the middle row; the light stands to
// the left of it, towards the camera.
constexpr UINT kLeft = 40, kRight = 96, kMid = 64;

}  // namespace

// The far side is known exactly: red is 0.1 + 0.2 x 0.2 = 0.14, or 36 of 255, and green and blue
// are 0.04, or 10. The same 36, 10, 10 stands for an unlit sphere in the later tests.
TEST_F(ShaderPixelTest, PerPixelLightingLitSideHighlightAndAmbientFarSide) {
    ID3DXEffect* fx = Lights();
    ASSERT_NE(fx, nullptr);
    SetLight(fx, "lights[0].", Light{});
    Image img = Draw(fx, "PerPixelPointLighting");
    EXPECT_GT(img.luma(kLeft, kMid), img.luma(kRight, kMid) + 150);
    Spot s = Highlight(img);
    EXPECT_GE(s.peak, 3 * 245) << "a white highlight";
    // 64 is the middle column, so the highlight has to sit in the left half, where the light is.
    EXPECT_LT(s.x, 64.0f) << "on the lit side";
    // Far side: emissive (0.1, 0, 0) + global ambient 0.2 x material ambient 0.2.
    ExpectColour(img, kRight, kMid, 36, 10, 10, 3);
    EXPECT_EQ(img.at(2, 2) & 0xFFFFFF, 0u) << "the background stays clear";

    // Black colours: what a disabled light source looks like.
    Light off;
    // Only the colours go to black; position and radius keep their defaults, so the light still
    // reaches the sphere but has nothing to add.
    off.diffuse = off.specular = off.ambient = Colour{0, 0, 0, 1};
    SetLight(fx, "lights[0].", off);
    img = Draw(fx, "PerPixelPointLighting");
    ExpectColour(img, kLeft, kMid, 36, 10, 10, 3);
    ExpectColour(img, kRight, kMid, 36, 10, 10, 3);
}

// The unlit cases must hit the exact ambient colour, as even a weak remainder of light would shift
// it. The lit cone only has to be clearly brighter, since its exact shade is not the point here.
TEST_F(ShaderPixelTest, LightOfRadiusZeroOrOutsideItsConeAddsNothing) {
    ID3DXEffect* fx = Lights();
    ASSERT_NE(fx, nullptr);
    struct Case {
        const char* what;
        Light light;
        bool lit;
    };
    Light zero, cone, away;
    zero.radius = 0;
    cone.dir = {1, 0, 0.33f};  // towards the sphere: a 60 degree cone
    cone.inner = 0.5f;
    cone.outer = 1.0f;
    // Copied after the cone angles are set, so that the two spots differ in direction alone and
    // the direction must be the cause of any change.
    away = cone;
    away.dir = {-1, 0, 0};  // pointing away from it
    for (const Case& c : {Case{"radius 0", zero, false}, Case{"spot on", cone, true},
                          Case{"spot off", away, false}}) {
        SetLight(fx, "lights[0].", c.light);
        Image img = Draw(fx, "PerPixelPointLighting");
        if (c.lit)
            EXPECT_GT(img.luma(kLeft, kMid), 3 * 60) << c.what;
        else
            ExpectColour(img, kLeft, kMid, 36, 10, 10, 3);
    }
}

TEST_F(ShaderPixelTest, NormalMapFlatMatchesPerPixelAndTiltedMovesHighlight) {
    ID3DXEffect* fx = Lights();
    ASSERT_NE(fx, nullptr);
    SetLight(fx, "lights[0].", Light{});
    Image plain = Draw(fx, "PerPixelPointLighting");
    // A flat map should leave the surface normal as it is. The small tolerance below is needed
    // because 0x80 decodes to 0.004 and not to 0, which tilts the normal by a trace.
    Image flat = Draw(fx, "NormalMappingPointLighting");
    EXPECT_LE(MaxDifference(plain, flat), 4);

    // Normals leaning along the tangent, (0.5, 0, 0.87).
    fx->SetTexture("normalMapTexture", scene.Solid(0xFFBF80EE));
    // The texel's red is 191, or 0.50 after x 2 - 1, and its blue is 238, or 0.87. Their squares
    // add up to about 1, so the lean changes the direction of the normal and not its length.
    Image tilted = Draw(fx, "NormalMappingPointLighting");
    // The distance is compared and not a direction, so the test does not depend on which way the
    // tangent runs on screen.
    Spot a = Highlight(flat), b = Highlight(tilted);
    EXPECT_GT(std::hypot(a.x - b.x, a.y - b.y), 4.0f)
        << a.x << "," << a.y << " -> " << b.x << "," << b.y;
}

// All three slots are filled once and stay filled, so only the technique decides how many of them
// count. The first case shows that slots 1 and 2 do not leak into the single-light technique.
TEST_F(ShaderPixelTest, MultiPassTechniquesLightWithTheirSlots) {
    ID3DXEffect* fx = Lights();
    ASSERT_NE(fx, nullptr);
    Light left, right, below;
    // The left light keeps the default position; the others move to the right of the sphere and
    // below it, so each slot brightens an area of its own.
    right.pos = {3, 0, -1};
    below.pos = {0, -3, -1};
    SetLight(fx, "lights[0].", left);
    SetLight(fx, "lights[1].", right);
    SetLight(fx, "lights[2].", below);
    // Image rows count downwards, so row 96 lies below the centre row 64 and faces the light at y
    // = -3.
    const UINT kBottom = 96;
    struct Case {
        const char* technique;
        bool rightLit, bottomLit;
    };
    for (const Case& c : {Case{"PerPixelPointLighting", false, false},
                          Case{"PerPixelPointLightingMultiPass2", true, false},
                          Case{"PerPixelPointLightingMultiPass3", true, true},
                          Case{"NormalMappingPointLightingMultiPass2", true, false},
                          Case{"NormalMappingPointLightingMultiPass3", true, true}}) {
        Image img = Draw(fx, c.technique);
        EXPECT_GT(img.luma(kLeft, kMid), 3 * 100) << c.technique;
        // Comparing two booleans checks both directions: a slot that should be dark fails when it
        // is lit, just as the reverse does.
        EXPECT_EQ(img.luma(kRight, kMid) > 3 * 100, c.rightLit) << c.technique;
        EXPECT_EQ(img.luma(kMid, kBottom) > 3 * 100, c.bottomLit) << c.technique;
    }
}

// With the light and the global ambient at nothing, the sphere shows its pure red emissive colour.
// Blended at alpha 0.5 over blue, that is 0.5 x (255, 0, 0) + 0.5 x (0, 0, 255), or about (128, 0,
// 128).
TEST_F(ShaderPixelTest, TransTechniquesShowTheBackgroundByDiffuseAlpha) {
    ID3DXEffect* fx = Lights();
    ASSERT_NE(fx, nullptr);
    Light off;
    off.radius = 0;
    SetLight(fx, "lights[0].", off);
    Set(fx, "globalAmbient", Colour{0, 0, 0, 1});
    Material m;
    // The colour is black so that it adds no light; only the alpha of the diffuse colour matters
    // here.
    m.diffuse = {0, 0, 0, 0.5f};
    m.emissive = {1, 0, 0, 1};
    SetMaterial(fx, m);
    for (const char* t : {"PerPixelPointLightingTrans", "NormalMappingPointLightingMultiPass2Trans",
                          "PerPixelPointLightingProjectedTrans"}) {
        Image img = Draw(fx, t, 0xFF0000FF);
        ExpectColour(img, kMid, kMid, 128, 0, 128, 3);
    }
    // The plain technique stays opaque.
    Image img = Draw(fx, "PerPixelPointLighting", 0xFF0000FF);
    // The same material with alpha 0.5 must let no blue through, so blending has to come from the
    // Trans technique and not from the material alone.
    ExpectColour(img, kMid, kMid, 255, 0, 0, 2);
}

// Light, global ambient, emissive and specular are all shut off, so whatever is bright on the
// sphere comes from the projector.
TEST_F(ShaderPixelTest, ProjectedTechniquesShowTheProjectorTexture) {
    ID3DXEffect* fx = Lights();
    ASSERT_NE(fx, nullptr);
    Light off;
    off.radius = 0;
    SetLight(fx, "lights[0].", off);
    Set(fx, "globalAmbient", Colour{0, 0, 0, 1});
    Material m;
    m.emissive = {0, 0, 0, 1};
    m.diffuse = {1, 1, 1, 1};
    m.specular = {0, 0, 0, 1};
    SetMaterial(fx, m);
    // The projector looks from the camera with half its field of view: its
    // texture, red on the left and green on the right, falls on the middle
    // of the sphere.
    D3DXMATRIX proj, wvp;
    // The angle is pi / 6, or 30 degrees. The narrow field leaves the rim of the sphere outside
    // the projection, which the dark checks below depend on.
    D3DXMatrixPerspectiveFovLH(&proj, 3.14159265f / 6, 1.0f, 0.5f, 20.0f);
    D3DXMATRIX wv = camera.WorldView();
    // D3DX multiplies for row vectors, so the first matrix applies first: world and view, then
    // projection.
    D3DXMatrixMultiply(&wvp, &wv, &proj);
    std::vector<D3DCOLOR> halves(16 * 16);
    // i % 16 is the column, so columns 0 to 7 of every row are red and 8 to 15 are green.
    for (UINT i = 0; i < halves.size(); ++i) halves[i] = i % 16 < 8 ? 0xFFFF0000 : 0xFF00FF00;
    fx->SetTexture("gTex", scene.Texture(16, 16, halves));
    Set(fx, "gLightWVP", wvp);
    Set(fx, "gLight.diffuse", Colour{1, 1, 1, 1});
    // The projector stands at the eye, so its picture reaches the screen unmirrored, with red on
    // the left.
    Set(fx, "gLight.posW", camera.eye.x, camera.eye.y, camera.eye.z);
    Set(fx, "gLight.dirW", 0, 0, 1);
    Set(fx, "gLight.spotPower", 0.0f);
    for (const char* t :
         {"PerPixelPointLightingProjected", "NormalMappingPointLightingProjected"}) {
        Image img = Draw(fx, t);
        // Columns 52 and 76 lie 12 pixels either side of the middle, one in each half of the
        // texture. Checking the other colour as well catches a swapped or smeared picture.
        EXPECT_GT(img.r(52, kMid), 150) << t;
        EXPECT_LT(img.g(52, kMid), 20) << t;
        EXPECT_GT(img.g(76, kMid), 150) << t;
        EXPECT_LT(img.r(76, kMid), 20) << t;
        // Column 30 is still on the sphere, which starts at about 27, so darkness here comes from
        // the edge of the projection and not from the background.
        EXPECT_LT(img.luma(30, kMid), 10) << t << ": outside the projection";
        EXPECT_LT(img.luma(kMid, 28), 10) << t << ": outside the projection";
    }
    // Without the projector's colours nothing is projected.
    Set(fx, "gLight.diffuse", Colour{0, 0, 0, 1});
    Image img = Draw(fx, "PerPixelPointLightingProjected");
    EXPECT_LT(img.luma(52, kMid), 10);
}

// With height x scale + bias, the grey map gives 128 / 255 x 0.04 - 0.02, or about 0.0001. The
// texture shift is then practically zero, and the two effects should agree.
TEST_F(ShaderPixelTest, ParallaxWithFlatHeightMapMatchesNormalMapping) {
    ID3DXEffect* lights = Lights();
    ASSERT_NE(lights, nullptr);
    SetLight(lights, "lights[0].", Light{});
    Image normal = Draw(lights, "NormalMappingPointLighting");

    ID3DXEffect* fx = Lights("pmap.fx");
    ASSERT_NE(fx, nullptr);
    // pmap.fx has a single light struct rather than an array, hence the prefix without an index.
    SetLight(fx, "light.", Light{});
    fx->SetTexture("heightMapTexture", scene.Solid(0xFF808080));
    const float scaleBias[2] = {0.04f, -0.02f};
    // The 8 bytes are the two floats of scaleBias, the same size that the effect file test expects
    // of this parameter.
    fx->SetValue("scaleBias", scaleBias, 8);
    Image parallax = Draw(fx, "ParallaxNormalMappingPointLighting");
    EXPECT_LE(MaxDifference(normal, parallax), 4);
}

TEST_F(ShaderPixelTest, PostProcessCopiesTheSceneTexture) {
    std::string message;
    ID3DXEffect* fx = scene.Load("postprocess.fx", &message);
    ASSERT_NE(fx, nullptr) << message;
    std::vector<D3DCOLOR> texels(kSize * kSize);
    // Red follows the column, green the row, and blue changes by 7 per column and 13 per row. A
    // copy shifted by one texel would be off by at least 2 in some channel, more than the
    // tolerance of 1.
    for (UINT y = 0; y < kSize; ++y)
        for (UINT x = 0; x < kSize; ++x)
            texels[y * kSize + x] =
                0xFF000000 | (x * 2) << 16 | (y * 2) << 8 | ((x * 7 + y * 13) & 0xFF);
    fx->SetTexture("sceneMapTexture", scene.Texture(kSize, kSize, texels));
    fx->SetFloat("fTimer", 1.5f);
    // The member order must match the vertex format set below: three floats of position, then one
    // pair of texture coordinates.
    struct QuadVertex {
        float x, y, z, u, v;
    };
    // The corners run top left, top right, bottom left, bottom right, which as a strip makes two
    // triangles. They fill the clip space from -1 to 1, and v is 0 at the top to match row 0 of
    // the texture.
    const QuadVertex quad[4] = {
        {-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {-1, -1, 0.5f, 0, 1}, {1, -1, 0.5f, 1, 1}};
    // Magenta makes a gap in the quad stand out against the expected texels.
    scene.Clear(0xFFFF00FF);
    ASSERT_EQ(fx->SetTechnique("PostProcess"), D3D_OK);
    scene.dev->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
    scene.dev->BeginScene();
    UINT passes = 0;
    // The draw has to lie between BeginPass and EndPass, as the pass is what puts its shaders and
    // states on the device.
    ASSERT_EQ(fx->Begin(&passes, 0), D3D_OK);
    ASSERT_EQ(fx->BeginPass(0), D3D_OK);
    EXPECT_EQ(scene.dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(QuadVertex)), D3D_OK);
    fx->EndPass();
    fx->End();
    scene.dev->EndScene();
    Image img = scene.Read();
    int worst = 0;
    for (UINT y = 0; y < kSize; ++y)
        for (UINT x = 0; x < kSize; ++x)
            for (int s : {0, 8, 16})
                worst = std::max(
                    worst, std::abs(Channel(img.at(x, y), s) - Channel(texels[y * kSize + x], s)));
    EXPECT_LE(worst, 1);
}

// vlights.fx lights each vertex as the fixed-function pipeline does: the
// same sphere, light and material drawn both ways.
TEST_F(ShaderPixelTest, PerVertexLightingMatchesFixedFunction) {
    std::string message;
    ID3DXEffect* fx = scene.Load("vlights.fx", &message);
    ASSERT_NE(fx, nullptr) << message;
    Material mat;
    // Filled from the same Material that goes to the effect later, so the two ways of drawing
    // cannot drift apart when its defaults change.
    D3DMATERIAL9 ffMat{};
    ffMat.Ambient = {mat.ambient.r, mat.ambient.g, mat.ambient.b, mat.ambient.a};
    ffMat.Diffuse = {mat.diffuse.r, mat.diffuse.g, mat.diffuse.b, mat.diffuse.a};
    ffMat.Specular = {mat.specular.r, mat.specular.g, mat.specular.b, mat.specular.a};
    ffMat.Emissive = {mat.emissive.r, mat.emissive.g, mat.emissive.b, mat.emissive.a};
    ffMat.Power = mat.shininess;

    D3DLIGHT9 point{};
    point.Type = D3DLIGHT_POINT;
    point.Diffuse = {1, 0.9f, 0.8f, 1};
    point.Specular = {1, 1, 1, 1};
    point.Ambient = {0.1f, 0.1f, 0.1f, 1};
    point.Position = {-3, 1, -2};
    // The range is not handed to the effect, so it is set far beyond the sphere, where it cuts off
    // nothing in the fixed-function image either.
    point.Range = 100;
    // The factor is 1 / (0.5 + 0.1 x distance), so a point 5 units away gets exactly 1.
    point.Attenuation0 = 0.5f;
    point.Attenuation1 = 0.1f;
    // Takes over the point light's colours, position and attenuation and adds a cone: full
    // strength inside 0.3 radians, falling to nothing at 0.7.
    D3DLIGHT9 spot = point;
    spot.Type = D3DLIGHT_SPOT;
    spot.Direction = {0.8f, -0.2f, 0.6f};
    spot.Theta = 0.3f;
    spot.Phi = 0.7f;
    spot.Falloff = 1;
    // The light type is not passed to the effect, which has only the values to go by. Here
    // attenuation and both cone angles stay 0; the point light has zero angles but a real
    // attenuation.
    D3DLIGHT9 sun{};
    sun.Type = D3DLIGHT_DIRECTIONAL;
    sun.Diffuse = {0.9f, 0.9f, 1, 1};
    sun.Specular = {1, 1, 1, 1};
    sun.Direction = {1, -0.5f, 1};

    D3DXMATRIX wv = camera.WorldView(), wvp = camera.WorldViewProj();
    for (const D3DLIGHT9& l : {point, spot, sun}) {
        IDirect3DDevice9* dev = scene.dev;
        // The whole fixed-function state is set again for each light, because the effect was drawn
        // on the same device in the round before.
        dev->SetTransform(D3DTS_WORLD, &camera.world);
        dev->SetTransform(D3DTS_VIEW, &camera.view);
        dev->SetTransform(D3DTS_PROJECTION, &camera.proj);
        dev->SetMaterial(&ffMat);
        dev->SetLight(0, &l);
        dev->LightEnable(0, TRUE);
        dev->SetRenderState(D3DRS_LIGHTING, TRUE);
        dev->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
        // 0x33 is 51, or 0.2 of 255, the same global ambient as the effect gets below.
        dev->SetRenderState(D3DRS_AMBIENT, 0xFF333333);
        dev->SetRenderState(D3DRS_ZENABLE, TRUE);
        dev->SetTexture(0, white);
        dev->SetVertexDeclaration(scene.decl);
        dev->SetStreamSource(0, scene.vb, 0, sizeof(Vertex));
        dev->SetIndices(scene.ib);
        scene.Clear(kBlack);
        dev->BeginScene();
        dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, scene.vertexCount, 0, scene.triangles);
        dev->EndScene();
        // Read back before the effect draws, since Draw() clears the same target.
        Image fixed = scene.Read();
        dev->SetRenderState(D3DRS_LIGHTING, FALSE);

        Set(fx, "viewMatrix", camera.view);
        Set(fx, "worldViewMatrix", wv);
        Set(fx, "worldViewProjectionMatrix", wvp);
        Set(fx, "globalAmbient", Colour{0.2f, 0.2f, 0.2f, 1});
        SetMaterial(fx, mat);
        Set(fx, "light.pos", l.Position.x, l.Position.y, l.Position.z);
        Set(fx, "light.dir", l.Direction.x, l.Direction.y, l.Direction.z);
        // The colours are four floats each in the light structure, so 16 bytes copy one whole.
        fx->SetValue("light.ambient", &l.Ambient, 16);
        fx->SetValue("light.diffuse", &l.Diffuse, 16);
        fx->SetValue("light.specular", &l.Specular, 16);
        Set(fx, "light.attenuation", l.Attenuation0, l.Attenuation1, l.Attenuation2);
        Set(fx, "light.falloff", l.Falloff);
        Set(fx, "light.theta", l.Theta);
        Set(fx, "light.phi", l.Phi);
        fx->SetTexture("colorMapTexture", white);
        Image shaded = Draw(fx, "PerVertexLighting");
        EXPECT_LE(MaxDifference(fixed, shaded), 3) << "light type " << l.Type;
        // Two black images would also match, so this makes sure the sphere was there. At about 75
        // pixels across it covers some 4400, well above the bound.
        EXPECT_GT(Differing(fixed, kBlack), 2000) << "light type " << l.Type;
    }
}

// The effects that nothing in the game attaches: each draws something.
TEST_F(ShaderPixelTest, SurfaceEffectsDrawSomething) {
    // Magenta is unlike the colours of the maps set below, so drawn pixels can be told from the
    // background.
    constexpr D3DCOLOR kClear = 0xFFFF00FF;
    D3DXMATRIX wvp = camera.WorldViewProj(), viewI, proj = camera.proj, view = camera.view;
    D3DXMatrixInverse(&viewI, nullptr, &camera.view);
    IDirect3DTexture9* grey = scene.Solid(0xFF8080C0);
    IDirect3DTexture9* flat = scene.Solid(kFlatNormal);
    struct Case {
        const char* file;
        const char* technique;
    };
    for (const Case& c : {Case{"wave.fx", "Wave"}, Case{"water1.fx", "Water"},
                          Case{"water1.fx", "WaterEnvironment"}, Case{"water2.fx", "Water"},
                          Case{"oceanrm.fx", "Ocean"}, Case{"glass.fx", "Glass"}}) {
        std::string message;
        ID3DXEffect* fx = scene.Load(c.file, &message);
        ASSERT_NE(fx, nullptr) << c.file << "\n" << message;
        // Each file has its own spelling for the same matrix. Every spelling is tried on every
        // effect and the outcome is not checked, so a name missing from one file does not fail the
        // test.
        for (const char* m : {"matWorld", "xWorld", "World", "world"}) Set(fx, m, camera.world);
        for (const char* m :
             {"matWorldViewProj", "WorldViewProj", "view_proj_matrix", "mViewProj", "wvp"})
            Set(fx, m, wvp);
        for (const char* m : {"xView", "xReflectionView", "mView"}) Set(fx, m, view);
        Set(fx, "xProjection", proj);
        Set(fx, "worldIT", camera.WorldInverseTranspose());
        Set(fx, "viewI", viewI);
        for (const char* m : {"xCamPos", "EyePos", "view_position"})
            Set(fx, m, camera.eye.x, camera.eye.y, camera.eye.z);
        for (const char* m : {"Tex0", "xReflectionMap", "xRefractionMap", "ReflectMap",
                              "RefractMap", "Reflectionmap", "Refractionmap", "FresnelMap"})
            fx->SetTexture(m, grey);
        for (const char* m : {"xWaterBumpMap", "WaveMap0", "WaveMap1", "Normalmap"})
            fx->SetTexture(m, flat);
        Image img = Draw(fx, c.technique, kClear);
        // Asks only for coverage, not for a colour. Several inputs, such as the time and the cube
        // map of glass.fx, are left unset, so the exact look is not something to rely on.
        EXPECT_GT(Differing(img, kClear), 2000) << c.file << " " << c.technique;
    }
}
