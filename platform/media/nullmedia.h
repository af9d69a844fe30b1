// The null backend: every object exists as far as the settings allow, calls
// are recorded as short text lines, nothing is played. Sounds run for the
// length of their samples on a clock that tests may move on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/media/media.h"

namespace media {

struct NullMediaSettings {
    bool soundDevice = true;     // OpenSoundDevice gives a device
    bool refusePlay = false;     // SoundBuffer::Play refuses
    bool refuseBuffers = false;  // CreateBuffer gives nullptr
    bool midiPlayer = true;      // OpenMidiPlayer gives a player (false: no soundfont)
    bool mediaGraph = true;      // OpenMediaGraph gives a graph
    bool initialiseFails = false;
    // Forces a MIDI load result; None leaves it to the file's own check.
    MidiError midiLoadError = MidiError::None;
    bool refuseMedia = false;  // PlayAudio and PlayVideo fail
};

NullMediaSettings& NullMediaConfig();
// Restores the default settings, clears the log and the clock offset, and
// numbers buffers from 0 again.
void ResetNullMedia();

// The last 10,000 recorded calls, e.g. "buffer.play 0 loop", "midi.volume 500", "graph.stop".
std::vector<std::string> NullMediaCalls();
void ClearNullMediaCalls();
// True when a line equal to Call was recorded.
bool NullMediaCalled(const std::string& call);

// Moves the null backend's clock on, so that sounds finish without waiting.
void AdvanceNullMediaClock(double seconds);

std::unique_ptr<MediaBackend> CreateNullBackend();

}  // namespace media
