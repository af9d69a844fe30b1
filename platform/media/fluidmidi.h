// MIDI through FluidSynth with a General MIDI soundfont. The player either
// drives an audio output itself or, for rendering, leaves the caller to pull
// samples from the synthesizer.
#pragma once

#include <memory>
#include <string>

#include "platform/media/media.h"

namespace media {

// The first General MIDI soundfont installed, or "" when there is none.
std::string FindSoundfont();

class FluidMidiPlayer : public MidiPlayer {
public:
    // nullptr when the soundfont does not load, or (WithOutput) when no
    // audio output opens.
    static std::unique_ptr<FluidMidiPlayer> Create(const std::string& soundfont, bool withOutput);
    ~FluidMidiPlayer() override;

    MidiError Load(const std::string& path) override;
    bool Play() override;
    bool Stop() override;
    bool SetVolume(std::int32_t volume) override;
    bool Playing() const override;

    // Renders Frames stereo frames of interleaved floats at 44.1 kHz; the
    // loaded file advances with the rendered time. Only without an output.
    bool Render(float* interleaved, int frames);

private:
    struct Impl;
    explicit FluidMidiPlayer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace media
