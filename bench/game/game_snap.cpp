// game-snap --env N [--design D] [--material M] [--sets W,B] [--moves e2e4,...]
//           [--frame N] [--camera yaw,pitch,dist] [--size WxH] [--no-shadows]
//           [--no-mirror] [--piece-size N] [--reference] [--steady] [--probe]
//           --out FILE.png
// Starts the game in a window on the OpenGL device with the fake main window
// and the build's program folder, as the program starts (its default
// settings, the scene built through the game's own code; --no-shadows,
// --no-mirror and --piece-size change those settings; --reference draws
// without the engine's shortcuts, to compare with; --steady draws the same
// frames every run), plays the moves and
// saves one frame: the one
// after the figures rest, or with --frame the Nth frame drawn after the last
// move began, that move played by clicks in the 3D view (the frames of a
// capture's fight included); --probe prints the
// screen points of a few places for the picture's checks.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/game/game_snap_scene.h"
#include "engine3d/core/engine.h"
#include "platform/d3d9/surfaceimage.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: game-snap --env N [--design D] [--material M] [--sets W,B] "
                 "[--moves e2e4,...] [--frame N] [--camera yaw,pitch,dist] [--size WxH] "
                 "[--no-shadows] [--no-mirror] [--piece-size N] [--reference] [--steady] "
                 "[--probe] --out FILE.png\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    gamesnap::TSceneChoice choice;
    std::string out, moves;
    int width = 800, height = 600, frame = 0;
    bool camera = false, probe = false;
    float yaw = 0, pitch = 0, distance = 0;
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        bool ok = true;
        if (gamesnap::TakeSceneSwitch(argc, argv, i, choice, ok)) {
            if (!ok) return Usage();
        } else if (!std::strcmp(argv[i], "--env") && more) {
            choice.Environment = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--design") && more) {
            choice.Design = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--material") && more) {
            choice.Material = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--sets") && more) {
            if (std::sscanf(argv[++i], "%d,%d", &choice.SetWhite, &choice.SetBlack) != 2)
                return Usage();
        } else if (!std::strcmp(argv[i], "--moves") && more) {
            moves = argv[++i];
        } else if (!std::strcmp(argv[i], "--frame") && more) {
            frame = std::atoi(argv[++i]);
            if (frame < 1) return Usage();
        } else if (!std::strcmp(argv[i], "--camera") && more) {
            camera = std::sscanf(argv[++i], "%f,%f,%f", &yaw, &pitch, &distance) == 3;
            if (!camera) return Usage();
        } else if (!std::strcmp(argv[i], "--size") && more) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2) return Usage();
        } else if (!std::strcmp(argv[i], "--probe")) {
            probe = true;
        } else if (!std::strcmp(argv[i], "--out") && more) {
            out = argv[++i];
        } else {
            return Usage();
        }
    }
    if (out.empty() || width < 16 || height < 16 || width > 4096 || height > 4096 ||
        choice.Environment < 0 || choice.Environment > 255 || choice.Design > 12 ||
        choice.Material > 16 || choice.SetWhite > 10 || choice.SetBlack > 10)
        return Usage();
    const auto app = gamesnap::MakeApplication(argc, argv);
    if (!app) {
        std::fprintf(stderr, "game-snap: no OpenGL 3.3 core context\n");
        return 1;
    }
    gamesnap::TGameScene scene(width, height);
    if (!scene.Ready()) {
        std::fprintf(stderr, "game-snap: no device\n");
        return 1;
    }
    if (!scene.Start(choice)) {
        std::fprintf(stderr, "game-snap: the game's objects were not made\n");
        return 1;
    }
    scene.Settle(2000);
    const std::vector<std::string> list = gamesnap::SplitList(moves);
    if (frame > 0 && list.empty()) return Usage();
    QImage last;
    int drawn = 0;
    double moveStart = 0, caughtAt = 0;
    for (std::size_t k = 0; k < list.size(); ++k) {
        if (frame > 0 && k + 1 == list.size()) {
            // The camera first, so that the fight is seen from it.
            if (camera) scene.SetCamera(yaw, pitch, distance);
            moveStart = scene.Engine().GetFrameTime();
            scene.SetFrameObserver([&] {
                if (++drawn != frame) return;
                last = BackBufferImage(scene.Engine().Device);
                caughtAt = scene.Engine().GetFrameTime() - moveStart;
            });
        }
        // The last move of a frame's picture by clicks, played out by the figures.
        const bool clicked = frame > 0 && k + 1 == list.size();
        if (!(clicked ? scene.ClickMove(list[k]) : scene.PlayMove(list[k]))) {
            std::fprintf(stderr, "game-snap: move %s refused\n", list[k].c_str());
            return 1;
        }
    }
    if (frame > 0) {
        scene.SetFrameObserver({});
        if (drawn < frame) {
            std::fprintf(stderr, "game-snap: the last move took only %d frames\n", drawn);
            return 1;
        }
        std::printf("game-snap: frame %d of %d, %.2f s after the move began\n", frame, drawn,
                    caughtAt);
    } else {
        if (camera) scene.SetCamera(yaw, pitch, distance);
        for (int f = 0; f < 3; ++f) last = scene.Frame();
    }
    if (last.isNull() || !last.save(QString::fromStdString(out), "PNG")) {
        std::fprintf(stderr, "game-snap: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("game-snap: env %d, %d x %d, %s, %d primitives -> %s\n", choice.Environment,
                width, height, gamesnap::DescribeSwitches(choice).c_str(),
                scene.Engine().LastFrameStats.Primitives, out.c_str());
    if (probe) {
        // Screen points for the picture's checks: two squares, the frame and
        // the table beyond a1's corner, the white king's body.
        const TD3DVector a1 = scene.SquarePoint("a1"), h1 = scene.SquarePoint("h1");
        const float w = (h1.x - a1.x) / 7;
        // The squares' probes lie in their outer near corners, beside the pieces.
        const struct {
            const char* name;
            TD3DVector p;
        } points[] = {
            {"a1", TD3DVector(a1.x - 0.4f * w, a1.y, a1.z - 0.3f * w)},
            {"h1", TD3DVector(h1.x + 0.4f * w, h1.y, h1.z - 0.3f * w)},
            {"frame", TD3DVector(a1.x - 0.8f * w, a1.y, a1.z - 0.8f * w)},
            {"table", TD3DVector(a1.x - 2.2f * w, a1.y - 0.2f, a1.z - 2.2f * w)},
            {"king", scene.SquarePoint("e1") + TD3DVector(0, 0.3f, 0)},
            {"queen8", scene.SquarePoint("d8") + TD3DVector(0, 0.3f, 0)},
        };
        for (const auto& pt : points) {
            int x = -1, y = -1;
            scene.PointOnScreen(pt.p, x, y);
            std::printf("probe %s %d %d\n", pt.name, x, y);
        }
        // Where the main light throws the shadow of a point inside the white
        // h1 rook, on the board's surface; and the board mirror's image of a
        // point inside the black d7 pawn, in front of it on d6.
        const TEngine& e = scene.Engine();
        if (!e.LightSources.empty()) {
            const TD3DVector light = e.LightSources[0].Position;
            const TD3DVector p = scene.SquarePoint("h1") + TD3DVector(0, 0.5f, 0);
            const float t = (light.y - a1.y) / (light.y - p.y);
            int x = -1, y = -1;
            if (light.y > p.y + 0.1f) scene.PointOnScreen(light + (p - light) * t, x, y);
            std::printf("probe shadow %d %d\n", x, y);
        }
        int x = -1, y = -1;
        scene.PointOnScreen(scene.SquarePoint("d7") - TD3DVector(0, 0.3f, 0), x, y);
        std::printf("probe reflection %d %d\n", x, y);
    }
    return 0;
}
