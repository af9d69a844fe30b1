// The engine's side of the effect files on the null device: the parameter
// tables of each kind over our files, and loading by kind and technique.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine3d/core/effectfile.h"
#include "engine3d/core/effectlist.h"
#include "engine3d/core/engine.h"
#include "engine3d/objects/simpleobj.h"
#include "platform/d3d9/d3d9test.h"

namespace fs = std::filesystem;

namespace {

// Two fixtures cover the effect code from both sides. The first wraps effects made straight from
// the source tree's shaders in TEffectFile objects and compares the parameter tables they build
// with expected sizes, codes and handles. The second starts an engine on a private copy of those
// shaders, so that a test can delete or break files and then watch the index LoadEffect returns,
// the slots of engine->Effects and the PostEffect pointer. Both run on a null device, and the
// first counts its references at teardown, so whatever holds the device must be gone by then.
const fs::path kShaders = fs::path(REDUDE_SOURCE_DIR) / "assets" / "shaders";

// A null device and one effect of our files on it.
class EffectTableTest : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body, but gtest still runs TearDown, which is why that
    // method checks both pointers for null.
    void SetUp() override {
        d3d = D3D9CreateNullDirect3D(D3D9NullSettings{});
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS pp{};
        pp.Windowed = TRUE;
        pp.BackBufferWidth = pp.BackBufferHeight = 16;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                    &pp, &dev),
                  D3D_OK);
    }
    void TearDown() override {
        for (ID3DXEffect* fx : effects) fx->Release();
        // Every effect and effect file has let go of the device.
        if (dev) {
            // Release returns the references that remain. An effect or TEffectFile still alive
            // here would hold the device and make the number greater than zero.
            EXPECT_EQ(dev->Release(), 0u);
        }
        if (d3d) d3d->Release();
    }
    // The list owns the returned effect, so callers do not release it. A failure is recorded with
    // EXPECT because ASSERT needs a void function; callers therefore have to check for null
    // themselves.
    ID3DXEffect* Effect(const std::string& file) {
        ID3DXEffect* fx = nullptr;
        std::string errors;
        EXPECT_EQ(CreateEffectFromFile(dev, (kShaders / file).string(), &fx, &errors), D3D_OK)
            << errors;
        if (fx) effects.push_back(fx);
        return fx;
    }
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* dev = nullptr;
    std::vector<ID3DXEffect*> effects;
};

struct TableCase {
    // The technique is handed to TEffectFile as a plain name, and together with the kind it
    // decides the size of the table, which must equal entries exactly.
    std::uint8_t kind;
    const char* file;
    const char* technique;
    std::size_t entries;
};

// Codes 37 to 44 are the eight members of one light. In kinds 2 and 3 the lights form an array, so
// such an entry carries a handle per array element and leaves Handle null. For other kinds the
// tests expect a plain Handle whatever the code.
bool IsLightMember(std::uint8_t kind, std::uint8_t code) {
    return (kind == 2 || kind == 3) && code >= 37 && code <= 44;
}

}  // namespace

// Sizes of every kind's table, and every entry resolved in our files: a typo
// in a file or a table leaves a nil handle here.
TEST_F(EffectTableTest, EveryKindsTableResolvesInOurFiles) {
    // A projector adds eight entries: 19 becomes 27 for kind 2 and 20 becomes 28 for kind 3. It
    // appears only when the name is the one belonging to that kind, letter for letter, so kind 2
    // with the normal mapping name stays at 19. Kind 11 gets an empty table although its effect is
    // valid.
    const TableCase cases[] = {
        {0, "wave.fx", "Wave", 4},
        {1, "vlights.fx", "PerVertexLighting", 20},
        {2, "lights.fx", "PerPixelPointLighting", 19},
        {2, "lights.fx", "PerPixelPointLightingProjected", 27},
        {2, "lights.fx", "PerPixelPointLightingprojected", 19},  // case-sensitive: no projector
        {2, "lights.fx", "NormalMappingPointLightingProjected", 19},
        {3, "lights.fx", "NormalMappingPointLighting", 20},
        {3, "lights.fx", "NormalMappingPointLightingProjected", 28},
        {3, "lights.fx", "PerPixelPointLightingProjected", 20},
        {4, "pmap.fx", "ParallaxNormalMappingPointLighting", 22},
        {5, "water1.fx", "Water", 14},
        {6, "water2.fx", "Water", 15},
        {7, "oceanrm.fx", "Ocean", 2},
        {8, "water1.fx", "WaterEnvironment", 16},
        {9, "glass.fx", "Glass", 5},
        {10, "postprocess.fx", "PostProcess", 2},
        {11, "lights.fx", "PerPixelPointLighting", 0},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.technique);
        ID3DXEffect* fx = Effect(c.file);
        ASSERT_NE(fx, nullptr);
        TEffectFile file(fx, c.kind, c.technique);
        EXPECT_EQ(file.GetKind(), c.kind);
        // GetFileName gives back the technique name passed to the constructor, not a path on disk.
        EXPECT_EQ(file.GetFileName(), c.technique);
        const TArrEffectParam& table = file.GetParams();
        ASSERT_EQ(table.size(), c.entries);
        for (std::size_t i = 0; i < table.size(); ++i) {
            const TEffectParam& p = table[i];
            if (IsLightMember(c.kind, p.Code)) {
                // Five lights fill slots 0 to 4. Slots 5 to 9 must stay null, so that whoever
                // walks Elements can tell where the lights end.
                EXPECT_EQ(p.Handle, nullptr) << i;
                for (int e = 0; e < 5; ++e)
                    EXPECT_NE(p.Elements[e], nullptr) << i << " element " << e;
                for (int e = 5; e < 10; ++e)
                    EXPECT_EQ(p.Elements[e], nullptr) << i << " element " << e;
            } else {
                EXPECT_NE(p.Handle, nullptr) << i << " code " << int(p.Code);
                for (D3DXHANDLE h : p.Elements) EXPECT_EQ(h, nullptr) << i;
            }
        }
    }
}

// The order the binder walks: names and codes of the kind-2 and kind-3
// tables with the projector set, and the light members of elements 0 to 4.
TEST_F(EffectTableTest, LightingTablesInBinderOrder) {
    ID3DXEffect* fx = Effect("lights.fx");
    ASSERT_NE(fx, nullptr);
    struct Named {
        const char* name;
        int code;
    };
    // The position in this list is the expected position in the table, so the order matters. It
    // does not follow the codes: specular (35) stands before emissive (34), and sorting the list
    // would break the comparison.
    const std::vector<Named> common = {{"worldMatrix", 19},
                                       {"worldViewProjectionMatrix", 17},
                                       {"worldInverseTransposeMatrix", 20},
                                       {"cameraPos", 24},
                                       {"globalAmbient", 31},
                                       {"material.ambient", 32},
                                       {"material.diffuse", 33},
                                       {"material.specular", 35},
                                       {"material.emissive", 34},
                                       {"material.shininess", 36},
                                       {"dir", 37},
                                       {"pos", 38},
                                       {"ambient", 39},
                                       {"diffuse", 40},
                                       {"specular", 41},
                                       {"spotInnerCone", 42},
                                       {"spotOuterCone", 43},
                                       {"radius", 44},
                                       {"colorMapTexture", 54}};
    const std::vector<Named> projector = {
        {"gTex", 72},        {"gLightWVP", 71},   {"gLight.ambient", 73}, {"gLight.diffuse", 74},
        {"gLight.spec", 75}, {"gLight.posW", 69}, {"gLight.dirW", 70},    {"gLight.spotPower", 76}};
    std::vector<Named> kind2 = common, kind3 = common;
    kind2.insert(kind2.end(), projector.begin(), projector.end());
    // The normal map goes in before the projector: it is entry 19 of kind 3, whose projector
    // entries start at 20, while those of kind 2 start at 19.
    kind3.push_back({"normalMapTexture", 55});
    kind3.insert(kind3.end(), projector.begin(), projector.end());

    // A braced list in a range-for needs elements of one type. Both tuples deduce the same one
    // because the string literals decay to const char*.
    for (auto [kind, technique, expected] :
         {std::tuple{std::uint8_t(2), "PerPixelPointLightingProjected", kind2},
          std::tuple{std::uint8_t(3), "NormalMappingPointLightingProjected", kind3}}) {
        TEffectFile file(fx, kind, technique);
        const TArrEffectParam& table = file.GetParams();
        // This has to stop the test on a mismatch, since the loop below uses the table's index on
        // expected as well.
        ASSERT_EQ(table.size(), expected.size());
        for (std::size_t i = 0; i < table.size(); ++i) {
            SCOPED_TRACE(std::to_string(kind) + " entry " + std::to_string(i) + " " +
                         expected[i].name);
            EXPECT_EQ(table[i].Code, expected[i].code);
            if (IsLightMember(kind, table[i].Code)) {
                // Comparing with the handle found by name also catches an entry that has the right
                // code but is bound to the wrong parameter. For entry 11, code 38, element 4 must
                // be the handle of "lights[4].pos".
                for (int e = 0; e < 5; ++e)
                    EXPECT_EQ(
                        table[i].Elements[e],
                        fx->GetParameterByName(
                            nullptr,
                            ("lights[" + std::to_string(e) + "]." + expected[i].name).c_str()));
            } else {
                EXPECT_EQ(table[i].Handle, fx->GetParameterByName(nullptr, expected[i].name));
            }
        }
    }
}

TEST_F(EffectTableTest, ParamsOfCodesKeepsTableOrder) {
    ID3DXEffect* fx = Effect("lights.fx");
    ASSERT_NE(fx, nullptr);
    TEffectFile file(fx, 2, "PerPixelPointLighting");
    // Starts with three default entries. If the call appended instead of replacing, the size
    // checked below would be 9 and not 6.
    TArrEffectParam subset(3);  // emptied first
    file.GetParamsOfCodes(EffectCodes({32, 33, 34, 35, 36, 54}), subset);
    // The codes were requested with 34 before 35, yet specular (35) is expected ahead of emissive
    // (34): the result follows the table and not the request.
    const char* names[] = {"material.ambient",  "material.diffuse",   "material.specular",
                           "material.emissive", "material.shininess", "colorMapTexture"};
    ASSERT_EQ(subset.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(subset[i].Handle, fx->GetParameterByName(nullptr, names[i])) << i;
    // Codes of the light array come with their element handles.
    file.GetParamsOfCodes(EffectCodes({38}), subset);
    ASSERT_EQ(subset.size(), 1u);
    EXPECT_EQ(subset[0].Elements[4], fx->GetParameterByName(nullptr, "lights[4].pos"));
    file.GetParamsOfCodes(TEffectCodes{}, subset);
    EXPECT_TRUE(subset.empty());
    // Code 55 is the normal map, which the kind-3 table has and this one lacks. An absent code is
    // skipped without an error or an empty entry.
    file.GetParamsOfCodes(EffectCodes({55, 79}), subset);  // none of them in a kind-2 table
    EXPECT_TRUE(subset.empty());
}

TEST_F(EffectTableTest, EffectFileHoldsItsOwnReference) {
    ID3DXEffect* fx = Effect("postprocess.fx");
    ASSERT_NE(fx, nullptr);
    // Made on the heap so that the test can choose when it dies. From here the effect has two
    // references, the list's and the file's.
    auto* file = new TEffectFile(fx, 10, "PostProcess");
    // Forgets the pointer without releasing it. The test now owns that reference and gives it up
    // on the next line; if the pointer stayed in the list, TearDown would release it a second
    // time.
    effects.clear();
    EXPECT_EQ(fx->Release(), 1u);  // ours gone, the file's left
    {
        // GetEffect hands out a further reference, held by the ComPtr until the block ends. The
        // file's and this one make two, so AddRef reports 3, and the Release after it undoes the
        // probe.
        ComPtr<ID3DXEffect> again = file->GetEffect();
        EXPECT_EQ(again.get(), fx);
        EXPECT_EQ(fx->AddRef(), 3u);
        fx->Release();
    }
    // Despite its name this Release does not count references: it returns a result code and the
    // object lives on, so Restore and delete may follow.
    EXPECT_EQ(file->Release(), D3D_OK);
    EXPECT_EQ(file->Restore(), D3D_OK);
    delete file;  // TearDown sees the device's last reference
}

// ---- Loading through the engine ----

namespace {

class EffectLoadTest : public ::testing::Test {
protected:
    // The order matters: the shader copy, ProgramFolder and the choice of the null device all have
    // to be in place before the engine starts. The folder carries the test's name, so tests do not
    // disturb each other's files, and it is emptied first to drop what an earlier run left.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::path(REDUDE_TEST_OUTPUT_DIR) / "effects" / info->name();
        fs::remove_all(folder);
        fs::create_directories(folder / "Data");
        CopyShaders();
        ProgramFolder = folder.string();
        D3D9UseNullDevice(&settings);
        engine = new TEngine();
        engine->Init(nullptr);
        ASSERT_TRUE(engine->Initialised);
        ASSERT_NE(engine->Device, nullptr);
    }
    void TearDown() override {
        // The engine goes while the null device is still selected. GameEngine is a global and is
        // cleared by hand, so that the next test does not start from this one's engine.
        delete engine;
        GameEngine = nullptr;
        D3D9UseNullDevice(nullptr);
    }
    // Also serves as the repair step after a test has deleted or broken shaders: the folder is
    // made again if it is gone, and existing files are overwritten.
    void CopyShaders() {
        fs::create_directories(folder / "Shader");
        for (const auto& f : fs::directory_iterator(kShaders))
            if (f.path().extension() == ".fx")
                fs::copy_file(f.path(), folder / "Shader" / f.path().filename(),
                              fs::copy_options::overwrite_existing);
    }
    // Changes the engine's copy of the caps and not the device, and takes effect at the next
    // EffectSupported or LoadEffect. The macros pack the numbers into one value: vertex version
    // 2.0 is 0xFFFE0200.
    void Versions(int vsMajor, int vsMinor, int psMajor, int psMinor) {
        engine->Caps.VertexShaderVersion = D3DVS_VERSION(vsMajor, vsMinor);
        engine->Caps.PixelShaderVersion = D3DPS_VERSION(psMajor, psMinor);
    }

    D3D9NullSettings settings;
    fs::path folder;
    TEngine* engine = nullptr;
};

}  // namespace

TEST_F(EffectLoadTest, FileNamesAndRequirementsByKind) {
    struct Case {
        int kind;
        const char* file;
        float vs, ps;
    };
    // vs and ps are the lowest shader versions the kind needs; 0 asks for none. The need belongs
    // to the kind and not to the file: kinds 5 and 8 share water1.fx, but 8 wants vertex version 2
    // where 5 is content with 1.1.
    const Case cases[] = {
        {0, "wave.fx", 1.1f, 0}, {1, "vlights.fx", 2, 2},     {2, "lights.fx", 2, 2},
        {3, "lights.fx", 2, 2},  {4, "pmap.fx", 2, 2},        {5, "water1.fx", 1.1f, 2},
        {6, "water2.fx", 2, 2},  {7, "oceanrm.fx", 1.1f, 2},  {8, "water1.fx", 2, 2},
        {9, "glass.fx", 2, 2},   {10, "postprocess.fx", 0, 2}};
    for (const Case& c : cases) {
        std::string path;
        // Start values that no kind uses show that both outputs are written, even where the answer
        // is 0.
        float vs = -1, ps = -1;
        EXPECT_TRUE(GetEffectFileName(std::uint8_t(c.kind), path, vs, ps)) << c.kind;
        EXPECT_EQ(path, ProgramFolder + "\\Shader\\" + c.file);
        EXPECT_FLOAT_EQ(vs, c.vs) << c.kind;
        EXPECT_FLOAT_EQ(ps, c.ps) << c.kind;
    }
    // Filled in beforehand to show that a failed lookup resets all three outputs instead of
    // leaving the caller's old values.
    std::string path = "x";
    float vs = 1, ps = 1;
    EXPECT_FALSE(GetEffectFileName(11, path, vs, ps));
    EXPECT_EQ(path, "");
    EXPECT_EQ(vs, 0);
    EXPECT_EQ(ps, 0);
    // The lookup checks the disk at the time of the call, so a known kind fails as soon as its
    // file is gone. Kind 2, whose file is still there, is not affected.
    fs::remove(folder / "Shader" / "glass.fx");
    EXPECT_FALSE(GetEffectFileName(9, path, vs, ps));
    EXPECT_FALSE(EffectSupported(*engine, 9));
    EXPECT_TRUE(EffectSupported(*engine, 2));
}

// A load is a sequence of requests; each expects an index (or -1) and the
// number of effects in the list afterwards. Some steps change the files or
// the device's shader versions first.
TEST_F(EffectLoadTest, LoadingByKindAndTechnique) {
    enum Before { Nothing, RemoveFiles, RestoreFiles, BreakLights };
    // The before action runs ahead of the request. The effects number is the length of the list,
    // which an unsuccessful load must not extend.
    struct Step {
        int kind;
        const char* technique;
        std::int32_t result;
        std::size_t effects;
        Before before = Nothing;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"the same pair twice: one effect, read once",
         {{2, "PerPixelPointLighting", 0, 1}, {2, "PerPixelPointLighting", 0, 1, RemoveFiles}}},
        {"kinds 2 and 3 with one name are two effects",
         {{2, "NormalMappingPointLighting", 0, 1},
          {3, "NormalMappingPointLighting", 1, 2},
          {2, "NormalMappingPointLighting", 0, 2}}},
        {"one kind with two names are two effects",
         {{2, "PerPixelPointLightingProjected", 0, 1},
          {2, "PerPixelPointLightingprojected", 1, 2}}},
        {"kind 11 has no file", {{11, "PerPixelPointLighting", -1, 0}}},
        {"a missing file is tried again later",
         {{4, "ParallaxNormalMappingPointLighting", -1, 0, RemoveFiles},
          {4, "ParallaxNormalMappingPointLighting", 0, 1, RestoreFiles}}},
        {"a syntax error loads nothing",
         {{2, "PerPixelPointLighting", -1, 0, BreakLights}, {1, "PerVertexLighting", 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The list holds raw owning pointers, so they are deleted before the clear. Each case
        // needs an empty list because its expected indices start at 0, and fresh files because the
        // case before may have removed them.
        for (TEffectFile* e : engine->Effects) delete e;
        engine->Effects.clear();
        CopyShaders();
        for (const Step& s : c.steps) {
            if (s.before == RemoveFiles) fs::remove_all(folder / "Shader");
            if (s.before == RestoreFiles) CopyShaders();
            // The stream is a temporary, closed at the end of the statement, so the broken text is
            // completely on disk when LoadEffect reads it.
            if (s.before == BreakLights)
                std::ofstream(folder / "Shader" / "lights.fx") << "param vec4 x\n";
            EXPECT_EQ(LoadEffect(*engine, std::uint8_t(s.kind), s.technique, false), s.result)
                << s.technique;
            EXPECT_EQ(engine->Effects.size(), s.effects) << s.technique;
            // The last argument of LoadEffect was false, so the result belongs in Effects and the
            // separate post-process slot must stay untouched.
            EXPECT_EQ(engine->PostEffect, nullptr);
        }
    }
    // The two spellings of the projected technique differ in their tables.
    for (TEffectFile* e : engine->Effects) delete e;
    // The last case leaves one effect in the list and a broken lights.fx. Both are put right here,
    // or the indices 0 and 1 below would not come out.
    engine->Effects.clear();
    CopyShaders();
    ASSERT_EQ(LoadEffect(*engine, 2, "PerPixelPointLightingProjected", false), 0);
    ASSERT_EQ(LoadEffect(*engine, 2, "PerPixelPointLightingprojected", false), 1);
    EXPECT_EQ(engine->Effects[0]->GetParams().size(), 27u);
    EXPECT_EQ(engine->Effects[1]->GetParams().size(), 19u);
    EXPECT_EQ(FindEffect(*engine, 2, "PerPixelPointLightingprojected"), 1);
    // Kind and name must both match: this name is loaded, but under kind 2.
    EXPECT_EQ(FindEffect(*engine, 3, "PerPixelPointLightingProjected"), -1);
    // A freed slot is taken again.
    delete engine->Effects[0];
    // Deleting does not clear the slot, and null is what marks it as free. The next load then
    // fills slot 0 instead of growing the list, so the effect in slot 1 keeps its index.
    engine->Effects[0] = nullptr;
    EXPECT_EQ(LoadEffect(*engine, 0, "Wave", false), 0);
    EXPECT_EQ(engine->Effects.size(), 2u);
}

// An effect counts the objects that name it; after a scene's build the ones
// that none names are freed, and made again by their next user.
TEST_F(EffectLoadTest, AnEffectNoObjectNamesIsFreedAfterTheBuild) {
    enum Step { AddA, AddB, AddAAgain, RemoveA, DropAsEffects };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        int users;  // of the effect after the build's end; 0: freed
    };
    // Naming the effect twice from one object must cost nothing extra: after A goes, the count has
    // to be 0 and not 1. An effect whose last user has left still waits for the end of the build,
    // so B can take it up again before then.
    const Case cases[] = {
        {"its only user removed", {AddA, RemoveA}, 0},
        {"one of two users removed", {AddA, AddB, RemoveA}, 1},
        {"named twice by one object", {AddA, AddAAgain, RemoveA}, 0},
        {"its user drops its effects", {AddA, DropAsEffects}, 0},
        {"named again before the build ends", {AddA, RemoveA, AddB}, 1},
        {"never let go", {AddA, AddB}, 2},
    };
    const TD3DVector at(0, 0, 0), size(1, 1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both cubes are made in every case, even where only A has steps, because B acts as the
        // next user once the effect has been freed.
        const std::int32_t a = engine->AddCube(at, at, size, 0xFFFFFFFF, true);
        const std::int32_t b = engine->AddCube(at, at, size, 0xFFFFFFFF, true);
        ASSERT_GE(a, 0);
        ASSERT_GE(b, 0);
        // Valid only until the object is removed. No list of steps may use A after RemoveA.
        TSimpleObj* objectA = engine->SimpleObjects[std::size_t(a)];
        TSimpleObj* objectB = engine->SimpleObjects[std::size_t(b)];
        for (Step s : c.steps) {
            if (s == AddA || s == AddAAgain) { EXPECT_TRUE(objectA->AddEffect(2, "PerPixelPointLighting")); }
            if (s == AddB) { EXPECT_TRUE(objectB->AddEffect(2, "PerPixelPointLighting")); }
            if (s == RemoveA) { EXPECT_TRUE(engine->RemoveObject(11, a)); }
            if (s == DropAsEffects) objectA->UpdateEffectState();
        }
        const TEffectFile* before = engine->Effects.at(0);
        engine->FreeUnusedEffects();
        if (c.users) {
            // A surviving effect must be the same object in the same slot, not a newly loaded one.
            EXPECT_EQ(engine->Effects[0], before);
            ASSERT_NE(engine->Effects[0], nullptr);
            EXPECT_EQ(engine->Effects[0]->Users, c.users);
        } else {
            // Freeing leaves a null slot and does not shorten the list, so indices to other
            // effects stay good. B's request then loads the effect into slot 0 again, with a count
            // that starts at 1.
            EXPECT_EQ(engine->Effects[0], nullptr);
            EXPECT_TRUE(objectB->AddEffect(2, "PerPixelPointLighting"));
            ASSERT_NE(engine->Effects[0], nullptr);
            EXPECT_EQ(engine->Effects[0]->Users, 1);
            EXPECT_EQ(engine->Effects[0]->GetFileName(), "PerPixelPointLighting");
        }
        // Some cases have removed A already, so the result is ignored here. With both users gone
        // slot 0 must end up null, which lets the next case find its effect at index 0 again.
        engine->RemoveObject(11, a);
        engine->RemoveObject(11, b);
        engine->FreeUnusedEffects();
        EXPECT_EQ(engine->Effects[0], nullptr);
    }
}

TEST_F(EffectLoadTest, ShaderVersionsDecideWhichKindsLoad) {
    struct Case {
        int vsMajor, vsMinor, psMajor, psMinor;
        std::vector<int> loadable;
    };
    // Each list follows from the needs by kind. With 1.1 / 2.0, kinds 0, 5, 7 and 10 remain, while
    // 8 drops out for its vertex version. With 1.0 / 1.4 even kind 0 fails, as it needs 1.1, and
    // kind 10 fails because 1.4 is below 2.
    const Case cases[] = {
        {2, 0, 2, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {1, 1, 2, 0, {0, 5, 7, 10}},
        {1, 1, 0, 0, {0}},
        {1, 0, 1, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.vsMajor) + "." + std::to_string(c.vsMinor) + " / " +
                     std::to_string(c.psMajor) + "." + std::to_string(c.psMinor));
        for (TEffectFile* e : engine->Effects) delete e;
        engine->Effects.clear();
        Versions(c.vsMajor, c.vsMinor, c.psMajor, c.psMinor);
        for (int kind = 0; kind <= 10; ++kind) {
            bool expected =
                std::find(c.loadable.begin(), c.loadable.end(), kind) != c.loadable.end();
            EXPECT_EQ(EffectSupported(*engine, std::uint8_t(kind)), expected) << kind;
            // The same name serves all kinds, because the kind alone decides whether a load
            // succeeds. Each success is a separate effect, so the list's length afterwards equals
            // the number of loadable kinds.
            EXPECT_EQ(LoadEffect(*engine, std::uint8_t(kind), "T", false) >= 0, expected) << kind;
        }
        EXPECT_EQ(engine->Effects.size(), c.loadable.size());
    }
}

TEST_F(EffectLoadTest, PostProcessEffectIsKeptApart) {
    engine->RecordObjects = true;
    // The last argument sends the effect to PostEffect. The 0 returned means success and is not an
    // index, since Effects stays empty.
    ASSERT_EQ(LoadEffect(*engine, 10, "PostProcess", true), 0);
    // Recorded as the one object of kind 25.
    ASSERT_EQ(engine->LoggedObjects.size(), 1u);
    EXPECT_EQ(engine->LoggedObjects[0].Kind, 25);
    EXPECT_EQ(engine->LoggedObjects[0].Index, -1);
    TEffectFile* post = engine->PostEffect;
    ASSERT_NE(post, nullptr);
    EXPECT_TRUE(engine->Effects.empty());
    EXPECT_EQ(post->GetParams().size(), 2u);
    // The same again is not reloaded, even without the file.
    fs::remove_all(folder / "Shader");
    // With the folder gone, only the effect already held can satisfy this request.
    EXPECT_EQ(LoadEffect(*engine, 10, "PostProcess", true), 0);
    EXPECT_EQ(engine->PostEffect, post);
    // Another one replaces it; a failed one leaves it.
    CopyShaders();
    // From here post may point to an effect that has been replaced, so the checks below go through
    // engine->PostEffect.
    EXPECT_EQ(LoadEffect(*engine, 10, "Other", true), 0);
    EXPECT_NE(engine->PostEffect, nullptr);
    EXPECT_EQ(engine->PostEffect->GetFileName(), "Other");
    // Kind 11 has no file, so this load fails before anything is replaced.
    EXPECT_EQ(LoadEffect(*engine, 11, "PostProcess", true), -1);
    EXPECT_EQ(engine->PostEffect->GetFileName(), "Other");
    EXPECT_TRUE(engine->Effects.empty());
}

TEST_F(EffectLoadTest, SyntaxErrorsReachTheErrorBuffer) {
    std::ofstream(folder / "Shader" / "lights.fx") << "// broken\nparam vec4 x\ntechnique T { }\n";
    ID3DXEffect* fx = nullptr;
    std::string errors;
    EXPECT_EQ(
        CreateEffectFromFile(engine->Device, ProgramFolder + "\\Shader\\lights.fx", &fx, &errors),
        E_FAIL);
    EXPECT_EQ(fx, nullptr);
    // The message must name the file, directly followed by an opening bracket. The caller's
    // pointer stays null, and LoadEffect turns the same failure into -1.
    EXPECT_NE(errors.find("lights.fx("), std::string::npos) << errors;
    EXPECT_EQ(LoadEffect(*engine, 2, "PerPixelPointLighting", false), -1);
}
