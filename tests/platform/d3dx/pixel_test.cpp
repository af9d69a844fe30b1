// D3DX drawing judged by its pixels on the OpenGL device: mesh subsets,
// effect parameters reaching the shader, sprites and text. Skips where no GL
// 3.3 core context can be made; runs under xvfb-run with Mesa's llvmpipe.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/d3dx/d3dx9effect.h"
#include "platform/d3dx/d3dx9mesh.h"
#include "platform/d3dx/d3dx9sprite.h"
#include "platform/d3dx/d3dx9tex.h"
#include "platform/d3dx/dxuttext.h"
#include "tests/platform/d3d9/devicetestutil.h"

using namespace d3d9test;

namespace {

// Clip-space x from -0.9 to -0.1 lands on about pixels 3 to 29 and 0.1 to 0.9 on 35 to 61, so
// columns 16 and 48 lie well inside the left and right quads. The Show function in the terms test
// has this width written into its GLSL as 64, so the two must change together.
constexpr UINT kSize = 64;

// Opens a GL device for each test with lighting, depth testing and culling off and identity
// transforms, so that clip-space positions and vertex colours reach the back buffer unaltered.
// Tests draw into it, read it back as an Image and compare single pixels.
class D3DXPixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!GLAvailable()) GTEST_SKIP() << "no OpenGL 3.3 core context here";
        dev = MakeDevice("gl", kSize, kSize, &d3d);
        ASSERT_NE(dev, nullptr);
        dev->SetRenderState(D3DRS_LIGHTING, FALSE);
        dev->SetRenderState(D3DRS_ZENABLE, FALSE);
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        D3DMATRIX id = Identity();
        dev->SetTransform(D3DTS_WORLD, &id);
        dev->SetTransform(D3DTS_VIEW, &id);
        dev->SetTransform(D3DTS_PROJECTION, &id);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    }
    void TearDown() override {
        // TearDown also runs after SetUp has skipped or failed, when either pointer may still be
        // null. The device's count reaches zero only if the test has released its meshes,
        // textures, effects, sprites and fonts.
        if (dev) {
            EXPECT_EQ(dev->Release(), 0u);
        }
        if (d3d) d3d->Release();
    }
    // Two quads side by side in clip space: the left one of attribute 0, the
    // right one of attribute 1, each with its own vertex colour.
    ID3DXMesh* TwoQuads(DWORD fvf) {
        // Four faces and eight vertices, as the quads share none. The caller owns the mesh and
        // must release it before TearDown.
        ID3DXMesh* m = nullptr;
        EXPECT_EQ(D3DXCreateMeshFVF(4, 8, D3DXMESH_MANAGED, fvf, dev, &m), D3D_OK);
        struct V {
            float x, y, z;
            D3DCOLOR c;
            float u, v;
        };
        std::vector<V> verts;
        for (int q = 0; q < 2; ++q) {
            float x0 = q ? 0.1f : -0.9f, x1 = q ? 0.9f : -0.1f;
            D3DCOLOR c = q ? 0xFF00FF00 : 0xFFFF0000;
            verts.push_back({x0, 0.9f, 0.5f, c, 0, 0});
            verts.push_back({x1, 0.9f, 0.5f, c, 1, 0});
            verts.push_back({x0, -0.9f, 0.5f, c, 0, 1});
            verts.push_back({x1, -0.9f, 0.5f, c, 1, 1});
        }
        // The source struct holds colour and texture coordinates whatever the fvf, so the vertices
        // are copied part by part at the mesh's own stride. Position takes bytes 0 to 11 and a
        // colour follows at 12. Texture coordinates are the last 8 bytes, which puts them at 12 in
        // a 20-byte vertex without colour and at 16 in a 24-byte one with it.
        UINT stride = m->GetNumBytesPerVertex();
        void* p;
        m->LockVertexBuffer(0, &p);
        for (std::size_t i = 0; i < verts.size(); ++i) {
            auto* dst = static_cast<std::uint8_t*>(p) + i * stride;
            std::memcpy(dst, &verts[i], 12);
            if (fvf & D3DFVF_DIFFUSE) std::memcpy(dst + 12, &verts[i].c, 4);
            if (fvf & D3DFVF_TEX1) std::memcpy(dst + stride - 8, &verts[i].u, 8);
        }
        m->UnlockVertexBuffer();
        // Two triangles a quad, sharing the edge between its second and third vertex. The second
        // quad repeats the pattern with 4 added.
        const WORD idx[] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
        m->LockIndexBuffer(0, &p);
        std::memcpy(p, idx, sizeof(idx));
        m->UnlockIndexBuffer();
        DWORD* attr;
        m->LockAttributeBuffer(0, &attr);
        // One attribute per face: faces 0 and 1 make up the left quad, 2 and 3 the right.
        attr[0] = attr[1] = 0;
        attr[2] = attr[3] = 1;
        m->UnlockAttributeBuffer();
        return m;
    }

    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* dev = nullptr;
};

}  // namespace

TEST_F(D3DXPixelTest, DrawSubsetDrawsOnlyItsSubset) {
    ID3DXMesh* m = TwoQuads(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    // The unsorted mesh has to go first, because the sort changes this same mesh in place and
    // gives it the attribute table that the second round draws from.
    for (bool table : {false, true}) {
        SCOPED_TRACE(table ? "attribute table" : "attribute buffer");
        if (table) {
            ASSERT_EQ(m->OptimizeInplace(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr), D3D_OK);
        }
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        dev->BeginScene();
        ASSERT_EQ(m->DrawSubset(1), D3D_OK);
        ASSERT_EQ(m->DrawSubset(7), D3D_OK);  // no such subset: nothing
        dev->EndScene();
        Image img = ReadBackBuffer(dev);
        EXPECT_EQ(img.at(48, 32) & 0xFFFFFF, 0x00FF00u);  // right quad, subset 1
        EXPECT_EQ(img.at(16, 32) & 0xFFFFFF, 0x000000u);  // left quad not drawn
        dev->BeginScene();
        // Drawn without a clear in between. Red on the left now shows that the black read there
        // before meant an undrawn subset and not a quad that could not be seen.
        m->DrawSubset(0);
        dev->EndScene();
        img = ReadBackBuffer(dev);
        EXPECT_EQ(img.at(16, 32) & 0xFFFFFF, 0xFF0000u);
    }
    m->Release();
}

TEST_F(D3DXPixelTest, EffectParametersReachTheShader) {
    std::string path = std::string(REDUDE_SOURCE_DIR) + "/tests/platform/d3dx/fixtures/lights.fx";
    ID3DXEffect* fx = nullptr;
    ID3DXBuffer* errors = nullptr;
    HRESULT hr = D3DXCreateEffectFromFileA(dev, path.c_str(), nullptr, nullptr, D3DXFX_NOT_CLONEABLE, nullptr, &fx,
                                           &errors);
    ASSERT_EQ(hr, D3D_OK) << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    ID3DXMesh* m = TwoQuads(D3DFVF_XYZ | D3DFVF_TEX1);
    D3DMATRIX id = Identity();
    // The identity matrix lets the quads' clip-space positions through as they are.
    fx->SetMatrix("worldViewProjectionMatrix", static_cast<const D3DXMATRIX*>(&id));
    const float white[4] = {1, 1, 1, 1}, green[4] = {0, 1, 0, 1}, blue[4] = {0, 0, 1, 1};
    fx->SetValue("material.diffuse", white, 16);
    // Looks the parameter up in three steps: the array by name, its element 1, then the member
    // inside that element. The handle is kept so that the same member can be set again during the
    // pass.
    D3DXHANDLE light1 = fx->GetParameterByName(fx->GetParameterElement(fx->GetParameterByName(nullptr, "lights"), 1),
                                               "diffuse");
    ASSERT_NE(light1, nullptr);
    fx->SetValue(light1, green, 16);
    fx->SetBool("useTexture", FALSE);
    ASSERT_EQ(fx->SetTechnique("Solid"), D3D_OK);
    UINT passes = 0;
    dev->BeginScene();
    ASSERT_EQ(fx->Begin(&passes, 0), D3D_OK);
    ASSERT_EQ(fx->BeginPass(0), D3D_OK);
    m->DrawSubset(0);
    fx->SetValue(light1, blue, 16);  // changed inside the pass: the next draw sees it
    // Parameters set between BeginPass and EndPass reach the device only on CommitChanges; without
    // it the right quad would be drawn green like the left.
    fx->CommitChanges();
    m->DrawSubset(1);
    fx->EndPass();
    fx->End();
    dev->EndScene();
    Image img = ReadBackBuffer(dev);
    // With a white material the expected pixels are the light's own colours: green from before the
    // first draw, blue from the change inside the pass.
    EXPECT_EQ(img.at(16, 32) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(img.at(48, 32) & 0xFFFFFF, 0x0000FFu);
    m->Release();
    EXPECT_EQ(fx->Release(), 0u);

    // A stage that does not compile reports the compiler's words.
    const char* broken =
        "param float x;\nvertex V { void main() { gl_Position = vec4(x); } }\n"
        "fragment F { out vec4 c; void main() { c = undefinedThing; } }\n"
        "technique T { pass { vertex = V; fragment = F; } }\n";
    ASSERT_EQ(D3DXCreateEffect(dev, broken, UINT(std::strlen(broken)), nullptr, nullptr, 0, nullptr, &fx, &errors),
              E_FAIL);
    ASSERT_NE(errors, nullptr);
    std::string text(static_cast<const char*>(errors->GetBufferPointer()));
    // The undeclared name occurs only in the fragment stage's source, so finding it in the buffer
    // shows that the compiler's message was passed on.
    EXPECT_NE(text.find("undefinedThing"), std::string::npos) << text;
    errors->Release();
}

TEST_F(D3DXPixelTest, SpriteAndTextLandWhereAskedInTheirColour) {
    ID3DXSprite* sprite = nullptr;
    ASSERT_EQ(D3DXCreateSprite(dev, &sprite), D3D_OK);
    IDirect3DTexture9* tex = nullptr;
    ASSERT_EQ(D3DXCreateTexture(dev, 8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
    D3DLOCKED_RECT lr;
    tex->LockRect(0, &lr, nullptr, 0);
    std::vector<std::uint32_t> texels(64, 0xFFFFFFFF);
    // These texels are white with zero alpha, so if blending were off they would show as a red row
    // in the first sprite.
    for (int x = 0; x < 8; ++x) texels[std::size_t(7 * 8 + x)] = 0x00FFFFFF;  // a transparent last row
    D3DXWriteTexels(D3DFMT_A8R8G8B8, texels.data(), 8, 8, lr.pBits, lr.Pitch);
    tex->UnlockRect(0);
    dev->BeginScene();
    ASSERT_EQ(sprite->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
    D3DXVECTOR3 pos(10, 20, 0);
    ASSERT_EQ(sprite->Draw(tex, nullptr, nullptr, &pos, 0xFFFF0000), D3D_OK);
    // A 4 x 4 piece with its centre at (2, 2) placed on (40, 10) covers columns 38 to 41 and rows
    // 8 to 11. The checks below read its two opposite corners and the pixel just past the second
    // one.
    RECT half{0, 0, 4, 4};
    D3DXVECTOR3 centre(2, 2, 0), at(40, 10, 0);
    ASSERT_EQ(sprite->Draw(tex, &half, &centre, &at, 0xFF0000FF), D3D_OK);
    // Ends this batch before the text helper starts its own on the same sprite.
    sprite->End();

    ID3DXFont* font = nullptr;
    ASSERT_EQ(D3DXCreateFontA(dev, 15, 0, FW_BOLD, 1, FALSE, 1, 0, 0, 0, "Arial", &font), D3D_OK);
    {
        // The block ends the helper's life before the font and sprite it was given are released.
        CDXUTTextHelper text(font, sprite, 15);
        text.Begin();
        text.SetForegroundColor(D3DXCOLOR(1, 1, 0, 1));
        text.SetInsertionPos(4, 40);
        text.DrawTextLine("WWW");
        text.End();
    }
    dev->EndScene();
    Image img = ReadBackBuffer(dev);
    // The 8 x 8 texture at (10, 20) covers columns 10 to 17 and rows 20 to 27. Its white texels
    // take the red passed to Draw. The first two checks are the outermost opaque corners, the next
    // two the pixels just outside on either side.
    EXPECT_EQ(img.at(10, 20) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(img.at(17, 26) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(img.at(9, 20) & 0xFFFFFF, 0u);
    EXPECT_EQ(img.at(18, 20) & 0xFFFFFF, 0u);
    EXPECT_EQ(img.at(12, 27) & 0xFFFFFF, 0u);  // the transparent row
    EXPECT_EQ(img.at(38, 8) & 0xFFFFFF, 0x0000FFu);  // centred on (40, 10)
    EXPECT_EQ(img.at(41, 11) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(img.at(42, 12) & 0xFFFFFF, 0u);
    // The text: yellow pixels inside its line, none above or left of it.
    int yellow = 0, elsewhere = 0;
    for (UINT y = 0; y < kSize; ++y)
        for (UINT x = 0; x < kSize; ++x) {
            // The thresholds leave room for softened glyph edges and still shut out the red and
            // blue sprites, which lack green. The line starts at (4, 40) and is 15 high; rows up
            // to 57 are accepted, three more than that.
            bool lit = img.r(x, y) > 128 && img.g(x, y) > 128 && img.b(x, y) < 64;
            bool inside = x >= 4 && y >= 40 && y < 58;
            (inside ? yellow : elsewhere) += lit;
        }
    EXPECT_GT(yellow, 20);
    EXPECT_EQ(elsewhere, 0);
    font->Release();
    tex->Release();
    sprite->Release();
}

// Values a terms stage works out reach the fragment stage with the very bits
// a vertex stage of the same expressions hands on flat: cosines, a
// normalised axis, products and a sum of products, for a spot and a point
// light, with the parameters changed between draws, inside a pass, and back
// to a set seen before; more of them than one transform feedback buffer
// catches. Each pixel shows bytes of one of the values.
TEST_F(D3DXPixelTest, TermsReachTheFragmentStageAsAVertexStageHandsThemOn) {
    // Terms is the one function that both techniques run, once in a terms stage and once in a
    // vertex stage. It fills 18 vec4, 72 floats, and Show spreads them over the picture. Pixel
    // (10, 2) has index 10 + 64 * 1 = 74, which wraps to 2, so it shows the low three bytes of
    // t[0].z, and (10, 3) shows the top byte. A row pair starts 8 values before the pair ahead of
    // it, so nine pairs bring the whole 72 past a quad about 25 columns wide.
    const char* text = R"(
        struct Light { vec3 dir; vec4 colour; float inner; float outer; };
        param Light lights[2];
        param vec4 material;
        param vec4 ambient;
        common {
            void Terms(out vec4 t[18]) {
                for (int i = 0; i < 2; ++i) {
                    float outer = lights[i].outer;
                    t[i] = vec4(cos(0.5 * outer), cos(0.5 * clamp(lights[i].inner, 0.0, outer)),
                                outer > 0.0 ? 1.0 : 0.0, 0.0);
                    vec3 d = lights[i].dir;
                    t[2 + i] = vec4(dot(d, d) > 1e-12 ? normalize(d) : vec3(0.0), 0.0);
                    t[4 + i] = lights[i].colour * material + ambient * material.a;
                }
                // More than one buffer of llvmpipe's catches (16 vec4).
                for (int k = 6; k < 18; ++k) t[k] = t[k - 6] * lights[k % 2].colour.x + vec4(float(k));
            }
            // The bytes of one value by pixel: the low three in even rows, the top one in odd.
            vec4 Show(vec4 t[18], vec2 at) {
                int i = (int(at.x) + 64 * (int(at.y) / 2)) % 72;
                uint b = floatBitsToUint(t[i / 4][i % 4]);
                if (int(at.y) % 2 == 0)
                    return vec4(float(b & 255u), float((b >> 8) & 255u), float((b >> 16) & 255u), 255.0) / 255.0;
                return vec4(float(b >> 24), 0.0, 0.0, 255.0) / 255.0;
            }
        }
        terms T { out vec4 tValues[18]; void main() { Terms(tValues); } }
        vertex Flat { flat out vec4 vValues[18]; void main() { Terms(vValues); gl_Position = in_Position; } }
        vertex Plain { void main() { gl_Position = in_Position; } }
        fragment Bits {
            out vec4 c;
            void main() { c = Show(tValues, gl_FragCoord.xy); }
        }
        fragment FlatBits {
            flat in vec4 vValues[18];
            out vec4 c;
            void main() { c = Show(vValues, gl_FragCoord.xy); }
        }
        technique ByVertex { pass { vertex = Flat; fragment = FlatBits; } }
        technique ByTerms { pass { vertex = Plain; fragment = Bits; } }
    )";
    ID3DXEffect* fx = nullptr;
    ID3DXBuffer* errors = nullptr;
    ASSERT_EQ(D3DXCreateEffect(dev, text, UINT(std::strlen(text)), nullptr, nullptr, 0, nullptr, &fx, &errors), D3D_OK)
        << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    // Worked out, not set.
    const float one[4] = {1, 1, 1, 1};
    EXPECT_EQ(fx->SetValue("tValues[0]", one, 16), D3DERR_INVALIDCALL);
    ID3DXMesh* m = TwoQuads(D3DFVF_XYZ | D3DFVF_TEX1);

    struct Set {
        float spotDir[3], spotColour[4], inner, outer;
        float pointColour[4], material[4], ambient[4];
    };
    // In the second set inner is 1.3 and outer 0.9, so the clamp takes effect and both cosines
    // become cos(0.45). The third set repeats the first to the digit, which brings back values
    // already worked out once.
    const Set sets[] = {
        {{0.3f, -1.0f, 0.2f}, {0.93f, 0.81f, 0.55f, 1}, 0.7f, 1.1f, {0.37f, 0.61f, 0.29f, 1}, {0.8f, 0.71f, 0.66f, 0.9f},
         {0.13f, 0.17f, 0.23f, 1}},
        {{-2.5f, 0.4f, 7.0f}, {0.2f, 0.45f, 1, 1}, 1.3f, 0.9f, {1, 1, 0.8f, 1}, {0.33f, 0.5f, 0.97f, 1},
         {0.4f, 0.4f, 0.41f, 1}},
        {{0.3f, -1.0f, 0.2f}, {0.93f, 0.81f, 0.55f, 1}, 0.7f, 1.1f, {0.37f, 0.61f, 0.29f, 1}, {0.8f, 0.71f, 0.66f, 0.9f},
         {0.13f, 0.17f, 0.23f, 1}},
    };
    // A zero direction takes the branch that avoids normalising a null vector and gives zeros.
    // With the point light's inner and outer also 0, both its cosines are 1 and its spot flag is
    // 0.
    const float pointDir[3] = {0, 0, 0};
    // Writes every parameter that Terms reads, so nothing is left over from the draw before.
    const auto put = [&](const Set& s) {
        fx->SetValue("lights[0].dir", s.spotDir, 12);
        fx->SetValue("lights[0].colour", s.spotColour, 16);
        fx->SetFloat("lights[0].inner", s.inner);
        fx->SetFloat("lights[0].outer", s.outer);
        fx->SetValue("lights[1].dir", pointDir, 12);
        fx->SetValue("lights[1].colour", s.pointColour, 16);
        fx->SetFloat("lights[1].inner", 0);
        fx->SetFloat("lights[1].outer", 0);
        fx->SetValue("material", s.material, 16);
        fx->SetValue("ambient", s.ambient, 16);
    };
    // Set i on the left quad, set i + 1 (changed inside the pass) on the right.
    const auto draw = [&](const char* technique, std::size_t i) {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        EXPECT_EQ(fx->SetTechnique(technique), D3D_OK);
        put(sets[i]);
        UINT passes = 0;
        dev->BeginScene();
        fx->Begin(&passes, 0);
        fx->BeginPass(0);
        m->DrawSubset(0);
        // The index wraps, so the three rounds draw sets 0 and 1, 1 and 2, then 2 and 0. As sets 0
        // and 2 are equal, the last round commits unchanged values inside the pass.
        put(sets[(i + 1) % std::size(sets)]);
        fx->CommitChanges();
        m->DrawSubset(1);
        fx->EndPass();
        fx->End();
        dev->EndScene();
        return ReadBackBuffer(dev);
    };
    for (std::size_t i = 0; i < std::size(sets); ++i) {
        SCOPED_TRACE(i);
        const Image byVertex = draw("ByVertex", i);
        const Image byTerms = draw("ByTerms", i);
        int differ = 0, shown = 0;
        for (UINT y = 0; y < kSize; ++y)
            for (UINT x = 0; x < kSize; ++x) {
                // Colours are compared without alpha and with no tolerance, because a pixel holds
                // raw bytes of a float and one differing bit in the value matters.
                differ += (byVertex.at(x, y) & 0xFFFFFF) != (byTerms.at(x, y) & 0xFFFFFF);
                shown += (byTerms.at(x, y) & 0xFFFFFF) != 0;
            }
        EXPECT_EQ(differ, 0);
        // Two blank pictures would also agree, so a good part of the roughly 3000 covered pixels
        // must be other than black. Not all can be, since some of the values have zero bytes.
        EXPECT_GT(shown, 1000);
    }
    m->Release();
    EXPECT_EQ(fx->Release(), 0u);
}

// The game's lit effect builds on GL, its terms stage included.
TEST_F(D3DXPixelTest, TheGamesLitEffectBuilds) {
    const std::string path = std::string(REDUDE_SOURCE_DIR) + "/assets/shaders/lights.fx";
    ID3DXEffect* fx = nullptr;
    ID3DXBuffer* errors = nullptr;
    // Only the build is checked; nothing is drawn. On failure the assertion prints the error
    // buffer if there is one.
    ASSERT_EQ(D3DXCreateEffectFromFileA(dev, path.c_str(), nullptr, nullptr, 0, nullptr, &fx, &errors), D3D_OK)
        << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    EXPECT_EQ(fx->Release(), 0u);
}
