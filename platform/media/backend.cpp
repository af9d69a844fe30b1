// Choosing the process-wide backend and counting its initialisations.
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/media/fluidmidi.h"
#include "platform/media/media.h"
#include "platform/media/nullmedia.h"
#include "platform/media/openalsound.h"
#include "platform/media/qtmediagraph.h"

namespace media {

namespace {

// Keeps the device that proved sound works, so the first OpenSoundDevice call does not open a
// second one.
class RealBackend final : public MediaBackend {
public:
    explicit RealBackend(std::unique_ptr<SoundDevice> firstDevice)
        : firstDevice_(std::move(firstDevice)) {}

    const char* Name() const override { return "openal"; }
    std::unique_ptr<SoundDevice> OpenSoundDevice() override {
        // The device opened to choose this backend is handed out first.
        if (firstDevice_) return std::move(firstDevice_);
        // Reached once the first device is gone, since moving from a unique_ptr leaves it empty.
        return OpenOpenAlDevice();
    }
    std::unique_ptr<MidiPlayer> OpenMidiPlayer() override {
        // Without an installed soundfont the path is empty and Create returns nullptr.
        return FluidMidiPlayer::Create(FindSoundfont(), true);
    }
    std::unique_ptr<MediaGraph> OpenMediaGraph() override { return OpenQtMediaGraph(); }

private:
    std::unique_ptr<SoundDevice> firstDevice_;
};

// Opening a device is itself the test for the real backend, so a failed open falls back to the
// null one.
std::unique_ptr<MediaBackend> ChooseBackend() {
    const char* wanted = std::getenv("REDUDE_MEDIA");
    if (wanted && std::strcmp(wanted, "null") == 0) return CreateNullBackend();
    std::unique_ptr<SoundDevice> device = OpenOpenAlDevice();
    if (!device) return CreateNullBackend();
    return std::make_unique<RealBackend>(std::move(device));
}

std::mutex backendMutex;
std::unique_ptr<MediaBackend> backend;
int initCount = 0;

}  // namespace

MediaBackend& Backend() {
    std::lock_guard<std::mutex> lock(backendMutex);
    // Chosen under the lock, so two first callers cannot both choose. Nothing resets it later, so
    // the reference outlives the lock.
    if (!backend) backend = ChooseBackend();
    return *backend;
}

bool InitialiseMedia() {
    Backend();
    if (std::strcmp(Backend().Name(), "null") == 0 && NullMediaConfig().initialiseFails)
        return false;
    // Locked only after the Backend() calls, which take this same non-recursive mutex.
    std::lock_guard<std::mutex> lock(backendMutex);
    ++initCount;
    return true;
}

void UninitialiseMedia() {
    std::lock_guard<std::mutex> lock(backendMutex);
    // A surplus call leaves the count at 0.
    if (initCount > 0) --initCount;
}

int MediaInitCount() {
    std::lock_guard<std::mutex> lock(backendMutex);
    return initCount;
}

}  // namespace media
