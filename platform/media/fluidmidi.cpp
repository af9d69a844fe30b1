/*
 * Plays MIDI files through FluidSynth functions looked up at run time. Create builds the settings,
 * then the synthesizer with its soundfont, then optionally an audio driver, and gives up with
 * nullptr at the first step that fails. Load attaches a file player to that synthesizer, and Play,
 * Stop and Playing act on it. Sound leaves either through the driver or through Render, which
 * refuses to work while a driver exists. Every library call goes through the one shared function
 * table, so Create checks that table before anything else.
 */
#include "platform/media/fluidmidi.h"

#include "platform/base/sharedlib.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace media {

namespace {

// FluidSynth is loaded when the first player is made, not with the program:
// with the libraries it brings it takes over 2 MB resident, and no music
// may ever play (no sound device, or music off).
#define FLUID_FUNCTIONS(X)                                                                          \
    X(fluid_set_log_function) X(new_fluid_settings) X(delete_fluid_settings) X(fluid_settings_setnum) \
    X(fluid_settings_setstr) X(new_fluid_synth) X(delete_fluid_synth) X(fluid_synth_sfload)           \
    X(fluid_synth_set_gain) X(fluid_synth_all_sounds_off) X(fluid_synth_write_float)                 \
    X(new_fluid_audio_driver) X(delete_fluid_audio_driver) X(new_fluid_player) X(delete_fluid_player) \
    X(fluid_player_add) X(fluid_player_set_loop) X(fluid_player_play) X(fluid_player_stop)            \
    X(fluid_player_get_status)

// One pointer per listed function, typed from the FluidSynth header, so a call through it is
// checked like a direct one.
struct FluidApi {
    bool ok = false;
#define FLUID_MEMBER(name) decltype(&::name) name = nullptr;
    FLUID_FUNCTIONS(FLUID_MEMBER)
#undef FLUID_MEMBER
};

FluidApi LoadFluid() {
    FluidApi a;
    void* lib = OpenSharedLibrary("libfluidsynth.so.3");
    if (!lib) return a;
    bool all = true;
// TakeSymbol stands left of && so that it still runs for the remaining names after one has failed.
#define FLUID_TAKE(name) all = TakeSymbol(lib, #name, a.name) && all;
    FLUID_FUNCTIONS(FLUID_TAKE)
#undef FLUID_TAKE
    a.ok = all;
    return a;
}

// The loaded library; ok is false when it is missing or incomplete.
const FluidApi& Fluid() {
    // Initialised once, even with several threads. A failed load is remembered too, so later calls
    // do not try again.
    static const FluidApi api = LoadFluid();
    return api;
}

// The synthesizer's own level at volume 0; FluidSynth's default gain.
constexpr double kBaseGain = 0.2;

// Needs a complete function table, as it calls through it unchecked. A null handler drops messages
// of that level; errors keep FluidSynth's own handling.
void QuietLog() {
    static bool done = [] {
        Fluid().fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        Fluid().fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
        Fluid().fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        return true;
    }();
    (void)done;
}

}  // namespace

// The list order is the order of preference. With the error_code overload, a path that cannot be
// examined counts as absent instead of throwing.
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

    // Silences the synthesizer as well, because notes already sounding would ring on without the
    // player; channel -1 means all channels. Clearing the pointer makes a second call harmless.
    void DropPlayer() {
        if (!player) return;
        Fluid().fluid_player_stop(player);
        Fluid().delete_fluid_player(player);
        player = nullptr;
        Fluid().fluid_synth_all_sounds_off(synth, -1);
    }
    // Tears down users before what they use: the player and the driver both work on the
    // synthesizer, which in turn was built from the settings. The null checks let a half-built
    // Impl from a failed Create be destroyed too.
    ~Impl() {
        DropPlayer();
        if (driver) Fluid().delete_fluid_audio_driver(driver);
        if (synth) Fluid().delete_fluid_synth(synth);
        if (settings) Fluid().delete_fluid_settings(settings);
    }
};

FluidMidiPlayer::FluidMidiPlayer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FluidMidiPlayer::~FluidMidiPlayer() = default;

std::unique_ptr<FluidMidiPlayer> FluidMidiPlayer::Create(const std::string& soundfont,
                                                         bool withOutput) {
    if (soundfont.empty() || !Fluid().ok) return nullptr;
    QuietLog();
    auto impl = std::make_unique<Impl>();
    impl->settings = Fluid().new_fluid_settings();
    if (!impl->settings) return nullptr;
    Fluid().fluid_settings_setnum(impl->settings, "synth.sample-rate", 44100.0);
    // The player follows the rendered samples, so that rendering into a
    // buffer plays the file at its own pace too.
    Fluid().fluid_settings_setstr(impl->settings, "player.timing-source", "sample");
    impl->synth = Fluid().new_fluid_synth(impl->settings);
    if (!impl->synth || Fluid().fluid_synth_sfload(impl->synth, soundfont.c_str(), 1) == FLUID_FAILED)
        return nullptr;
    Fluid().fluid_synth_set_gain(impl->synth, static_cast<float>(kBaseGain));
    if (withOutput) {
        // Comes after the soundfont and gain are set, because the driver starts pulling sound from
        // the synthesizer once it is created.
        impl->driver = Fluid().new_fluid_audio_driver(impl->settings, impl->synth);
        if (!impl->driver) return nullptr;
    }
    return std::unique_ptr<FluidMidiPlayer>(new FluidMidiPlayer(std::move(impl)));
}

// The old file is dropped first, so after any error nothing is loaded and Play returns false. The
// header check runs before FluidSynth sees the path, which keeps an unopenable file distinct from
// a malformed one.
MidiError FluidMidiPlayer::Load(const std::string& path) {
    impl_->DropPlayer();
    MidiError check = CheckMidiFile(path);
    if (check != MidiError::None) return check;
    impl_->player = Fluid().new_fluid_player(impl_->synth);
    if (!impl_->player) return MidiError::Failed;
    if (Fluid().fluid_player_add(impl_->player, path.c_str()) != FLUID_OK) {
        impl_->DropPlayer();
        return MidiError::CannotRead;
    }
    // -1 repeats the file without limit.
    Fluid().fluid_player_set_loop(impl_->player, -1);
    return MidiError::None;
}

bool FluidMidiPlayer::Play() {
    return impl_->player && Fluid().fluid_player_play(impl_->player) == FLUID_OK;
}

bool FluidMidiPlayer::Stop() {
    // Read before stopping, which would change the answer.
    bool was = Playing();
    if (impl_->player) Fluid().fluid_player_stop(impl_->player);
    Fluid().fluid_synth_all_sounds_off(impl_->synth, -1);
    return was;
}

bool FluidMidiPlayer::SetVolume(std::int32_t volume) {
    // Volume is in hundredths of a decibel, so dividing by 2000 gives the power of ten for
    // amplitude. 0 gives 0.2, -2000 gives 0.02, and 600 gives about 0.4. The cap of 10 is reached
    // near 3398.
    double gain = std::clamp(kBaseGain * std::pow(10.0, volume / 2000.0), 0.0, 10.0);
    Fluid().fluid_synth_set_gain(impl_->synth, static_cast<float>(gain));
    return true;
}

bool FluidMidiPlayer::Playing() const {
    return impl_->player && Fluid().fluid_player_get_status(impl_->player) == FLUID_PLAYER_PLAYING;
}

bool FluidMidiPlayer::Render(float* interleaved, int frames) {
    if (impl_->driver || frames <= 0) return false;
    // Left samples start at index 0 and right ones at 1, both stepping by 2, so the buffer must
    // hold 2 * frames floats.
    return Fluid().fluid_synth_write_float(impl_->synth, frames, interleaved, 0, 2, interleaved, 1, 2) ==
           FLUID_OK;
}

}  // namespace media
