// Small generated media files for the tests: a PCM tone and a one-note MIDI
// file, written below a temporary folder.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/media/wavefile.h"

namespace mediatest {

inline media::WaveFormat Pcm16(std::uint16_t channels, std::uint32_t rate) {
    media::WaveFormat f;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.bitsPerSample = 16;
    f.blockAlign = static_cast<std::uint16_t>(channels * 2);
    f.avgBytesPerSec = rate * f.blockAlign;
    return f;
}

// A 440 Hz sine of Seconds, 16-bit mono.
inline std::vector<std::uint8_t> ToneSamples(std::uint32_t rate, double seconds) {
    std::vector<std::uint8_t> out;
    auto frames = static_cast<std::size_t>(rate * seconds);
    for (std::size_t i = 0; i < frames; ++i) {
        auto v = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 440.0 * i / rate));
        out.push_back(static_cast<std::uint8_t>(v & 0xFF));
        out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    }
    return out;
}

inline std::vector<std::uint8_t> ToneWave(double seconds, std::uint32_t rate = 22050) {
    return media::BuildWave(Pcm16(1, rate), ToneSamples(rate, seconds));
}

// Format 0, one track: middle C for one beat at 120 bpm.
inline std::vector<std::uint8_t> OneNoteMidi() {
    static const std::uint8_t bytes[] = {
        'M',  'T',  'h',  'd',  0, 0,  0, 6,
        0,    0,    0,    1,    0, 96,         // format 0, one track, 96 ticks a beat
        'M',  'T',  'r',  'k',  0, 0,  0, 15,  // track of 15 bytes
        0x00, 0xC0, 0x00,                      // piano
        0x00, 0x90, 0x3C, 0x64,                // note on
        0x60, 0x80, 0x3C, 0x00,                // note off after 96 ticks
        0x00, 0xFF, 0x2F, 0x00};               // end of track
    return std::vector<std::uint8_t>(std::begin(bytes), std::end(bytes));
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A fresh folder per test, removed at the end.
class TempFolder {
public:
    explicit TempFolder(const std::string& name)
        : path_(std::filesystem::temp_directory_path() /
                ("redude-" + name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace mediatest
