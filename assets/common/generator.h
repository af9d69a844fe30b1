// The frame every asset generator runs in. A category (one manifest in
// assets/manifest/) names the files a generator must make, relative to the
// program folder; the generator writes them through an Output, which records
// what it wrote (the made list), so that asset-check can compare the program
// folder with the manifests and name files made beyond them.
//
//   generator CATEGORY --out PROGRAM_DIR --manifest FILE --made FILE
#pragma once

#include <QByteArray>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace assets {

struct Manifest {
    std::string category;            // the file's base name
    std::vector<std::string> names;  // in file order, e.g. "Data/bauer0.x"
    bool Contains(const std::string& name) const;
};

// One name per line; blank lines and lines starting with '#' are skipped.
bool ReadManifest(const std::string& path, Manifest& out, std::string* error);

class Output {
public:
    Output(std::string programDir, Manifest manifest);

    // Writes one file below the program folder (atomically, creating its folder).
    bool Write(const std::string& name, const QByteArray& bytes);
    const Manifest& Listed() const { return manifest_; }
    const std::vector<std::string>& Written() const { return written_; }
    std::vector<std::string> Missing() const;
    const std::string& Error() const { return error_; }

private:
    std::string dir_;
    Manifest manifest_;
    std::vector<std::string> written_;
    std::string error_;
};

using Generate = std::function<bool(Output&)>;

// Parses the command line, makes a Qt Gui application (off screen), runs the
// category's function and writes the made list. Fails (exit 1) on an
// unknown category, a failed write or a listed name that was not made.
int RunGenerator(int argc, char** argv, const std::map<std::string, Generate>& categories);

// What asset-check reports for one category.
struct CategoryCheck {
    std::string category;
    std::size_t listed = 0, made = 0, missing = 0, extra = 0;
    std::vector<std::string> missingNames, extraNames;
};

// Listed names present in the program folder, and names the made list has
// that the manifest does not.
CategoryCheck CheckCategory(const Manifest& manifest, const std::string& programDir,
                            const std::string& madeList);

// Reads a file into bytes; false when it cannot be read.
bool ReadFileBytes(const std::string& path, QByteArray& out);

}  // namespace assets
