// Program folders for tests: a fresh one below the test output folder named
// after the running test, or a temporary one that lives as long as its scope.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QTemporaryDir>

#include <cerrno>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine3d/core/global.h"

// <test output>/<area>/<program>/<suite>.<test> with an empty Data folder,
// named by ProgramFolder. The program's name keeps the folders of a test
// built into two programs (a plain and a sanitized one) apart, since ctest -j
// runs both at once.
inline std::filesystem::path MakeTestProgramFolder(const char* area) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path folder =
        std::filesystem::path(REDUDE_TEST_OUTPUT_DIR) / area / program_invocation_short_name /
        (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "Data");
    ProgramFolder = folder.string();
    return folder;
}

namespace fixtures {

// A temporary program folder with Data and Textures (ProgramFolder points at
// it while it lives).
class ProgramFolderScope {
public:
    ProgramFolderScope() : saved_(ProgramFolder) {
        ProgramFolder = dir_.path().toStdString();
        std::filesystem::create_directories(Path("Textures"));
        std::filesystem::create_directories(Path("Data"));
    }
    ~ProgramFolderScope() { ProgramFolder = saved_; }
    ProgramFolderScope(const ProgramFolderScope&) = delete;
    ProgramFolderScope& operator=(const ProgramFolderScope&) = delete;

    std::string Path(const std::string& relative) const { return ProgramFolder + "/" + relative; }
    void Write(const std::string& relative, const QByteArray& bytes) const {
        std::ofstream out(Path(relative), std::ios::binary);
        out.write(bytes.data(), bytes.size());
    }
    std::string PakPath() const { return Path("Data/data.pak"); }

private:
    QTemporaryDir dir_;
    std::string saved_;
};

}  // namespace fixtures
