/*
 * Turns short excitations and noise into finished building blocks. A strike is rung through a list
 * of modes, while noise is filtered to a band and then shaped by an envelope; the larger sounds
 * mix such layers into one buffer and trim it to length. Nothing is kept between calls except the
 * state of the caller's random generator, so the order of the draws is part of the result.
 * Filtering comes before the envelope throughout, which keeps attacks sharp.
 */
#include "assets/sounds/instruments.h"

#include <algorithm>
#include <cmath>

namespace sounds {

// Each mode moves on its own, so the ratios between modes shift as well as the pitch. With spread
// 0.05 a 520 Hz mode lands between 494 and 546 Hz. Gains stay put.
std::vector<Mode> Detuned(std::vector<Mode> modes, double spread, Rng& rng) {
    for (Mode& m : modes) {
        m.freq *= 1.0 + spread * rng.Signed();
        m.t60 *= 1.0 + 0.5 * spread * rng.Signed();
    }
    return modes;
}

std::vector<Mode> Scaled(std::vector<Mode> ratios, double base) {
    for (Mode& m : ratios) m.freq *= base;
    return ratios;
}

// Applies no fade: modes still ringing at `seconds` are cut there, so callers with long decays
// need a gate, as in Bell.
Buffer Knock(const std::vector<Mode>& modes, double width, double grit, double seconds, Rng& rng) {
    return Modal(Strike(width, grit, rng), modes, Samples(seconds));
}

Buffer Bell(const std::vector<Mode>& modes, double width, double seconds, Rng& rng) {
    Buffer b = Knock(modes, width, 0.2, seconds, rng);
    // For 1.45 s the fade starts near 0.97 s.
    Mul(b, Gate(int(b.size()), 0.0, seconds / 3));
    return b;
}

Buffer NoiseBand(const Buffer& envelope, double lo, double hi, Rng& rng) {
    Buffer b = WhiteNoise(int(envelope.size()), rng);
    // Each filter runs twice for steeper band edges.
    HighPass(b, lo);
    HighPass(b, lo);
    LowPass(b, hi);
    LowPass(b, hi);
    Mul(b, envelope);
    return b;
}

Buffer Whoosh(const Buffer& envelope, double f0, double f1, double q, Rng& rng) {
    const int n = int(envelope.size());
    Buffer b = WhiteNoise(n, rng);
    Sweep(b, Filter::BandPass, Glide(n, f0, f1), q);
    Mul(b, envelope);
    return b;
}

// The glide spans `seconds`, not t60, so a thump that decays early is heard mostly near f0. The 2
// ms attack avoids a click.
Buffer Thump(double f0, double f1, double t60, double seconds) {
    const int n = Samples(seconds);
    Buffer b = Oscillator(Wave::Sine, Glide(n, f0, f1));
    Mul(b, Decay(n, 0.002, t60));
    return b;
}

Buffer Creak(const Buffer& rate, const std::vector<Mode>& body, double irregular, Rng& rng) {
    const int n = int(rate.size());
    Buffer pulses(n, 0.0f);
    double phase = 0, next = 1.0;
    for (int i = 0; i < n; ++i) {
        // Counts cycles: at 60 Hz a pulse falls due about every 368 samples.
        phase += rate[i] / SampleRate;
        if (phase >= next) {
            // Keeps the remainder, so rounding to whole samples does not add up to drift.
            phase -= next;
            // The next gap in cycles: irregular 0.25 gives 0.8 to 1.2. Even at 1 it stays at 0.2
            // or more, so the threshold remains positive.
            next = 1.0 + irregular * rng.Signed() * 0.8;
            const Buffer s = Strike(0.0004, 0.6, rng);
            AddAt(pulses, s, i, rng.Range(0.4, 1.0));
        }
    }
    // A strike begun near the end runs past n; the pulses must match the grain's length below.
    Fit(pulses, n);
    Buffer b = Modal(pulses, body, n);
    Buffer grain = NoiseBand(Constant(n, 1.0), 1500, 5000, rng);
    // Lets the grain sound only while a pulse lasts, so it scrapes in step with the creak.
    Mul(grain, pulses);
    AddAt(b, grain, 0, 0.5);
    return b;
}

Buffer Drip(double pitch, Rng& rng) {
    const int n = Samples(0.12);
    // A bubble's resonance rises as it closes; the drop's touch is a click.
    Buffer f = Glide(n, pitch, pitch * rng.Range(2.2, 2.8));
    // Holds the pitch after 30 ms, so only the first quarter of the glide is heard and the full
    // 2.2 to 2.8 ratio is not reached.
    for (int i = Samples(0.03); i < n; ++i) f[i] = f[Samples(0.03) - 1];
    Buffer b = Oscillator(Wave::Sine, f);
    Mul(b, Decay(n, 0.001, rng.Range(0.05, 0.08)));
    const Buffer click = Knock({{pitch * 3.1, 0.01, 0.3}}, 0.0003, 0.5, 0.02, rng);
    AddAt(b, click, 0, 0.4);
    return b;
}

Buffer Ticks(int n, double perSecond, double lo, double hi, double t60, Rng& rng) {
    Buffer b(std::max(n, 0), 0.0f);
    // Exponential gaps make the ticks fall at random times, 40 ms apart on average for 25 a
    // second. perSecond must be above zero.
    double t = -std::log(1.0 - rng.Uniform()) / perSecond;
    while (Samples(t) < n) {
        // Even in octaves, not in Hz: between 2500 and 7500 Hz the middle draw gives 4330 Hz.
        const double f = lo * std::pow(hi / lo, rng.Uniform());
        const Buffer tick =
            Knock({{f, t60, 1.0}, {f * 1.47, t60 * 0.6, 0.5}}, 0.00025, 0.8, t60 * 1.5, rng);
        AddAt(b, tick, Samples(t), rng.Range(0.3, 1.0));
        t += -std::log(1.0 - rng.Uniform()) / perSecond;
    }
    Fit(b, n);
    return b;
}

// Each layer is skipped when its share is zero, and then makes no draws, so switching one on also
// changes the random values of those after it.
Buffer Footstep(const StepRecipe& recipe, double seconds, Rng& rng) {
    const int n = Samples(seconds);
    const double w = recipe.weight;
    Buffer out(n, 0.0f);

    // Weight 0 gives 170 Hz and 1 gives 50 Hz; at 0.5 the thump glides from 143 to 77 Hz.
    const double f0 = 170 - 120 * w;
    const Buffer thump = Thump(f0 * 1.3, f0 * 0.7, 0.05 + 0.2 * w, seconds);
    AddAt(out, thump, 0, (0.4 + 0.6 * w) * (1.0 - 0.5 * recipe.hard));

    if (recipe.hard > 0) {
        const double k = recipe.bright;
        const std::vector<Mode> heel = Detuned({{520 * k, 0.05, 0.8},
                                                {1180 * k, 0.035, 0.6},
                                                {2150 * k, 0.025, 0.4},
                                                {3400 * k, 0.015, 0.25}},
                                               0.05, rng);
        // Harder soles strike shorter: 0.6 ms at hard 1, nearing 2.6 ms at 0.
        const Buffer click = Knock(heel, 0.0006 + 0.002 * (1 - recipe.hard), 0.4, seconds, rng);
        AddAt(out, click, 0, recipe.hard);
    }
    if (recipe.scuff > 0) {
        const int len = Samples(0.03 + 0.12 * w);
        const Buffer env = Curve(len, {{0, 0}, {0.008, 1}, {0.03, 0.5}, {TimeOf(len), 0}});
        const Buffer grit = NoiseBand(env, 600, 4200, rng);
        AddAt(out, grit, Samples(0.004), 0.35 * recipe.scuff);
    }
    if (recipe.metal > 0) {
        const Buffer jingle = Ticks(Samples(0.16), 90, 2800, 7000, 0.03, rng);
        AddAt(out, jingle, Samples(0.01), 0.45 * recipe.metal);
        const Buffer clank = Knock(
            Detuned({{730, 0.12, 0.5}, {2015, 0.08, 0.35}, {3940, 0.05, 0.25}, {6120, 0.03, 0.15}},
                    0.04, rng),
            0.0005, 0.3, seconds, rng);
        AddAt(out, clank, 0, 0.5 * recipe.metal);
    }
    // Only heavy steps rumble: the gain starts at about 0.25 just above the threshold and reaches
    // 1.125 at weight 1.
    if (w > 0.65) {
        Buffer rumble = BrownNoise(n, rng);
        LowPass(rumble, 140);
        Mul(rumble, Decay(n, 0.004, 0.35 * w));
        AddAt(out, rumble, 0, 2.5 * (w - 0.55));
    }
    Fit(out, n);
    Buffer room = Room(out, 0.25, 0.5, 0.10, 0.0);
    Fit(room, n);
    Mul(room, Gate(n, 0.0, 0.05));
    return room;
}

Buffer Cry(const CryRecipe& recipe, Rng& rng) {
    const int n = Samples(recipe.seconds);
    VoiceRecipe v;
    v.pitch = Curve(n, recipe.pitch);
    v.vowels = recipe.vowels;
    v.tract = recipe.tract;
    v.roughness = recipe.roughness;
    v.breath = recipe.breath;
    v.jitter = recipe.jitter;
    v.vibrato = recipe.vibrato;
    v.vibratoRate = recipe.vibratoRate;
    Buffer b = Voice(v, rng);
    // Attack and release shape the whole cry, and the flutter keeps the held part from sounding
    // level.
    Buffer env = Gate(n, recipe.attack, recipe.release);
    Mul(env, Flutter(n, 7.0, 0.15, rng));
    Mul(b, env);
    return b;
}

// The middle turn hears the echo of just one turn before it, so the room should die away within a
// cycle.
Buffer RoomCycle(const Buffer& cycle, double size, double damping, double wet) {
    Buffer three;
    for (int k = 0; k < 3; ++k) AddAt(three, cycle, int(cycle.size()) * k);
    Buffer wetted = Room(three, size, damping, wet, 0.0);
    return Buffer(wetted.begin() + std::ptrdiff_t(cycle.size()),
                  wetted.begin() + std::ptrdiff_t(2 * cycle.size()));
}

Buffer Crackles(int n, double perSecond, Rng& rng) {
    Buffer out(n, 0.0f);
    double t = 0;
    while ((t += -std::log(1.0 - rng.Uniform()) / perSecond) < TimeOf(n)) {
        // About one pop in seven is a snap: 40 ms instead of 12, and up to twice as loud.
        const bool snap = rng.Uniform() < 0.15;
        const int len = Samples(snap ? 0.04 : 0.012);
        const double f = rng.Range(700, 4500);
        Buffer pop = NoiseBand(Decay(len, 0.0003, snap ? 0.03 : 0.008), f * 0.6, f * 1.6, rng);
        AddAt(out, pop, Samples(t), (snap ? 1.0 : 0.5) * rng.Range(0.3, 1.0));
    }
    Fit(out, n);
    return out;
}

}  // namespace sounds
