// grass_bench: the game's four grass arrays of 8 x 8 random copies and one
// of 100 x 100 on a landscape of a random height map (seed 1), on the
// OpenGL device in a 640 x 480 window; 500 frames of 0.02 s with sway and a
// camera circling the middle: the time of the arrays' updates and of their
// drawing (the visible copies handed over back to front, as the frame does)
// per frame.
#include "engine3d/core/engine.h"
#include "engine3d/core/random.h"
#include "engine3d/objects/images.h"
#include "tests/engine3d/support/foliage.h"
#include "tests/engine3d/support/glscene.h"
#include "tests/engine3d/support/heightmaps.h"
#include "tests/engine3d/support/pictures.h"

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 480, kFrames = 500, kWarmUp = 20;

bool Save(const QImage& image, const char* name) {
    return image.save(QString::fromStdString(ProgramFolder + "/Textures/" + name));
}

}  // namespace

int main(int argc, char** argv) {
    const std::unique_ptr<QGuiApplication> app = fixtures::MakeGLApplication(argc, argv);
    if (!app) {
        std::printf("grass_bench: no display or OpenGL 3.3 core context\n");
        return 1;
    }
    QTemporaryDir folder;
    ProgramFolder = folder.path().toStdString();
    std::filesystem::create_directories(std::filesystem::path(ProgramFolder) / "Textures");
    if (!Save(fixtures::RandomHeightMap(129, 129, 1), "land.bmp") ||
        !Save(fixtures::GrassTuft(64, 64, 1), "grass.png") ||
        !Save(fixtures::Picture(16, 16, QColor(90, 120, 60)), "ground.bmp")) {
        std::printf("grass_bench: cannot write the pictures\n");
        return 1;
    }
    fixtures::TGLScene scene(kWidth, kHeight);
    if (!scene.Ready()) {
        std::printf("grass_bench: no OpenGL 3.3 core context\n");
        return 1;
    }
    TEngine& e = scene.Engine();
    SharedRandom().SetSeed(1);
    // 128 x 128 cells of one unit round the origin, heights up to 5.
    if (e.AddTerrainFromBitmap("land.bmp", "ground.bmp", D3DVECTOR{0, 0, 0}, 0.02f, 1, 1, 1, 1, 8,
                               8, false, true, 5) < 0) {
        std::printf("grass_bench: cannot build the landscape\n");
        return 1;
    }
    const std::uint8_t flags = ArrayOnTerrain | ArrayRandom;
    const D3DVECTOR sway{0.2f, 0, 0.1f};
    for (int k = 0; k < 4; ++k) {
        const float x = float(k % 2) * 30 - 30, z = float(k / 2) * 30 - 30;
        e.AddImageArray(D3DVECTOR{x, 0, z}, D3DVECTOR{x + 12, 0, z + 12}, sway, 8, 8,
                        D3DXVECTOR2(1.2f, 0.8f), flags, "grass.png", 0xFFFFFFFF, 0.15f, 0.15f, 0);
    }
    e.AddImageArray(D3DVECTOR{-50, 0, -50}, D3DVECTOR{50, 0, 50}, sway, 100, 100,
                    D3DXVECTOR2(1.2f, 0.8f), flags, "grass.png", 0xFFFFFFFF, 0.15f, 0.15f, 60);
    std::int32_t instances = 0;
    for (TImageArray* a : e.ImageArrays) instances += a->InstanceCount;
    e.SetFarPlane(500);

    // A circle of 30 units round the middle, 6 up, looking across it.
    auto place = [&](int frame) {
        const float a = 6.2831853f * float(frame) / kFrames;
        scene.LookAt(D3DVECTOR{30 * std::sin(a), 6, -30 * std::cos(a)}, D3DVECTOR{0, 1, 0});
    };
    IDirect3DDevice9* device = e.Device;
    double updateSeconds = 0, drawSeconds = 0;
    std::vector<std::int32_t> order;
    for (int f = 0; f < kWarmUp + kFrames; ++f) {
        app->processEvents();
        place(f);
        e.FrameTime = 0.02;
        const auto t0 = std::chrono::steady_clock::now();
        for (TImageArray* a : e.ImageArrays) a->Update();
        const auto t1 = std::chrono::steady_clock::now();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF8CB4DC, 1, 0);
        device->BeginScene();
        for (TImageArray* a : e.ImageArrays) {
            order.clear();
            for (std::int32_t i = 0; i < a->InstanceCount; ++i)
                if (a->Instances[std::size_t(i)].Visible) order.push_back(i);
            std::sort(order.begin(), order.end(), [&](std::int32_t x, std::int32_t y) {
                return a->Instances[std::size_t(x)].Distance >
                       a->Instances[std::size_t(y)].Distance;
            });
            for (std::int32_t i : order) a->AddDrawIndex(i);
            a->Render();
        }
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        const auto t2 = std::chrono::steady_clock::now();
        if (f < kWarmUp) continue;
        updateSeconds += std::chrono::duration<double>(t1 - t0).count();
        drawSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    std::printf("grass_bench: %d instances, %.3f ms/frame update, %.3f ms/frame draw\n", instances,
                updateSeconds / kFrames * 1e3, drawSeconds / kFrames * 1e3);
    return 0;
}
