// The mesh of an X model drawn through a device that logs its states: the
// opaque and translucent passes, the additive blend, the no-transparency
// switch, a material override, the states put back, the subset order, the
// effect techniques per pass, the tangent copy, and saving.
#include "modelfixture.h"

#include "engine3d/core/effectfile.h"
#include "engine3d/core/effectparams.h"
#include "engine3d/core/resources.h"
#include "tests/engine3d/binding/recordingeffect.h"

#include <QFile>
#include <QImage>

using namespace fixtures;

namespace {

// An effect that knows only the techniques it is given, runs one pass, and
// notes the technique of every Begin.
class TTechniqueEffect : public TRecordingEffect {
public:
    explicit TTechniqueEffect(std::vector<std::string> names) : names_(std::move(names)) {}
    D3DXHANDLE GetTechniqueByName(const char* name) override {
        // The handle is the address of the name's own characters, so SetTechnique can read it back
        // as a string. It stays valid because names_ is not changed after construction.
        for (const std::string& n : names_)
            if (n == name) return n.c_str();
        return nullptr;
    }
    HRESULT SetTechnique(D3DXHANDLE t) override {
        // A null handle is kept as an empty name, since a std::string must not be made from a null
        // pointer.
        current_ = t ? t : "";
        return S_OK;
    }
    HRESULT Begin(UINT* passes, DWORD) override {
        // Noted here and not in SetTechnique, so that a technique chosen but not begun leaves no
        // entry.
        Begun.push_back(current_);
        *passes = 1;
        return S_OK;
    }
    HRESULT BeginPass(UINT) override { return S_OK; }
    HRESULT EndPass() override {
        // With one pass to a Begin, a draw counts once its pass has ended.
        ++Draws;
        return S_OK;
    }
    HRESULT End() override { return S_OK; }
    std::vector<std::string> Begun;
    int Draws = 0;

private:
    std::vector<std::string> names_;
    std::string current_;
};

class MeshTest : public ModelTest {
protected:
    // A strip of one quad per alpha (subset i: alpha[i]) as a model, and its mesh.
    TD3DMesh& Strip(const std::vector<float>& alphas,
                    const std::vector<std::string>& textures = {}) {
        std::vector<XMaterial> materials;
        for (std::size_t i = 0; i < alphas.size(); ++i) {
            // A texture list shorter than the alphas leaves the remaining subsets without a
            // texture.
            XMaterial m = ColourMaterial(0xFFFFFFFF, i < textures.size() ? textures[i] : "");
            m.Diffuse[3] = alphas[i];
            materials.push_back(m);
        }
        WriteData("strip.x", XMeshFile(XStrip(materials)));
        // The meshes draw through the device they were made on: the logging one.
        if (!engine) {
            Start();
            LogDevice();
        }
        // The file name is the same for each strip, and a model asked for again by name is shared,
        // so a test that wants another strip runs TearDown and SetUp first.
        const std::int32_t index = AddObject("strip.x");
        EXPECT_GE(index, 0);
        return *ModelOf(index).Root->Mesh;
    }
    // The log of one draw, kept to the blend states, depth writes and draws.
    std::vector<std::string> Drawn(TD3DMesh& mesh, bool blend,
                                   const D3DMATERIAL9* material = nullptr,
                                   TEffectParams* params = nullptr) {
        // The cast holds because Strip has put the logging device into the engine; a mesh from
        // elsewhere would need LogDevice first.
        static_cast<TStateLogDevice*>(engine->Device)->DrawDetail = true;
        // Drops what loading and earlier draws have logged, so that the entries belong to this one
        // Render.
        CallLog().Clear();
        mesh.Render(blend, -1, -1, -1, -1, material, params);
        std::vector<std::string> out;
        for (const std::string& s : CallLog().Entries)
            if (s.rfind("Draw", 0) == 0 || s.find("BLEND") != std::string::npos ||
                s.find("ZWRITE") != std::string::npos)
                out.push_back(s);
        return out;
    }
};

// Quad i of a strip is drawn from index 6 i.
std::string Quad(int i) {
    // A quad is two triangles of three indices, so quad 2 reads "Draw 12 2": start index 12, two
    // triangles.
    return "Draw " + std::to_string(6 * i) + " 2";
}

TEST_F(MeshTest, PassesDrawOpaqueSubsetsFirstAndTranslucentOnesBlended) {
    // The numbers are D3DBLEND values: 5 is the source alpha and 6 its inverse, the usual
    // translucent mix. The 2 and 2 of the blended row are ONE and ONE, which adds the colours.
    const std::vector<std::string> pass1 = {"RS ALPHABLENDENABLE 1", "RS SRCBLEND 5",
                                            "RS DESTBLEND 6"};
    struct Case {
        const char* name;
        std::vector<float> alphas;
        bool blend, noTransparency;
        float overrideAlpha;  // 0: no override
        std::vector<std::string> log;
        bool transparent;
    } cases[] = {
        // clang-format off
        {"all opaque: one pass", {1, 1}, false, false, 0,
         {"RS ALPHABLENDENABLE 0", Quad(0), Quad(1)}, false},
        {"a translucent subset in pass 1", {1, 0.5f}, false, false, 0,
         {"RS ALPHABLENDENABLE 0", Quad(0), pass1[0], pass1[1], pass1[2], Quad(1)}, true},
        {"blended: opaque twice, additive, no depth writes", {1, 0.5f}, true, false, 0,
         {"RS ALPHABLENDENABLE 1", "RS SRCBLEND 2", "RS DESTBLEND 2", "RS ZWRITEENABLE 0",
          Quad(0), Quad(0), Quad(1)}, true},
        {"no transparency: each once", {1, 0.5f}, true, true, 0,
         {"RS ALPHABLENDENABLE 0", Quad(0), Quad(1)}, false},
        {"an opaque override", {0.5f, 0.5f}, false, false, 1,
         {"RS ALPHABLENDENABLE 0", Quad(0), Quad(1)}, false},
        {"a translucent override", {1, 1}, false, false, 0.5f,
         {"RS ALPHABLENDENABLE 0", pass1[0], pass1[1], pass1[2], Quad(0), Quad(1)}, true},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Named textures (not there) keep the subsets in their own order.
        TD3DMesh& mesh = Strip(c.alphas, {"0.bmp", "1.bmp"});
        // RenderOptions is a set of bits and RenderNoTransparency a bit's position, hence the
        // shift.
        engine->RenderOptions = c.noTransparency ? 1u << RenderNoTransparency : 0;
        D3DMATERIAL9 m = MaterialFromRGBA(1, 1, 1, c.overrideAlpha);
        // An override's alpha stands in for that of each subset: two subsets of 0.5 under an
        // override of 1 are drawn as opaque ones, in a single pass.
        EXPECT_EQ(Drawn(mesh, c.blend, c.overrideAlpha > 0 ? &m : nullptr), c.log);
        // Read after the draw because Render sets it: the alphas 1 and 0.5 give true normally, but
        // false when transparency is switched off.
        EXPECT_EQ(mesh.HasTransparent, c.transparent);
        TearDown();
        SetUp();
    }
}

TEST_F(MeshTest, AFixedFunctionDrawPutsEveryStateBack) {
    TD3DMesh& mesh = Strip({1, 0.5f});
    IDirect3DDevice9* d = engine->Device;
    // The values are ones a draw would hardly choose itself, such as the reference 77, so a state
    // reset to a default shows as well as one left changed. Blending starts off and depth writes
    // on, because the passes switch exactly these over.
    const std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> states = {
        {D3DRS_ALPHABLENDENABLE, FALSE},
        {D3DRS_ALPHATESTENABLE, FALSE},
        {D3DRS_ALPHAREF, 77},
        {D3DRS_ALPHAFUNC, D3DCMP_LESS},
        {D3DRS_SRCBLEND, D3DBLEND_ZERO},
        {D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR},
        {D3DRS_ZWRITEENABLE, TRUE},
        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR2}};
    const std::vector<std::tuple<DWORD, D3DTEXTURESTAGESTATETYPE, DWORD>> stages = {
        {0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR},
        {0, D3DTSS_ALPHAARG2, D3DTA_SPECULAR},
        {1, D3DTSS_ALPHAARG1, D3DTA_TFACTOR},
        {2, D3DTSS_ALPHAARG2, D3DTA_TFACTOR},
        {0, D3DTSS_COLOROP, D3DTOP_ADD},
        {0, D3DTSS_COLORARG1, D3DTA_TFACTOR},
        {0, D3DTSS_COLORARG2, D3DTA_SPECULAR},
        {0, D3DTSS_TEXCOORDINDEX, 3},
        {0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2},
        {1, D3DTSS_COLOROP, D3DTOP_SUBTRACT},
        {1, D3DTSS_TEXCOORDINDEX, 2},
        {2, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT1},
        {2, D3DTSS_TEXCOORDINDEX, 1}};
    for (const auto& [s, v] : states) d->SetRenderState(s, v);
    for (const auto& [stage, t, v] : stages) d->SetTextureStageState(stage, t, v);
    // The states are set once, before both draws, so the blended draw starts from what the plain
    // one put back. The strip has an opaque and a translucent subset, which makes both passes run.
    for (bool blend : {false, true}) {
        mesh.Render(blend, -1, -1, -1, -1, nullptr, nullptr);
        for (const auto& [s, v] : states) {
            DWORD got = 0;
            d->GetRenderState(s, &got);
            EXPECT_EQ(got, v) << "render state " << s << (blend ? " blended" : "");
        }
        for (const auto& [stage, t, v] : stages) {
            DWORD got = 0;
            d->GetTextureStageState(stage, t, &got);
            EXPECT_EQ(got, v) << "stage " << stage << " state " << t;
        }
    }
}

TEST_F(MeshTest, SubsetsAreDrawnInTheOrderOfTheirTextureNames) {
    QImage white(2, 2, QImage::Format_RGB32);
    white.fill(Qt::white);
    std::filesystem::create_directories(folder / "Textures");
    for (const char* name : {"b.bmp", "a.bmp"})
        white.save(QString::fromStdString((folder / "Textures" / name).string()), "BMP");
    TD3DMesh& mesh = Strip({1, 1, 1}, {"b.bmp", "a.bmp", ""});
    // The names stay in material order and just the drawing order is sorted: the empty name comes
    // before "a.bmp" and that before "b.bmp", so the subsets 2, 1, 0 are drawn.
    EXPECT_EQ(mesh.TextureNames, (TShortStringArray{"b.bmp", "a.bmp", ""}));
    EXPECT_GE(mesh.TextureIndices[0], 0);
    EXPECT_GE(mesh.TextureIndices[1], 0);
    // A subset without a texture name has the index -1.
    EXPECT_EQ(mesh.TextureIndices[2], -1);
    EXPECT_EQ(Drawn(mesh, false),
              (std::vector<std::string>{"RS ALPHABLENDENABLE 0", Quad(2), Quad(1), Quad(0)}));
}

TEST_F(MeshTest, EachPassChoosesItsTechniqueByName) {
    struct Case {
        const char* name;
        std::vector<std::string> techniques;
        bool blend;
        std::vector<std::string> begun;
    } cases[] = {
        {"plain, then its Trans twin", {"Lit", "LitTrans"}, false, {"Lit", "LitTrans"}},
        {"no twin: the plain name", {"Lit"}, false, {"Lit", "Lit"}},
        {"blended: the twin from pass 0", {"Lit", "LitTrans"}, true, {"LitTrans", "LitTrans"}},
    };
    // Each pass begins the effect once, so Begun holds two names in pass order. Unlike the
    // fixed-function blended draw, which draws an opaque subset twice, the effect draws it once in
    // either mode.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TD3DMesh& mesh = Strip({1, 0.5f});
        auto* fx = new TTechniqueEffect(c.techniques);
        engine->Effects.push_back(new TEffectFile(fx, 2, "Lit"));
        // Drops the test's own reference. The engine's entry keeps the effect alive, so fx can
        // still be read below, as long as that happens before TearDown.
        fx->Release();
        TEffectParams params{};
        // The effect was appended just now, so its index is the last one.
        params.EffectIndex = std::int32_t(engine->Effects.size()) - 1;
        params.Technique = "Lit";
        EXPECT_EQ(mesh.Render(c.blend, -1, -1, -1, -1, nullptr, &params), 8);
        EXPECT_EQ(fx->Begun, c.begun);
        EXPECT_EQ(fx->Draws, 2);  // each subset once, in its own pass
        EXPECT_TRUE(mesh.HasTransparent);
        TearDown();
        SetUp();
    }
}

TEST_F(MeshTest, TangentsFollowTheWishAndTheDevice) {
    TD3DMesh& mesh = Strip({1});
    EXPECT_TRUE(mesh.SetTangents(true));
    ASSERT_TRUE(mesh.HasTangents);
    // Kept to compare with later: a second SetTangents(true) that rebuilt the copy would show as
    // another pointer.
    ID3DXMesh* copy = mesh.Mesh;
    // The tangent copy's vertices take 52 bytes against 32 in the plain mesh, so the size tells
    // which of the two is in use.
    EXPECT_EQ(copy->GetNumBytesPerVertex(), 52u);
    EXPECT_NE(mesh.TangentDecl, nullptr);
    EXPECT_TRUE(mesh.SetTangents(true));  // again: nothing changes
    EXPECT_EQ(mesh.Mesh, copy);
    // A device reset builds the copy again.
    mesh.InvalidateDeviceObjects();
    EXPECT_EQ(mesh.Mesh, nullptr);
    // The flag outlives the freed mesh, and the restored mesh has its tangents again without
    // another SetTangents call.
    EXPECT_TRUE(mesh.HasTangents);
    mesh.RestoreDeviceObjects();
    ASSERT_NE(mesh.Mesh, nullptr);
    EXPECT_EQ(mesh.Mesh->GetNumBytesPerVertex(), 52u);
    EXPECT_TRUE(mesh.SetTangents(false));
    EXPECT_FALSE(mesh.HasTangents);
    EXPECT_EQ(mesh.Mesh->GetNumBytesPerVertex(), 32u);
    EXPECT_EQ(mesh.TangentDecl, nullptr);
    TearDown();
    SetUp();

    // Without MODULATE2X no copy is made, and the switch still succeeds.
    settings.caps.TextureOpCaps &= ~DWORD(D3DTEXOPCAPS_MODULATE2X);
    // Strip starts the engine here, so the capability has to be cleared before this call.
    TD3DMesh& plain = Strip({1});
    EXPECT_TRUE(plain.SetTangents(true));
    // The result of SetTangents does not tell whether there are tangents; HasTangents does.
    EXPECT_FALSE(plain.HasTangents);
    EXPECT_EQ(plain.Mesh->GetNumBytesPerVertex(), 32u);
}

TEST_F(MeshTest, SavingWritesABinaryFileOfTheUnscaledMesh) {
    TD3DMesh& mesh = Strip({1, 0.5f});
    // Taken before the scaling, as the source mesh itself is scaled.
    const std::vector<TD3DVector> original = Positions(mesh.SourceMesh);
    // A different factor for each axis, so that a scale left in the file or undone on the wrong
    // axis moves the vertices.
    ASSERT_TRUE(mesh.SetScale(D3DVECTOR{2, 3, 4}));
    // Saved into the Data folder because Load below finds the model there by its bare name.
    const std::string path = (folder / "Data" / "saved.x").string();
    ASSERT_TRUE(mesh.SaveToFile(path));
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // An X file starts with a 16-byte header: the magic "xof ", the version "0303", the format
    // "bin " and the float size, which is not compared here.
    EXPECT_EQ(file.read(16).left(12), QByteArray("xof 0303bin "));
    TD3DMesh again;
    ASSERT_TRUE(SUCCEEDED(again.Load("saved.x", 0)));
    const std::vector<TD3DVector> read = Positions(again.SourceMesh);
    ASSERT_EQ(read.size(), original.size());
    for (std::size_t i = 0; i < read.size(); ++i)
        EXPECT_LT(VecLength(read[i] - original[i]), 1e-5f);
    ASSERT_EQ(again.Materials.size(), 2u);
    // Material 1 is the translucent one, so its alpha shows that the materials are written too,
    // and in their order.
    EXPECT_FLOAT_EQ(again.Materials[1].Diffuse.a, 0.5f);
    TearDown();
    SetUp();

    // More materials than the writer takes: nothing is written.
    TD3DMesh& many = Strip(std::vector<float>(1002, 1.0f));
    EXPECT_EQ(many.NumMaterials, 1002u);
    const std::string none = (folder / "none.x").string();
    EXPECT_FALSE(many.SaveToFile(none));
    // A refused save must not leave an empty or partial file behind, so the path is checked as
    // well as the result.
    EXPECT_FALSE(std::filesystem::exists(none));
}

}  // namespace
