// md2_bench: 32 MD2 objects of two generated models (400 triangles, 40 key
// frames each) in a 640 x 480 window on the OpenGL device, each running the
// looping mode over all frames from a position of its own, for 500 frames.
// Every draw at a new position refills its model's one mesh: the fills per
// frame are the vertex-buffer locks the device counts.
#include "engine3d/core/engine.h"
#include "engine3d/objects/md2.h"
#include "platform/d3d9/d3d9test.h"
#include "tests/engine3d/support/glscene.h"
#include "tests/engine3d/support/md2writer.h"
#include "tests/engine3d/support/xwriter.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kObjects = 32, kFrames = 500, kKeyFrames = 40;

}  // namespace

int main(int argc, char** argv) {
    const std::unique_ptr<QGuiApplication> app = fixtures::MakeGLApplication(argc, argv);
    if (!app) {
        std::fprintf(stderr, "md2_bench: no OpenGL 3.3 core context\n");
        return 1;
    }
    QTemporaryDir folder;
    ProgramFolder = folder.path().toStdString();
    std::filesystem::create_directories(std::filesystem::path(ProgramFolder) / "Data");
    // Sheets of 10 x 20 quads: 400 triangles on 231 vertices.
    const char* names[2] = {"wave_a.md2", "wave_b.md2"};
    for (int m = 0; m < 2; ++m)
        fixtures::WriteBytes(ProgramFolder + "/Data/" + names[m],
                             fixtures::MD2Bytes(fixtures::MD2Sheet(10, 20, kKeyFrames, 1.3f * m)));
    fixtures::TGLScene scene(kWidth, kHeight);
    if (!scene.Ready()) {
        std::fprintf(stderr, "md2_bench: no OpenGL 3.3 core context\n");
        return 1;
    }
    TEngine& e = scene.Engine();
    for (int i = 0; i < kObjects; ++i) {
        const int row = i / 8, column = i % 8;
        const std::int32_t index = e.AddMD2Object(
            names[i % 2], "", D3DVECTOR{float(column) * 5 - 17.5f, 0, float(row) * 5 - 7.5f},
            D3DVECTOR{-1.2f, 0, 0}, 1, 0);
        if (index < 0) {
            std::fprintf(stderr, "md2_bench: cannot load the models\n");
            return 1;
        }
        TD3DMD2& o = *e.MD2Objects[std::size_t(index)];
        o.SetAnimation(8, -1, 0, kKeyFrames - 1, 10);
        o.FramePosition = float(i) * 1.17f;
    }
    scene.AddLight(D3DVECTOR{0, 10, -10}, D3DVECTOR{0.2f, -0.7f, 0.6f}, D3DCOLORVALUE{1, 1, 1, 1},
                   D3DCOLORVALUE{0.2f, 0.2f, 0.2f, 1});
    scene.LookAt(D3DVECTOR{0, 22, -26}, D3DVECTOR{0, 0, 0});
    e.RenderFrame();  // programs built, meshes made, nothing timed yet

    const UINT locks = D3D9GetTestStats(e.Device).bufferLocks;
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < kFrames; ++f) e.RenderFrame();
    const double ms =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 1000 /
        kFrames;
    const double fills = double(D3D9GetTestStats(e.Device).bufferLocks - locks) / kFrames;
    std::printf("md2_bench: %d objects, %.3f ms/frame, %.1f buffer fills/frame\n", kObjects, ms,
                fills);
    std::fprintf(stderr, "md2_bench: %d primitives in the last frame\n",
                 e.LastFrameStats.Primitives);
    return 0;
}
