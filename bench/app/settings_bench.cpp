// settings_bench [keys]: a settings file of that many values (20,000) below
// a temporary config folder. Times the shell's settings at start-up (the key
// opened, every value read with its bounds, the firewall flag written) and at
// close (the close's values written), then the program itself from its start
// to its script's first command and its exit. Prints
// "settings_bench: <keys> keys, start <ms> ms, close <ms> ms, program <ms> ms".
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/registrysettings.h"
#include "platform/base/registry.h"

namespace fs = std::filesystem;

namespace {

double Ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

void WriteSettingsFile(const fs::path& config, int keys) {
    fs::create_directories(config / "Quendal");
    std::ofstream out(config / "Quendal" / "HKEY_CURRENT_USER.ini", std::ios::binary);
    out << "[Software\\Quendal]\n";
    for (int i = 0; i < keys; ++i) out << "Entry" << i << "=value number " << i << "\n";
    out << "Environment=0\n";  // the plain 2D view: no device needed
}

}  // namespace

int main(int argc, char** argv) {
    const int keys = argc > 1 ? std::atoi(argv[1]) : 20000;
    QTemporaryDir temp;
    if (!temp.isValid()) return 2;
    const fs::path config = fs::path(temp.path().toStdString()) / "config";
    WriteSettingsFile(config, keys);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);

    auto start = std::chrono::steady_clock::now();
    ShellSettings settings;
    {
        TRegistry key;
        key.OpenKey(SettingsKey, true);
        settings = ReadSettings(key, 0);
        AddFirewallExceptionOnce(key, settings, temp.path().toStdString());
    }
    const double startMs = Ms(start);
    start = std::chrono::steady_clock::now();
    {
        TRegistry key;
        if (!key.OpenKey(SettingsKey, true) || !WriteSettings(key, settings)) {
            std::fprintf(stderr, "settings_bench: the settings could not be written\n");
            return 1;
        }
    }
    const double closeMs = Ms(start);

    // The program: start, its script's one command, the close.
    double programMs = -1;
    const QString program = QStringLiteral(REDUDE_PROGRAM_DIR "/redude");
    if (fs::exists(program.toStdString())) {
        WriteSettingsFile(config, keys);
        const QString script = temp.filePath(QStringLiteral("quit.txt"));
        std::ofstream(script.toStdString()) << "quit\n";
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(config.string()));
        env.insert(QStringLiteral("XDG_DATA_HOME"), temp.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("DISPLAY"));
        run.setProcessEnvironment(env);
        start = std::chrono::steady_clock::now();
        run.start(program, {QStringLiteral("--script"), script});
        if (run.waitForFinished(600000) && run.exitCode() == 0) programMs = Ms(start);
    }
    std::printf("settings_bench: %d keys, start %.1f ms, close %.1f ms, program %.1f ms\n", keys, startMs,
                closeMs, programMs);
    return 0;
}
