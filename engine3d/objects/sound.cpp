#include "engine3d/objects/sound.h"

#include "engine3d/core/engine.h"
#include "engine3d/core/mediaobjects.h"
#include "platform/base/paths.h"
#include "platform/media/wavefile.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

TD3DSound::TD3DSound(std::int32_t index, const std::string& name) : Name(name) {
    Info.Kind = 19;
    Info.Index = index;
    Info.Id = 1900000 + index;
    Info.Number = GameEngine ? GameEngine->NextObjectNumber() : 0;
    media::SoundDevice* device = GameEngine ? SoundDeviceOf(GameEngine->Media.DirectSound) : nullptr;
    if (!device) return;
    const std::string path = ResolvePath(ProgramFolder + "\\Sound\\" + name);
    if (!std::ifstream(path, std::ios::binary)) throw std::runtime_error("Cannot open file \"" + path + "\"");
    // A file without samples, in a format other than PCM (which would play
    // as noise) or one the device cannot hold gives a sound without a buffer.
    media::WaveData wave;
    std::string error;
    if (media::ReadWaveFile(path, &wave, &error) && wave.format.formatTag == media::WavePcm)
        Buffer = device->CreateBuffer(wave.format, wave.samples);
    HasBuffer = Buffer != nullptr;
    if (Buffer) Volume = Buffer->Volume();
}

TD3DSound::~TD3DSound() = default;

bool TD3DSound::SetVolume(std::int32_t volume) {
    const std::int32_t clamped = std::clamp(volume, -10000, 0);
    if (!Buffer) {
        Volume = clamped;
        return false;
    }
    if (!Buffer->SetVolume(clamped)) return false;
    Volume = clamped;
    return true;
}

void TD3DSound::Play(bool restart, bool loop, std::int32_t volume) {
    if (!Buffer) return;
    if (restart) Stop();
    std::int32_t remembered = 0;
    if (volume != 0 && volume != Volume) {
        remembered = Volume;
        SetVolume(volume);
    }
    if (!Buffer->Play(loop)) throw std::runtime_error("lpdsb.Play() failed");
    // A remembered volume of 0 is not put back: the new volume stays.
    if (remembered != 0) SetVolume(remembered);
}

void TD3DSound::Stop() {
    if (Buffer) Buffer->Stop();
}

DWORD TD3DSound::GetStatus() const { return Buffer ? Buffer->Status() : 0; }

TSoundStream::~TSoundStream() = default;
