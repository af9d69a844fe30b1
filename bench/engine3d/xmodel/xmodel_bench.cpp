// xmodel_bench: 32 X-model objects sharing 6 generated models of 3,072
// faces each, in a 640 x 480 window on the OpenGL device: 500 frames drawn
// fixed-function, 500 through "PerPixelPointLighting", then 10,000 mouse
// picks at random pixels (seed 1).
#include "engine3d/core/engine.h"
#include "engine3d/objects/models.h"
#include "platform/d3dx/d3dx9mesh.h"
#include "tests/engine3d/support/glscene.h"
#include "tests/engine3d/support/xwriter.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kModels = 6, kObjects = 32, kFrames = 500, kPicks = 10000;

// Fractional seconds on the steady clock; callers scale them to milliseconds per frame or
// microseconds per pick.
double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The mean over one timed run, not a timing of single frames: 500 frames in 2 s give 4 ms. Callers
// render one untimed frame first, so that first-use work stays out of the figure. frames must be
// above zero.
double MsPerFrame(TEngine& e, int frames) {
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) e.RenderFrame();
    return Seconds(start) * 1000 / frames;
}

}  // namespace

int main(int argc, char** argv) {
    const std::unique_ptr<QGuiApplication> app = fixtures::MakeGLApplication(argc, argv);
    if (!app) {
        std::fprintf(stderr, "xmodel_bench: no OpenGL 3.3 core context\n");
        return 1;
    }
    QTemporaryDir folder;
    ProgramFolder = folder.path().toStdString();
    namespace fs = std::filesystem;
    fs::create_directories(fs::path(ProgramFolder) / "Data");
    fs::create_directories(fs::path(ProgramFolder) / "Shader");
    fs::copy_file(fs::path(REDUDE_SOURCE_DIR) / "assets" / "shaders" / "lights.fx",
                  fs::path(ProgramFolder) / "Shader" / "lights.fx");
    // Six boxes of 16 x 16 cells a side: 3,072 faces each.
    for (int m = 0; m < kModels; ++m) {
        // Heights run from 0.5 for model 0 to 1.5 for model 5. The red byte runs from 0x40 to 0xE0
        // in the same steps; a seventh model would reach 0x100, which spills out of the red byte
        // and leaves red at zero.
        const float h = 0.5f + 0.2f * float(m);
        const std::uint32_t colour =
            0xFF000000u | (0x40u + 0x20u * std::uint32_t(m)) << 16 | 0x8080u;
        fixtures::WriteBytes(
            ProgramFolder + "/Data/piece" + std::to_string(m) + ".x",
            fixtures::XMeshFile(fixtures::XBox({-0.3f, 0, -0.3f}, {0.3f, h, 0.3f},
                                               {fixtures::ColourMaterial(colour)}, 16)));
    }
    // Declared after the application and the temporary folder, so it is destroyed before either of
    // them.
    fixtures::TGLScene scene(kWidth, kHeight);
    if (!scene.Ready()) {
        std::fprintf(stderr, "xmodel_bench: no OpenGL 3.3 core context\n");
        return 1;
    }
    TEngine& e = scene.Engine();
    int faces = 0;
    for (int i = 0; i < kObjects; ++i) {
        // Eight objects to a row, with a gap of four rows in the middle: ranks 0 and 1 stand at z
        // -3.5 and -2.5, ranks 2 and 3 at 2.5 and 3.5. Object 17 has rank 2 and file 1, so it
        // stands at x -2.5, z 2.5.
        const int rank = i / 8, file = i % 8;
        const std::int32_t index = e.AddD3DObject(
            "piece" + std::to_string(i % kModels) + ".x",
            D3DVECTOR{float(file) - 3.5f, 0, float(rank < 2 ? rank : rank + 4) - 3.5f},
            D3DVECTOR{0, 0, 0}, D3DVECTOR{1, 1, 1}, 5, 0, 0, 1.0f, "");
        if (index < 0) {
            std::fprintf(stderr, "xmodel_bench: cannot load the models\n");
            return 1;
        }
        // One model is enough for the face count, as all six boxes are cut alike: 6 sides x 256
        // cells x 2 triangles = 3,072.
        if (i == 0) {
            TXFile& model = *e.XFiles[std::size_t(e.D3DObjects[0]->GetModelIndex())];
            faces = std::int32_t(model.GetRootMesh()->GetNumFaces());
        }
    }
    scene.AddLight(D3DVECTOR{0, 6, -6}, D3DVECTOR{0, -0.7f, 0.7f}, D3DCOLORVALUE{1, 1, 1, 1},
                   D3DCOLORVALUE{0.2f, 0.2f, 0.2f, 1}, D3DLIGHT_POINT, 50);
    scene.LookAt(D3DVECTOR{0, 7, -9}, D3DVECTOR{0, 0, 0});
    e.RenderFrame();  // programs built, nothing timed yet

    // The fixed-function run has to come first, because the effects added below stay on the
    // objects.
    const double fixed = MsPerFrame(e, kFrames);
    for (TD3DObject* o : e.D3DObjects)
        if (o) o->AddEffect(2, "PerPixelPointLighting");
    // A second untimed frame takes the first-use cost of the effect before its run is timed.
    e.RenderFrame();
    const double effect = MsPerFrame(e, kFrames);

    std::mt19937 random(1);
    // Both ends of an integer distribution are included, hence the - 1: x is 0 to 639 and y is 0
    // to 479.
    std::uniform_int_distribution<int> x(0, kWidth - 1), y(0, kHeight - 1);
    e.PickKinds = 1u << 1;
    int hits = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int p = 0; p < kPicks; ++p) {
        // PickAt takes no coordinates, so the pixel is handed over in the global MouseState.
        MouseState.X = x(random);
        MouseState.Y = y(random);
        if (e.PickAt(false)) ++hits;
    }
    const double pick = Seconds(start) * 1e6 / kPicks;
    std::printf(
        "xmodel_bench: %d objects, %d faces/model, %.3f ms/frame fixed, %.3f ms/frame "
        "effect, %.2f us/pick\n",
        kObjects, faces, fixed, effect, pick);
    std::fprintf(stderr, "xmodel_bench: %d of %d picks hit\n", hits, kPicks);
    return 0;
}
