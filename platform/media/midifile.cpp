/*
 * Classifies a file by its first 14 bytes alone, without looking at its tracks.
 */
#include "platform/media/midifile.h"

#include <cstring>
#include <fstream>

namespace media {

MidiError CheckMidiFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return MidiError::FailedOpen;
    char header[14] = {};
    in.read(header, sizeof header);
    // "MThd" with its 6-byte length.
    if (in.gcount() < 14 || std::memcmp(header, "MThd", 4) != 0) return MidiError::CannotRead;
    // The length is big-endian, so its upper three bytes must be zero; a length of 8 passes.
    if (header[4] != 0 || header[5] != 0 || header[6] != 0 || header[7] < 6)
        return MidiError::CannotRead;
    return MidiError::None;
}

}  // namespace media
