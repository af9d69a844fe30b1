/*
 * Wraps the media layer's sound device, MIDI player and video graph in counted objects, so that
 * the engine can hold them as IUnknown fields, and finds the layer object again from such a field.
 * Each create call opens the layer object first and wraps it only on success. The device and the
 * graph belong to one wrapper; the player is shared by two.
 */
#include "engine3d/core/mediaobjects.h"

namespace {

// Takes the field itself by reference and nulls it, so a second call on the same field does
// nothing.
void Release(IUnknown*& object) {
    if (object) object->Release();
    object = nullptr;
}

}  // namespace

media::SoundDevice* SoundDeviceOf(IUnknown* object) {
    // The cast gives null for a null field and for an object of another class alike. The result is
    // borrowed: it is valid only while the wrapper lives.
    auto* device = dynamic_cast<TSoundDeviceObject*>(object);
    return device ? device->Device.get() : nullptr;
}

media::MidiPlayer* MusicPlayerOf(IUnknown* object) {
    auto* music = dynamic_cast<TMusicObject*>(object);
    return music ? music->Player.get() : nullptr;
}

media::MediaGraph* VideoGraphOf(IUnknown* object) {
    auto* graph = dynamic_cast<TVideoGraphObject*>(object);
    return graph ? graph->Graph.get() : nullptr;
}

bool TPlatformMediaBackend::Initialize() {
    return media::InitialiseMedia();
}

void TPlatformMediaBackend::Uninitialize() {
    media::UninitialiseMedia();
}

HRESULT TPlatformMediaBackend::CreateSoundDevice(TMediaObjects& objects) {
    // The old objects go before the open, so a failed open leaves both fields null.
    Release(objects.PrimarySoundBuffer);
    Release(objects.DirectSound);
    std::unique_ptr<media::SoundDevice> device = media::Backend().OpenSoundDevice();
    if (!device) return E_FAIL;
    objects.DirectSound = new TSoundDeviceObject(std::move(device));
    objects.PrimarySoundBuffer = new TPrimaryBufferObject;
    return S_OK;
}

HRESULT TPlatformMediaBackend::CreateMusicObjects(TMediaObjects& objects) {
    // Without a soundfont there is no player: no music, sound goes on.
    std::shared_ptr<media::MidiPlayer> player = media::Backend().OpenMidiPlayer();
    if (!player) return E_FAIL;
    // Both wrappers share one player, so releasing one field does not destroy it while the other
    // still holds it.
    objects.MusicPerformance = new TMusicObject(player);
    objects.MusicLoader = new TMusicObject(player);
    return S_OK;
}

HRESULT TPlatformMediaBackend::CreateVideoObjects(TMediaObjects& objects) {
    std::unique_ptr<media::MediaGraph> graph = media::Backend().OpenMediaGraph();
    if (!graph) return E_FAIL;
    objects.VideoGraph = new TVideoGraphObject(std::move(graph));
    return S_OK;
}

void TPlatformMediaBackend::CloseMusic(TMediaObjects& objects) {
    if (media::MidiPlayer* player = MusicPlayerOf(objects.MusicPerformance)) player->Stop();
}

void UsePlatformMedia() {
    SetMediaBackend(std::make_unique<TPlatformMediaBackend>());
}
