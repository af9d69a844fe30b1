// Reads a wave file the way the sound objects expect it: the format fields
// at the offsets of the standard 44-byte header, then the samples after the
// first "data" tag found from offset 34 on. The format tag is read too, so
// that a caller can refuse what is not PCM.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace media {

constexpr std::uint16_t WavePcm = 1;

struct WaveFormat {
    std::uint16_t formatTag = 1;  // 1: PCM
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0;
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
};

struct WaveData {
    WaveFormat format;
    std::vector<std::uint8_t> samples;
};

// False with a readable reason in *error when the file cannot be opened, is
// shorter than the header or holds no "data" tag. A data chunk that claims
// more bytes than the file holds yields the bytes that are there.
bool ReadWaveFile(const std::string& path, WaveData* out, std::string* error);
// The same on bytes already in memory.
bool ParseWave(const std::vector<std::uint8_t>& bytes, WaveData* out, std::string* error);

// A canonical 44-byte-header PCM file around the samples (tests, tools).
std::vector<std::uint8_t> BuildWave(const WaveFormat& format,
                                    const std::vector<std::uint8_t>& samples);

}  // namespace media
