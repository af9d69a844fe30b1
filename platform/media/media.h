// The audio and video layer: sound buffers on a sound device that may be
// missing, a MIDI player, and a media graph for MP3 music and AVI video.
// One process-wide backend serves them: the real one (OpenAL, FluidSynth,
// Qt Multimedia) or the null backend, which records calls and plays
// nothing. REDUDE_MEDIA=null selects the null backend; so does a machine
// on which no sound device opens.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/media/midifile.h"
#include "platform/media/volume.h"
#include "platform/media/wavefile.h"

class QWindow;

namespace media {

// Status bits of a sound buffer.
constexpr std::uint32_t kStatusPlaying = 0x1;
constexpr std::uint32_t kStatusLooping = 0x4;

// One static buffer of PCM samples with its own volume. Starts at volume 0.
class SoundBuffer {
public:
    virtual ~SoundBuffer() = default;
    // Plays from the current position; a playing buffer goes on playing and
    // only takes the new loop setting. False when the device refuses.
    virtual bool Play(bool loop) = 0;
    // Stops and rewinds to the start.
    virtual void Stop() = 0;
    // Clamps to -10000..0; false when the buffer refuses.
    virtual bool SetVolume(std::int32_t volume) = 0;
    virtual std::int32_t Volume() const = 0;
    virtual std::uint32_t Status() = 0;
};

class SoundDevice {
public:
    virtual ~SoundDevice() = default;
    // nullptr when the device cannot hold this format or these samples
    // (8 or 16 bits, one or two channels).
    virtual std::unique_ptr<SoundBuffer> CreateBuffer(const WaveFormat& format,
                                                      std::span<const std::uint8_t> samples) = 0;
};

// Plays one MIDI file at a time, repeating it until stopped.
class MidiPlayer {
public:
    virtual ~MidiPlayer() = default;
    virtual MidiError Load(const std::string& path) = 0;
    virtual bool Play() = 0;
    // True when something was playing.
    virtual bool Stop() = 0;
    // Hundredths of a decibel relative to the player's normal level, not
    // clamped (a little above 0 is louder).
    virtual bool SetVolume(std::int32_t volume) = 0;
    virtual bool Playing() const = 0;
};

// MP3 music and AVI video. An MP3 and a video may run side by side; a new
// MP3 replaces the old one, a new video the old video.
class MediaGraph {
public:
    virtual ~MediaGraph() = default;
    // False when the file cannot be played.
    virtual bool PlayAudio(const std::string& path) = 0;
    // Shows the video in a child window over Target's client area, following
    // its size. False without a target.
    virtual bool PlayVideo(const std::string& path, QWindow* target) = 0;
    // Stops and empties the graph; true when it held anything.
    virtual bool Stop() = 0;
    // Clamped to -10000..0; applies to the audio of everything the graph plays.
    virtual bool SetAudioVolume(std::int32_t volume) = 0;
};

class MediaBackend {
public:
    virtual ~MediaBackend() = default;
    virtual const char* Name() const = 0;
    // Each may give nullptr: no device, no soundfont, no application object.
    virtual std::unique_ptr<SoundDevice> OpenSoundDevice() = 0;
    virtual std::unique_ptr<MidiPlayer> OpenMidiPlayer() = 0;
    virtual std::unique_ptr<MediaGraph> OpenMediaGraph() = 0;
};

// The process-wide backend, chosen on first use.
MediaBackend& Backend();

// Counted initialisation of the backend for one user; each success is to be
// balanced by one UninitialiseMedia.
bool InitialiseMedia();
void UninitialiseMedia();
int MediaInitCount();

}  // namespace media
