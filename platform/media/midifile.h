// What a MIDI player can tell about a file before it plays it: whether it
// opens at all, and whether it is a standard MIDI file.
#pragma once

#include <string>

namespace media {

enum class MidiError {
    None,
    FailedOpen,  // the file cannot be opened
    CannotRead,  // it opens but is no standard MIDI file
    Failed,      // the player refused it for another reason
};

MidiError CheckMidiFile(const std::string& path);

}  // namespace media
