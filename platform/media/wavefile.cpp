/*
 * Converts between wave file bytes and a format with its samples. Reading a file loads it whole
 * and hands the bytes to the parser, which takes the format from fixed offsets and then looks for
 * the samples; building writes the same layout back. Numbers are little-endian both ways, whatever
 * the host's byte order. The Get helpers do not check bounds, so the parser tests the length
 * before it calls them.
 */
#include "platform/media/wavefile.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace media {

namespace {

// Low byte first: 0x44 0xAC gives 0xAC44, which is 44100.
std::uint16_t Get16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t Get32(const std::vector<std::uint8_t>& b, std::size_t at) {
    // Each byte is widened to unsigned before its shift, since a top byte of 0x80 or more would
    // not fit a signed int after << 24.
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

void Put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutTag(std::vector<std::uint8_t>& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(tag[i]));
}

}  // namespace

bool ParseWave(const std::vector<std::uint8_t>& bytes, WaveData* out, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    // The last fixed field is the two bytes at 34, so 36 bytes cover all reads up to the search.
    if (bytes.size() < 36) return fail("wave file too short for its header");
    WaveData wave;
    wave.format.formatTag = Get16(bytes, 20);
    wave.format.channels = Get16(bytes, 22);
    wave.format.samplesPerSec = Get32(bytes, 24);
    wave.format.avgBytesPerSec = Get32(bytes, 28);
    wave.format.blockAlign = Get16(bytes, 32);
    wave.format.bitsPerSample = Get16(bytes, 34);

    // The tag is searched byte by byte so that chunks between "fmt " and
    // "data" (LIST and others) are passed over.
    std::size_t p = 34;
    while (p + 4 <= bytes.size() && std::memcmp(&bytes[p], "data", 4) != 0) ++p;
    // Catches both a missing tag and a tag whose size field is cut off. Past this check start is
    // at most bytes.size(), so the subtraction below cannot wrap.
    if (p + 8 > bytes.size()) return fail("wave file has no data chunk");
    std::size_t size = Get32(bytes, p + 4);
    std::size_t start = p + 8;
    // In a 50-byte file with start at 44, a claimed size of 100 becomes 6.
    size = std::min(size, bytes.size() - start);
    wave.samples.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                        bytes.begin() + static_cast<std::ptrdiff_t>(start + size));
    *out = std::move(wave);
    return true;
}

bool ReadWaveFile(const std::string& path, WaveData* out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open wave file " + path;
        return false;
    }
    // The parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    return ParseWave(bytes, out, error);
}

std::vector<std::uint8_t> BuildWave(const WaveFormat& format,
                                    const std::vector<std::uint8_t>& samples) {
    std::vector<std::uint8_t> b;
    b.reserve(44 + samples.size());
    PutTag(b, "RIFF");
    // The RIFF size leaves out its own tag and size field: 44 - 8 = 36 header bytes plus the
    // samples.
    Put32(b, static_cast<std::uint32_t>(36 + samples.size()));
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 16);
    Put16(b, format.formatTag);
    Put16(b, format.channels);
    Put32(b, format.samplesPerSec);
    Put32(b, format.avgBytesPerSec);
    Put16(b, format.blockAlign);
    Put16(b, format.bitsPerSample);
    PutTag(b, "data");
    Put32(b, static_cast<std::uint32_t>(samples.size()));
    b.insert(b.end(), samples.begin(), samples.end());
    return b;
}

}  // namespace media
