// The synthesis toolkit of the sound generator: a seeded random source,
// noises, contours and envelopes, oscillators, biquad filters, resonant
// modes, formants and a small room. Everything works on mono float buffers
// at the game's rate of 22050 Hz and depends only on its seed.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace sounds {

constexpr int SampleRate = 22050;
constexpr double Pi = 3.14159265358979323846;
constexpr double Nyquist = SampleRate / 2.0;

using Buffer = std::vector<float>;

inline int Samples(double seconds) {
    return static_cast<int>(seconds * SampleRate + 0.5);
}
inline double TimeOf(int sample) {
    return static_cast<double>(sample) / SampleRate;
}

// splitmix64: the same sequence on every compiler and library.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next();
    double Uniform();  // [0, 1)
    double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
    double Signed() { return Range(-1.0, 1.0); }
    double Gauss();  // mean 0, deviation 1
    int Int(int n);  // [0, n)
    // A new generator for a sub-part, so that parts do not shift each other.
    Rng Split() { return Rng(Next()); }

private:
    std::uint64_t state_;
};

// A seed from a name (FNV-1a), so that every sound has its own stream.
std::uint64_t SeedOf(const char* name);

// --- noises and contours ----------------------------------------------------

Buffer WhiteNoise(int n, Rng& rng);
Buffer PinkNoise(int n, Rng& rng);
Buffer BrownNoise(int n, Rng& rng);
// Smooth random wobble in [-1, 1] that changes about `rate` times a second.
Buffer Wobble(int n, double rate, Rng& rng);
// A gain wavering by up to +-depth around 1.
Buffer Flutter(int n, double rate, double depth, Rng& rng);
// A frequency wandering around `centre` by up to +-octaves.
Buffer Drift(int n, double centre, double octaves, double rate, Rng& rng);

// Piecewise linear through (time in seconds, value) points, held after the
// last one.
Buffer Curve(int n, std::initializer_list<std::pair<double, double>> points);
Buffer Curve(int n, const std::vector<std::pair<double, double>>& points);
// From a to b exponentially over n samples (a, b > 0).
Buffer Glide(int n, double a, double b);
Buffer Constant(int n, double value);

// Attack (linear, seconds) then an exponential fall of 60 dB in t60 seconds.
Buffer Decay(int n, double attack, double t60);
// Attack, hold at 1, then release to 0 over the last `release` seconds.
Buffer Gate(int n, double attack, double release);

// --- buffer arithmetic ------------------------------------------------------

void Mul(Buffer& a, const Buffer& b);
void Scale(Buffer& a, double gain);
// dst[offset + i] += gain * src[i], growing dst when needed.
void AddAt(Buffer& dst, const Buffer& src, int offset, double gain = 1.0);
// The same, wrapping around the end of dst (events of a loop).
void AddWrapped(Buffer& dst, const Buffer& src, int offset, double gain = 1.0);
void Saturate(Buffer& a, double drive);  // tanh, gain-compensated
double PeakOf(const Buffer& a);
void Fit(Buffer& a, int n);  // cut or pad with silence

// --- oscillators ------------------------------------------------------------

enum class Wave { Sine, Saw, Square, Glottal };
// An oscillator following a frequency contour (Hz per sample). Saw and
// square are band-limited (PolyBLEP); Glottal is the differentiated pulse
// of a voice.
Buffer Oscillator(Wave wave, const Buffer& freq, double phase = 0.0);
// Sum of sine partials (ratio, gain) on one contour.
Buffer Partials(const Buffer& freq, std::initializer_list<std::pair<double, double>> partials);

// --- filters ----------------------------------------------------------------

struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;

    static Biquad LowPass(double freq, double q = 0.7071);
    static Biquad HighPass(double freq, double q = 0.7071);
    static Biquad BandPass(double freq, double q);  // 0 dB at the centre
    static Biquad HighShelf(double freq, double gainDb);
    // New coefficients, the state kept (time-varying use).
    void Take(const Biquad& c) { b0 = c.b0, b1 = c.b1, b2 = c.b2, a1 = c.a1, a2 = c.a2; }
    float Process(float x) {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return static_cast<float>(y);
    }
};

enum class Filter { LowPass, BandPass };
void Apply(Buffer& a, Biquad f);
void LowPass(Buffer& a, double freq, double q = 0.7071);
void HighPass(Buffer& a, double freq, double q = 0.7071);
void BandPass(Buffer& a, double freq, double q);
// A filter whose frequency follows a contour (Hz per sample).
void Sweep(Buffer& a, Filter kind, const Buffer& freq, double q);

// --- resonant bodies --------------------------------------------------------

struct Mode {
    double freq;  // Hz
    double t60;   // seconds to fall by 60 dB
    double gain;
};
// The excitation rung through a bank of two-pole resonators; n samples out.
Buffer Modal(const Buffer& excitation, const std::vector<Mode>& modes, int n);
// A short strike: a raised-cosine pulse `width` seconds wide plus a touch of
// noise (`grit`), the exciter of knocks, bells and steps.
Buffer Strike(double width, double grit, Rng& rng);

// --- voices -----------------------------------------------------------------

struct Formant {
    double freq, bandwidth, gain;
};
using Vowel = std::vector<Formant>;
// 'a', 'e', 'i', 'o', 'u', 'r' (a growled schwa), 'h' (breathy neutral).
Vowel VowelOf(char v);

struct VoiceRecipe {
    Buffer pitch;                                 // Hz per sample; its size is the length
    std::vector<std::pair<double, char>> vowels;  // (time, vowel) keys
    double tract = 1.0;                           // formant scale: below 1 a bigger throat
    double jitter = 0.01;                         // random pitch wander, relative
    double vibrato = 0.0;                         // relative depth
    double vibratoRate = 5.5;
    double roughness = 0.0;  // 0..1 growl (amplitude flutter and subharmonic)
    double roughRate = 35.0;
    double breath = 0.08;  // share of noise in the source
};
// A voice: glottal source with jitter, flutter and breath through parallel
// formant filters gliding between the vowel keys.
Buffer Voice(const VoiceRecipe& recipe, Rng& rng);

// --- space ------------------------------------------------------------------

// A small room (Freeverb-style combs and all-passes); the tail is added.
Buffer Room(const Buffer& dry, double size, double damping, double wet, double tailSeconds);
// Repeats after `delay` seconds, each `feedback` times the last.
Buffer Echo(const Buffer& dry, double delay, double feedback, int repeats);

}  // namespace sounds
