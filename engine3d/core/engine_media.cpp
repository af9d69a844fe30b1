// The sound, music and video objects of the engine, made by the media
// backend, and the volume of the sounds.
#include "engine3d/core/engine.h"

#include "engine3d/objects/sound.h"

// Has the media backend fill the Media record, and on failure releases what was made and nulls
// those pointers, so that later code can test a pointer to see whether its object exists.
// SetSoundVolume does so with DirectSound.
HRESULT TEngine::CreateSoundDevice() {
    if (Media.DirectSound) Media.DirectSound->Release();
    Media.DirectSound = nullptr;
    HRESULT hr = MediaBackend().CreateSoundDevice(Media);
    if (FAILED(hr)) {
        if (Media.PrimarySoundBuffer) Media.PrimarySoundBuffer->Release();
        if (Media.DirectSound) Media.DirectSound->Release();
        Media.PrimarySoundBuffer = Media.DirectSound = nullptr;
        return E_FAIL;
    }
    return S_OK;
}

HRESULT TEngine::CreateMusicObjects() {
    // Counted even when the creation below fails, because the initialisation itself has still
    // taken place.
    if (MediaBackend().Initialize()) ++ComInitCount;
    HRESULT hr = MediaBackend().CreateMusicObjects(Media);
    if (FAILED(hr)) {
        if (Media.MusicPerformance) Media.MusicPerformance->Release();
        if (Media.MusicLoader) Media.MusicLoader->Release();
        Media.MusicPerformance = Media.MusicLoader = nullptr;
    }
    return hr;
}

HRESULT TEngine::CreateVideoObjects() {
    if (MediaBackend().Initialize()) ++ComInitCount;
    HRESULT hr = MediaBackend().CreateVideoObjects(Media);
    if (FAILED(hr)) {
        if (Media.VideoGraph) Media.VideoGraph->Release();
        Media.VideoGraph = nullptr;
        return E_FAIL;
    }
    return S_OK;
}

void TEngine::SetSoundVolume(std::int32_t volume, std::int32_t index) {
    if (!Media.DirectSound) return;
    // An index that names no loaded sound, such as -1 or an empty slot, falls through to the loop
    // and sets the volume of every loaded sound.
    if (index >= 0 && index < std::int32_t(Sounds.size()) && Sounds[std::size_t(index)]) {
        Sounds[std::size_t(index)]->SetVolume(volume);
        return;
    }
    for (TD3DSound* s : Sounds)
        if (s) s->SetVolume(volume);
}
