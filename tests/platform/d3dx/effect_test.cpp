/*
 * Drives effects through their whole cycle on a null device: parameters are set by handle or name,
 * a technique is chosen, and Begin, BeginPass, EndPass and End run in that order. What a pass did
 * is read back from the device, either as render and sampler states or as uniforms of the program
 * it made current. The fixture creates one effect from a file for each test; two tests also
 * compile short effects from text. Those reach the same device, so the same uniform helper works
 * for them.
 */
#include "platform/d3dx/d3dx9effect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "nulldevice.h"

namespace {

// Owns the effect for one test. Each test gets a newly created one, so values and the current
// technique never carry over.
class EffectTest : public NullDeviceTest {
protected:
    void SetUp() override {
        // The base set-up has to run first, because creating the effect needs its device.
        NullDeviceTest::SetUp();
        std::string path = std::string(REDUDE_SOURCE_DIR) + "/tests/platform/d3dx/fixtures/lights.fx";
        ID3DXBuffer* errors = nullptr;
        ASSERT_EQ(D3DXCreateEffectFromFileA(dev, path.c_str(), nullptr, nullptr, D3DXFX_NOT_CLONEABLE, nullptr, &fx,
                                            &errors),
                  D3D_OK);
        EXPECT_EQ(errors, nullptr);
    }
    void TearDown() override {
        if (fx) {
            // Expecting zero catches a reference that a test or the effect itself failed to give
            // back. The effect must go before the base class takes down the device it was made on.
            EXPECT_EQ(fx->Release(), 0u);
        }
        NullDeviceTest::TearDown();
    }
    // What the program of the current pass holds for a uniform.
    std::vector<float> Uniform(const char* name, UINT n) {
        IDirect3DProgram9* prog = nullptr;
        EXPECT_EQ(dev->GetProgram(&prog), D3D_OK);
        // The filler value makes a uniform that was never written easy to tell from one that holds
        // zeros.
        std::vector<float> v(n, -999.0f);
        if (!prog) return v;
        INT loc = prog->GetUniformLocation(name);
        EXPECT_TRUE(prog->GetFloats(loc, v.data(), n)) << name;
        // GetProgram hands out a reference, and it has to be returned or the program would outlive
        // its effect.
        prog->Release();
        return v;
    }
    ID3DXEffect* fx = nullptr;
};

}  // namespace

TEST_F(EffectTest, ParametersByNameMembersAndElements) {
    D3DXHANDLE ambient = fx->GetParameterByName(nullptr, "material.ambient");
    ASSERT_NE(ambient, nullptr);
    D3DXHANDLE lights = fx->GetParameterByName(nullptr, "lights");
    D3DXHANDLE l1 = fx->GetParameterElement(lights, 1);
    ASSERT_NE(l1, nullptr);
    EXPECT_EQ(fx->GetParameterElement(lights, 2), nullptr);
    // With a parent handle, the name is looked up below that element. The full path from the top
    // must give the very same handle, so either way of naming a member reaches the same value.
    D3DXHANDLE dir = fx->GetParameterByName(l1, "dir");
    ASSERT_NE(dir, nullptr);
    EXPECT_EQ(dir, fx->GetParameterByName(nullptr, "lights[1].dir"));
    EXPECT_EQ(fx->GetParameterByName(nullptr, "material.colour"), nullptr);
    EXPECT_EQ(fx->GetParameterByName(nullptr, "gLight.posW"), nullptr);

    const float colour[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    // Sizes are in bytes: 16 for four floats here, 12 for the three of the direction.
    EXPECT_EQ(fx->SetValue(ambient, colour, 16), D3D_OK);
    const float d[3] = {0, -1, 0};
    EXPECT_EQ(fx->SetValue(dir, d, 12), D3D_OK);
    EXPECT_EQ(fx->SetFloat("time", 2.5f), D3D_OK);  // a name stands for a handle
    EXPECT_EQ(fx->SetBool("useTexture", FALSE), D3D_OK);
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 1, 2, 3);
    EXPECT_EQ(fx->SetMatrix("worldMatrix", &m), D3D_OK);
    // Failing calls change nothing.
    EXPECT_EQ(fx->SetFloat(nullptr, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(fx->SetMatrix(ambient, &m), D3DERR_INVALIDCALL);
    EXPECT_EQ(fx->SetFloat(lights, 1), D3DERR_INVALIDCALL);

    float back[4] = {};
    EXPECT_EQ(fx->GetValue(ambient, back, 16), D3D_OK);
    // The last component is still 0.4, so the refused SetMatrix on this handle wrote nothing.
    EXPECT_FLOAT_EQ(back[3], 0.4f);
    float t = 0;
    fx->GetFloat("time", &t);
    EXPECT_FLOAT_EQ(t, 2.5f);
    // Starts as the opposite of the expected value, so a call that wrote nothing would be noticed.
    BOOL b = TRUE;
    fx->GetBool("useTexture", &b);
    EXPECT_FALSE(b);
    D3DXPARAMETER_DESC desc;
    ASSERT_EQ(fx->GetParameterDesc(lights, &desc), D3D_OK);
    EXPECT_EQ(desc.Elements, 2u);
    EXPECT_EQ(desc.Class, D3DXPC_STRUCT);
}

TEST_F(EffectTest, TechniquesPassesAndValuesReachTheProgram) {
    EXPECT_EQ(fx->GetTechniqueByName("Missing"), nullptr);
    // A lookup that finds nothing gives null, and passing that on is refused instead of clearing
    // the technique.
    EXPECT_EQ(fx->SetTechnique(fx->GetTechniqueByName("Missing")), D3DERR_INVALIDCALL);
    EXPECT_EQ(fx->SetTechnique("glow"), D3DERR_INVALIDCALL);  // names are case-sensitive
    D3DXHANDLE glow = fx->GetTechniqueByName("Glow");
    ASSERT_NE(glow, nullptr);
    ASSERT_EQ(fx->SetTechnique(glow), D3D_OK);
    EXPECT_EQ(fx->GetCurrentTechnique(), glow);

    const float diffuse[4] = {0.5f, 0.25f, 1, 1};
    // Set before Begin, while no program is current, so the value has to be kept by the effect and
    // uploaded when the pass starts.
    fx->SetValue("lights[1].diffuse", diffuse, 16);
    UINT passes = 0;
    ASSERT_EQ(fx->Begin(&passes, 0), D3D_OK);
    EXPECT_EQ(passes, 2u);
    ASSERT_EQ(fx->BeginPass(0), D3D_OK);
    EXPECT_EQ(Uniform("lights[1].diffuse", 4), (std::vector<float>{0.5f, 0.25f, 1, 1}));
    EXPECT_EQ(Uniform("globalAmbient", 4), (std::vector<float>{0.1f, 0.1f, 0.1f, 1}));  // initial value
    // Starts at 1 so that the 0 set by the pass can only have come from the device.
    DWORD z = 1;
    dev->GetRenderState(D3DRS_ZWRITEENABLE, &z);
    EXPECT_EQ(z, 0u);
    // A value changed inside the pass reaches the next draw.
    const float emissive[4] = {1, 0, 0, 1};
    fx->SetValue(fx->GetParameterByName(nullptr, "material.emissive"), emissive, 16);
    EXPECT_EQ(Uniform("material.emissive", 4), (std::vector<float>{1, 0, 0, 1}));
    EXPECT_EQ(fx->BeginPass(1), D3DERR_INVALIDCALL);  // the first is still open
    ASSERT_EQ(fx->EndPass(), D3D_OK);
    ASSERT_EQ(fx->BeginPass(1), D3D_OK);
    DWORD blend = 0, src = 0;
    dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
    dev->GetRenderState(D3DRS_SRCBLEND, &src);
    EXPECT_EQ(blend, 1u);
    EXPECT_EQ(src, DWORD(D3DBLEND_ONE));
    // The value set during the first pass belongs to the effect and not to that pass, so the
    // second one gets it as well.
    EXPECT_EQ(Uniform("material.emissive", 4), (std::vector<float>{1, 0, 0, 1}));
    ASSERT_EQ(fx->EndPass(), D3D_OK);
    EXPECT_EQ(fx->BeginPass(2), D3DERR_INVALIDCALL);
    dev->SetRenderState(D3DRS_FOGENABLE, TRUE);  // the caller's own change, inside Begin and End
    ASSERT_EQ(fx->End(), D3D_OK);
    DWORD fog = 0;
    dev->GetRenderState(D3DRS_FOGENABLE, &fog);
    EXPECT_EQ(fog, 1u);  // kept: End puts back only what the passes set
    // End puts back what the passes changed, and the fixed-function pipeline.
    dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
    dev->GetRenderState(D3DRS_ZWRITEENABLE, &z);
    EXPECT_EQ(blend, 0u);
    EXPECT_EQ(z, 1u);
    // Starts as a non-null pointer, so the null checked below proves that the device wrote it: no
    // program is left current after End.
    IDirect3DProgram9* prog = reinterpret_cast<IDirect3DProgram9*>(1);
    dev->GetProgram(&prog);
    EXPECT_EQ(prog, nullptr);

    // Samplers get their stage, and their pass states.
    ASSERT_EQ(fx->SetTechnique("Solid"), D3D_OK);
    // The flag tells Begin not to save device state, so this run makes no check on what End puts
    // back.
    ASSERT_EQ(fx->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
    EXPECT_EQ(passes, 1u);
    ASSERT_EQ(fx->BeginPass(0), D3D_OK);
    DWORD filter = 0;
    dev->GetSamplerState(0, D3DSAMP_MINFILTER, &filter);
    EXPECT_EQ(filter, DWORD(D3DTEXF_POINT));
    // A sampler uniform holds the number of its texture unit. It is 0 here, the same stage whose
    // filter state was read above.
    EXPECT_EQ(Uniform("colorMapTexture", 1)[0], 0.0f);
    fx->EndPass();
    fx->End();
}

TEST_F(EffectTest, ErrorsComeBackInTheBuffer) {
    // The bad value stands on the third line of the text, which is why the message says 3. Text
    // from memory has no file name, so the message uses the word memory in its place.
    const char* bad = "param float x;\ntechnique T {\n pass P { vertex = V; fragment = F; ZEnable = maybe; }\n}\n";
    ID3DXEffect* e = nullptr;
    ID3DXBuffer* errors = nullptr;
    EXPECT_EQ(D3DXCreateEffect(dev, bad, UINT(std::strlen(bad)), nullptr, nullptr, 0, nullptr, &e, &errors), E_FAIL);
    EXPECT_EQ(e, nullptr);
    ASSERT_NE(errors, nullptr);
    std::string text(static_cast<const char*>(errors->GetBufferPointer()));
    EXPECT_NE(text.find("memory(3): error: unknown value 'maybe'"), std::string::npos) << text;
    errors->Release();
    // A file that cannot be found has its own code, different from the E_FAIL of text that does
    // not compile.
    EXPECT_EQ(D3DXCreateEffectFromFileA(dev, "/nonexistent/none.fx", nullptr, nullptr, 0, nullptr, &e, &errors),
              D3DERR_NOTFOUND);
    EXPECT_EQ(e, nullptr);
}

// A terms stage's outputs are the effect's to set: the program's setters
// fail, and on the null device (which works nothing out) they reach the
// program as zeros, the pass going on as usual.
TEST_F(EffectTest, TermsOutputsAreWorkedOutNotSet) {
    // One stage output feeds the vertex stage and the other the fragment stage, so both have to
    // arrive as uniforms of the linked program.
    const char* text =
        "param vec4 a;\n"
        "terms T { out vec4 tA[2]; void main() { tA[0] = a * 2.0; tA[1] = a; } }\n"
        "vertex V { void main() { gl_Position = tA[0]; } }\n"
        "fragment F { out vec4 c; void main() { c = tA[1]; } }\n"
        "technique X { pass { vertex = V; fragment = F; } }\n";
    ID3DXEffect* e = nullptr;
    ASSERT_EQ(D3DXCreateEffect(dev, text, UINT(std::strlen(text)), nullptr, nullptr, 0, nullptr, &e, nullptr), D3D_OK);
    const float v[4] = {1, 2, 3, 4};
    EXPECT_EQ(e->SetValue("a", v, 16), D3D_OK);
    // The refusal has to hold for each way in: the whole array or one element, by raw bytes,
    // single float, float array or vector.
    EXPECT_EQ(e->SetValue("tA", v, 16), D3DERR_INVALIDCALL);
    EXPECT_EQ(e->SetValue("tA[1]", v, 16), D3DERR_INVALIDCALL);
    EXPECT_EQ(e->SetFloat("tA[0]", 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(e->SetFloatArray("tA", v, 4), D3DERR_INVALIDCALL);
    const D3DXVECTOR4 v4(1, 2, 3, 4);
    EXPECT_EQ(e->SetVector("tA[0]", &v4), D3DERR_INVALIDCALL);
    UINT passes = 0;
    ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
    ASSERT_EQ(e->BeginPass(0), D3D_OK);
    // The helper asks the device for its current program, which now belongs to this effect and not
    // to the fixture's. The ordinary parameter still arrives with its value.
    EXPECT_EQ(Uniform("a", 4), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(Uniform("tA[1]", 4), (std::vector<float>{0, 0, 0, 0}));
    e->EndPass();
    e->End();
    EXPECT_EQ(e->Release(), 0u);
}
