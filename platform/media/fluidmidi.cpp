#include "platform/media/fluidmidi.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace media {

namespace {

// The synthesizer's own level at volume 0; FluidSynth's default gain.
constexpr double kBaseGain = 0.2;

void QuietLog() {
    static bool done = [] {
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
        fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        return true;
    }();
    (void)done;
}

}  // namespace

std::string FindSoundfont() {
    for (const char* path :
         {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
          "/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/soundfonts/default.sf2"}) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec)) return path;
    }
    return "";
}

struct FluidMidiPlayer::Impl {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_audio_driver_t* driver = nullptr;
    fluid_player_t* player = nullptr;

    void DropPlayer() {
        if (!player) return;
        fluid_player_stop(player);
        delete_fluid_player(player);
        player = nullptr;
        fluid_synth_all_sounds_off(synth, -1);
    }
    ~Impl() {
        DropPlayer();
        if (driver) delete_fluid_audio_driver(driver);
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
    }
};

FluidMidiPlayer::FluidMidiPlayer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FluidMidiPlayer::~FluidMidiPlayer() = default;

std::unique_ptr<FluidMidiPlayer> FluidMidiPlayer::Create(const std::string& soundfont,
                                                         bool withOutput) {
    QuietLog();
    if (soundfont.empty()) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->settings = new_fluid_settings();
    if (!impl->settings) return nullptr;
    fluid_settings_setnum(impl->settings, "synth.sample-rate", 44100.0);
    // The player follows the rendered samples, so that rendering into a
    // buffer plays the file at its own pace too.
    fluid_settings_setstr(impl->settings, "player.timing-source", "sample");
    impl->synth = new_fluid_synth(impl->settings);
    if (!impl->synth || fluid_synth_sfload(impl->synth, soundfont.c_str(), 1) == FLUID_FAILED)
        return nullptr;
    fluid_synth_set_gain(impl->synth, static_cast<float>(kBaseGain));
    if (withOutput) {
        impl->driver = new_fluid_audio_driver(impl->settings, impl->synth);
        if (!impl->driver) return nullptr;
    }
    return std::unique_ptr<FluidMidiPlayer>(new FluidMidiPlayer(std::move(impl)));
}

MidiError FluidMidiPlayer::Load(const std::string& path) {
    impl_->DropPlayer();
    MidiError check = CheckMidiFile(path);
    if (check != MidiError::None) return check;
    impl_->player = new_fluid_player(impl_->synth);
    if (!impl_->player) return MidiError::Failed;
    if (fluid_player_add(impl_->player, path.c_str()) != FLUID_OK) {
        impl_->DropPlayer();
        return MidiError::CannotRead;
    }
    fluid_player_set_loop(impl_->player, -1);
    return MidiError::None;
}

bool FluidMidiPlayer::Play() {
    return impl_->player && fluid_player_play(impl_->player) == FLUID_OK;
}

bool FluidMidiPlayer::Stop() {
    bool was = Playing();
    if (impl_->player) fluid_player_stop(impl_->player);
    fluid_synth_all_sounds_off(impl_->synth, -1);
    return was;
}

bool FluidMidiPlayer::SetVolume(std::int32_t volume) {
    double gain = std::clamp(kBaseGain * std::pow(10.0, volume / 2000.0), 0.0, 10.0);
    fluid_synth_set_gain(impl_->synth, static_cast<float>(gain));
    return true;
}

bool FluidMidiPlayer::Playing() const {
    return impl_->player && fluid_player_get_status(impl_->player) == FLUID_PLAYER_PLAYING;
}

bool FluidMidiPlayer::Render(float* interleaved, int frames) {
    if (impl_->driver || frames <= 0) return false;
    return fluid_synth_write_float(impl_->synth, frames, interleaved, 0, 2, interleaved, 1, 2) ==
           FLUID_OK;
}

}  // namespace media
