/*
 * Runs one asset generator chosen on the command line and checks its files against a manifest.
 * RunGenerator reads the manifest, passes an Output holding it to the generator, then compares the
 * names written with those listed; a listed name that was not written makes the exit code 1.
 * Output::Write keeps the record that Missing and the --made list are drawn from, so both are
 * taken after the generator returns. CheckCategory repeats the comparison from the files on disk
 * and a saved list.
 */
#include "assets/common/generator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace assets {

bool Manifest::Contains(const std::string& name) const {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool ReadFileBytes(const std::string& path, QByteArray& out) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return false;
    out = f.readAll();
    return true;
}

// `out` is reset only once the file has been read. After an unusable name it holds the names
// before that one.
bool ReadManifest(const std::string& path, Manifest& out, std::string* error) {
    QByteArray bytes;
    if (!ReadFileBytes(path, bytes)) {
        if (error) *error = "cannot read manifest " + path;
        return false;
    }
    out = Manifest{};
    out.category = QFileInfo(QString::fromStdString(path)).completeBaseName().toStdString();
    for (const QByteArray& raw : bytes.split('\n')) {
        // Trimming also removes a carriage return, so files with Windows line ends give the same
        // names.
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        const std::string name = line.toStdString();
        // Names are joined to the program directory later and must stay below it. The test is
        // plain text, so a name like a..b is refused too.
        if (name.find("..") != std::string::npos || name.front() == '/' ||
            name.find('\\') != std::string::npos) {
            if (error) *error = "manifest " + path + " has an unusable name: " + name;
            return false;
        }
        if (!out.Contains(name)) out.names.push_back(name);
    }
    return true;
}

Output::Output(std::string programDir, Manifest manifest)
    : dir_(std::move(programDir)), manifest_(std::move(manifest)) {}

// The manifest is not consulted: an unlisted name is written as well and can turn up as extra in
// CheckCategory. A later success does not clear error_, so one failed write fails the whole run
// even if the generator returns true.
bool Output::Write(const std::string& name, const QByteArray& bytes) {
    if (name.empty() || name.find("..") != std::string::npos || name.front() == '/') {
        error_ = "unusable file name " + name;
        return false;
    }
    const QString path = QDir(QString::fromStdString(dir_)).filePath(QString::fromStdString(name));
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile puts the new contents in place only on commit, so a failed write leaves an
    // existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error_ = "cannot write " + path.toStdString();
        return false;
    }
    if (std::find(written_.begin(), written_.end(), name) == written_.end())
        written_.push_back(name);
    return true;
}

std::vector<std::string> Output::Missing() const {
    std::vector<std::string> missing;
    for (const std::string& n : manifest_.names)
        if (std::find(written_.begin(), written_.end(), n) == written_.end()) missing.push_back(n);
    return missing;
}

int RunGenerator(int argc, char** argv, const std::map<std::string, Generate>& categories) {
    std::string category, out, manifestPath, made;
    // An option given last without its value falls through to the error, as does a second
    // category. Wrong usage exits with 2, a failed run with 1.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (a == "--manifest" && i + 1 < argc)
            manifestPath = argv[++i];
        else if (a == "--made" && i + 1 < argc)
            made = argv[++i];
        else if (category.empty() && a.rfind("--", 0) != 0)
            category = a;
        else {
            std::fprintf(stderr, "unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    auto it = categories.find(category);
    if (it == categories.end() || out.empty() || manifestPath.empty()) {
        std::fprintf(stderr, "usage: %s CATEGORY --out PROGRAM_DIR --manifest FILE [--made FILE]\n",
                     argv[0]);
        return 2;
    }
    // Has to precede QGuiApplication, which picks its platform when constructed. Offscreen lets
    // generators draw without a display, and a value already set is respected.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    Manifest manifest;
    std::string error;
    if (!ReadManifest(manifestPath, manifest, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    Output output(out, manifest);
    const bool ok = it->second(output);
    if (!ok || !output.Error().empty()) {
        std::fprintf(stderr, "%s: %s\n", category.c_str(),
                     output.Error().empty() ? "failed" : output.Error().c_str());
        return 1;
    }
    const std::vector<std::string> missing = output.Missing();
    for (const std::string& m : missing)
        std::fprintf(stderr, "%s: not made: %s\n", category.c_str(), m.c_str());
    // The list is saved even when names are missing, and sorted so that the order of writing does
    // not change it.
    if (!made.empty()) {
        std::vector<std::string> names = output.Written();
        std::sort(names.begin(), names.end());
        QByteArray list;
        for (const std::string& n : names) list += QByteArray::fromStdString(n) + '\n';
        QDir().mkpath(QFileInfo(QString::fromStdString(made)).absolutePath());
        QSaveFile file(QString::fromStdString(made));
        if (!file.open(QIODevice::WriteOnly) || file.write(list) != list.size() || !file.commit()) {
            std::fprintf(stderr, "cannot write %s\n", made.c_str());
            return 1;
        }
    }
    return missing.empty() ? 0 : 1;
}

CategoryCheck CheckCategory(const Manifest& manifest, const std::string& programDir,
                            const std::string& madeList) {
    CategoryCheck c;
    c.category = manifest.category;
    c.listed = manifest.names.size();
    const QDir dir(QString::fromStdString(programDir));
    for (const std::string& n : manifest.names) {
        if (QFileInfo(dir.filePath(QString::fromStdString(n))).isFile())
            ++c.made;
        else
            c.missingNames.push_back(n);
    }
    c.missing = c.missingNames.size();
    QByteArray bytes;
    // An unreadable list is no error here; it simply yields no extra names.
    if (ReadFileBytes(madeList, bytes))
        for (const QByteArray& raw : bytes.split('\n')) {
            const std::string n = raw.trimmed().toStdString();
            if (!n.empty() && !manifest.Contains(n)) c.extraNames.push_back(n);
        }
    c.extra = c.extraNames.size();
    return c;
}

}  // namespace assets
