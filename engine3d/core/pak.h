// The read-only pack file "Data\data.pak": a plain run of records, each a
// 4-byte little-endian size, a flag byte, a 100-byte name (length byte first)
// and the stored file's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TPakEntry {
    std::string Name;  // at most 99 characters
    std::int32_t Size = 0;
    std::uint8_t Flag = 0;
    std::int32_t Offset = 0;  // file position of the first data byte
};
using TPakIndex = std::vector<TPakEntry>;

struct TPakLocation {
    std::int32_t Offset = 0;
    std::int32_t Size = 0;
};

constexpr std::int32_t PakHeaderSize = 105;

// The index of the pack file at Path; empty when the file cannot be opened.
// Reading stops at the first record whose 105-byte header cannot be read
// whole, and at a record with a negative size (the index would run
// backwards); a size that runs past the end stays indexed.
TPakIndex ReadPakIndex(const std::string& path);

// Index of the last entry whose name matches (ASCII case-insensitive, whole
// name), -1 when none does; Location receives its offset and size.
std::int32_t FindPakEntry(const TPakIndex& index, const std::string& name, TPakLocation* location);

// The path of the pack file below the program folder.
std::string PakFilePath();
