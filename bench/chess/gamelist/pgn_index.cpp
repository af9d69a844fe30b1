// pgn_index FILE: indexes a PGN file with the game list and prints its size
// in megabytes, the seconds the index took, and last "N games".

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "chess/gamelist/pgn.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pgn_index FILE\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(argv[1], ec);
    if (ec) {
        std::fprintf(stderr, "pgn_index: cannot read %s\n", argv[1]);
        return 1;
    }
    bool failed = false;
    TPGN::SetMessageHandler([&](const QString& message) {
        std::fprintf(stderr, "pgn_index: %s\n", message.toLocal8Bit().constData());
        failed = true;
    });
    TPGN list;
    const auto start = std::chrono::steady_clock::now();
    list.LoadFile(argv[1]);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (failed) return 1;

    // A few headers read lazily, as the visible lines need them.
    const auto headStart = std::chrono::steady_clock::now();
    const int shown = std::min(list.Count(), 40);
    for (int i = 0; i < shown; ++i) list.ReadGameHeader(list.ItemEntry(i));
    const double headSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - headStart).count();

    const double megabytes = static_cast<double>(bytes) / (1024.0 * 1024.0);
    std::printf("%.1f MB\n", megabytes);
    std::printf("%.3f s\n", seconds);
    if (seconds > 0) std::printf("%.0f MB/s\n", megabytes / seconds);
    std::printf("%.3f ms for %d headers\n", headSeconds * 1000.0, shown);
    std::printf("%d games\n", list.EntryCount());
    return 0;
}
