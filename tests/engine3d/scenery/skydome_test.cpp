// The sky dome on the null device: its strip, the texture coordinates and
// their seam, the spin, the buffer's rewrites and a dome without a buffer.
#include "sceneryfixture.h"

#include <cmath>
#include <cstring>

namespace {

// Laid out as the dome's buffer holds it, 24 bytes a vertex, because DomeVertices copies the bytes
// straight in. A change of the dome's vertex format must be made here too.
struct SkyVertex {
    float x, y, z;
    D3DCOLOR Diffuse;
    float tu, tv;
};

std::vector<SkyVertex> DomeVertices(const TD3DSkyDome& dome) {
    std::vector<SkyVertex> out(std::size_t(dome.NumVertices));
    void* data = nullptr;
    if (!dome.VertexBuffer || FAILED(dome.VertexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY)))
        return {};
    std::memcpy(out.data(), data, out.size() * sizeof(SkyVertex));
    dome.VertexBuffer->Unlock();
    return out;
}

// Vertex Corner (0 A, 1 B, 2 C, 3 D) of the cell of Ring (from the pole)
// and Segment (10 degrees each).
std::size_t At(int ring, int segment, int corner) {
    // Four vertices a cell and 36 cells a ring: At(4, 10, 0) is 4 * (144 + 10) = 616. Nine rings,
    // 0 to 8, make the 1296 vertices.
    return std::size_t(4 * (36 * ring + segment) + corner);
}

class SkyDomeTest : public SceneryTest {
protected:
    TD3DSkyDome& Dome() {
        Texture("sky.bmp");
        EXPECT_TRUE(engine->AddSkyDome("sky.bmp"));
        return *engine->SkyDome;
    }
};

TEST_F(SkyDomeTest, OneStripOfCellsCoversTheHalfSphere) {
    TEngine& e = Start();
    TD3DSkyDome& dome = Dome();
    ASSERT_NE(dome.VertexBuffer, nullptr);
    ASSERT_GE(dome.SkyTexture, 0);
    EXPECT_EQ(dome.NumVertices, 1296);
    const std::vector<SkyVertex> v = DomeVertices(dome);
    ASSERT_EQ(v.size(), 1296u);
    int covering = 0;
    // In a strip each vertex from the third on ends a triangle with the two before it, so 1296
    // vertices give 1294.
    for (std::size_t k = 0; k + 2 < v.size(); ++k) {
        const TD3DVector a(v[k].x, v[k].y, v[k].z), b(v[k + 1].x, v[k + 1].y, v[k + 1].z),
            c(v[k + 2].x, v[k + 2].y, v[k + 2].z);
        // The cross product's length is twice the triangle's area; the strip's joining triangles
        // have next to none and are left out.
        if (VecLength(VecCross(b - a, c - a)) < 1.0f) continue;  // cells are far larger
        ++covering;
        // No triangle is squeezed back over the texture's jump.
        const float lo = std::fmin(v[k].tu, std::fmin(v[k + 1].tu, v[k + 2].tu));
        // A cell with corners left at 0.03 and 0.97 would span 0.94. The limit lies above a half
        // because the pole's u is fixed at 0.5, and its triangles can reach about that far.
        const float hi = std::fmax(v[k].tu, std::fmax(v[k + 1].tu, v[k + 2].tu));
        EXPECT_LT(hi - lo, 0.6f) << "triangle " << k;
    }
    EXPECT_EQ(covering, 612);  // 36 in the top ring, two per cell below

    e.Device->SetRenderState(D3DRS_LIGHTING, TRUE);
    const D3DXMATRIX view = e.View;
    const UINT primitives = Stats().primitives;
    EXPECT_EQ(dome.Render(), 1296);
    EXPECT_EQ(Stats().primitives, primitives + 1294);
    struct State {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } states[] = {{D3DRS_LIGHTING, TRUE},
                  {D3DRS_ZENABLE, TRUE},
                  {D3DRS_ZWRITEENABLE, TRUE},
                  {D3DRS_CULLMODE, D3DCULL_CCW}};
    for (const State& s : states) {
        DWORD got = 0;
        e.Device->GetRenderState(s.state, &got);
        EXPECT_EQ(got, s.value) << RenderStateName(s.state);
    }
    D3DXMATRIX after;
    e.Device->GetTransform(D3DTS_VIEW, &after);
    EXPECT_EQ(std::memcmp(&after, &view, sizeof view), 0);
}

TEST_F(SkyDomeTest, UFallsWithTheAngleAndRunsOnAcrossItsJump) {
    Start();
    TD3DSkyDome& dome = Dome();
    const auto u = [&](int ring, int segment, int corner) {
        return dome.BaseTexCoords[At(ring, segment, corner)].u;
    };
    // u is 0.75 - angle / 360, wrapped into 0 to 1: 100 degrees gives 0.4722, 260 gives 0.0278,
    // and 280 gives -0.0278, so 0.9722. The jump is at 270 degrees, the far edge of segment 26.
    EXPECT_NEAR(u(4, 10, 0), 0.75f - 100.0f / 360, 1e-4f);
    EXPECT_NEAR(u(4, 25, 2), 0.0278f, 1e-3f);  // 260 degrees
    EXPECT_NEAR(u(4, 28, 0), 0.9722f, 1e-3f);  // 280 degrees
    // At 260 degrees beside a corner near 1.0: raised by one.
    EXPECT_NEAR(u(4, 26, 0), 1.0278f, 1e-3f);
    EXPECT_NEAR(u(4, 26, 1), 1.0278f, 1e-3f);
    EXPECT_NEAR(u(0, 3, 0), 0.5f, 1e-6f);                         // the pole
    EXPECT_NEAR(dome.BaseTexCoords[At(8, 0, 1)].v, 0.5f, 1e-5f);  // the rim

    // Scale and colour show in the buffer only: tv is twice the value in BaseTexCoords, and still
    // is after SetColor.
    dome.SetTextureScale(1, 2);
    dome.SetColor(0xFF808080);
    const std::vector<SkyVertex> v = DomeVertices(dome);
    EXPECT_FLOAT_EQ(v[At(4, 10, 0)].tu, u(4, 10, 0));
    EXPECT_FLOAT_EQ(v[At(4, 10, 0)].tv, 2 * dome.BaseTexCoords[At(4, 10, 0)].v);
    EXPECT_EQ(v[At(5, 5, 3)].Diffuse, 0xFF808080u);
    EXPECT_EQ(dome.VertexColor, 0xFFFFFFFFu);
}

TEST_F(SkyDomeTest, ItTurnsOnlyInPassesThatUpdateIt) {
    TEngine& e = Start();
    TD3DSkyDome& dome = Dome();
    dome.SetRotationSpeed(0.1f);
    e.FrameTime = 1.0;
    e.RenderSkyObjects();
    EXPECT_NEAR(dome.Rotation.y, 0.1f, 1e-6f);
    // RenderNoUpdate is a bit's number, hence the shift. With that bit set the angle must stay at
    // 0.1; the later pass with FrameTime 0.5 adds 0.1 * 0.5, giving 0.15.
    e.RenderOptions = 1u << RenderNoUpdate;
    e.RenderSkyObjects();
    EXPECT_NEAR(dome.Rotation.y, 0.1f, 1e-6f);
    e.RenderOptions = 0;
    e.FrameTime = 0.5;
    e.RenderSkyObjects();
    EXPECT_NEAR(dome.Rotation.y, 0.15f, 1e-6f);
    EXPECT_NEAR(dome.Rotation.x, -1.5707963f, 1e-6f);
}

TEST_F(SkyDomeTest, WithoutItsBufferTheDomeDrawsNothing) {
    TEngine& e = Start();
    Texture("sky.bmp");
    // Armed after Start, so that the creation that fails is the dome's buffer and not one of the
    // engine's. AddSkyDome still succeeds, but leaves a dome with no buffer and a texture index of
    // -1.
    D3D9TestFailCreates(e.Device, 1);
    ASSERT_TRUE(e.AddSkyDome("sky.bmp"));
    TD3DSkyDome& dome = *e.SkyDome;
    EXPECT_EQ(dome.VertexBuffer, nullptr);
    EXPECT_EQ(dome.SkyTexture, -1);
    const UINT draws = Stats().drawCalls;
    EXPECT_EQ(dome.Render(), 0);
    EXPECT_EQ(Stats().drawCalls, draws);
}

}  // namespace
