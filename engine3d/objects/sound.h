// Sounds (kind 19) and the sound stream: stand-ins that record their calls.
// A stand-in sound has no buffer, as on a machine without a sound device.
#pragma once

#include "engine3d/core/global.h"

class TD3DSound {
public:
    // Kind 19, id 1900000 + index, and the engine's next object number.
    TD3DSound(std::int32_t index, const std::string& name);
    virtual ~TD3DSound();
    std::string GetName() const { return Name; }
    // Hundredths of a decibel, clamped to -10000..0; false without a buffer.
    bool SetVolume(std::int32_t volume);
    void Play(bool restart, bool loop, std::int32_t volume);
    virtual void Stop();
    DWORD GetStatus() const { return 0; }

    std::string Name;
    TObjectInfo Info;
    std::int32_t Volume = 0;
    bool HasBuffer = false;
};

class TSoundStream {
public:
    virtual ~TSoundStream();
    void Update() {}
};
