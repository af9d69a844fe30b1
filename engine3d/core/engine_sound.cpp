// The engine's sounds, music and video: sound effects by index on the
// sound device, one MIDI or MP3 file at a time, and AVI video over the
// render window, all on the audio and video layer.
#include <exception>

#include "engine3d/core/engine.h"
#include "engine3d/core/mediaobjects.h"
#include "engine3d/objects/objectclasses.h"
#include "engine3d/objects/sound.h"
#include "platform/base/gui/messagebox.h"
#include "platform/base/log.h"
#include "platform/base/pascal.h"
#include "platform/base/paths.h"
#include "platform/d3d9/glwindow.h"

namespace {

// Names longer than this are cut, as the wide-character buffers of the
// media calls were.
constexpr std::size_t MaxMediaName = 1023;

std::string MediaPath(const std::string& fileName) {
    return ResolvePath(ShortString(fileName, MaxMediaName));
}

const char* MidiErrorName(media::MidiError error) {
    switch (error) {
        case media::MidiError::FailedOpen:
            return "DMUS_E_LOADER_FAILEDOPEN";
        case media::MidiError::CannotRead:
            return "DMUS_E_CANNOTREAD";
        case media::MidiError::Failed:
            return "E_FAIL";
        case media::MidiError::None:
            break;
    }
    return nullptr;
}

}  // namespace

std::int32_t TEngine::AddSound(const std::string& name, std::int32_t volume) {
    // Like every factory, a failure leaves -1 in LastObjectIndex, so that no
    // caller reads an older sound's index.
    LastObjectIndex = -1;
    if (!Media.DirectSound) return -1;
    if (!FileExists(ProgramFolder + "\\Sound\\" + name)) return -1;
    std::int32_t index = FindResource(&Sounds, name);
    if (index < 0) {
        std::int32_t slot = FindFreeSlot(&Sounds);
        if (slot < 0) slot = std::int32_t(Sounds.size());
        if (OnLogText) OnLogText("Create Sound " + name);
        TD3DSound* sound = nullptr;
        try {
            sound = ObjectClasses().Sound(slot, name);
        } catch (const std::exception& e) {
            // A file that cannot be read leaves no sound and no slot.
            OutputDebugString("AddSound " + name + ": " + e.what());
            return -1;
        }
        if (!sound) return -1;
        index = PlaceInList(Sounds, sound);
        if (OnLogText) OnLogText("Ok Sound " + name);
        LogObject(19, index);
    }
    if (volume != 0) Sounds[std::size_t(index)]->SetVolume(volume);
    LastObjectIndex = index;
    return index;
}

bool TEngine::PlaySound(std::int32_t index, bool restart, bool loop, std::int32_t volume) {
    if (!Media.DirectSound) return false;
    if (index < 0 || std::size_t(index) >= Sounds.size() || !Sounds[std::size_t(index)])
        return true;
    try {
        Sounds[std::size_t(index)]->Play(restart, loop, volume);
    } catch (const std::exception& e) {
        // Callers play from inside the frame (the cannons' update): a refused
        // play must not end it.
        OutputDebugString(std::string("PlaySound: ") + e.what());
        return false;
    }
    return true;
}

bool TEngine::StopSound(std::int32_t index) {
    if (!Media.DirectSound) return false;
    if (index < 0 || std::size_t(index) >= Sounds.size() || !Sounds[std::size_t(index)])
        return false;
    TD3DSound* sound = Sounds[std::size_t(index)];
    if (!(sound->GetStatus() & media::kStatusPlaying)) return false;
    sound->Stop();
    return true;
}

bool TEngine::PlayMedia(const std::string& fileName, std::int32_t volume, std::uint8_t) {
    const std::string ext = UpperCase(ExtractFileExt(fileName));
    if (ext == ".AVI") {
        CreateVideoGraph(fileName);
        return true;
    }
    if (ext == ".MP3") {
        media::MediaGraph* graph = VideoGraphOf(Media.VideoGraph);
        if (!graph) return false;
        StopMedia();
        return graph->PlayAudio(MediaPath(fileName));
    }
    if (ext == ".MID") {
        media::MidiPlayer* player = MusicPlayerOf(Media.MusicLoader);
        if (!player) return false;
        StopMedia();
        if (MediaObject) MediaObject->Release();
        MediaObject = nullptr;
        media::MidiError error = player->Load(MediaPath(fileName));
        if (error != media::MidiError::None) {
            ::ShowMessage(MidiErrorName(error));
            return false;
        }
        MediaObject = new TMusicSegmentObject(fileName);
        if (!player->Play()) return false;
        SetMusicVolume(volume);
        return true;
    }
    return false;
}

bool TEngine::CreateVideoGraph(const std::string& fileName) {
    media::MediaGraph* graph = VideoGraphOf(Media.VideoGraph);
    if (!graph) return false;
    if (!MediaBackend().Initialize()) return false;
    ++ComInitCount;
    return graph->PlayVideo(MediaPath(fileName), RenderControl);
}

bool TEngine::StopMedia() {
    bool stopped = false;
    if (media::MidiPlayer* player = MusicPlayerOf(Media.MusicPerformance))
        stopped |= player->Stop();
    if (SoundStream) {
        delete SoundStream;
        SoundStream = nullptr;
        stopped = true;
    }
    if (media::MediaGraph* graph = VideoGraphOf(Media.VideoGraph)) stopped |= graph->Stop();
    return stopped;
}

bool TEngine::SetMusicVolume(std::int32_t volume) {
    bool set = false;
    if (media::MidiPlayer* player = MusicPlayerOf(Media.MusicPerformance))
        set |= player->SetVolume(volume);
    if (media::MediaGraph* graph = VideoGraphOf(Media.VideoGraph))
        set |= graph->SetAudioVolume(media::ClampVolume(volume));
    return set;
}
