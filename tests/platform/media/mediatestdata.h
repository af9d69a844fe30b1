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

// The tone written by BuildWave under another format tag, and with a LIST
// chunk between "fmt " and "data" when asked.
inline std::vector<std::uint8_t> ToneWaveWith(double seconds, std::uint16_t formatTag,
                                              bool listChunk, std::uint32_t rate = 22050) {
    media::WaveFormat format = Pcm16(1, rate);
    format.formatTag = formatTag;
    std::vector<std::uint8_t> b = media::BuildWave(format, ToneSamples(rate, seconds));
    if (listChunk) {
        static const std::uint8_t list[] = {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'};
        b.insert(b.begin() + 36, std::begin(list), std::end(list));
        const std::uint32_t riff = static_cast<std::uint32_t>(b.size() - 8);
        for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<std::uint8_t>(riff >> (8 * i));
    }
    return b;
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

// An uncompressed AVI of Frames frames, 32 x 24 pixels of 24-bit colour at
// 10 frames a second: enough for a player to open and run.
inline std::vector<std::uint8_t> TinyAvi(int frames) {
    const std::uint32_t width = 32, height = 24, frameBytes = width * height * 3;
    std::vector<std::uint8_t> b;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(t[i]));
    };
    // Sizes are patched once the chunk is written.
    auto open = [&](const char* t) {
        tag(t);
        std::size_t at = b.size();
        u32(0);
        return at;
    };
    auto close = [&](std::size_t at) {
        std::uint32_t size = static_cast<std::uint32_t>(b.size() - at - 4);
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(size >> (8 * i));
    };
    std::size_t riff = open("RIFF");
    tag("AVI ");
    std::size_t hdrl = open("LIST");
    tag("hdrl");
    std::size_t avih = open("avih");
    u32(100000);           // microseconds per frame
    u32(frameBytes * 10);  // max bytes per second
    u32(0);                // padding granularity
    u32(0x10);             // has index
    u32(static_cast<std::uint32_t>(frames));
    u32(0);           // initial frames
    u32(1);           // streams
    u32(frameBytes);  // suggested buffer size
    u32(width);
    u32(height);
    for (int i = 0; i < 4; ++i) u32(0);
    close(avih);
    std::size_t strl = open("LIST");
    tag("strl");
    std::size_t strh = open("strh");
    tag("vids");
    tag("DIB ");
    u32(0);   // flags
    u16(0);   // priority
    u16(0);   // language
    u32(0);   // initial frames
    u32(1);   // scale
    u32(10);  // rate
    u32(0);   // start
    u32(static_cast<std::uint32_t>(frames));
    u32(frameBytes);
    u32(0xFFFFFFFF);  // quality
    u32(0);           // sample size
    u16(0);
    u16(0);
    u16(static_cast<std::uint16_t>(width));
    u16(static_cast<std::uint16_t>(height));
    close(strh);
    std::size_t strf = open("strf");
    u32(40);
    u32(width);
    u32(height);
    u16(1);
    u16(24);
    u32(0);  // BI_RGB
    u32(frameBytes);
    u32(0);
    u32(0);
    u32(0);
    u32(0);
    close(strf);
    close(strl);
    close(hdrl);
    std::size_t movi = open("LIST");
    tag("movi");
    std::vector<std::uint32_t> offsets;
    for (int f = 0; f < frames; ++f) {
        offsets.push_back(static_cast<std::uint32_t>(b.size() - movi - 4));
        std::size_t frame = open("00db");
        for (std::uint32_t i = 0; i < frameBytes; ++i)
            b.push_back(static_cast<std::uint8_t>((i + f * 40) & 0xFF));
        close(frame);
    }
    close(movi);
    std::size_t idx = open("idx1");
    for (std::uint32_t offset : offsets) {
        tag("00db");
        u32(0x10);  // key frame
        u32(offset);
        u32(frameBytes);
    }
    close(idx);
    close(riff);
    return b;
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
