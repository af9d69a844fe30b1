// The engine on the OpenGL device: Init on a real window, one clear read
// back, then the teardown. Skips where no GL 3.3 core context can be made.
#include "engine3d/core/engine.h"
#include "platform/d3d9/glwindow.h"

#include <QGuiApplication>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

TEST(EngineGL, InitClearsToTheClearColourAndTearsDown) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !std::getenv("QT_QPA_PLATFORM"))
        GTEST_SKIP() << "no display (run under xvfb-run)";
    int argc = 1;
    char arg0[] = "engine3d_hub_gl_tests";
    char* argv[] = {arg0, nullptr};
    QGuiApplication app(argc, argv);
    if (!D3D9LayerAvailable()) GTEST_SKIP() << "no OpenGL 3.3 core context or GL device here";

    GLWindow window;
    window.resize(64, 48);
    window.show();
    auto* engine = new TEngine();
    ASSERT_TRUE(engine->HasDirect3D);
    engine->ClearColour = 0xFF3366CC;
    engine->Init(&window);
    ASSERT_TRUE(engine->Initialised);
    EXPECT_TRUE(engine->Windowed);

    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(engine->Device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
    std::uint32_t pixel = *static_cast<const std::uint32_t*>(locked.pBits);
    back->UnlockRect();
    back->Release();
    EXPECT_EQ(pixel & 0x00FFFFFF, 0x3366CCu);

    engine->FreeAllObjects();
    EXPECT_EQ(engine->Device, nullptr);
    delete engine;
    EXPECT_EQ(GameEngine, nullptr);

    // Without a control the device gets a window of the layer's own.
    engine = new TEngine();
    engine->Init(nullptr);
    EXPECT_TRUE(engine->Initialised);
    EXPECT_FALSE(engine->Windowed);
    EXPECT_EQ(engine->RenderControl, nullptr);
    engine->FreeAllObjects();
    delete engine;
}

}  // namespace
