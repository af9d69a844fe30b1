// A skinned model on the OpenGL device (128 x 128, under xvfb-run): the
// two-bone bar held at half its period shows its second arm where the bend
// puts it and nothing where the straight arm would be. Skipped without a
// display or GL 3.3 core context.
#include "engine3d/core/engine.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/objectclasses.h"
#include "tests/engine3d/support/glscene.h"
#include "tests/engine3d/support/testfolder.h"
#include "tests/engine3d/support/xskinwriter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace fixtures;

namespace {

constexpr int kSize = 128;

// The pixel a world point falls on.
QPoint PixelOf(TEngine& e, const D3DXVECTOR3& p) {
    D3DXMATRIX view, projection, both;
    e.GetViewMatrix(view);
    e.GetProjectionMatrix(projection);
    D3DXMatrixMultiply(&both, &view, &projection);
    D3DXVECTOR3 s;
    D3DXVec3TransformCoord(&s, &p, &both);
    return QPoint(int(std::lround((s.x + 1) / 2 * kSize)), int(std::lround((1 - s.y) / 2 * kSize)));
}

bool IsBackground(QRgb c) {
    return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60;
}

}  // namespace

TEST(SkinnedPixelTest, TheBentArmShowsWhereTheBendPutsIt) {
    if (!HaveGLDisplay()) GTEST_SKIP() << "no display or OpenGL 3.3 core context";
    RegisterLibraryClasses();
    const std::filesystem::path folder = MakeTestProgramFolder("models-gl");
    ASSERT_TRUE(WriteBytes((folder / "Data" / "bar.x").string(), XSkinnedBar()));
    TGLScene scene(kSize, kSize);
    ASSERT_TRUE(scene.Ready());
    TEngine& e = scene.Engine();
    e.ClearColour = 0xFF0000FF;
    scene.LookAt(D3DVECTOR{1, 0.3f, -5}, D3DVECTOR{1, 0.3f, 0});
    scene.AddLight(D3DVECTOR{0, 0, -6}, D3DVECTOR{0, 0, 1}, D3DCOLORVALUE{1, 1, 1, 1},
                   D3DCOLORVALUE{0.3f, 0.3f, 0.3f, 1});
    const std::int32_t bar = e.AddD3DObject("bar.x", D3DVECTOR{0, 0, 0}, D3DVECTOR{0, 0, 0},
                                            D3DVECTOR{1, 1, 1}, 5, 2, 0, 1.0f, "");
    ASSERT_GE(bar, 0);
    TXFile& model = *e.XFiles[std::size_t(e.D3DObjects[std::size_t(bar)]->GetModelIndex())];
    model.SetTrackPosition(0, 0.5);
    model.SetPaused(true);
    scene.Frame();
    const QImage image = scene.Frame();
    ASSERT_FALSE(image.isNull());
    const float c = std::cos(3.14159265f / 4);
    struct Probe {
        D3DXVECTOR3 At;
        bool Drawn;
    } probes[] = {
        {{0.5f, 0, 0}, true},                 // the first arm
        {{1 + 0.7f * c, 0.7f * c, 0}, true},  // the second arm, turned by 45 degrees
        {{1.8f, 0, 0}, false},                // where the straight arm would lie
        {{1.5f, -0.3f, 0}, false},
    };
    for (const Probe& p : probes) {
        const QPoint at = PixelOf(e, p.At);
        SCOPED_TRACE(std::to_string(at.x()) + "," + std::to_string(at.y()));
        ASSERT_TRUE(image.rect().contains(at));
        EXPECT_EQ(!IsBackground(image.pixel(at)), p.Drawn);
    }
    image.save((folder / "skinned.png").string().c_str());
}
