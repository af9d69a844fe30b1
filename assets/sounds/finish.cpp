/*
 * Brings rendered signals to a level set by their category and packs them as 16-bit wave data.
 * FinishShot filters, trims, fades and then scales a single sound. MakeLoop cuts a loop whose end
 * leads into its start, and FinishLoop treats it as a circle so that its own filtering keeps that
 * join. Both finishers aim for the target loudness but let PeakCeiling limit the gain. WaveBytes
 * should come last, because it clips whatever exceeds full scale.
 */
#include "assets/sounds/finish.h"

#include <algorithm>
#include <cmath>

#include "platform/media/wavefile.h"

namespace sounds {

double TargetLoudness(Level level) {
    switch (level) {
        case Level::Attack:
            return -13.0;
        case Level::Creature:
            return -16.0;
        case Level::Game:
            return -18.0;
        case Level::Soft:
            return -22.0;
        case Level::Ambience:
            return -25.0;
    }
    return -20.0;
}

double Loudness(const Buffer& signal) {
    Buffer w = signal;
    Apply(w, Biquad::HighPass(60, 0.5));
    Apply(w, Biquad::HighShelf(1500, 4.0));
    const int window = Samples(0.4), hop = Samples(0.02);
    // The added zeros let the window slide past the end. The sum is divided by a full window, so a
    // sound of 0.1 s reads about 6 dB lower than the same level held for 0.4 s.
    std::vector<double> square(w.size() + window, 0.0);
    for (std::size_t i = 0; i < w.size(); ++i) square[i] = double(w[i]) * w[i];
    double sum = 0, best = 0;
    std::size_t head = 0;
    for (std::size_t end = 0; end < square.size(); ++end) {
        sum += square[end];
        // Once the window is full, the oldest square leaves as the newest enters, so no window is
        // summed afresh.
        if (end >= std::size_t(window)) sum -= square[head++];
        if (end % hop == 0) best = std::max(best, sum);
    }
    const double meanSquare = best / window;
    // The offset makes a full-scale sine, whose mean square is 0.5, read 0 dB before weighting.
    // Silence gets a fixed value instead of log10(0).
    return meanSquare > 0 ? 10.0 * std::log10(meanSquare) + 3.0103 : -120.0;
}

namespace {

double GainFor(const Buffer& signal, Level level) {
    const double peak = PeakOf(signal);
    if (peak <= 0) return 1.0;
    const double toTarget = std::pow(10.0, (TargetLoudness(level) - Loudness(signal)) / 20);
    // The smaller gain wins, so a sharp, short sound may stay below its target loudness.
    return std::min(toTarget, PeakCeiling / peak);
}

void FadeIn(Buffer& a, int n) {
    n = std::min<int>(n, int(a.size()));
    for (int i = 0; i < n; ++i) a[i] *= static_cast<float>(0.5 - 0.5 * std::cos(Pi * i / n));
}

void FadeOut(Buffer& a, int n) {
    n = std::min<int>(n, int(a.size()));
    for (int i = 0; i < n; ++i)
        a[a.size() - 1 - i] *= static_cast<float>(0.5 - 0.5 * std::cos(Pi * i / n));
}

}  // namespace

void FinishShot(Buffer& signal, Level level, double minSeconds) {
    // The filter runs before the trim, since a constant offset would hold the tail above the
    // floor.
    Apply(signal, Biquad::HighPass(30, 0.7071));
    Apply(signal, Biquad::HighPass(30, 0.7071));
    const double floor = PeakOf(signal) * 3.2e-4;  // -70 dB below the peak
    std::size_t last = signal.size();
    while (last > 0 && std::fabs(signal[last - 1]) <= floor) --last;
    // Keeps 20 ms after the last audible sample, within the signal, then pads up to minSeconds if
    // needed.
    const std::size_t keep = std::max<std::size_t>(std::min(signal.size(), last + Samples(0.02)),
                                                   std::size_t(Samples(minSeconds)));
    signal.resize(keep, 0.0f);
    FadeIn(signal, Samples(0.0015));
    FadeOut(signal, Samples(0.015));
    // The gain is measured after the fades, because they can lower the peak.
    Scale(signal, GainFor(signal, level));
}

Buffer MakeLoop(const Buffer& source, int length, int crossfade) {
    const std::size_t need = std::size_t(length) + std::size_t(crossfade);
    Buffer seg(need, 0.0f);
    // The end of a long source is used, past its onset. A short one is followed by silence.
    const std::size_t start = source.size() > need ? source.size() - need : 0;
    std::copy(source.begin() + std::ptrdiff_t(start), source.end(), seg.begin());
    Buffer out(seg.begin(), seg.begin() + length);
    for (int j = 0; j < crossfade && j < length; ++j) {
        const double x = 0.5 * Pi * (j + 0.5) / crossfade;
        // The loop starts close to seg[length], the sample that follows its last one, so the wrap
        // is continuous. The squared weights sum to 1, which keeps the power of unrelated signals
        // steady.
        out[j] = static_cast<float>(seg[j] * std::sin(x) + seg[length + j] * std::cos(x));
    }
    return out;
}

void FinishLoop(Buffer& loop, Level level) {
    if (loop.empty()) return;
    // The high-pass runs over three turns and the last is kept: its start
    // carries on from the end of the turn before, so the join stays whole.
    Buffer turns;
    for (int k = 0; k < 3; ++k) turns.insert(turns.end(), loop.begin(), loop.end());
    Apply(turns, Biquad::HighPass(30, 0.7071));
    Apply(turns, Biquad::HighPass(30, 0.7071));
    std::copy(turns.end() - std::ptrdiff_t(loop.size()), turns.end(), loop.begin());
    double mean = 0;
    for (float s : loop) mean += s;
    mean /= double(loop.size());
    for (float& s : loop) s = static_cast<float>(s - mean);
    // The gain is measured on two turns, so that the window sees the join.
    Buffer twice = loop;
    twice.insert(twice.end(), loop.begin(), loop.end());
    const double peak = PeakOf(loop);
    if (peak > 0) {
        const double toTarget = std::pow(10.0, (TargetLoudness(level) - Loudness(twice)) / 20);
        Scale(loop, std::min(toTarget, PeakCeiling / peak));
    }
    const std::size_t n = loop.size();
    std::size_t best = 0;
    // Looks for the gentlest upward zero crossing, the wrap included, and makes it the start, so
    // playback begins near zero. If there is none, the loop is not turned.
    double bestStep = 1e9;
    for (std::size_t i = 0; i < n; ++i) {
        const float before = loop[(i + n - 1) % n], here = loop[i];
        if (before < 0 && here >= 0 && here - before < bestStep) {
            bestStep = here - before;
            best = i;
        }
    }
    std::rotate(loop.begin(), loop.begin() + std::ptrdiff_t(best), loop.end());
}

std::vector<std::uint8_t> WaveBytes(const Buffer& signal) {
    media::WaveFormat format;
    format.formatTag = 1;
    format.channels = 1;
    format.samplesPerSec = SampleRate;
    format.avgBytesPerSec = SampleRate * 2;
    format.blockAlign = 2;
    format.bitsPerSample = 16;
    std::vector<std::uint8_t> pcm;
    pcm.reserve(signal.size() * 2);
    for (float s : signal) {
        // Clamping first keeps the result within 16 bits: 1.0 gives 32767 and -1.0 gives -32767.
        const long v = std::lround(std::clamp(static_cast<double>(s), -1.0, 1.0) * 32767.0);
        const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
        // The low byte goes first whatever the machine's byte order; 258 becomes 2, 1.
        pcm.push_back(static_cast<std::uint8_t>(u & 0xFF));
        pcm.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    return media::BuildWave(format, pcm);
}

}  // namespace sounds
