// A null device for the tests that need a device but no display.
#pragma once

#include <gtest/gtest.h>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9test.h"

class NullDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        d3d = D3D9CreateNullDirect3D(settings);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS pp{};
        pp.Windowed = TRUE;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 64;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev),
                  D3D_OK);
    }
    void TearDown() override {
        // Everything the test made must have been released with it.
        if (dev) {
            EXPECT_EQ(dev->Release(), 0u);
        }
        if (d3d) d3d->Release();
    }
    D3D9NullSettings settings;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* dev = nullptr;
};
