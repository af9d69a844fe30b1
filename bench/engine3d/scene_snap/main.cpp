// scene-snap --case NAME --out FILE.png [--size N] | --list: builds one named
// scene in a window on the OpenGL device, draws a few frames through the
// engine and saves the last one as a PNG.
#include "bench/engine3d/scene_snap/snapcase.h"

#include "engine3d/core/global.h"

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Exit code 2 stands for a wrong command line, an unknown case included; failures after that point
// give 1.
int Usage() {
    std::fprintf(stderr, "usage: scene-snap --case NAME --out FILE.png [--size N] | --list\n");
    return 2;
}

// Compares the text, case-sensitively, and stops at the first match. The pointer stays valid
// because SnapCases returns a static table; null means no such name.
const TSnapCase* FindCase(const std::string& name) {
    for (const TSnapCase& c : SnapCases())
        if (name == c.Name) return &c;
    return nullptr;
}

// Data, Textures and the game's effect files below Folder.
void MakeProgramFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    for (const char* sub : {"Data", "Textures", "Shader"})
        fs::create_directories(fs::path(folder) / sub);
    // With an error code a missing shader folder does not throw: the iterator starts at its end
    // and Shader stays empty. A copy that fails is passed over in the same way.
    std::error_code ec;
    for (const auto& f :
         fs::directory_iterator(fs::path(REDUDE_SOURCE_DIR) / "assets" / "shaders", ec))
        if (f.path().extension() == ".fx")
            fs::copy_file(f.path(), fs::path(folder) / "Shader" / f.path().filename(),
                          fs::copy_options::overwrite_existing, ec);
}

}  // namespace

int main(int argc, char** argv) {
    std::string name, out;
    int size = 256;
    // An option given last without its value fails the i + 1 < argc test and ends in Usage.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--list")) {
            for (const TSnapCase& c : SnapCases()) std::printf("%-16s %s\n", c.Name, c.Description);
            return 0;
        } else if (!std::strcmp(argv[i], "--case") && i + 1 < argc) {
            name = argv[++i];
        } else if (!std::strcmp(argv[i], "--out") && i + 1 < argc) {
            out = argv[++i];
        } else if (!std::strcmp(argv[i], "--size") && i + 1 < argc) {
            // atoi turns text that is not a number into 0, which the lower limit of 16 below
            // rejects.
            size = std::atoi(argv[++i]);
        } else {
            return Usage();
        }
    }
    if (name.empty() || out.empty() || size < 16 || size > 4096) return Usage();
    // Looked up before the application exists, so a mistyped name is reported even where OpenGL is
    // not available.
    const TSnapCase* chosen = FindCase(name);
    if (!chosen) {
        std::fprintf(stderr, "scene-snap: no case \"%s\" (--list shows them)\n", name.c_str());
        return 2;
    }
    const std::unique_ptr<QGuiApplication> app = fixtures::MakeGLApplication(argc, argv);
    if (!app) {
        std::fprintf(stderr, "scene-snap: no OpenGL 3.3 core context\n");
        return 1;
    }
    // Removes itself with its contents when main returns. It is declared outside the scene's block
    // so that the files outlast the engine that reads them.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "scene-snap: no temporary folder\n");
        return 1;
    }
    // The global and the context get the same path, so a file that a case writes through Path lies
    // in the engine's program folder.
    ProgramFolder = folder.path().toStdString();
    MakeProgramFolder(ProgramFolder);
    int rc = 0;
    {
        // The inner block destroys the scene before the folder and the application, which were
        // made earlier and which it depends on.
        fixtures::TGLScene scene(size, size);
        if (!scene.Ready()) {
            std::fprintf(stderr, "scene-snap: no device\n");
            return 1;
        }
        TSnapContext context{scene, ProgramFolder};
        chosen->Build(context);
        QImage last;
        // A few frames, so that the timer and the shadow volumes have settled.
        for (int f = 0; f < 3; ++f) last = scene.Frame();
        // A null last frame counts as a failed write; rc carries the result out so that the scene
        // is still torn down first.
        if (last.isNull() || !last.save(QString::fromStdString(out), "PNG")) {
            std::fprintf(stderr, "scene-snap: cannot write %s\n", out.c_str());
            rc = 1;
        } else {
            std::printf("scene-snap: %s, %d x %d, %d primitives -> %s\n", chosen->Name, size, size,
                        scene.Engine().LastFrameStats.Primitives, out.c_str());
        }
    }
    return rc;
}
