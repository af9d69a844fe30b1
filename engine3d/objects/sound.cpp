#include "engine3d/objects/sound.h"

#include "engine3d/core/engine.h"
#include "engine3d/objects/stubsupport.h"

#include <algorithm>

TD3DSound::TD3DSound(std::int32_t index, const std::string& name) : Name(name) {
    Info.Kind = 19;
    Info.Index = index;
    Info.Id = 1900000 + index;
    Info.Number = GameEngine ? GameEngine->NextObjectNumber() : 0;
    StubCall("TD3DSound", "Create", index);
}

TD3DSound::~TD3DSound() {
    StubCall("TD3DSound", "Destroy", Info.Index);
}

bool TD3DSound::SetVolume(std::int32_t volume) {
    StubCall("TD3DSound", "SetVolume", volume);
    Volume = std::clamp(volume, -10000, 0);
    return HasBuffer;
}

void TD3DSound::Play(bool, bool, std::int32_t) {}

void TD3DSound::Stop() {}

TSoundStream::~TSoundStream() = default;
