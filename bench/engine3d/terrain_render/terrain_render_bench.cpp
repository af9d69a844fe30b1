// terrain_render_bench: in a 640 x 480 window on the OpenGL device, a
// landscape of 256 x 256 cells (a generated 257-pixel height map at step 1,
// seed 1) with a quadtree of depth 2 and a tiled texture through
// "PerPixelPointLighting", and the game's 8 x 8 board of two square
// textures in sorted batches above its middle; 300 frames with the camera
// circling over the landscape. Prints the time per frame and the indices drawn per frame.
#include "engine3d/core/engine.h"
#include "engine3d/objects/terrain.h"
#include "tests/engine3d/support/glscene.h"
#include "tests/engine3d/support/heightmaps.h"
#include "tests/engine3d/support/pictures.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kWidth = 640, kHeight = 480, kFrames = 300;

bool Save(const QImage& picture, const std::string& name) {
    return picture.save(QString::fromStdString(ProgramFolder + "/Textures/" + name), "BMP");
}

}  // namespace

int main(int argc, char** argv) {
    const std::unique_ptr<QGuiApplication> app = fixtures::MakeGLApplication(argc, argv);
    if (!app) {
        std::fprintf(stderr, "terrain_render_bench: no OpenGL 3.3 core context\n");
        return 1;
    }
    QTemporaryDir folder;
    ProgramFolder = folder.path().toStdString();
    namespace fs = std::filesystem;
    fs::create_directories(fs::path(ProgramFolder) / "Textures");
    fs::create_directories(fs::path(ProgramFolder) / "Shader");
    fs::copy_file(fs::path(REDUDE_SOURCE_DIR) / "assets" / "shaders" / "lights.fx",
                  fs::path(ProgramFolder) / "Shader" / "lights.fx");
    if (!Save(fixtures::RandomHeightMap(257, 257, 1), "land.bmp") ||
        !Save(fixtures::Checker(64, 64, 8, QColor(110, 150, 70), QColor(90, 120, 60)),
              "grass.bmp") ||
        !Save(fixtures::Picture(16, 16, Qt::gray, Qt::gray), "h2.bmp") ||
        !Save(fixtures::Picture(16, 16, QColor(230, 210, 170)), "light.bmp") ||
        !Save(fixtures::Picture(16, 16, QColor(90, 55, 30)), "dark.bmp")) {
        std::fprintf(stderr, "terrain_render_bench: cannot write the pictures\n");
        return 1;
    }
    fixtures::TGLScene scene(kWidth, kHeight);
    if (!scene.Ready()) {
        std::fprintf(stderr, "terrain_render_bench: no OpenGL 3.3 core context\n");
        return 1;
    }
    TEngine& e = scene.Engine();
    // The landscape: 256 x 256 cells of one unit, heights up to 25.5.
    const std::int32_t land = e.AddTerrainFromBitmap("land.bmp", "grass.bmp", D3DVECTOR{0, 0, 0},
                                                     0.1f, 1, 1, 1, 1, 16, 16, false, true, 5);
    // The board: 8 x 8 squares of one unit above the landscape's middle.
    const std::int32_t board = e.AddTerrainFromBitmap("h2.bmp", "", D3DVECTOR{0, 30, 0}, 0, 0.5f,
                                                      0.5f, 8, 8, 1, 1, true, true, 3);
    if (land < 0 || board < 0) {
        std::fprintf(stderr, "terrain_render_bench: cannot build the terrains\n");
        return 1;
    }
    TD3DTerrain& landscape = *e.Terrains[std::size_t(land)];
    landscape.SetQuadTree(2, 0);
    landscape.AddEffect(2, "PerPixelPointLighting");
    TD3DTerrain& squares = *e.Terrains[std::size_t(board)];
    const std::int32_t light = e.LoadTexture("light.bmp"), dark = e.LoadTexture("dark.bmp");
    for (std::int32_t i = 0; i < 8; ++i)
        for (std::int32_t r = 0; r < 8; ++r)
            squares.SetCellData(MakePos(i, r), -1, (i + r) % 2 ? dark : light, -1, -1, -1, -1, 0);
    squares.AddEffect(2, "PerPixelPointLighting");
    squares.SortCells();
    scene.AddLight(D3DVECTOR{-100, 120, -60}, D3DVECTOR{0.5f, -0.7f, 0.3f},
                   D3DCOLORVALUE{1, 1, 1, 1}, D3DCOLORVALUE{0.3f, 0.3f, 0.3f, 1}, D3DLIGHT_POINT,
                   1000);
    e.SetFarPlane(1000);

    // One turn on a circle of 40 units around the middle, 40 up, looking
    // outwards: the quadtree leaves behind the camera drop out.
    auto place = [&](int frame) {
        const float a = 6.2831853f * float(frame) / kFrames;
        const float x = std::sin(a), z = -std::cos(a);
        scene.LookAt(D3DVECTOR{40 * x, 40, 40 * z}, D3DVECTOR{100 * x, 0, 100 * z});
    };
    place(0);
    e.RenderFrame();  // programs compiled, buffers made
    double indices = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < kFrames; ++f) {
        place(f);
        e.RenderFrame();
        indices += e.LastFrameStats.Primitives;
    }
    const double ms =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 1000;
    std::printf("terrain_render_bench: %d frames, %.2f ms/frame, %.0f indices/frame\n", kFrames,
                ms / kFrames, indices / kFrames);
    return 0;
}
