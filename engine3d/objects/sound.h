// Sounds (kind 19) and the sound stream (a stand-in). A sound holds a
// buffer of the audio and video layer when the engine's sound device is one
// of the layer's; without it, as on a machine without a sound device, it has
// none.
#pragma once

#include "engine3d/core/global.h"

#include <memory>

namespace media {
class SoundBuffer;
}

class TD3DSound {
public:
    // Kind 19, id 1900000 + index, and the engine's next object number.
    TD3DSound(std::int32_t index, const std::string& name);
    virtual ~TD3DSound();
    std::string GetName() const { return Name; }
    // Hundredths of a decibel, clamped to -10000..0; false without a buffer.
    virtual bool SetVolume(std::int32_t volume);
    // Restart stops and rewinds first; a volume other than 0 and the sound's
    // own applies to this play only. Throws std::runtime_error when the
    // buffer refuses to play.
    void Play(bool restart, bool loop, std::int32_t volume);
    // Stops and rewinds.
    virtual void Stop();
    // Bit 0 playing, bit 2 looping; 0 without a buffer.
    DWORD GetStatus() const;

    std::string Name;
    TObjectInfo Info;
    std::int32_t Volume = 0;
    bool HasBuffer = false;
    std::unique_ptr<media::SoundBuffer> Buffer;
};

class TSoundStream {
public:
    virtual ~TSoundStream();
    void Update() {}
};
