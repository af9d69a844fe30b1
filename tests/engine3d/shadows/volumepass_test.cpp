// The stencil count of the shadow volumes, as the device sees it.
#include "shadowfixture.h"

#include "casters.h"
#include "engine3d/core/shadow.h"
#include "statelog.h"

namespace {

class VolumePassTest : public ShadowEngineTest {
protected:
    // The engine draws through a device that logs what it is told.
    TEngine& StartLogged(bool twoSided, bool depthFail) {
        TEngine& e = MakeInitialised();
        inner = e.Device;
        e.Device = new TStateLogDevice(inner);
        if (twoSided)
            e.Caps.StencilCaps |= D3DSTENCILCAPS_TWOSIDED;
        else
            e.Caps.StencilCaps &= ~DWORD(D3DSTENCILCAPS_TWOSIDED);
        e.ShadowDepthFail = depthFail;
        e.SetShadows(true);
        return e;
    }
    void TearDown() override {
        if (engine && inner) {
            engine->Device->Release();
            engine->Device = inner;
        }
        ShadowEngineTest::TearDown();
    }
    IDirect3DDevice9* inner = nullptr;
};

// What the four casting lists draw when each holds one noted stand-in.
std::vector<std::string> Lists() {
    return {"World", "Volume terrain", "World", "Volume object", "World", "Volume md2",
            "World", "Volume solid"};
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST_F(VolumePassTest, StatesOfTheCountingModes) {
    const std::vector<std::string> setup = {
        "RS ZWRITEENABLE 0",  "RS ALPHABLENDENABLE 1", "RS SRCBLEND 1",
        "RS DESTBLEND 2",     "RS LIGHTING 0",         "RS STENCILENABLE 1",
        "RS STENCILFUNC 8",   "RS SHADEMODE 1",        "RS STENCILPASS 1",
        "RS STENCILFAIL 1",   "RS STENCILREF 1",       "RS STENCILMASK 4294967295",
        "RS STENCILWRITEMASK 4294967295"};
    const std::vector<std::string> restore = {"RS CULLMODE 3",        "RS ALPHABLENDENABLE 0",
                                              "RS SRCBLEND 2",        "RS DESTBLEND 2",
                                              "RS SHADEMODE 2",       "RS ZWRITEENABLE 1"};
    struct Case {
        const char* name;
        bool twoSided, depthFail;
        std::vector<std::string> counting;
    } cases[] = {
        {"depth pass, two-sided stencil", true, false,
         Join({{"RS CULLMODE 3", "RS STENCILPASS 7", "RS TWOSIDEDSTENCILMODE 1",
                "RS CCW_STENCILFUNC 8", "RS CCW_STENCILFAIL 1", "RS CCW_STENCILPASS 8",
                "RS CULLMODE 1"},
               Lists(),
               {"RS TWOSIDEDSTENCILMODE 0"}})},
        {"depth pass, one side at a time", false, false,
         Join({{"RS CULLMODE 3", "RS STENCILPASS 7"},
               Lists(),
               {"RS CULLMODE 2", "RS STENCILPASS 8"},
               Lists()})},
        {"depth fail", true, true,
         Join({{"RS CULLMODE 2", "RS STENCILZFAIL 7"},
               Lists(),
               {"RS CULLMODE 3", "RS STENCILZFAIL 8"},
               Lists()})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEngine& e = StartLogged(c.twoSided, c.depthFail);
        const TD3DVector o{0, 0, 0}, one{1, 1, 1};
        e.Terrains = {new TNotedCaster<TD3DTerrain>("terrain", o, 0, std::uint8_t(0))};
        e.D3DObjects = {new TNotedCaster<TD3DObject>("object", -1, o, o, std::uint8_t(0), 0)};
        e.MD2Objects = {new TNotedCaster<TD3DMD2>("md2", -1, -1, 1.0f, std::uint8_t(0), 0)};
        e.SimpleObjects = {new TNotedCaster<TSObjCube>("solid", 0, o, o, one, 0xFFFFFFFFu)};
        // Kinds that never cast are not asked.
        e.Images = {new TNotedCaster<TD3DImage>("image", 0, std::uint8_t(4), TSingleArray{}, o, one)};
        e.Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        CallLog().Clear();
        const std::int32_t before = e.FrameStats.Primitives;
        EXPECT_TRUE(e.StencilShadowVolumes());
        EXPECT_EQ(CallLog().Entries, Join({setup, c.counting, restore}));
        // Each noted volume counts one primitive per drawing of the lists.
        EXPECT_EQ(e.FrameStats.Primitives - before, c.twoSided && !c.depthFail ? 4 : 8);
        DWORD stencil = 0;
        e.Device->GetRenderState(D3DRS_STENCILENABLE, &stencil);
        EXPECT_EQ(stencil, DWORD(TRUE));  // left on for the shadow quad
        TearDown();
        SetUp();
    }
}

TEST_F(VolumePassTest, TheShadowQuadDrawsBetweenItsTwoStateBlocks) {
    TEngine& e = StartLogged(true, false);
    ASSERT_NE(e.ShadowQuad, nullptr);
    // Recorded again through the logging device, so that its blocks log too.
    CallLog().Clear();
    ASSERT_TRUE(SUCCEEDED(e.ShadowQuad->Restore()));
    // Recording leaves the device's own states alone.
    DWORD z = 0;
    e.Device->GetRenderState(D3DRS_ZENABLE, &z);
    EXPECT_NE(z, DWORD(FALSE));
    CallLog().Clear();
    EXPECT_TRUE(SUCCEEDED(e.ShadowQuad->Render()));
    EXPECT_EQ(CallLog().Entries, (std::vector<std::string>{"Block.Capture", "Block.Apply",
                                                           "FVF 68", "Draw", "Block.Apply"}));
    // The saved states came back.
    e.Device->GetRenderState(D3DRS_ZENABLE, &z);
    EXPECT_NE(z, DWORD(FALSE));
    DWORD func = 0;
    e.Device->GetRenderState(D3DRS_STENCILFUNC, &func);
    EXPECT_NE(func, DWORD(D3DCMP_LESSEQUAL));
}

}  // namespace
