// The game's effect files against the effect layer, without a display: each
// file parses, and every name that the engine looks up resolves to a
// parameter of the size the engine sets, so that a typo in a file shows here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/d3d9/d3d9test.h"
#include "platform/d3dx/d3dx9effect.h"

namespace {

// The path starts at REDUDE_SOURCE_DIR, so the working directory plays no part in finding the
// files. Wrapping the macro in a std::string first is what makes the + legal, as two literals
// cannot be added.
std::string ShaderPath(const std::string& file) {
    return std::string(REDUDE_SOURCE_DIR) + "/assets/shaders/" + file;
}

// Bytes as the engine sets the value; 0 for a texture.
constexpr UINT kTex = 0, kFloat = 4, kPair = 8, kVec3 = 12, kVec4 = 16, kMatrix = 64;

// One lookup to make. A dot in the name reaches into a struct, so "light.pos" is the member pos of
// the parameter light.
struct Name {
    const char* name;
    // Compared with the Bytes field of the parameter's description. 0 is not a size: it selects
    // the check for an object parameter instead.
    UINT bytes;
};

// The value that one run of ShaderFileTest gets through GetParam(). The strings are plain
// pointers, which holds as long as the table is built from literals.
struct FileCase {
    const char* file;
    std::vector<Name> names;
    std::vector<const char*> techniques;
};

// Cases() copies this list into the entries of vlights.fx, lights.fx and pmap.fx, so a change here
// alters what all three files must declare.
const std::vector<Name> kMaterial = {{"material.ambient", kVec4},
                                     {"material.diffuse", kVec4},
                                     {"material.specular", kVec4},
                                     {"material.emissive", kVec4},
                                     {"material.shininess", kFloat}};

// Takes the left list by value and appends to that copy, so kMaterial is not changed and a chain a
// + b + c keeps its order. The table spells out std::vector<Name>{...} around its operands because
// a bare braced list cannot stand beside an operator.
std::vector<Name> operator+(std::vector<Name> a, const std::vector<Name>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The table is built on the first call and lives until the program ends, so the reference stays
// valid. The part of each file name before the dot must be unique, as it becomes the name of the
// test; a second entry for the same file would clash.
const std::vector<FileCase>& Cases() {
    // Sizes belong to a file, not to a name: view_position has 16 bytes in water1.fx and 12 in
    // oceanrm.fx. Technique names may repeat too, such as Water in water1.fx and water2.fx, since
    // each case loads its own effect.
    static const std::vector<FileCase> cases = {
        {"wave.fx",
         {{"matWorld", kMatrix}, {"matWorldViewProj", kMatrix}, {"time", kFloat}, {"Tex0", kTex}},
         {"Wave"}},
        {"vlights.fx",
         std::vector<Name>{{"viewMatrix", kMatrix},
                           {"worldViewProjectionMatrix", kMatrix},
                           {"worldViewInverseTransposeMatrix", kMatrix},
                           {"worldViewMatrix", kMatrix},
                           {"globalAmbient", kVec4}} +
             kMaterial +
             std::vector<Name>{{"light.dir", kVec3},
                               {"light.pos", kVec3},
                               {"light.ambient", kVec4},
                               {"light.diffuse", kVec4},
                               {"light.specular", kVec4},
                               {"light.attenuation", kVec3},
                               {"light.falloff", kFloat},
                               {"light.theta", kFloat},
                               {"light.phi", kFloat},
                               {"colorMapTexture", kTex}},
         {"PerVertexLighting"}},
        {"lights.fx",
         std::vector<Name>{{"worldMatrix", kMatrix},
                           {"worldViewProjectionMatrix", kMatrix},
                           {"worldInverseTransposeMatrix", kMatrix},
                           {"cameraPos", kVec3},
                           {"globalAmbient", kVec4}} +
             kMaterial +
             std::vector<Name>{{"colorMapTexture", kTex},
                               {"normalMapTexture", kTex},
                               {"gTex", kTex},
                               {"gLightWVP", kMatrix},
                               {"gLight.ambient", kVec4},
                               {"gLight.diffuse", kVec4},
                               {"gLight.spec", kVec4},
                               {"gLight.posW", kVec3},
                               {"gLight.dirW", kVec3},
                               {"gLight.spotPower", kFloat}},
         {"PerPixelPointLighting", "PerPixelPointLightingMultiPass2",
          "PerPixelPointLightingMultiPass3", "PerPixelPointLightingProjected",
          "NormalMappingPointLighting", "NormalMappingPointLightingMultiPass2",
          "NormalMappingPointLightingMultiPass3", "NormalMappingPointLightingProjected",
          "PerPixelPointLightingTrans", "PerPixelPointLightingMultiPass2Trans",
          "PerPixelPointLightingMultiPass3Trans", "PerPixelPointLightingProjectedTrans",
          "NormalMappingPointLightingTrans", "NormalMappingPointLightingMultiPass2Trans",
          "NormalMappingPointLightingMultiPass3Trans", "NormalMappingPointLightingProjectedTrans"}},
        {"pmap.fx",
         std::vector<Name>{{"worldMatrix", kMatrix},
                           {"worldViewProjectionMatrix", kMatrix},
                           {"worldInverseTransposeMatrix", kMatrix},
                           {"cameraPos", kVec3},
                           {"scaleBias", kPair},
                           {"globalAmbient", kVec4}} +
             kMaterial +
             std::vector<Name>{{"light.dir", kVec3},
                               {"light.pos", kVec3},
                               {"light.ambient", kVec4},
                               {"light.diffuse", kVec4},
                               {"light.specular", kVec4},
                               {"light.spotInnerCone", kFloat},
                               {"light.spotOuterCone", kFloat},
                               {"light.radius", kFloat},
                               {"colorMapTexture", kTex},
                               {"normalMapTexture", kTex},
                               {"heightMapTexture", kTex}},
         {"ParallaxNormalMappingPointLighting", "ParallaxNormalMappingPointLightingTrans"}},
        {"water1.fx",
         {// kind 5
          {"xWorld", kMatrix},
          {"xView", kMatrix},
          {"xReflectionView", kMatrix},
          {"xProjection", kMatrix},
          {"xReflectionMap", kTex},
          {"xRefractionMap", kTex},
          {"xWaterBumpMap", kTex},
          {"xWaveLength", kFloat},
          {"xWaveHeight", kFloat},
          {"xCamPos", kVec3},
          {"xTime", kFloat},
          {"xWindForce", kFloat},
          {"xWindDirection", kVec3},
          {"xLightDirection", kVec3},
          // kind 8
          {"view_position", kVec4},
          {"mViewProj", kMatrix},
          {"watercolour", kVec3},
          {"LODbias", kFloat},
          {"sun_shininess", kFloat},
          {"sun_strength", kFloat},
          {"sun_vec", kVec3},
          {"reflrefr_offset", kFloat},
          {"EnvironmentMap", kTex},
          {"FresnelMap", kTex},
          {"Heightmap", kTex},
          {"Normalmap", kTex},
          {"Refractionmap", kTex},
          {"Reflectionmap", kTex},
          {"noiseXZ", kTex},
          {"mView", kMatrix}},
         {"Water", "WaterEnvironment"}},
        {"water2.fx",
         {{"World", kMatrix},
          {"WorldViewProj", kMatrix},
          {"WaterColor", kVec4},
          {"SunDirection", kVec3},
          {"SunColor", kVec4},
          {"SunFactor", kFloat},
          {"SunPower", kFloat},
          {"EyePos", kVec3},
          {"WaveMapOffset0", kPair},
          {"WaveMapOffset1", kPair},
          {"ReflectMap", kTex},
          {"RefractMap", kTex},
          {"WaveMap0", kTex},
          {"WaveMap1", kTex},
          {"TexScale", kFloat}},
         {"Water"}},
        {"oceanrm.fx", {{"view_position", kVec3}, {"view_proj_matrix", kMatrix}}, {"Ocean"}},
        {"glass.fx",
         {{"world", kMatrix},
          {"wvp", kMatrix},
          {"worldIT", kMatrix},
          {"viewI", kMatrix},
          {"cubeMap", kTex}},
         {"Glass"}},
        {"postprocess.fx", {{"sceneMapTexture", kTex}, {"fTimer", kFloat}}, {"PostProcess"}},
    };
    return cases;
}

// Gives each test a fresh null device with the effect of its FileCase loaded on it. Nothing is
// drawn, so the tests can only ask the effect about its parameters and techniques.
class ShaderFileTest : public ::testing::TestWithParam<FileCase> {
protected:
    // A failed ASSERT leaves this function at once, and gtest then skips the test body but still
    // calls TearDown. The bodies can therefore use fx without a check of their own.
    void SetUp() override {
        d3d = D3D9CreateNullDirect3D(D3D9NullSettings{});
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS pp{};
        pp.Windowed = TRUE;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        // Any small size would do, since no test here renders to the back buffer.
        pp.BackBufferWidth = pp.BackBufferHeight = 64;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                    &pp, &dev),
                  D3D_OK);
        ID3DXBuffer* errors = nullptr;
        // The temporary path string lives until the end of the whole call, so its c_str() is valid
        // throughout. The effect is only queried and never cloned, which is what
        // D3DXFX_NOT_CLONEABLE requires.
        HRESULT hr =
            D3DXCreateEffectFromFileA(dev, ShaderPath(GetParam().file).c_str(), nullptr, nullptr,
                                      D3DXFX_NOT_CLONEABLE, nullptr, &fx, &errors);
        // The message is copied out because the pointer belongs to the buffer, which the next line
        // releases. Without a buffer the text is empty and only the HRESULT is reported.
        std::string text = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "";
        // Released before the assertion below, which would return from the function and leave the
        // buffer behind.
        if (errors) errors->Release();
        ASSERT_EQ(hr, D3D_OK) << text;
    }
    // Runs after a failed SetUp as well, when some of the pointers may still be null. The release
    // goes in the reverse order of creation: effect, device, then the Direct3D object.
    void TearDown() override {
        if (fx) fx->Release();
        if (dev) dev->Release();
        if (d3d) d3d->Release();
    }
    // The null start values are what TearDown relies on to tell which objects were created.
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* dev = nullptr;
    ID3DXEffect* fx = nullptr;
};

}  // namespace

// A missing name ends the test, because there is no handle left to describe. A wrong size or type
// is only recorded, so one run can list several of them.
TEST_P(ShaderFileTest, NamesResolveWithTheSizesTheEngineSets) {
    for (const Name& n : GetParam().names) {
        D3DXHANDLE h = fx->GetParameterByName(nullptr, n.name);
        ASSERT_NE(h, nullptr) << n.name;
        D3DXPARAMETER_DESC d;
        ASSERT_EQ(fx->GetParameterDesc(h, &d), D3D_OK) << n.name;
        // A texture has no value whose size could be compared, so its class is checked instead.
        if (n.bytes == kTex) {
            EXPECT_EQ(d.Class, D3DXPC_OBJECT) << n.name;
        } else {
            // Bytes covers the whole value: a 4 x 4 float matrix has 16 x 4 = 64, a float3 has 3 x
            // 4 = 12. The type needs its own check, as an int also takes 4 bytes and would pass on
            // size alone.
            EXPECT_EQ(d.Bytes, n.bytes) << n.name;
            EXPECT_EQ(d.Type, D3DXPT_FLOAT) << n.name;
        }
    }
}

// A technique has to be found by name, hold at least one pass and be accepted as the current one.
// The handle from the lookup serves both later calls, so a null one ends the test.
TEST_P(ShaderFileTest, TechniquesExistWithPasses) {
    for (const char* t : GetParam().techniques) {
        D3DXHANDLE h = fx->GetTechniqueByName(t);
        ASSERT_NE(h, nullptr) << t;
        D3DXTECHNIQUE_DESC d;
        ASSERT_EQ(fx->GetTechniqueDesc(h, &d), D3D_OK);
        EXPECT_GE(d.Passes, 1u) << t;
        EXPECT_EQ(fx->SetTechnique(h), D3D_OK) << t;
    }
}

// Both TEST_P bodies run once for every entry of Cases(). A new effect file therefore needs only a
// new entry in the table.
INSTANTIATE_TEST_SUITE_P(Files, ShaderFileTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<FileCase>& i) {
                             // gtest allows only letters, digits and underscores in a test name,
                             // so the extension is cut off: "water1.fx" becomes "water1". Without
                             // a dot, find() gives npos and substr() keeps the whole name.
                             std::string s = i.param.file;
                             return s.substr(0, s.find('.'));
                         });

// The light array of lights.fx: the five slots of a scene object, each with
// every member the engine sets; nothing past them.
TEST(LightsFile, LightArrayHasFiveElementsWithEveryMember) {
    // This is a plain TEST without the fixture, so it builds its own device and releases
    // everything itself at the end.
    IDirect3D9* d3d = D3D9CreateNullDirect3D(D3D9NullSettings{});
    D3DPRESENT_PARAMETERS pp{};
    pp.Windowed = TRUE;
    pp.BackBufferWidth = pp.BackBufferHeight = 16;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    IDirect3DDevice9* dev = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                &pp, &dev),
              D3D_OK);
    ID3DXEffect* fx = nullptr;
    // No error buffer is passed, so a failed load shows only its HRESULT; the parameterised tests
    // load the same file and print the message.
    ASSERT_EQ(D3DXCreateEffectFromFileA(dev, ShaderPath("lights.fx").c_str(), nullptr, nullptr, 0,
                                        nullptr, &fx, nullptr),
              D3D_OK);
    // The names carry no "lights[i]." prefix because they are looked up relative to the handle of
    // one element.
    const Name members[] = {{"dir", kVec3},
                            {"pos", kVec3},
                            {"ambient", kVec4},
                            {"diffuse", kVec4},
                            {"specular", kVec4},
                            {"spotInnerCone", kFloat},
                            {"spotOuterCone", kFloat},
                            {"radius", kFloat}};
    // Looked up with a null parent, so lights must be a top-level parameter of the effect.
    D3DXHANDLE lights = fx->GetParameterByName(nullptr, "lights");
    ASSERT_NE(lights, nullptr);
    for (UINT i = 0; i < 5; ++i) {
        D3DXHANDLE e = fx->GetParameterElement(lights, i);
        ASSERT_NE(e, nullptr) << i;
        for (const Name& m : members) {
            // Passing the element as the parent limits the search to its members, so a global
            // parameter with the same name cannot satisfy it.
            D3DXHANDLE h = fx->GetParameterByName(e, m.name);
            ASSERT_NE(h, nullptr) << i << " " << m.name;
            D3DXPARAMETER_DESC d;
            fx->GetParameterDesc(h, &d);
            EXPECT_EQ(d.Bytes, m.bytes) << i << " " << m.name;
        }
    }
    // Index 5 is the first one past the slots 0 to 4. With the loop above, this pins the array to
    // exactly five elements, so enlarging it in the effect file means changing this test too.
    EXPECT_EQ(fx->GetParameterElement(lights, 5), nullptr);
    fx->Release();
    dev->Release();
    d3d->Release();
}
