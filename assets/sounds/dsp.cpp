/*
 * Renders sounds as whole mono buffers: the generators return new ones, while the arithmetic and
 * filter functions change theirs in place, so a sound is built by chaining calls. Frequency
 * contours and envelopes are ordinary buffers with one value per sample, made by the noise and
 * curve functions and read by the oscillators, Sweep and Mul. Random functions draw from the
 * caller's Rng by reference, so changing a length, a rate or the order of calls changes what later
 * draws give. Voice joins most of these stages: wobbling pitch, glottal pulses and noise, then
 * formant filters.
 */
#include "assets/sounds/dsp.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace sounds {

// --- random -----------------------------------------------------------------

std::uint64_t Rng::Next() {
    // Only the addition touches the stored state; the mixing below works on the copy. Unsigned
    // wraparound is part of the sequence.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Rng::Uniform() {
    // The top 53 bits fill a double's precision exactly. Their largest value, 2^53 - 1, divided by
    // 2^53 stays below 1, and Int relies on that to stay below n.
    return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0);
}

double Rng::Gauss() {
    // Irwin-Hall of twelve: no transcendental calls, so no library's
    // rounding can move the stream.
    double s = 0;
    for (int i = 0; i < 12; ++i) s += Uniform();
    // Twelve uniforms have mean 6 and variance 12 * 1/12 = 1, so this subtraction alone centres
    // the sum. Results stay within 6 deviations of zero.
    return s - 6.0;
}

int Rng::Int(int n) {
    // For n of zero or less nothing is drawn, so the stream does not advance. Otherwise the cast
    // rounds down: 0.99 with n = 6 gives 5.
    return n <= 0 ? 0 : static_cast<int>(Uniform() * n);
}

std::uint64_t SeedOf(const char* name) {
    std::uint64_t h = 1469598103934665603ull;
    // The cast makes bytes above 127 hash alike whether plain char is signed or not.
    for (; *name; ++name) h = (h ^ static_cast<unsigned char>(*name)) * 1099511628211ull;
    return h;
}

// --- noises and contours ----------------------------------------------------

Buffer WhiteNoise(int n, Rng& rng) {
    // A negative length gives an empty buffer, as in the functions below that take n.
    Buffer b(std::max(n, 0));
    for (float& s : b) s = static_cast<float>(rng.Signed());
    return b;
}

Buffer PinkNoise(int n, Rng& rng) {
    // Paul Kellet's three-pole approximation of a -3 dB per octave slope.
    Buffer b(std::max(n, 0));
    // Three low-passes with different corners share one white sample per step, and their sum
    // approximates the slope. They start from zero, so the slowest needs about 425 samples (19 ms)
    // to settle.
    double p0 = 0, p1 = 0, p2 = 0;
    for (float& s : b) {
        const double w = rng.Signed();
        p0 = 0.99765 * p0 + w * 0.0990460;
        p1 = 0.96300 * p1 + w * 0.2965164;
        p2 = 0.57000 * p2 + w * 1.0526913;
        s = static_cast<float>((p0 + p1 + p2 + w * 0.1848) * 0.25);
    }
    return b;
}

Buffer BrownNoise(int n, Rng& rng) {
    Buffer b(std::max(n, 0));
    double y = 0;
    for (float& s : b) {
        // A leaky running sum: the factor 0.997 pulls it back towards zero, so it cannot drift
        // away. The output is not clamped; its typical level is about 0.34 but the bound is 0.045
        // / 0.003 = 15.
        y = 0.997 * y + 0.045 * rng.Signed();
        s = static_cast<float>(y);
    }
    return b;
}

Buffer Wobble(int n, double rate, Rng& rng) {
    Buffer b(std::max(n, 0));
    // The step is the share of a segment covered per sample; a rate of 11 picks a new target about
    // every 2005 samples. The lower bound keeps the phase moving for a zero or negative rate.
    const double step = std::max(rate, 0.01) / SampleRate;
    double phase = 0, from = rng.Signed(), to = rng.Signed();
    for (float& s : b) {
        const double k = 0.5 - 0.5 * std::cos(Pi * phase);
        s = static_cast<float>(from + (to - from) * k);
        phase += step;
        if (phase >= 1.0) {
            // Keeping the remainder instead of resetting to 0 stops the segment length from being
            // rounded to whole samples. The old target becomes the new start, so the curve has no
            // jump.
            phase -= 1.0;
            from = to;
            to = rng.Signed();
        }
    }
    return b;
}

Buffer Flutter(int n, double rate, double depth, Rng& rng) {
    Buffer b = Wobble(n, rate, rng);
    for (float& v : b) v = static_cast<float>(1.0 + depth * v);
    return b;
}

Buffer Drift(int n, double centre, double octaves, double rate, Rng& rng) {
    Buffer b = Wobble(n, rate, rng);
    // The exponent makes the swing even in pitch: with octaves = 0.5 it runs from 0.71 to 1.41
    // times the centre.
    for (float& v : b) v = static_cast<float>(centre * std::pow(2.0, octaves * v));
    return b;
}

Buffer Curve(int n, const std::vector<std::pair<double, double>>& points) {
    Buffer b(std::max(n, 0));
    if (points.empty()) return b;
    // The index only moves forward, so the points must be sorted by time. Two points at the same
    // time make a jump, because the loop steps past the first to the second.
    std::size_t k = 0;
    for (int i = 0; i < n; ++i) {
        const double t = TimeOf(i);
        while (k + 1 < points.size() && points[k + 1].first <= t) ++k;
        double v = points[k].second;
        // Before the first point its value is held; without this case the first segment would be
        // extended backwards.
        if (t < points.front().first) {
            v = points.front().second;
        } else if (k + 1 < points.size()) {
            const auto& [t0, v0] = points[k];
            const auto& [t1, v1] = points[k + 1];
            v = t1 > t0 ? v0 + (v1 - v0) * (t - t0) / (t1 - t0) : v1;
        }
        b[i] = static_cast<float>(v);
    }
    return b;
}

Buffer Curve(int n, std::initializer_list<std::pair<double, double>> points) {
    // The explicit vector selects the other overload; passing the list on would call this one
    // again.
    return Curve(n, std::vector<std::pair<double, double>>(points));
}

Buffer Glide(int n, double a, double b) {
    Buffer out(std::max(n, 0));
    // Equal ratios per sample, so a must not be zero. Dividing by n - 1 lands the last sample on
    // b: 100 to 400 over three samples gives 100, 200, 400. A single sample gets a.
    const double ratio = b / a;
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<float>(a * std::pow(ratio, n > 1 ? double(i) / (n - 1) : 0.0));
    return out;
}

Buffer Constant(int n, double value) {
    return Buffer(std::max(n, 0), static_cast<float>(value));
}

Buffer Decay(int n, double attack, double t60) {
    Buffer b(std::max(n, 0));
    // With a zero attack no index is below a, so the division by a is not reached and the first
    // sample is 1.
    const int a = Samples(attack);
    // The constant is ln(0.001), a fall of 60 dB in amplitude. The floor on t60 prevents a
    // division by zero.
    const double k = -6.907755 / (std::max(t60, 1e-4) * SampleRate);
    for (int i = 0; i < n; ++i)
        b[i] = static_cast<float>(i < a ? double(i) / a : std::exp(k * (i - a)));
    return b;
}

Buffer Gate(int n, double attack, double release) {
    Buffer b(std::max(n, 0), 1.0f);
    // Each ramp is cut to the buffer's length, so long times on a short sound stay in bounds.
    const int a = std::min(Samples(attack), n), r = std::min(Samples(release), n);
    for (int i = 0; i < a; ++i) b[i] = static_cast<float>(0.5 - 0.5 * std::cos(Pi * i / a));
    // The release counts back from the end, making the last sample 0. It multiplies rather than
    // assigns, so overlapping ramps combine.
    for (int i = 0; i < r; ++i)
        b[n - 1 - i] *= static_cast<float>(0.5 - 0.5 * std::cos(Pi * i / r));
    return b;
}

// --- buffer arithmetic ------------------------------------------------------

void Mul(Buffer& a, const Buffer& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) a[i] *= b[i];
    // A shorter b counts as silent past its end, so the rest of a is cleared and its length kept.
    for (std::size_t i = n; i < a.size(); ++i) a[i] = 0;
}

void Scale(Buffer& a, double gain) {
    for (float& s : a) s = static_cast<float>(s * gain);
}

void AddAt(Buffer& dst, const Buffer& src, int offset, double gain) {
    // A negative offset is moved to the start, not trimmed, so all of src is still added. This
    // must come before the unsigned sum below.
    if (offset < 0) offset = 0;
    // With an offset above 0, src must not be dst itself, since growing it would also lengthen the
    // loop.
    if (dst.size() < offset + src.size()) dst.resize(offset + src.size(), 0.0f);
    for (std::size_t i = 0; i < src.size(); ++i)
        dst[offset + i] += static_cast<float>(gain * src[i]);
}

void AddWrapped(Buffer& dst, const Buffer& src, int offset, double gain) {
    if (dst.empty()) return;
    const std::size_t n = dst.size();
    // The second remainder turns negative offsets into positions: -30 in a buffer of 100 gives 70.
    // A src longer than dst wraps again and adds onto itself.
    std::size_t at = static_cast<std::size_t>(((offset % int(n)) + int(n)) % int(n));
    for (float s : src) {
        dst[at] += static_cast<float>(gain * s);
        if (++at == n) at = 0;
    }
}

void Saturate(Buffer& a, double drive) {
    // Dividing by tanh(drive) maps full scale to full scale, so drive must not be zero. Quieter
    // samples are lifted: at drive 2, 0.5 becomes about 0.79.
    const double norm = 1.0 / std::tanh(drive);
    for (float& s : a) s = static_cast<float>(std::tanh(drive * s) * norm);
}

double PeakOf(const Buffer& a) {
    double p = 0;
    for (float s : a) p = std::max(p, static_cast<double>(std::fabs(s)));
    return p;
}

void Fit(Buffer& a, int n) {
    a.resize(std::max(n, 0), 0.0f);
}

// --- oscillators ------------------------------------------------------------

namespace {

// The band-limiting correction of a unit step at phase 0 (PolyBLEP).
double Blep(double t, double dt) {
    // Only the samples within one step of the wrap are corrected, one branch for each side. With
    // dt = 0.1, t = 0.05 gives -0.25 and t = 0.95 gives 0.25. For dt = 0 neither branch is taken,
    // so nothing divides by zero.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// The derivative of a Rosenberg glottal pulse: opening over 40 % of the
// period, a quick closing over 16 %, then rest.
double GlottalSlope(double p) {
    constexpr double open = 0.40, close = 0.16;
    if (p < open) return 0.32 * std::sin(Pi * p / open);
    // The value falls to -1 and then jumps to 0 where the rest begins. That hard edge supplies the
    // overtones that the formant filters in Voice shape.
    if (p < open + close) return -std::sin(0.5 * Pi * (p - open) / close);
    return 0.0;
}

}  // namespace

Buffer Oscillator(Wave wave, const Buffer& freq, double phase) {
    Buffer out(freq.size());
    double p = phase - std::floor(phase);
    for (std::size_t i = 0; i < freq.size(); ++i) {
        // The clamp limits the step to half a period, so one subtraction at the end of the loop
        // keeps p below 1. A negative frequency holds the phase still.
        const double dt = std::clamp(static_cast<double>(freq[i]), 0.0, Nyquist) / SampleRate;
        double v = 0;
        switch (wave) {
            case Wave::Sine:
                v = std::sin(2 * Pi * p);
                break;
            case Wave::Saw:
                // The ramp falls by 2 at the wrap, twice the height of a unit step centred on
                // zero, which is the jump Blep smooths.
                v = 2.0 * p - 1.0 - Blep(p, dt);
                break;
            case Wave::Square: {
                // The falling edge lies at p = 0.5, so q is the phase shifted to put it at 0. Its
                // correction has the opposite sign to that of the rising edge.
                double q = p + 0.5;
                q -= std::floor(q);
                v = (p < 0.5 ? 1.0 : -1.0) + Blep(p, dt) - Blep(q, dt);
                break;
            }
            case Wave::Glottal:
                v = GlottalSlope(p);
                break;
        }
        out[i] = static_cast<float>(v);
        p += dt;
        if (p >= 1.0) p -= 1.0;
    }
    return out;
}

Buffer Partials(const Buffer& freq, std::initializer_list<std::pair<double, double>> partials) {
    Buffer out(freq.size(), 0.0f);
    for (const auto& [ratio, gain] : partials) {
        double p = 0;
        for (std::size_t i = 0; i < freq.size(); ++i) {
            const double f = freq[i] * ratio;
            // A partial above about 10474 Hz is muted to avoid aliasing, but its phase keeps
            // running, so it returns in step when the contour drops.
            if (f < 0.95 * Nyquist) out[i] += static_cast<float>(gain * std::sin(2 * Pi * p));
            p += f / SampleRate;
            p -= std::floor(p);
        }
    }
    return out;
}

// --- filters ----------------------------------------------------------------

namespace {

struct Angle {
    double cosw, sinw;
};

Angle AngleOf(double freq) {
    // The limits, 10 Hz and about 9922 Hz, keep sin(w) above zero. With a positive q, alpha is
    // then positive too and the filters stay stable.
    const double w = 2 * Pi * std::clamp(freq, 10.0, 0.45 * SampleRate) / SampleRate;
    return {std::cos(w), std::sin(w)};
}

Biquad Normalised(double b0, double b1, double b2, double a0, double a1, double a2) {
    Biquad f;
    // Dividing by a0 lets Process leave it out. The delay state keeps its default of zero.
    f.b0 = b0 / a0, f.b1 = b1 / a0, f.b2 = b2 / a0, f.a1 = a1 / a0, f.a2 = a2 / a0;
    return f;
}

}  // namespace

Biquad Biquad::LowPass(double freq, double q) {
    const auto [c, s] = AngleOf(freq);
    const double alpha = s / (2 * q);
    return Normalised((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

Biquad Biquad::HighPass(double freq, double q) {
    const auto [c, s] = AngleOf(freq);
    const double alpha = s / (2 * q);
    return Normalised((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

Biquad Biquad::BandPass(double freq, double q) {
    const auto [c, s] = AngleOf(freq);
    const double alpha = s / (2 * q);
    // The peak gain is 1 whatever the q, so Voice can set a formant's level with its gain alone.
    return Normalised(alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha);
}

Biquad Biquad::HighShelf(double freq, double gainDb) {
    const auto [c, s] = AngleOf(freq);
    // Here a is the square root of the shelf's amplitude gain, hence 40 rather than 20: the
    // formula reaches a * a at the top. For 4 dB, a is 1.259 and the shelf gain 1.585.
    const double a = std::pow(10.0, gainDb / 40), k = 2 * std::sqrt(a) * s / std::sqrt(2.0);
    return Normalised(a * ((a + 1) + (a - 1) * c + k), -2 * a * ((a - 1) + (a + 1) * c),
                      a * ((a + 1) + (a - 1) * c - k), (a + 1) - (a - 1) * c + k,
                      2 * ((a - 1) - (a + 1) * c), (a + 1) - (a - 1) * c - k);
}

// The filter is taken by value, so its state runs through this buffer and the caller's copy is
// unchanged.
void Apply(Buffer& a, Biquad f) {
    for (float& s : a) s = f.Process(s);
}

void LowPass(Buffer& a, double freq, double q) {
    Apply(a, Biquad::LowPass(freq, q));
}
void HighPass(Buffer& a, double freq, double q) {
    Apply(a, Biquad::HighPass(freq, q));
}
void BandPass(Buffer& a, double freq, double q) {
    Apply(a, Biquad::BandPass(freq, q));
}

void Sweep(Buffer& a, Filter kind, const Buffer& freq, double q) {
    Biquad f;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Coefficients are renewed every 16 samples to save trigonometry. Take keeps the delay
        // state, which avoids a restart at each change, and i = 0 sets them before the first
        // output.
        if (i % 16 == 0) {
            // A contour shorter than the signal holds its last value.
            const double hz = freq.empty() ? 1000.0 : freq[std::min(i, freq.size() - 1)];
            switch (kind) {
                case Filter::LowPass:
                    f.Take(Biquad::LowPass(hz, q));
                    break;
                case Filter::BandPass:
                    f.Take(Biquad::BandPass(hz, q));
                    break;
            }
        }
        a[i] = f.Process(a[i]);
    }
}

// --- resonant bodies --------------------------------------------------------

Buffer Modal(const Buffer& excitation, const std::vector<Mode>& modes, int n) {
    Buffer out(std::max(n, 0), 0.0f);
    for (const Mode& m : modes) {
        // Modes outside the usable band are left out; the others still sound.
        if (m.freq <= 0 || m.freq >= 0.47 * SampleRate) continue;
        const double w = 2 * Pi * m.freq / SampleRate;
        // The pole radius is chosen so that its power after t60 seconds is 0.001. It stays below
        // 1, so the ringing dies away.
        const double r = std::exp(-6.907755 / (std::max(m.t60, 1e-3) * SampleRate));
        // The bare resonator's response to an impulse grows as 1 / sin(w); this factor cancels
        // that, so gain means about the same level at low and high pitches.
        const double c1 = 2 * r * std::cos(w), c2 = r * r, g = m.gain * std::sin(w);
        double y1 = 0, y2 = 0;
        for (int i = 0; i < n; ++i) {
            // Past the excitation the input is zero and the mode rings on until n, where it is
            // cut.
            const double x = i < int(excitation.size()) ? excitation[i] : 0.0;
            const double y = c1 * y1 - c2 * y2 + g * x;
            y2 = y1;
            y1 = y;
            out[i] += static_cast<float>(y);
        }
    }
    return out;
}

Buffer Strike(double width, double grit, Rng& rng) {
    const int n = std::max(2, Samples(width));
    Buffer b(n);
    for (int i = 0; i < n; ++i) {
        // The half-sample shift keeps the pulse symmetrical and its ends above zero; even the
        // two-sample minimum yields 0.5 and 0.5.
        const double shape = 0.5 - 0.5 * std::cos(2 * Pi * (i + 0.5) / n);
        b[i] = static_cast<float>(shape * (1.0 + grit * rng.Signed()));
    }
    return b;
}

// --- voices -----------------------------------------------------------------

Vowel VowelOf(char v) {
    // Frequencies (Hz), bandwidths (Hz) and levels (dB) of a low male voice.
    auto make = [](std::array<double, 5> f, std::array<double, 5> bw, std::array<double, 5> db) {
        Vowel out;
        // Levels become amplitude factors: -20 dB is 0.1. Each vowel has five formants, and Voice
        // depends on that equal count when it blends two of them.
        for (int i = 0; i < 5; ++i) out.push_back({f[i], bw[i], std::pow(10.0, db[i] / 20)});
        return out;
    };
    switch (v) {
        case 'a':
            return make({600, 1040, 2250, 2450, 2750}, {60, 70, 110, 120, 130},
                        {0, -7, -9, -9, -20});
        case 'e':
            return make({400, 1620, 2400, 2800, 3100}, {40, 80, 100, 120, 120},
                        {0, -12, -9, -12, -18});
        case 'i':
            return make({250, 1750, 2600, 3050, 3340}, {60, 90, 100, 120, 120},
                        {0, -30, -16, -22, -28});
        case 'o':
            return make({400, 750, 2400, 2600, 2900}, {40, 80, 100, 120, 120},
                        {0, -11, -21, -20, -40});
        case 'u':
            return make({350, 600, 2400, 2675, 2950}, {40, 80, 100, 120, 120},
                        {0, -20, -32, -28, -36});
        case 'r':
            return make({520, 1250, 2300, 3100, 3800}, {160, 200, 260, 300, 340},
                        {0, -5, -11, -16, -24});
        default:  // 'h'
            return make({550, 1500, 2500, 3500, 4500}, {300, 380, 480, 560, 640},
                        {0, -6, -12, -18, -26});
    }
}

Buffer Voice(const VoiceRecipe& recipe, Rng& rng) {
    const int n = static_cast<int>(recipe.pitch.size());
    // Both tracks are drawn even without roughness, so switching it on leaves the breath noise
    // below unchanged.
    Buffer wander = Wobble(n, 11.0, rng), flutter = Wobble(n, recipe.roughRate, rng);
    Buffer freq(n), half(n);
    for (int i = 0; i < n; ++i) {
        const double t = TimeOf(i);
        const double f = recipe.pitch[i] * (1.0 + recipe.jitter * wander[i]) *
                         (1.0 + recipe.vibrato * std::sin(2 * Pi * recipe.vibratoRate * t));
        freq[i] = static_cast<float>(f);
        half[i] = static_cast<float>(0.5 * f);
    }
    Buffer source = Oscillator(Wave::Glottal, freq);
    if (recipe.roughness > 0) {
        Buffer sub = Oscillator(Wave::Glottal, half, 0.25);
        for (int i = 0; i < n; ++i) {
            // The flutter lies in [-1, 1], so the factor runs from 1 - roughness to 1. The pulse
            // train at half the pitch then adds the subharmonic.
            const double am = 1.0 - recipe.roughness * 0.5 * (1.0 + flutter[i]);
            source[i] = static_cast<float>(source[i] * am + 0.6 * recipe.roughness * sub[i]);
        }
    }
    if (recipe.breath > 0) {
        Buffer air = WhiteNoise(n, rng);
        HighPass(air, 400);
        AddAt(source, air, 0, recipe.breath);
    }

    // Vowel keys, interpolated formant by formant.
    std::vector<std::pair<double, Vowel>> keys;
    // The key times must ascend, as the search below only moves forward.
    for (const auto& [t, v] : recipe.vowels) keys.push_back({t, VowelOf(v)});
    if (keys.empty()) keys.push_back({0.0, VowelOf('a')});
    const std::size_t formants = keys.front().second.size();
    std::vector<Biquad> filters(formants);
    std::vector<double> gains(formants);
    Buffer out(n, 0.0f);
    std::size_t k = 0;
    for (int i = 0; i < n; ++i) {
        if (i % 32 == 0) {
            const double t = TimeOf(i);
            while (k + 1 < keys.size() && keys[k + 1].first <= t) ++k;
            // The mix stays 0 before the first key and from the last one on, which holds that
            // vowel. Between keys at 0.2 and 0.6 s, t = 0.3 gives 0.25.
            double mix = 0;
            if (k + 1 < keys.size() && t > keys[k].first)
                mix = std::min(1.0, (t - keys[k].first) / (keys[k + 1].first - keys[k].first));
            const Vowel& a = keys[k].second;
            const Vowel& b = keys[std::min(k + 1, keys.size() - 1)].second;
            for (std::size_t f = 0; f < formants; ++f) {
                // The tract factor scales frequency and bandwidth together, so the q stays the
                // same unless the 20 Hz floor applies: 600 / 60 and 480 / 48 are both 10.
                const double hz = recipe.tract * (a[f].freq + mix * (b[f].freq - a[f].freq));
                const double bw =
                    recipe.tract * (a[f].bandwidth + mix * (b[f].bandwidth - a[f].bandwidth));
                gains[f] = a[f].gain + mix * (b[f].gain - a[f].gain);
                filters[f].Take(Biquad::BandPass(hz, hz / std::max(bw, 20.0)));
            }
        }
        double y = 0;
        for (std::size_t f = 0; f < formants; ++f) y += gains[f] * filters[f].Process(source[i]);
        out[i] = static_cast<float>(y);
    }
    const double peak = PeakOf(out);
    // The peak is set to 0.8, so the recipe shapes the timbre but not the level. A silent result
    // is left alone to avoid dividing by zero.
    if (peak > 0) Scale(out, 0.8 / peak);
    return out;
}

// --- space ------------------------------------------------------------------

Buffer Room(const Buffer& dry, double size, double damping, double wet, double tailSeconds) {
    static constexpr int combs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static constexpr int passes[4] = {556, 441, 341, 225};
    const int n = static_cast<int>(dry.size()) + Samples(tailSeconds);
    // The delay lengths are given for 44100 Hz and are shortened to this rate: at size 1 the scale
    // is 0.5 and 1116 becomes 558.
    const double scale = (0.45 + 0.55 * size) * SampleRate / 44100.0;
    // Feedback must stay below 1 for the tail to die; size 1 gives 0.98.
    const double feedback = 0.70 + 0.28 * size;
    Buffer out(n, 0.0f);
    Buffer input(n, 0.0f);
    for (std::size_t i = 0; i < dry.size(); ++i) input[i] = dry[i] * 0.015f;
    // The combs run in parallel: each reads the same input and adds to out. The all-passes below
    // run in series, each rewriting out for the next.
    for (int c : combs) {
        std::vector<double> line(std::max(1, int(c * scale)), 0.0);
        std::size_t at = 0;
        double store = 0;
        for (int i = 0; i < n; ++i) {
            const double y = line[at];
            // A low-pass inside the loop makes high frequencies fade faster with each pass.
            // Damping of 0 turns it off; 1 would block the feedback.
            store = y * (1 - damping) + store * damping;
            line[at] = input[i] + store * feedback;
            if (++at == line.size()) at = 0;
            out[i] += static_cast<float>(y);
        }
    }
    for (int p : passes) {
        std::vector<double> line(std::max(1, int(p * scale)), 0.0);
        std::size_t at = 0;
        for (int i = 0; i < n; ++i) {
            const double b = line[at];
            // The line must store out[i] before the next statement overwrites it.
            line[at] = out[i] + b * 0.5;
            out[i] = static_cast<float>(b - out[i]);
            if (++at == line.size()) at = 0;
        }
    }
    for (int i = 0; i < n; ++i) {
        const double d = i < int(dry.size()) ? dry[i] : 0.0;
        out[i] = static_cast<float>(d + wet * 3.0 * out[i]);
    }
    return out;
}

Buffer Echo(const Buffer& dry, double delay, double feedback, int repeats) {
    Buffer out = dry;
    double g = 1.0;
    for (int r = 1; r <= repeats; ++r) {
        g *= feedback;
        // The delay is computed from r each time, so rounding does not add up. Adding dry rather
        // than out gives one copy per repeat; with feedback 0.5 their gains are 0.5, 0.25 and so
        // on.
        AddAt(out, dry, Samples(delay * r), g);
    }
    return out;
}

}  // namespace sounds
