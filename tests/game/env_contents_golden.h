// The golden lists of the environments' contents.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GoldenCase {
    std::uint8_t Env;
    bool PerPixel;
    std::vector<std::string> Pictures;  // the stand-in pictures the scene names
    std::vector<std::string> Lines;
};

const std::vector<GoldenCase>& GoldenCases();
