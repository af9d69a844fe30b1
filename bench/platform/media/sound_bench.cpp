// Starts and stops 32 sounds 1,000 times on the current backend and prints
// the mean cost of one start and stop.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/media/media.h"

// Fills one mono 16-bit buffer with a sine wave, opens the backend's sound device and makes 32
// sound buffers from the same samples, then times rounds that start all of them before stopping
// all of them. A missing device or a failed buffer ends the run with exit code 1 before anything
// is timed.
int main() {
    constexpr int kSounds = 32;
    constexpr int kRounds = 1000;
    media::WaveFormat format;
    format.channels = 1;
    format.samplesPerSec = 22050;
    format.bitsPerSample = 16;
    // One frame is channels x bits / 8 = 1 x 16 / 8 = 2 bytes, and 22050 frames of 2 bytes give
    // the 44100 below.
    format.blockAlign = 2;
    format.avgBytesPerSec = 44100;
    std::vector<std::uint8_t> samples(44100);  // half a second
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        auto v = static_cast<std::int16_t>(8000 * std::sin(i * 0.05));
        // Each sample is stored low byte first.
        samples[i] = static_cast<std::uint8_t>(v & 0xFF);
        samples[i + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    }

    media::MediaBackend& backend = media::Backend();
    auto device = backend.OpenSoundDevice();
    if (!device) {
        std::printf("sound_bench: %s no sound device\n", backend.Name());
        return 1;
    }
    std::vector<std::unique_ptr<media::SoundBuffer>> sounds;
    for (int i = 0; i < kSounds; ++i) {
        sounds.push_back(device->CreateBuffer(format, samples));
        if (!sounds.back()) {
            std::printf("sound_bench: %s cannot create buffers\n", backend.Name());
            return 1;
        }
        sounds.back()->SetVolume(-10000);
    }

    auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < kRounds; ++round) {
        for (auto& s : sounds) s->Play(false);
        for (auto& s : sounds) s->Stop();
    }
    double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    std::printf("sound_bench: %s %.3f us/play\n", backend.Name(), us / (kSounds * kRounds));
    return 0;
}
