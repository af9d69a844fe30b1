// asset-check: compares the program folder with the asset manifests.
//
//   asset-check --program-dir DIR --manifest-dir DIR --made-dir DIR
//
// One line per category (manifest), in name order:
//   asset-check: <category> <made>/<listed> files, <missing> missing, <extra> extra
// followed by the missing and extra names. Exit 1 when a listed file is missing.
#include "assets/common/generator.h"

#include <QDir>
#include <QStringList>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    std::string programDir, manifestDir, madeDir;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--program-dir")
            programDir = argv[i + 1];
        else if (a == "--manifest-dir")
            manifestDir = argv[i + 1];
        else if (a == "--made-dir")
            madeDir = argv[i + 1];
    }
    if (programDir.empty() || manifestDir.empty() || madeDir.empty()) {
        std::fprintf(stderr,
                     "usage: asset-check --program-dir DIR --manifest-dir DIR --made-dir DIR\n");
        return 2;
    }
    const QDir manifests(QString::fromStdString(manifestDir));
    QStringList files = manifests.entryList({"*.txt"}, QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        std::fprintf(stderr, "asset-check: no manifests in %s\n", manifestDir.c_str());
        return 1;
    }
    bool ok = true;
    for (const QString& f : files) {
        assets::Manifest m;
        std::string error;
        if (!assets::ReadManifest(manifests.filePath(f).toStdString(), m, &error)) {
            std::printf("asset-check: %s\n", error.c_str());
            ok = false;
            continue;
        }
        const std::string made = QDir(QString::fromStdString(madeDir)).filePath(f).toStdString();
        const assets::CategoryCheck c = assets::CheckCategory(m, programDir, made);
        std::printf("asset-check: %s %zu/%zu files, %zu missing, %zu extra\n", c.category.c_str(),
                    c.made, c.listed, c.missing, c.extra);
        for (const std::string& n : c.missingNames) std::printf("  missing: %s\n", n.c_str());
        for (const std::string& n : c.extraNames) std::printf("  extra: %s\n", n.c_str());
        if (c.missing) ok = false;
    }
    return ok ? 0 : 1;
}
