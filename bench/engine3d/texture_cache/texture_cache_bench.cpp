// The texture cache on the null device: 2,000 LoadTexture calls over 50
// names from a generated pack. Each name is loaded twice and then released
// twice, so every other call finds its entry and the rest decode from the
// pack again.
#include "engine3d/core/engine.h"
#include "engine3d/core/resources.h"
#include "platform/d3d9/d3d9test.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int Names = 50;
constexpr int Loads = 2000;

QByteArray Bitmap(int seed) {
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(QColor(seed * 5 % 256, seed * 11 % 256, seed * 17 % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

void WritePack(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < Names; ++i) {
        QByteArray data = Bitmap(i);
        std::string name = "Textures\\tile" + std::to_string(i) + ".bmp";
        char head[105] = {};
        std::uint32_t size = std::uint32_t(data.size());
        for (int b = 0; b < 4; ++b) head[b] = char((size >> (8 * b)) & 0xFF);
        head[5] = char(name.size());
        name.copy(head + 6, name.size());
        out.write(head, 105);
        out.write(data.constData(), data.size());
    }
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QTemporaryDir folder;
    ProgramFolder = folder.path().toStdString();
    std::filesystem::create_directories(ProgramFolder + "/Data");
    WritePack(ProgramFolder + "/Data/data.pak");

    D3D9NullSettings settings;
    D3D9UseNullDevice(&settings);
    int hits = 0, loads = 0;
    double ms = 0;
    {
        TEngine engine;
        engine.Init(nullptr);
        if (!engine.Initialised) {
            std::fprintf(stderr, "texture_cache_bench: no null device\n");
            return 1;
        }
        auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < Loads; ++k) {
            // Calls 2c and 2c + 1 of a name's cycle c load it, then it is freed.
            int name = (k / 2) % Names;
            std::string file = "Textures\\tile" + std::to_string(name) + ".bmp";
            bool cached = engine.FindResource(&engine.Textures, file) >= 0;
            std::int32_t t = engine.LoadTexture(file, false, 0);
            ++loads;
            if (t < 0) {
                std::fprintf(stderr, "texture_cache_bench: %s did not load\n", file.c_str());
                return 1;
            }
            hits += cached;
            if (k % 2 == 1) {
                engine.ReleaseResource(13, t);
                engine.ReleaseResource(13, t);
            }
        }
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                 .count();
    }
    D3D9UseNullDevice(nullptr);
    std::printf("texture_cache_bench: %d loads, %.1f ms, %d hits\n", loads, ms, hits);
    return 0;
}
