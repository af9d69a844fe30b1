// game3d_bench [--env N] [--sets W,B] [--moves e2e4,...] [--frames 300]: the
// game started in a scene at 1024 x 768 on the OpenGL device (under
// xvfb-run: llvmpipe), its frames timed once the fade-in is over. With
// --moves the moves but the last are played first, and the frames of the
// last one, played by clicks in the 3D view, are timed instead, from its
// start until the figures rest (a capture's fight and its effects
// included). Prints
// game3d_bench: env <n>[, sets <w>,<b>][, move <m>], 1024x768, <frames> frames,
//   <ms> ms/frame, <cpu> ms CPU/frame, <draws> draw calls/frame, <mb> MB peak
// (CPU of all threads, the rasteriser's included; peak: VmHWM).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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
    int env = 1, frames = 300, white = -1, black = -1;
    std::string moves;
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (!std::strcmp(argv[i], "--env") && more) {
            env = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--frames") && more) {
            frames = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--sets") && more &&
                   std::sscanf(argv[i + 1], "%d,%d", &white, &black) == 2) {
            ++i;
        } else if (!std::strcmp(argv[i], "--moves") && more) {
            moves = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: game3d_bench [--env N] [--sets W,B] [--moves e2e4,...] "
                         "[--frames 300]\n");
            return 2;
        }
    }
    const std::vector<std::string> list = gamesnap::SplitList(moves);
    if (env < 0 || env > 255 || frames < 1 || white > 10 || black > 10 ||
        (!moves.empty() && list.empty()))
        return 2;
    const int width = 1024, height = 768;
    const auto app = gamesnap::MakeApplication(argc, argv);
    if (!app) {
        std::fprintf(stderr, "game3d_bench: no OpenGL 3.3 core context\n");
        return 1;
    }
    gamesnap::TGameScene scene(width, height);
    gamesnap::TSceneChoice choice;
    choice.Environment = env;
    choice.SetWhite = white;
    choice.SetBlack = black;
    if (!scene.Ready() || !scene.Start(choice)) {
        std::fprintf(stderr, "game3d_bench: the game did not start\n");
        return 1;
    }
    scene.Settle(2000);
    for (std::size_t k = 0; k + 1 < list.size(); ++k)
        if (!scene.PlayMove(list[k])) {
            std::fprintf(stderr, "game3d_bench: move %s refused\n", list[k].c_str());
            return 1;
        }
    for (int f = 0; f < 10; ++f) scene.Engine().RenderFrame();
    IDirect3DDevice9* device = scene.Engine().Device;
    const UINT draws0 = D3D9GetTestStats(device).drawCalls;
    const double cpu0 = ProcessCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    if (list.empty()) {
        // Each frame as the program shows it: drawn and presented.
        for (int f = 0; f < frames; ++f) scene.Engine().RenderFrame();
    } else {
        frames = 0;
        scene.SetFrameObserver([&] { ++frames; });
        // By clicks, played out by the figures: the fight and its effects.
        if (!scene.ClickMove(list.back())) {
            std::fprintf(stderr, "game3d_bench: move %s refused\n", list.back().c_str());
            return 1;
        }
        scene.SetFrameObserver({});
        if (frames < 1) return 1;
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = ProcessCpuSeconds() - cpu0;
    const double draws = double(D3D9GetTestStats(device).drawCalls - draws0) / frames;
    std::string what = "env " + std::to_string(env);
    if (white >= 0 || black >= 0)
        what += ", sets " + std::to_string(white) + "," + std::to_string(black);
    if (!list.empty()) what += ", move " + list.back();
    std::printf(
        "game3d_bench: %s, %dx%d, %d frames, %.1f ms/frame, %.1f ms CPU/frame, %.0f draw "
        "calls/frame, %.0f MB peak\n",
        what.c_str(), width, height, frames, wall * 1000 / frames, cpu * 1000 / frames, draws,
        PeakMegabytes());
    return 0;
}
