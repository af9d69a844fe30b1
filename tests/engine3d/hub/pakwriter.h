// Writes pack files for tests: each record a 4-byte little-endian size, a
// flag byte, the name as a length byte and 99 characters, then the bytes.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

struct PakRecord {
    std::string name;
    std::string bytes;
    std::uint8_t flag = 0;
};

inline void WritePak(const std::string& path, const std::vector<PakRecord>& records,
                     std::size_t truncateTo = std::string::npos) {
    std::string out;
    for (const auto& r : records) {
        std::uint32_t size = std::uint32_t(r.bytes.size());
        for (int i = 0; i < 4; ++i) out.push_back(char((size >> (8 * i)) & 0xFF));
        out.push_back(char(r.flag));
        std::string name(100, '\0');
        name[0] = char(r.name.size());
        name.replace(1, r.name.size(), r.name);
        out += name;
        out += r.bytes;
    }
    if (truncateTo < out.size()) out.resize(truncateTo);
    std::ofstream(path, std::ios::binary).write(out.data(), std::streamsize(out.size()));
}
