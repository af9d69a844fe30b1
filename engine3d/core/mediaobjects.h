// The engine's media objects on the audio and video layer: the sound
// device, the music player (held by both the performance and the loader
// fields), the loaded music segment and the video graph, each a counted
// object in the engine's media fields. TPlatformMediaBackend makes them.
#pragma once

#include <memory>
#include <string>

#include "engine3d/core/media.h"
#include "platform/media/media.h"

class TSoundDeviceObject final : public ComObject<IUnknown> {
public:
    explicit TSoundDeviceObject(std::unique_ptr<media::SoundDevice> device)
        : Device(std::move(device)) {}
    std::unique_ptr<media::SoundDevice> Device;
};

class TPrimaryBufferObject final : public ComObject<IUnknown> {};

class TMusicObject final : public ComObject<IUnknown> {
public:
    explicit TMusicObject(std::shared_ptr<media::MidiPlayer> player) : Player(std::move(player)) {}
    std::shared_ptr<media::MidiPlayer> Player;
};

// The MIDI file the loader has loaded into the player.
class TMusicSegmentObject final : public ComObject<IUnknown> {
public:
    explicit TMusicSegmentObject(std::string fileName) : FileName(std::move(fileName)) {}
    std::string FileName;
};

class TVideoGraphObject final : public ComObject<IUnknown> {
public:
    explicit TVideoGraphObject(std::unique_ptr<media::MediaGraph> graph)
        : Graph(std::move(graph)) {}
    std::unique_ptr<media::MediaGraph> Graph;
};

// The layer object behind an engine media field, or null.
media::SoundDevice* SoundDeviceOf(IUnknown* object);
media::MidiPlayer* MusicPlayerOf(IUnknown* object);
media::MediaGraph* VideoGraphOf(IUnknown* object);

// The backend over the audio and video layer: OpenAL, FluidSynth and Qt
// Multimedia, or the layer's null backend (REDUDE_MEDIA=null, or no device).
class TPlatformMediaBackend final : public TMediaBackend {
public:
    bool Initialize() override;
    void Uninitialize() override;
    HRESULT CreateSoundDevice(TMediaObjects& objects) override;
    HRESULT CreateMusicObjects(TMediaObjects& objects) override;
    HRESULT CreateVideoObjects(TMediaObjects& objects) override;
    void CloseMusic(TMediaObjects& objects) override;
};

// Puts the layer's backend in place of the engine's default, for engines
// created from now on.
void UsePlatformMedia();
