/*
 * Tests D3DX sprites, fonts and the text helper on the null device by counting draw calls, as
 * there are no pixels to look at. The fixture makes sure a Qt application exists, then opens the
 * device. Tests take the device's draw count before an action and compare it afterwards, which
 * shows when queued quads are flushed and how they are grouped.
 */
#include "platform/d3dx/d3dx9sprite.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include "nulldevice.h"
#include "platform/d3dx/d3dx9tex.h"
#include "platform/d3dx/dxuttext.h"

namespace {

// Text layout needs a GUI application (offscreen in the tests).
QGuiApplication* App() {
    // QGuiApplication keeps references to argc and argv for as long as it lives, so these must be
    // static.
    static int argc = 1;
    static char name[] = "d3dx_tests";
    static char* argv[] = {name, nullptr};
    // Made once, on the first call, and never deleted. If a GUI application already exists the
    // result is null, which SetUp ignores.
    static QGuiApplication* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                      ? nullptr
                                      : new QGuiApplication(argc, argv);
    return app;
}

class SpriteTest : public NullDeviceTest {
protected:
    void SetUp() override {
        App();
        NullDeviceTest::SetUp();
    }
    // A running total, so tests compare it with an earlier reading.
    UINT Draws() { return D3D9GetTestStats(dev).drawCalls; }
};

}  // namespace

TEST_F(SpriteTest, DrawsBatchedQuadsAndRestoresStates) {
    ID3DXSprite* sprite = nullptr;
    ASSERT_EQ(D3DXCreateSprite(dev, &sprite), D3D_OK);
    ASSERT_EQ(sprite->SetWorldViewLH(nullptr, nullptr), D3D_OK);
    IDirect3DTexture9 *a = nullptr, *b = nullptr;
    ASSERT_EQ(D3DXCreateTexture(dev, 8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &a), D3D_OK);
    ASSERT_EQ(D3DXCreateTexture(dev, 8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &b), D3D_OK);
    EXPECT_EQ(sprite->Draw(a, nullptr, nullptr, nullptr, 0xFFFFFFFF), D3DERR_INVALIDCALL);  // before Begin
    UINT before = Draws();
    ASSERT_EQ(sprite->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
    D3DXVECTOR3 pos(10, 20, 0);
    RECT src{0, 0, 4, 4};
    EXPECT_EQ(sprite->Draw(a, &src, nullptr, &pos, 0xFFFFFFFF), D3D_OK);
    EXPECT_EQ(sprite->Draw(a, nullptr, nullptr, &pos, 0x80FFFFFF), D3D_OK);
    EXPECT_EQ(sprite->Draw(b, nullptr, nullptr, &pos, 0xFFFFFFFF), D3D_OK);
    EXPECT_EQ(Draws(), before);  // nothing drawn before the flush
    // Neither TRUE nor FALSE, so the check below cannot pass on a value that was never written.
    DWORD blend = 7;
    ASSERT_EQ(sprite->End(), D3D_OK);
    // The three quads use textures a, a, b: the first two share a draw and the third needs its
    // own.
    EXPECT_EQ(Draws(), before + 2);  // one draw per texture run
    dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
    EXPECT_EQ(blend, 0u);  // put back as it was
    DWORD cull = 0;
    dev->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(cull, DWORD(D3DCULL_CCW));
    D3DXMATRIX m, back;
    D3DXMatrixScaling(&m, 2, 2, 1);
    sprite->SetTransform(&m);
    sprite->GetTransform(&back);
    EXPECT_EQ(back._11, 2.0f);
    a->Release();
    b->Release();
    sprite->Release();
}

TEST_F(SpriteTest, FontMeasuresAndDrawsText) {
    ID3DXFont* font = nullptr;
    ASSERT_EQ(D3DXCreateFontA(dev, 15, 0, FW_BOLD, 1, FALSE, 1, 0, 0, 0, "Arial", &font), D3D_OK);
    D3DXFONT_DESCA desc;
    font->GetDescA(&desc);
    EXPECT_STREQ(desc.FaceName, "Arial");
    EXPECT_EQ(desc.Height, 15);
    RECT shortRect{0, 0, 0, 0}, longRect{0, 0, 0, 0};
    INT h = font->DrawTextA(nullptr, "Move", -1, &shortRect, DT_CALCRECT, 0xFFFFFFFF);
    font->DrawTextA(nullptr, "Move 12: e2-e4", -1, &longRect, DT_CALCRECT, 0xFFFFFFFF);
    // A range, since the line height depends on the font found for the name.
    EXPECT_GE(h, 12);
    EXPECT_LE(h, 20);
    EXPECT_GT(shortRect.right, 10);
    EXPECT_GT(longRect.right, shortRect.right);
    UINT before = Draws();
    // The rectangle is empty, so without DT_NOCLIP the text would be clipped away.
    RECT at{5, 5, 0, 0};
    EXPECT_GT(font->DrawTextA(nullptr, "FPS", -1, &at, DT_NOCLIP, 0xFFFFFF00), 0);
    EXPECT_EQ(Draws(), before + 1);

    ID3DXSprite* sprite = nullptr;
    ASSERT_EQ(D3DXCreateSprite(dev, &sprite), D3D_OK);
    {
        CDXUTTextHelper text(font, sprite, 15);
        text.Begin();
        text.SetForegroundColor(D3DXCOLOR(1, 0, 0, 1));
        text.SetInsertionPos(2, 2);
        EXPECT_EQ(text.DrawTextLine("first"), D3D_OK);
        EXPECT_EQ(text.DrawFormattedTextLine("%d objects", 12), D3D_OK);
        text.End();
    }
    // The count was read before "FPS" was drawn: one draw for that and two for the lines here.
    EXPECT_EQ(Draws(), before + 3);  // one texture per line, drawn at the helper's End
    sprite->Release();
    font->Release();
}
