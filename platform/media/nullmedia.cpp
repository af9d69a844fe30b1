/*
 * Stands in for real media by writing each request to a shared call log and keeping just enough
 * state to answer questions about playback. The backend hands out a device, player and graph, each
 * of which can be withheld or made to refuse through the shared settings. Requests are logged
 * before those settings are consulted, so refused ones show up as well. Buffers finish by a clock
 * that can be moved forward by hand, so the end of a sound can be reached without waiting.
 * ResetNullMedia returns log, settings, clock and numbering to their starting values.
 */
#include "platform/media/nullmedia.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <mutex>

namespace media {

namespace {

std::mutex logMutex;
// Bounded, so that a long run on the null backend does not grow without end.
constexpr std::size_t kMaxCalls = 10000;
std::deque<std::string> calls;
NullMediaSettings settings;
double clockOffset = 0.0;
int nextBufferNumber = 0;

// Takes logMutex itself, so it must not be called with that mutex held. Past 10000 lines the
// oldest one is dropped for each new one.
void Record(std::string line) {
    std::lock_guard<std::mutex> lock(logMutex);
    calls.push_back(std::move(line));
    if (calls.size() > kMaxCalls) calls.pop_front();
}

// Seconds on the steady clock, which wall-clock changes do not disturb, plus whatever
// AdvanceNullMediaClock has added.
double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count() + clockOffset;
}

// A buffer without samples to play: it knows only its length in seconds and when it started. Its
// number ties its log lines together, from creation to release.
class NullBuffer final : public SoundBuffer {
public:
    NullBuffer(int number, double seconds) : number_(number), seconds_(seconds) {}
    ~NullBuffer() override { Record(Tag("buffer.release")); }

    bool Play(bool loop) override {
        Record(Tag("buffer.play") + (loop ? " loop" : " once"));
        if (NullMediaConfig().refusePlay) return false;
        // Asked before playing_ is set. A buffer still running keeps its start time, while a
        // stopped or finished one starts afresh.
        if (!Running()) start_ = Now();
        playing_ = true;
        loop_ = loop;
        return true;
    }
    void Stop() override {
        Record(Tag("buffer.stop"));
        playing_ = false;
    }
    bool SetVolume(std::int32_t volume) override {
        // The clamped value is what gets stored and logged, not the one passed in.
        volume_ = ClampVolume(volume);
        Record(Tag("buffer.volume") + " " + std::to_string(volume_));
        return true;
    }
    std::int32_t Volume() const override { return volume_; }
    std::uint32_t Status() override {
        if (!Running()) return 0;
        return kStatusPlaying | (loop_ ? kStatusLooping : 0);
    }

private:
    std::string Tag(const char* what) const {
        return std::string(what) + " " + std::to_string(number_);
    }
    // Nothing signals the end of a sound; it is noticed here, when someone asks. A 2-second buffer
    // played once at time 10 counts as stopped from time 12 on, whereas a looping one runs until
    // Stop.
    bool Running() {
        if (playing_ && !loop_ && Now() - start_ >= seconds_) playing_ = false;
        return playing_;
    }

    int number_;
    double seconds_;
    double start_ = 0.0;
    bool playing_ = false;
    bool loop_ = false;
    std::int32_t volume_ = 0;
};

class NullSoundDevice final : public SoundDevice {
public:
    std::unique_ptr<SoundBuffer> CreateBuffer(const WaveFormat& format,
                                              std::span<const std::uint8_t> samples) override {
        int number;
        {
            std::lock_guard<std::mutex> lock(logMutex);
            // The number is taken in its own scope because Record locks the same mutex next. A
            // refused buffer uses up a number too.
            number = nextBufferNumber++;
        }
        Record("buffer.create " + std::to_string(number) + " " + std::to_string(samples.size()));
        if (NullMediaConfig().refuseBuffers) return nullptr;
        // Falls back to sample rate times block size when the format gives no byte rate. At 22050
        // Hz and 2 bytes per block that is 44100 bytes a second, so 88200 bytes last 2 seconds. If
        // both are zero the length is 0, and a buffer played once is over at the next check.
        std::uint32_t rate = format.avgBytesPerSec ? format.avgBytesPerSec
                                                   : format.samplesPerSec * format.blockAlign;
        double seconds = rate ? static_cast<double>(samples.size()) / rate : 0.0;
        return std::make_unique<NullBuffer>(number, seconds);
    }
};

class NullMidiPlayer final : public MidiPlayer {
public:
    MidiError Load(const std::string& path) override {
        Record("midi.load " + path);
        playing_ = false;
        loaded_ = false;
        MidiError forced = NullMediaConfig().midiLoadError;
        // A forced error wins without touching the file; otherwise the header is checked as for
        // the real player.
        MidiError result = forced != MidiError::None ? forced : CheckMidiFile(path);
        loaded_ = result == MidiError::None;
        return result;
    }
    bool Play() override {
        Record("midi.play");
        // With nothing loaded, Play fails and the player stays stopped.
        playing_ = loaded_;
        return loaded_;
    }
    bool Stop() override {
        Record("midi.stop");
        bool was = playing_;
        playing_ = false;
        return was;
    }
    bool SetVolume(std::int32_t volume) override {
        Record("midi.volume " + std::to_string(volume));
        return true;
    }
    bool Playing() const override { return playing_; }

private:
    bool loaded_ = false;
    bool playing_ = false;
};

class NullMediaGraph final : public MediaGraph {
public:
    bool PlayAudio(const std::string& path) override {
        Record("graph.audio " + path);
        audio_ = Playable(path);
        return audio_;
    }
    bool PlayVideo(const std::string& path, QWindow* target) override {
        // The log tells whether a target window was given, not which one.
        Record(std::string("graph.video ") + (target ? "window " : "none ") + path);
        // A failed start clears the flag, so an earlier video no longer counts as held; PlayAudio
        // does the same for music.
        video_ = target && Playable(path);
        return video_;
    }
    bool Stop() override {
        Record("graph.stop");
        bool held = audio_ || video_;
        audio_ = video_ = false;
        return held;
    }
    bool SetAudioVolume(std::int32_t volume) override {
        Record("graph.volume " + std::to_string(ClampVolume(volume)));
        return true;
    }

private:
    static bool Playable(const std::string& path) {
        std::error_code ec;
        // The file only has to exist as a regular file; its contents are not examined.
        return !NullMediaConfig().refuseMedia && std::filesystem::is_regular_file(path, ec);
    }
    bool audio_ = false;
    bool video_ = false;
};

class NullBackend final : public MediaBackend {
public:
    const char* Name() const override { return "null"; }
    std::unique_ptr<SoundDevice> OpenSoundDevice() override {
        Record("device.open");
        if (!NullMediaConfig().soundDevice) return nullptr;
        return std::make_unique<NullSoundDevice>();
    }
    std::unique_ptr<MidiPlayer> OpenMidiPlayer() override {
        Record("midi.open");
        if (!NullMediaConfig().midiPlayer) return nullptr;
        return std::make_unique<NullMidiPlayer>();
    }
    std::unique_ptr<MediaGraph> OpenMediaGraph() override {
        Record("graph.open");
        if (!NullMediaConfig().mediaGraph) return nullptr;
        return std::make_unique<NullMediaGraph>();
    }
};

}  // namespace

// Hands out the live settings, so a change through the reference takes effect at the next request
// that reads them.
NullMediaSettings& NullMediaConfig() {
    return settings;
}

void ResetNullMedia() {
    std::lock_guard<std::mutex> lock(logMutex);
    // Assigned in place, so references from NullMediaConfig stay valid and see the defaults.
    settings = NullMediaSettings{};
    calls.clear();
    clockOffset = 0.0;
    nextBufferNumber = 0;
}

std::vector<std::string> NullMediaCalls() {
    std::lock_guard<std::mutex> lock(logMutex);
    // A copy, so the caller can walk it while new calls are being logged.
    return std::vector<std::string>(calls.begin(), calls.end());
}

void ClearNullMediaCalls() {
    std::lock_guard<std::mutex> lock(logMutex);
    calls.clear();
}

// Matches a whole line, arguments included: "buffer.play 0" does not find "buffer.play 0 once".
bool NullMediaCalled(const std::string& call) {
    std::lock_guard<std::mutex> lock(logMutex);
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

void AdvanceNullMediaClock(double seconds) {
    std::lock_guard<std::mutex> lock(logMutex);
    clockOffset += seconds;
}

std::unique_ptr<MediaBackend> CreateNullBackend() {
    return std::make_unique<NullBackend>();
}

}  // namespace media
