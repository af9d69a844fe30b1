// game3d_bench [--env N] [--sets W,B] [--moves e2e4,...] [--frames 300] [--idle 10]
//              [--camera yaw,pitch,dist] [--no-shadows] [--no-mirror] [--piece-size N]
//              [--round-trip [2,3,...,1]]:
// the game started
// as the program starts (its default settings: scene 1, shadows, board
// mirror, piece size 140), or in scene N, at 1024 x 768 on the OpenGL device
// (under xvfb-run: llvmpipe), its frames timed once the fade-in is over.
// The switches change the settings one at a time, so that a part's share of
// the frame shows; --camera puts the camera round the board's centre (as
// game-snap's) before the frames are timed. With --moves the moves but the last are played first,
// and the frames of the last one, played by clicks in the 3D view, are
// timed instead, from its start until the figures rest (a capture's fight
// and its effects included). Then the idle game: the program's loop pass
// (the window's messages, one frame) for --idle seconds with nothing
// played. Prints
// game3d_bench: env <n>[, sets <w>,<b>][, move <m>], 1024x768, shadows on,
//   mirror on, piece size 140, <frames> frames, <ms> ms/frame, <cpu> ms
//   CPU/frame (main thread <cpu>), <faults> page faults/frame, <draws> draw calls/frame, <tris> triangles/frame, <mb> MB peak,
//   board after <s> s, idle <cores> cores
// (CPU of all threads, the rasteriser's included, and of the main thread alone;
// page faults: minor ones of the process; peak: VmHWM; board after:
// from the start of the program to the first frame with the board drawn;
// idle: CPU seconds per second while idle).
// --round-trip instead visits the scenes listed (by default 2 to 10, then
// 1 again) as the scene chooser changes them, and prints the resident set
// at the first frame after each build, the start's included:
// game3d_bench: scene <n>: <mb> MB resident (main heap, libLLVM, other
//   files, other anonymous), <mb> MB heap in use, <mb> MB heap held, <n>
//   textures (<m> M texels), <n> cube maps, <n> X models, <n> effects, <n>
//   fixed-function programs held (<n> built since the start)
// then the last visit's resident set against the first visit of its scene.
// With GALLIUM_HUD set, frames are presented on the drawing thread even
// where REDUDE_PRESENT=thread asks otherwise, so that the HUD's figures are
// the device's.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/engine3d/demo/processclock.h"
#include "bench/game/game_snap_scene.h"
#include "engine3d/core/effectfile.h"
#include "engine3d/core/engine.h"
#include "engine3d/core/resources.h"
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

// The resident set by kind of mapping, in MB: the main heap, libLLVM's
// pages (the rasteriser's compiler: resident as far as its code has run),
// the other files' pages and the other anonymous mappings (the threads'
// arenas, blocks of their own pages, compiled programs' code).
struct TResidentParts {
    double Heap = 0, Llvm = 0, Files = 0, Anonymous = 0;
};

TResidentParts ResidentParts() {
    TResidentParts parts;
    FILE* f = std::fopen("/proc/self/smaps", "r");
    if (!f) return parts;
    char line[512];
    double* part = &parts.Anonymous;
    while (std::fgets(line, sizeof line, f)) {
        unsigned long from = 0, to = 0;
        long kb = 0;
        if (std::sscanf(line, "%lx-%lx", &from, &to) == 2 && std::strchr(line, ' ')) {
            const char* path = std::strchr(line, '/');
            if (std::strstr(line, "[heap]"))
                part = &parts.Heap;
            else if (path && std::strstr(path, "libLLVM"))
                part = &parts.Llvm;
            else if (path)
                part = &parts.Files;
            else
                part = &parts.Anonymous;
        } else if (std::sscanf(line, "Rss: %ld kB", &kb) == 1) {
            *part += double(kb) / 1024.0;
        }
    }
    std::fclose(f);
    return parts;
}

// The resident set now, and the heap's bytes in use and held from the system.
void PrintMemory(TEngine& e, int env) {
    const struct mallinfo2 m = mallinfo2();
    std::size_t textures = 0, models = 0, effects = 0, cubes = 0;
    double texels = 0;  // of the top levels; a full chain adds a third
    for (const TTexture* t : e.Textures)
        if (t) {
            ++textures;
            texels += double(t->Info.Width) * double(t->Info.Height);
        }
    for (const TXFile* x : e.XFiles) models += x != nullptr;
    for (const TEffectFile* x : e.Effects) effects += x != nullptr;
    for (const TCubicEnv* x : e.CubeMaps) cubes += x != nullptr;
    const TResidentParts parts = ResidentParts();
    std::printf(
        "game3d_bench: scene %d: %.0f MB resident (main heap %.0f, libLLVM %.0f, other files "
        "%.0f, other anonymous %.0f), %.0f MB heap in use, %.0f MB heap held, %zu textures (%.0f M "
        "texels), %zu cube maps, %zu X models, %zu effects, %u fixed-function programs held (%u built)\n",
        env, ResidentMegabytes(), parts.Heap, parts.Llvm, parts.Files, parts.Anonymous,
        double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0),
        double(m.arena + m.hblkhd) / (1024.0 * 1024.0), textures, texels / 1e6, cubes, models,
        effects, D3D9GetTestStats(e.Device).programsHeld, D3D9GetTestStats(e.Device).programsBuilt);
    std::fflush(stdout);
}

// The scenes of List after the start's, each built as the scene chooser
// builds it; 0 when every build came up.
int RoundTrip(gamesnap::TGameScene& scene, int first, const std::vector<std::string>& list) {
    TEngine& e = scene.Engine();
    e.RenderFrame();
    PrintMemory(e, first);
    std::vector<std::pair<int, double>> seen{{first, ResidentMegabytes()}};
    for (const std::string& item : list) {
        const int env = std::atoi(item.c_str());
        if (env < 1 || env > 255) {
            std::fprintf(stderr, "game3d_bench: no scene %s\n", item.c_str());
            return 2;
        }
        if (!scene.ChooseScene(env)) {
            std::fprintf(stderr, "game3d_bench: scene %d did not build\n", env);
            return 1;
        }
        e.RenderFrame();
        PrintMemory(e, env);
        seen.emplace_back(env, ResidentMegabytes());
    }
    const auto& [last, now] = seen.back();
    for (const auto& [env, mb] : seen)
        if (env == last) {
            std::printf("game3d_bench: scene %d again: %.0f MB against %.0f MB at its first visit "
                        "(%+.1f %%), %.0f MB peak\n",
                        last, now, mb, mb > 0 ? (now - mb) * 100 / mb : 0.0, PeakMegabytes());
            break;
        }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const auto started = std::chrono::steady_clock::now();
    // Mesa's HUD counts each context apart and shows the device's figures at
    // its own swaps only: with the HUD on, the device presents itself.
    if (std::getenv("GALLIUM_HUD")) setenv("REDUDE_PRESENT", "sync", 1);
    gamesnap::TSceneChoice choice;
    int env = -1, frames = 300, white = -1, black = -1;
    double idle = 10;
    bool camera = false;
    float yaw = 0, pitch = 0, distance = 0;
    std::string moves, roundTrip;
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        bool ok = true;
        if (gamesnap::TakeSceneSwitch(argc, argv, i, choice, ok)) {
            if (!ok) return 2;
        } else if (!std::strcmp(argv[i], "--idle") && more) {
            idle = std::atof(argv[++i]);
        } else if (!std::strcmp(argv[i], "--env") && more) {
            env = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--frames") && more) {
            frames = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--sets") && more &&
                   std::sscanf(argv[i + 1], "%d,%d", &white, &black) == 2) {
            ++i;
        } else if (!std::strcmp(argv[i], "--moves") && more) {
            moves = argv[++i];
        } else if (!std::strcmp(argv[i], "--camera") && more) {
            camera = std::sscanf(argv[++i], "%f,%f,%f", &yaw, &pitch, &distance) == 3;
            if (!camera) return 2;
        } else if (!std::strcmp(argv[i], "--round-trip")) {
            roundTrip = more && argv[i + 1][0] != '-' ? argv[++i] : "2,3,4,5,6,7,8,9,10,1";
        } else {
            std::fprintf(stderr,
                         "usage: game3d_bench [--env N] [--sets W,B] [--moves e2e4,...] "
                         "[--frames 300] [--idle 10] [--camera yaw,pitch,dist] [--no-shadows] [--no-mirror] "
                         "[--piece-size N] [--round-trip [2,3,...,1]]\n");
            return 2;
        }
    }
    const std::vector<std::string> list = gamesnap::SplitList(moves);
    if (env < -1 || env > 255 || frames < 1 || idle < 0 || idle > 600 || white > 10 || black > 10 ||
        (!moves.empty() && list.empty()))
        return 2;
    const int width = 1024, height = 768;
    const auto app = gamesnap::MakeApplication(argc, argv);
    if (!app) {
        std::fprintf(stderr, "game3d_bench: no OpenGL 3.3 core context\n");
        return 1;
    }
    gamesnap::TGameScene scene(width, height);
    // The settings' scene unless one is named.
    if (env >= 0) choice.Environment = env;
    env = choice.Environment;
    choice.SetWhite = white;
    choice.SetBlack = black;
    if (!scene.Ready() || !scene.Start(choice)) {
        std::fprintf(stderr, "game3d_bench: the game did not start\n");
        return 1;
    }
    if (!roundTrip.empty()) return RoundTrip(scene, env, gamesnap::SplitList(roundTrip));
    IDirect3DDevice9* device = scene.Engine().Device;
    scene.Engine().RenderFrame();
    const double boardAfter =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    scene.Settle(2000);
    for (std::size_t k = 0; k + 1 < list.size(); ++k)
        if (!scene.PlayMove(list[k])) {
            std::fprintf(stderr, "game3d_bench: move %s refused\n", list[k].c_str());
            return 1;
        }
    if (camera) scene.SetCamera(yaw, pitch, distance);
    for (int f = 0; f < 10; ++f) scene.Engine().RenderFrame();
    const D3D9TestStats stats0 = D3D9GetTestStats(device);
    const double cpu0 = ProcessCpuSeconds(), mainCpu0 = ThreadCpuSeconds();
    const long faults0 = MinorFaults();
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
    const double cpu = ProcessCpuSeconds() - cpu0, mainCpu = ThreadCpuSeconds() - mainCpu0;
    const double faults = double(MinorFaults() - faults0) / frames;
    const D3D9TestStats stats1 = D3D9GetTestStats(device);
    const double draws = double(stats1.drawCalls - stats0.drawCalls) / frames;
    const double triangles = double(stats1.primitives - stats0.primitives) / frames;
    // The idle game: the loop's passes with nothing played.
    double idleCores = 0;
    if (idle > 0) {
        const double idleCpu0 = ProcessCpuSeconds();
        const auto i0 = std::chrono::steady_clock::now();
        double spent = 0;
        while (spent < idle) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            scene.Engine().RenderFrame();
            spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - i0).count();
        }
        idleCores = (ProcessCpuSeconds() - idleCpu0) / spent;
    }
    std::string what = "env " + std::to_string(env);
    if (white >= 0 || black >= 0)
        what += ", sets " + std::to_string(white) + "," + std::to_string(black);
    if (!list.empty()) what += ", move " + list.back();
    std::printf(
        "game3d_bench: %s, %dx%d, %s, %d frames, %.1f ms/frame, %.1f ms CPU/frame (main thread "
        "%.1f), %.0f page faults/frame, %.0f draw calls/frame, %.0f triangles/frame, %.0f MB "
        "peak, board after %.2f s",
        what.c_str(), width, height, gamesnap::DescribeSwitches(choice).c_str(), frames,
        wall * 1000 / frames, cpu * 1000 / frames, mainCpu * 1000 / frames, faults, draws,
        triangles, PeakMegabytes(), boardAfter);
    if (idle > 0)
        std::printf(", idle %.2f cores\n", idleCores);
    else
        std::printf("\n");
    return 0;
}
