// A fresh program folder for the running test: <test output>/<area>/<suite>.<test>
// with an empty Data folder, named by ProgramFolder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine3d/core/global.h"

inline std::filesystem::path MakeTestProgramFolder(const char* area) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path folder = std::filesystem::path(REDUDE_TEST_OUTPUT_DIR) / area /
                                         (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "Data");
    ProgramFolder = folder.string();
    return folder;
}
