// The effect parameter binder against a recording effect on the null device:
// what each code sets, when it sets nothing, and what it does to the record.
#include "engine3d/core/camera.h"
#include "engine3d/core/effectbinder.h"
#include "engine3d/core/engine.h"
#include "engine3d/core/resources.h"
#include "engine3d/objects/light.h"
#include "platform/d3d9/d3d9test.h"
#include "recordingeffect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

namespace {

using Floats = std::vector<float>;

// Checks what BindEffectParams writes to an effect by placing recording effects in a real engine
// on the null device. Attach adds an effect of a given kind and technique, Record builds a
// parameter record aimed at it, and a test adjusts the record, the engine or the light places,
// binds, and reads the recorded calls by parameter name. The record is input and output at once:
// binding marks textures as bound, drops references and clears the skip flag, so it must be
// rebuilt or partly reset before a second full bind.
Floats Of(const D3DCOLORVALUE& c) {
    return {c.r, c.g, c.b, c.a};
}
// Copies the 16 floats row by row, relying on the matrix being one contiguous block. In the
// expected lists below, a translation therefore stands at positions 12 to 14.
Floats Of(const D3DMATRIX& m) {
    return Floats(&m.m[0][0], &m.m[0][0] + 16);
}

// The size check comes first so that the loop cannot read past the shorter list. Its failure
// leaves this helper but not the calling test, which goes on with its next check.
void ExpectNear(const Floats& actual, const Floats& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5f) << i;
}

// Range, cone angles and colours are all non-zero here, so a zero seen in a check must come from
// the binder and not from the source.
TLightSource Source(const D3DVECTOR& pos, const D3DCOLORVALUE& diffuse, bool enabled) {
    TLightSource l;
    l.Position = pos;
    l.Direction = TD3DVector(0, -1, 0);
    l.InnerAngle = 0.3f;
    l.OuterAngle = 0.6f;
    l.Range = 25;
    l.Diffuse = diffuse;
    l.Ambient = MakeColorValue(0.1f, 0.2f, 0.3f, 1);
    l.Specular = MakeColorValue(0.9f, 0.9f, 0.9f, 1);
    l.Enabled = enabled;
    return l;
}

// The members are public because the case lambdas reach them through a BinderTest reference, which
// protected access would refuse from the derived test classes. Shader files are not copied: the
// effects are attached by hand.
class BinderTest : public ::testing::Test {
public:
    void SetUp() override {
        folder = std::filesystem::path(REDUDE_TEST_OUTPUT_DIR) / "binding" /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(folder / "Data");
        ProgramFolder = folder.string();
        D3D9UseNullDevice(&settings);
        engine = new TEngine();
        engine->Init(nullptr);
        ASSERT_TRUE(engine->Initialised);
        // Many checks compare against this texture; if it were null, they could match a call that
        // bound nothing.
        ASSERT_NE(engine->DefaultTexture, nullptr);
    }
    void TearDown() override {
        delete engine;
        GameEngine = nullptr;
        D3D9UseNullDevice(nullptr);
    }

    // A recording effect of a kind and technique as entry `index` of the list.
    TRecordingEffect* Attach(std::uint8_t kind, const std::string& technique,
                             std::int32_t* index = nullptr) {
        // The new effect starts with one reference, which is given up once TEffectFile has its
        // own. The returned pointer is therefore borrowed and lasts only as long as the engine's
        // entry keeps the effect.
        auto* fx = new TRecordingEffect();
        engine->Effects.push_back(new TEffectFile(fx, kind, technique));
        fx->Release();  // the effect file holds it
        if (index) *index = std::int32_t(engine->Effects.size()) - 1;
        return fx;
    }
    // Builds the entry directly from a device texture, so no picture file is needed. The reference
    // from CreateTexture passes to the entry, which is why it is not released here.
    std::int32_t AddTexture(const std::string& name) {
        IDirect3DTexture9* t = nullptr;
        EXPECT_EQ(engine->Device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t,
                                                nullptr),
                  D3D_OK);
        auto* entry = new TTexture(name);
        entry->AddRef();
        entry->Texture = t;
        engine->Textures.push_back(entry);
        return std::int32_t(engine->Textures.size()) - 1;
    }
    IDirect3DTexture9* TextureAt(std::int32_t i) const {
        return engine->Textures[std::size_t(i)]->Texture;
    }
    // The record as PrepareEffectParams leaves it for an object without maps.
    TEffectParams Record(std::int32_t effect) {
        TEffectParams p{};
        p.EffectIndex = effect;
        D3DXMatrixIdentity(&p.World);
        p.Material = MaterialFromRGBA(0.5f, 0.25f, 0.125f, 1);
        // An index of 0 is a real entry, so the zeroed record must be set to -1 to mean that there
        // is no map.
        p.TextureIndex = p.NormalMapIndex = p.HeightMapIndex = p.CubeMapIndex = -1;
        // The record points at the fixture's array and does not copy it. An arrange step can thus
        // change the light places after the record has been made.
        p.LightIndices = lights;
        p.ProjectorIndex = -1;
        return p;
    }

    D3D9NullSettings settings;
    std::filesystem::path folder;
    TEngine* engine = nullptr;
    // The first place names light source 0; the other four are empty.
    std::int32_t lights[5] = {0, -1, -1, -1, -1};
};

// One row of the table test: arrange changes the engine or the record before the bind, and check
// looks at the recorded calls and the changed record after it.
struct BindCase {
    const char* what;
    std::uint8_t kind;
    const char* technique;
    std::function<void(BinderTest&, TEffectParams&)> arrange;
    std::function<void(BinderTest&, TEffectParams&, TRecordingEffect&)> check;
};

}  // namespace

TEST_F(BinderTest, EachCodeSetsItsValue) {
    const BindCase cases[] = {
        {"texture -1 binds the default texture once", 2, "PerPixelPointLighting",
         [](BinderTest&, TEffectParams& p) { p.TextureIndex = -1; },
         [](BinderTest& t, TEffectParams& p, TRecordingEffect& fx) {
             ASSERT_EQ(fx.On("colorMapTexture").size(), 1u);
             EXPECT_EQ(fx.On("colorMapTexture")[0].texture, t.engine->DefaultTexture);
             // Binding writes a marker over the index. The second bind with the same record
             // therefore leaves the texture alone but sets the world matrix again.
             EXPECT_EQ(p.TextureIndex, TextureAlreadyBound);
             fx.calls.clear();
             BindEffectParams(*t.engine, &p, nullptr, false);
             EXPECT_TRUE(fx.On("colorMapTexture").empty());
             EXPECT_FALSE(fx.On("worldMatrix").empty());
         }},
        {"texture 0 binds the first texture", 2, "PerPixelPointLighting",
         [](BinderTest& t, TEffectParams& p) { p.TextureIndex = t.AddTexture("a"); },
         [](BinderTest& t, TEffectParams&, TRecordingEffect& fx) {
             // Index 0 must count as a texture and not as an absent one.
             ASSERT_EQ(fx.On("colorMapTexture").size(), 1u);
             EXPECT_EQ(fx.On("colorMapTexture")[0].texture, t.TextureAt(0));
         }},
        {"device ambient as colour values", 2, "PerPixelPointLighting",
         [](BinderTest& t, TEffectParams&) {
             t.engine->Device->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
         },
         [](BinderTest&, TEffectParams&, TRecordingEffect& fx) {
             // Each 0x40 channel is 64 of 255, about 0.251, and the alpha byte 0xFF becomes 1.
             const float c = 64.0f / 255.0f;
             ExpectNear(fx.Last("globalAmbient"), {c, c, c, 1});
         }},
        {"only the places holding a light source are set", 2, "PerPixelPointLighting",
         [](BinderTest& t, TEffectParams&) {
             for (int i = 0; i < 3; ++i)
                 t.engine->LightSources.push_back(
                     Source(TD3DVector(float(i), 5, 0), MakeColorValue(1, 1, 1, 1), true));
             // The sources stand at x 0, 1 and 2. Place 0 names source 2, so its position must
             // come out as 2, 5, 0.
             const std::int32_t places[5] = {2, -1, -1, -1, -1};
             std::copy(places, places + 5, t.lights);
         },
         [](BinderTest&, TEffectParams&, TRecordingEffect& fx) {
             ExpectNear(fx.Last("lights[0].pos"), {2, 5, 0});
             ExpectNear(fx.Last("lights[0].radius"), {25});
             // The prefix is seven characters long, so name[7] is the place number; anything but 0
             // means that an empty place was set.
             for (const std::string& name : fx.Names())
                 EXPECT_FALSE(name.rfind("lights[", 0) == 0 && name[7] != '0') << name;
         }},
        {"a disabled light source keeps place and direction, adds nothing", 3,
         "NormalMappingPointLighting",
         [](BinderTest& t, TEffectParams&) {
             t.engine->LightSources.push_back(
                 Source(TD3DVector(1, 2, 3), MakeColorValue(1, 0, 0, 1), false));
         },
         [](BinderTest&, TEffectParams&, TRecordingEffect& fx) {
             ExpectNear(fx.Last("lights[0].pos"), {1, 2, 3});
             ExpectNear(fx.Last("lights[0].dir"), {0, -1, 0});
             // The source has a red diffuse and non-zero ambient and specular colours, so black
             // with alpha 1 shows that being disabled overrides them.
             for (const char* c : {"ambient", "diffuse", "specular"})
                 ExpectNear(fx.Last(std::string("lights[0].") + c), {0, 0, 0, 1});
             // These were 0.3, 0.6 and 25 in the source.
             for (const char* c : {"spotInnerCone", "spotOuterCone", "radius"})
                 ExpectNear(fx.Last(std::string("lights[0].") + c), {0});
         }},
        {"no projector: zero place and direction, default texture, nothing else", 2,
         "PerPixelPointLightingProjected", [](BinderTest&, TEffectParams&) {},
         [](BinderTest& t, TEffectParams&, TRecordingEffect& fx) {
             // Record leaves the projector index at -1, which is the condition this case is about.
             ExpectNear(fx.Last("gLight.posW"), {0, 0, 0});
             ExpectNear(fx.Last("gLight.dirW"), {0, 0, 0});
             ASSERT_EQ(fx.On("gTex").size(), 1u);
             EXPECT_EQ(fx.On("gTex")[0].texture, t.engine->DefaultTexture);
             for (const char* n : {"gLightWVP", "gLight.ambient", "gLight.diffuse", "gLight.spec",
                                   "gLight.spotPower"})
                 EXPECT_TRUE(fx.On(n).empty()) << n;
         }},
        {"camera position with a fourth component 1", 8, "WaterEnvironment",
         [](BinderTest& t, TEffectParams&) {
             t.engine->Cameras[std::size_t(t.engine->CurrentCamera)]->Position =
                 TD3DVector(1, 2, 3);
         },
         [](BinderTest&, TEffectParams&, TRecordingEffect& fx) {
             ExpectNear(fx.Last("view_position"), {1, 2, 3, 1});
         }},
        {"material colours and power", 1, "PerVertexLighting", [](BinderTest&, TEffectParams&) {},
         [](BinderTest&, TEffectParams& p, TRecordingEffect& fx) {
             ExpectNear(fx.Last("material.ambient"), Of(p.Material.Ambient));
             ExpectNear(fx.Last("material.diffuse"), Of(p.Material.Diffuse));
             ExpectNear(fx.Last("material.specular"), Of(p.Material.Specular));
             ExpectNear(fx.Last("material.emissive"), Of(p.Material.Emissive));
             // The power comes from MaterialFromRGBA, which Record uses to build the material.
             ExpectNear(fx.Last("material.shininess"), {20});
             EXPECT_TRUE(fx.On("worldViewInverseTransposeMatrix").empty());
         }},
    };
    for (const BindCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one engine, so light sources and places are put back before each arrange
        // step. Effects pile up in the list instead, which is why the record uses the index that
        // Attach reports.
        engine->LightSources.clear();
        const std::int32_t reset[5] = {0, -1, -1, -1, -1};
        std::copy(reset, reset + 5, lights);
        std::int32_t index = -1;
        TRecordingEffect* fx = Attach(c.kind, c.technique, &index);
        TEffectParams p = Record(index);
        c.arrange(*this, p);
        // A null subset binds the effect's whole table; the last argument selects the post-process
        // effect when true.
        BindEffectParams(*engine, &p, nullptr, false);
        c.check(*this, p, *fx);
    }
}

// World x View x Projection for row vectors, the transposed inverse world
// and the inverse view, against products worked out by hand.
TEST_F(BinderTest, MatricesAreTheProductsAndInverses) {
    std::int32_t index = -1;
    TRecordingEffect* fx = Attach(9, "Glass", &index);
    TEffectParams p = Record(index);
    p.World = D3DXMATRIX(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1);
    engine->View = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, -1, 5, 1);
    engine->Projection = D3DXMATRIX(1.5f, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1.25f, 1, 0, 0, -1.25f, 0);
    BindEffectParams(*engine, &p, nullptr, false);
    ExpectNear(fx->Last("world"), Of(p.World));
    // The last row follows the origin through all three: world moves it to 1, 2, 3 and view to 5,
    // 1, 8. Projection then gives 5 * 1.5 = 7.5, 1 * 2 = 2, 8 * 1.25 - 1.25 = 8.75 and w = 8.
    ExpectNear(fx->Last("wvp"), {3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 2.5f, 2, 7.5f, 2, 8.75f, 8});
    // Inverting a scale of 2 and a move of 1, 2, 3 gives a scale of 0.5 and a move of -0.5, -1,
    // -1.5; transposing puts that move in the last column.
    ExpectNear(fx->Last("worldIT"),
               {0.5f, 0, 0, -0.5f, 0, 0.5f, 0, -1, 0, 0, 0.5f, -1.5f, 0, 0, 0, 1});
    // The view only moves by 4, -1, 5, so its inverse moves back by the same amounts.
    ExpectNear(fx->Last("viewI"), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -4, 1, -5, 1});
}

// A subset table sets only its codes; one that came out empty binds all.
TEST_F(BinderTest, SubsetTablesRebindTheirCodesOnly) {
    std::int32_t index = -1;
    TRecordingEffect* fx = Attach(2, "PerPixelPointLighting", &index);
    const TEffectFile& file = *engine->Effects[std::size_t(index)];
    TEffectParams p = Record(index);
    BindEffectParams(*engine, &p, nullptr, false);
    // The number of calls for the whole table, kept to recognise a full bind at the end of the
    // test.
    const std::size_t full = fx->calls.size();

    TArrEffectParam subset;
    file.GetParamsOfCodes(EffectCodes({32, 33, 34, 35, 36, 54}), subset);
    fx->calls.clear();
    // The first bind left the already-bound marker here. Without this reset, colorMapTexture would
    // be missing from the expected names.
    p.TextureIndex = -1;
    BindEffectParams(*engine, &p, &subset, false);
    EXPECT_EQ(fx->Names(), (std::vector<std::string>{"material.ambient", "material.diffuse",
                                                     "material.specular", "material.emissive",
                                                     "material.shininess", "colorMapTexture"}));

    // The table has no code 77, so the subset comes out empty.
    file.GetParamsOfCodes(EffectCodes({77}), subset);
    ASSERT_TRUE(subset.empty());
    fx->calls.clear();
    p.TextureIndex = -1;
    BindEffectParams(*engine, &p, &subset, false);
    // The same count as the first bind shows that the empty subset was treated like no subset. The
    // texture index had to be reset again for the counts to agree.
    EXPECT_EQ(fx->calls.size(), full);
}

// Records that bind nothing are left exactly as they were.
TEST_F(BinderTest, NothingToBindLeavesTheRecord) {
    std::int32_t index = -1;
    TRecordingEffect* fx = Attach(2, "PerPixelPointLighting", &index);
    struct Case {
        const char* what;
        std::int32_t effect;
        bool postProcess;
    } cases[] = {{"effect index -1", -1, false},
                 {"post-process without a post-process effect", index, true},
                 {"effect index beyond the list", 7, false},
                 {"effect index of an empty slot", 1, false}};
    // The attached effect is entry 0, so this null becomes entry 1, the empty slot of the last
    // case.
    engine->Effects.push_back(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TEffectParams p = Record(c.effect);
        // Set so that the check below can show that the flag is used up only by a bind that really
        // takes place.
        p.SkipViewParams = true;
        BindEffectParams(*engine, &p, nullptr, c.postProcess);
        EXPECT_TRUE(fx->calls.empty());
        EXPECT_EQ(p.TextureIndex, -1);
        EXPECT_TRUE(p.SkipViewParams);
    }
    // A null record must be accepted and do nothing; the test passes here by not crashing.
    BindEffectParams(*engine, nullptr, nullptr, false);
}

// The 26 view, time, ambient and light codes are suppressed once, in every
// kind's table that has them.
TEST_F(BinderTest, SkipViewParamsSuppressesItsCodesOnce) {
    const std::set<int> skipped = {17, 18, 19, 20, 22, 23, 26, 30, 31, 37, 38, 39, 40,
                                   41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53};
    // A light source and a scene light are both present, so missing light calls are due to the
    // skip flag and not to a lack of lights.
    engine->LightSources.push_back(Source(TD3DVector(0, 1, 0), MakeColorValue(1, 1, 1, 1), true));
    engine->AddLight("scene light");
    const std::pair<std::uint8_t, const char*> effects[] = {
        {0, "Wave"},
        {1, "PerVertexLighting"},
        {2, "PerPixelPointLighting"},
        {4, "ParallaxNormalMappingPointLighting"},
        {5, "Water"},
        {9, "Glass"}};
    for (const auto& [kind, technique] : effects) {
        SCOPED_TRACE(technique);
        std::int32_t index = -1;
        TRecordingEffect* fx = Attach(kind, technique, &index);
        TEffectParams p = Record(index);
        p.SkipViewParams = true;
        BindEffectParams(*engine, &p, nullptr, false);
        // The flag is good for one bind; the binder clears it in the record.
        EXPECT_FALSE(p.SkipViewParams);
        std::size_t kept = 0;
        for (const TEffectParam& e : engine->Effects[std::size_t(index)]->GetParams()) {
            // An entry has its own handle and five element handles, one for each light place.
            // Unused ones are null and are passed over in the loop.
            std::vector<D3DXHANDLE> handles{e.Handle};
            handles.insert(handles.end(), e.Elements, e.Elements + 5);
            for (D3DXHANDLE h : handles) {
                if (!h) continue;
                const bool set = !fx->On(h).empty();
                if (skipped.count(e.Code))
                    EXPECT_FALSE(set) << h;
                else if (set)
                    ++kept;
            }
        }
        // Without this, a bind that set nothing at all would pass the suppression checks.
        EXPECT_GT(kept, 0u);
        fx->calls.clear();
        p = Record(index);
        BindEffectParams(*engine, &p, nullptr, false);
        EXPECT_FALSE(fx->On(engine->Effects[std::size_t(index)]->GetParams()[1].Handle).empty());
    }
}

// Texture references are bound once and released, also those the table has
// no code for: a render target must not stay held by the record.
TEST_F(BinderTest, TextureReferencesAreConsumed) {
    auto* fx = new TRecordingEffect();
    // The post-process effect lives outside the Effects list and is reached through the last
    // argument of the bind, so the record needs no effect index.
    engine->PostEffect = new TEffectFile(fx, 10, "PostProcess");
    fx->Release();
    IDirect3DTexture9* scene = TextureAt(AddTexture("scene"));
    IDirect3DTexture9* other = TextureAt(AddTexture("other"));
    // AddRef returns the count after adding, so subtracting 1 gives the count before; the Release
    // on the next line restores it. The count is taken before the record gets its own reference.
    const ULONG sceneRefs = scene->AddRef() - 1;
    scene->Release();
    TEffectParams p{};
    p.Textures[0] = scene;
    // Slot 3 has no parameter in this effect's table, so nothing would bind it, yet its reference
    // must be dropped as well.
    p.Textures[3] = other;
    p.Technique = "PostProcess";
    BindEffectParams(*engine, &p, nullptr, true);
    ASSERT_EQ(fx->On("sceneMapTexture").size(), 1u);
    EXPECT_EQ(fx->On("sceneMapTexture")[0].texture, scene);
    for (const auto& ref : p.Textures) EXPECT_FALSE(ref);
    // Back at the earlier count: neither the record nor the bind still holds the scene texture.
    EXPECT_EQ(scene->AddRef() - 1, sceneRefs);
    scene->Release();
    ExpectNear(fx->Last("fTimer"), {float(engine->TotalTime)});
}

// Faults mended: no scene light, a removed or unknown texture, and the
// single light of the parallax effect.
TEST_F(BinderTest, NoSceneLightBindsTheRest) {
    std::int32_t index = -1;
    TRecordingEffect* fx = Attach(1, "PerVertexLighting", &index);
    TEffectParams p = Record(index);
    ASSERT_TRUE(engine->Lights.empty());
    EXPECT_NO_THROW(BindEffectParams(*engine, &p, nullptr, false));
    // rfind with start position 0 returns 0 exactly when the name begins with the prefix, so this
    // rejects every parameter of the scene light.
    for (const std::string& name : fx->Names()) EXPECT_NE(name.rfind("light.", 0), 0u) << name;
    EXPECT_FALSE(fx->On("worldViewProjectionMatrix").empty());
    EXPECT_FALSE(fx->On("colorMapTexture").empty());

    // With a light the same record sets it.
    TD3DLight* light = engine->Lights[std::size_t(engine->AddLight("sun"))];
    light->Position = TD3DVector(3, 4, 5);
    light->Diffuse = MakeColorValue(0.5f, 0.5f, 0.5f, 1);
    light->Update();
    light->Light.Attenuation1 = 0.25f;
    light->Light.Phi = 0.75f;
    // The calls of the bind without a light are dropped, and the record is rebuilt because its
    // texture index now holds the marker.
    fx->calls.clear();
    p = Record(index);
    BindEffectParams(*engine, &p, nullptr, false);
    ExpectNear(fx->Last("light.pos"), {3, 4, 5});
    ExpectNear(fx->Last("light.diffuse"), {0.5f, 0.5f, 0.5f, 1});
    // The three attenuation factors travel as one vector, with Attenuation1 in the middle.
    ExpectNear(fx->Last("light.attenuation"), {0, 0.25f, 0});
    ExpectNear(fx->Last("light.phi"), {0.75f});
}

TEST_F(BinderTest, MissingTexturesBindTheDefaultTexture) {
    std::int32_t index = -1;
    TRecordingEffect* fx = Attach(3, "NormalMappingPointLighting", &index);
    const std::int32_t removed = AddTexture("gone");
    ASSERT_TRUE(engine->RemoveObject(13, removed));
    // Removal empties the slot and keeps the list's length, so the old index is still in range but
    // finds null.
    ASSERT_EQ(engine->Textures[std::size_t(removed)], nullptr);
    TEffectParams p = Record(index);
    p.TextureIndex = removed;
    // This index is past the end of the list, a different failure from the emptied slot used for
    // the colour map.
    p.NormalMapIndex = 12;
    EXPECT_NO_THROW(BindEffectParams(*engine, &p, nullptr, false));
    for (const char* n : {"colorMapTexture", "normalMapTexture"}) {
        ASSERT_EQ(fx->On(n).size(), 1u) << n;
        EXPECT_EQ(fx->On(n)[0].texture, engine->DefaultTexture) << n;
    }
    // The default texture counts as bound too, so a later bind with this record would not set it
    // again.
    EXPECT_EQ(p.TextureIndex, TextureAlreadyBound);
    EXPECT_EQ(p.NormalMapIndex, TextureAlreadyBound);

    std::int32_t glass = -1;
    TRecordingEffect* cube = Attach(9, "Glass", &glass);
    p = Record(glass);
    // No cube map has been loaded, so the index points at nothing and the default texture stands
    // in.
    p.CubeMapIndex = 3;
    BindEffectParams(*engine, &p, nullptr, false);
    ASSERT_EQ(cube->On("cubeMap").size(), 1u);
    EXPECT_EQ(cube->On("cubeMap")[0].texture, engine->DefaultTexture);
}

TEST_F(BinderTest, ParallaxLightTakesTheFirstPlace) {
    std::int32_t index = -1;
    TRecordingEffect* fx = Attach(4, "ParallaxNormalMappingPointLighting", &index);
    engine->LightSources.push_back(Source(TD3DVector(9, 9, 9), MakeColorValue(0, 0, 1, 1), true));
    engine->LightSources.push_back(
        Source(TD3DVector(1, 6, -2), MakeColorValue(1, 0.5f, 0, 1), true));
    // The places reverse the list order. The effect has one light, and it must be source 1, named
    // by the first place, and not the blue source 0 that heads the list.
    lights[0] = 1;
    lights[1] = 0;
    TEffectParams p = Record(index);
    p.Pairs[0] = D3DXVECTOR2(0.05f, -0.05f);
    BindEffectParams(*engine, &p, nullptr, false);
    ExpectNear(fx->Last("light.pos"), {1, 6, -2});
    ExpectNear(fx->Last("light.diffuse"), {1, 0.5f, 0, 1});
    ExpectNear(fx->Last("light.radius"), {25});
    ExpectNear(fx->Last("scaleBias"), {0.05f, -0.05f});
}

// A usable projector: its place, direction, matrices and texture, and its
// placement values as ambient, diffuse and specular colours and spot power.
TEST_F(BinderTest, ProjectorCodesReadTheProjector) {
    std::int32_t index = -1;
    TRecordingEffect* fx = Attach(3, "NormalMappingPointLightingProjected", &index);
    auto* projector = new TProjector();
    projector->Position = TD3DVector(0, 5, 0);
    projector->Direction = TD3DVector(0, -1, 0);
    projector->TextureIndex = AddTexture("slide");
    D3DXMatrixTranslation(&projector->View, 1, 2, 3);
    D3DXMatrixScaling(&projector->Projection, 2, 2, 2);
    // Three colours of four floats and then the power: 0 to 3 ambient, 4 to 7 diffuse, 8 to 11
    // specular, 12 the spot power 8.
    const float placement[13] = {0.1f, 0.1f, 0.1f, 1, 0.8f, 0.7f, 0.6f, 1, 1, 1, 1, 1, 8};
    std::memcpy(projector->Placement, placement, sizeof placement);
    engine->Projectors.push_back(projector);
    TEffectParams p = Record(index);
    p.ProjectorIndex = 0;
    D3DXMatrixTranslation(&p.World, 1, 0, 0);
    BindEffectParams(*engine, &p, nullptr, false);
    ExpectNear(fx->Last("gLight.posW"), {0, 5, 0});
    ExpectNear(fx->Last("gLight.dirW"), {0, -1, 0});
    // World, view and projection of the projector in that order: the moves 1, 0, 0 and 1, 2, 3 add
    // up to 2, 2, 3, and the scale of 2 makes them 4, 4, 6. Scaling before moving would leave 2,
    // 2, 3.
    ExpectNear(fx->Last("gLightWVP"), {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 4, 4, 6, 1});
    ASSERT_EQ(fx->On("gTex").size(), 1u);
    EXPECT_EQ(fx->On("gTex")[0].texture, TextureAt(projector->TextureIndex));
    ExpectNear(fx->Last("gLight.ambient"), {0.1f, 0.1f, 0.1f, 1});
    ExpectNear(fx->Last("gLight.diffuse"), {0.8f, 0.7f, 0.6f, 1});
    ExpectNear(fx->Last("gLight.spec"), {1, 1, 1, 1});
    ExpectNear(fx->Last("gLight.spotPower"), {8});
}
