// game3d_bench [--env N] [--frames 300]: the game started in a scene at
// 1024 x 768 on the OpenGL device (under xvfb-run: llvmpipe), its frames
// timed once the fade-in is over. Prints
// game3d_bench: env <n>, 1024x768, <frames> frames, <ms> ms/frame,
//   <cpu> ms CPU/frame, <draws> draw calls/frame, <mb> MB peak
// (CPU of all threads, the rasteriser's included; peak: VmHWM).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/engine3d/demo/processclock.h"
#include "bench/game/game_snap_scene.h"
#include "engine3d/core/engine.h"
#include "platform/d3d9/d3d9test.h"

namespace {

double PeakMegabytes() {
    double mb = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            long kb = 0;
            if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) mb = double(kb) / 1024.0;
        }
        std::fclose(f);
    }
    return mb;
}

}  // namespace

int main(int argc, char** argv) {
    int env = 1, frames = 300;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--env") && i + 1 < argc) {
            env = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) {
            frames = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: game3d_bench [--env N] [--frames 300]\n");
            return 2;
        }
    }
    if (env < 0 || env > 255 || frames < 1) return 2;
    const int width = 1024, height = 768;
    const auto app = gamesnap::MakeApplication(argc, argv);
    if (!app) {
        std::fprintf(stderr, "game3d_bench: no OpenGL 3.3 core context\n");
        return 1;
    }
    gamesnap::TGameScene scene(width, height);
    gamesnap::TSceneChoice choice;
    choice.Environment = env;
    if (!scene.Ready() || !scene.Start(choice)) {
        std::fprintf(stderr, "game3d_bench: the game did not start\n");
        return 1;
    }
    scene.Settle(2000);
    for (int f = 0; f < 10; ++f) scene.Engine().RenderFrame();
    IDirect3DDevice9* device = scene.Engine().Device;
    const UINT draws0 = D3D9GetTestStats(device).drawCalls;
    const double cpu0 = ProcessCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    // Each frame as the program shows it: drawn and presented.
    for (int f = 0; f < frames; ++f) scene.Engine().RenderFrame();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = ProcessCpuSeconds() - cpu0;
    const double draws = double(D3D9GetTestStats(device).drawCalls - draws0) / frames;
    std::printf(
        "game3d_bench: env %d, %dx%d, %d frames, %.1f ms/frame, %.1f ms CPU/frame, %.0f draw "
        "calls/frame, %.0f MB peak\n",
        env, width, height, frames, wall * 1000 / frames, cpu * 1000 / frames, draws,
        PeakMegabytes());
    return 0;
}
