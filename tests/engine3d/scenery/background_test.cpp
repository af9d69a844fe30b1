// The background quad on the null device, made by a set-up of the test's
// own (nothing in the game makes one): its tiling, buffers, draws, the states
// it puts back, the engine's fan-outs and the failure of its buffer.
#include "sceneryfixture.h"

#include <cstring>
#include <stdexcept>

namespace {

TEST_F(SceneryTest, TheBackgroundTilesItsTextureAndDrawsItsStars) {
    TEngine& e = Start();
    Texture("stars.bmp", 64, 32);
    const std::int32_t texture = e.LoadTexture("stars.bmp");
    ASSERT_GE(texture, 0);
    e.Background = new TBackground(texture, 0xFF404040, true, true,
                                   {TBackground::Star(10, 20), TBackground::Star(30, 40)});
    TBackground& b = *e.Background;
    EXPECT_FLOAT_EQ(b.Quad[3].x, 799.5f);
    EXPECT_FLOAT_EQ(b.Quad[3].y, 599.5f);
    EXPECT_FLOAT_EQ(b.Quad[3].tu, 12.5f);
    EXPECT_FLOAT_EQ(b.Quad[3].tv, 18.75f);
    EXPECT_FLOAT_EQ(b.Quad[0].z, 0.5f);
    EXPECT_EQ(b.Quad[2].Diffuse, 0xFF404040u);
    ASSERT_NE(b.QuadBuffer, nullptr);
    ASSERT_NE(b.StarBuffer, nullptr);

    e.Device->SetRenderState(D3DRS_LIGHTING, TRUE);
    const D3D9TestStats before = Stats();
    EXPECT_EQ(b.Render(), 4);
    EXPECT_EQ(Stats().drawCalls, before.drawCalls + 2);
    EXPECT_EQ(Stats().primitives, before.primitives + 2 + 2);
    for (auto [state, value] :
         {std::pair{D3DRS_LIGHTING, DWORD(TRUE)}, std::pair{D3DRS_ZENABLE, DWORD(TRUE)},
          std::pair{D3DRS_CULLMODE, DWORD(D3DCULL_CCW)}}) {
        DWORD got = 0;
        e.Device->GetRenderState(state, &got);
        EXPECT_EQ(got, value) << RenderStateName(state);
    }
    D3DXMATRIX view;
    e.Device->GetTransform(D3DTS_VIEW, &view);
    EXPECT_EQ(std::memcmp(&view, &e.View, sizeof view), 0);

    // The fan-outs release and rebuild the buffers; a buffer that cannot be
    // made raises.
    D3D9TestLoseDevice(e.Device);
    D3D9TestMakeResettable(e.Device);
    ASSERT_EQ(e.ResetDevice(), S_OK);
    EXPECT_NE(b.QuadBuffer, nullptr);
    D3D9TestFailCreates(e.Device, 1);
    EXPECT_THROW(b.RestoreDeviceObjects(), std::runtime_error);
    EXPECT_TRUE(e.RemoveObject(18, 0));
    EXPECT_EQ(e.Background, nullptr);
}

}  // namespace
