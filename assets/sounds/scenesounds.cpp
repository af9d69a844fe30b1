// The scenes' sounds: the clock, fires, volcano and space loops, the
// thunder of the storm attack and the dragon's breath.
#include <cmath>

#include "assets/sounds/instruments.h"
#include "assets/sounds/soundbank.h"

namespace sounds {

namespace {

// Random parts of a loop are made a little longer and joined by MakeLoop;
// this is the overlap, and the lead-in that lets filters and rooms settle.
constexpr double Overlap = 1.0, LeadIn = 0.5;

// Raw length for a joined loop: 8 s of loop needs 9.5 s of source.
int LoopSamples(double seconds) {
    return Samples(LeadIn + seconds + Overlap);
}
// `seconds` must be the value given to LoopSamples. MakeLoop takes only the last seconds +
// Overlap, so the lead-in with its settling filters is dropped.
Buffer Joined(const Buffer& b, double seconds) {
    return MakeLoop(b, Samples(seconds), Samples(Overlap));
}

// Twelve beats fill 6 s exactly. The even count keeps tick and tock alternating across the join.
Buffer ClockTick(Rng& rng) {
    constexpr double cycle = 6.0, beat = 0.5;
    Buffer b(Samples(cycle), 0.0f);
    const std::vector<Mode> escapement = {
        {2400, 0.02, 0.6}, {3900, 0.015, 0.4}, {5600, 0.01, 0.25}};
    const std::vector<Mode> casing = {
        {420, 0.08, 0.5}, {860, 0.06, 0.4}, {1300, 0.05, 0.3}, {1850, 0.04, 0.2}};
    for (int k = 0; k < int(cycle / beat); ++k) {
        const double pitch = k % 2 ? 0.86 : 1.0;  // tick, tock
        std::vector<Mode> body = Detuned(Scaled(escapement, 1.0), 0.01, rng);
        for (Mode m : casing) body.push_back(m);
        // Applied after the casing modes are added, so the whole clock drops in pitch on the tock,
        // not just the escapement.
        for (Mode& m : body) m.freq *= pitch;
        Buffer t = Knock(body, 0.0003, 0.3, 0.15, rng);
        // A fainter second contact 12 ms later, cut from the same body.
        AddAt(t, Knock(Detuned(body, 0.02, rng), 0.0004, 0.3, 0.12, rng), Samples(0.012), 0.35);
        AddWrapped(b, t, Samples(k * beat), rng.Range(0.92, 1.0));
    }
    // The room goes through RoomCycle, so the last tick's echo carries into the first beat.
    return RoomCycle(b, 0.45, 0.5, 0.15);
}

// `roar` and `crackle` are gains, `flicker` the rate of the faster flutter. A slow and a fast
// flutter multiply on the low band only; hiss and crackles are added afterwards and stay steady.
Buffer FireBed(int n, double roar, double flicker, double crackle, Rng& rng) {
    Buffer low = BrownNoise(n, rng);
    LowPass(low, 380);
    HighPass(low, 70);
    Mul(low, Flutter(n, 0.6, 0.25, rng));
    Mul(low, Flutter(n, flicker, 0.2, rng));
    Buffer hiss = PinkNoise(n, rng);
    BandPass(hiss, 3000, 0.6);
    Buffer out = low;
    Scale(out, roar);
    AddAt(out, hiss, 0, 0.05);
    AddAt(out, Crackles(n, 7, rng), 0, crackle);
    return out;
}

// Slower flicker, a weaker roar and twice the crackle level of Torch.
Buffer Fireplace(Rng& rng) {
    constexpr double len = 8.0;
    return Joined(FireBed(LoopSamples(len), 0.3, 6, 1.0, rng), len);
}

Buffer Torch(Rng& rng) {
    constexpr double len = 6.0;
    const int n = LoopSamples(len);
    Buffer b = FireBed(n, 0.5, 12, 0.5, rng);
    // The draught in the torch: a fluttering wind band.
    Buffer wind = PinkNoise(n, rng);
    Sweep(wind, Filter::BandPass, Drift(n, 500, 0.6, 0.8, rng), 1.2);
    Mul(wind, Flutter(n, 9, 0.4, rng));
    AddAt(b, wind, 0, 0.35);
    return Joined(b, len);
}

Buffer Volcano(Rng& rng) {
    constexpr double len = 10.0;
    const int n = LoopSamples(len);
    // Two passes of each filter leave a narrow band of about 45 to 110 Hz.
    Buffer rumble = BrownNoise(n, rng);
    LowPass(rumble, 110);
    LowPass(rumble, 110);
    HighPass(rumble, 45);
    HighPass(rumble, 45);
    Mul(rumble, Flutter(n, 0.3, 0.25, rng));
    Scale(rumble, 1.3);
    Buffer out = rumble;
    // Lava bubbling: low blups.
    double t = 0;
    // Random gaps averaging 0.4 s.
    while ((t += -std::log(1.0 - rng.Uniform()) / 2.5) < TimeOf(n)) {
        Buffer blup = Drip(rng.Range(120, 320), rng);
        // Dulls the click that Drip adds at 3.1 times the pitch, near 990 Hz for the highest blup.
        LowPass(blup, 900);
        AddAt(out, blup, Samples(t), rng.Range(0.15, 0.4));
    }
    // Two distant booms and a hiss of steam.
    for (double at : {2.5, 7.0})
        AddAt(out, Thump(55, 30, 1.2, 2.0), Samples(LeadIn + at + rng.Range(0, 1)), 0.5);
    // These times count from the start of the raw buffer, lead-in included. The steam is gone by 8
    // s and the booms by 10.5 s, where the overlap begins, so neither is caught in the crossfade
    // at the end.
    AddAt(out, NoiseBand(Curve(n, {{0, 0}, {4, 0}, {5, 1}, {7, 0.3}, {8, 0}}), 2500, 7000, rng), 0,
          0.05);
    Fit(out, n);
    // The room comes before the join, so its echo is blended across the seam with the rest.
    return Joined(Room(out, 0.8, 0.5, 0.1, 0.0), len);
}

Buffer Space(Rng& rng) {
    // The drone repeats exactly: every frequency is a whole number of cycles
    // of the loop (multiples of 1/8 Hz). Only the noise is joined.
    constexpr double len = 8.0;
    const int n = Samples(len);
    const double step = 1.0 / len;
    // For example 55.125 Hz makes 441 cycles in 8 s and beats against 55 Hz once per loop. A new
    // tone must keep to multiples of 1/8 Hz, with a whole number for sway.
    const struct {
        double hz, gain, sway;  // sway: cycles of its slow swell per loop
    } tones[] = {{55.0, 0.5, 1},     {55.125, 0.4, 2},   {82.375, 0.35, 1}, {82.5, 0.3, 3},
                 {110.0, 0.3, 2},    {110.25, 0.2, 1},   {164.75, 0.18, 3}, {220.125, 0.12, 2},
                 {246.875, 0.08, 1}, {329.625, 0.06, 4}, {493.875, 0.03, 2}};
    Buffer drone(n, 0.0f);
    for (const auto& tone : tones) {
        const double phase = rng.Uniform();
        for (int i = 0; i < n; ++i) {
            const double t = TimeOf(i);
            // The swell runs between 0.2 and 1.0. The phase, constant per tone, spreads the tones'
            // peaks without disturbing the repeat.
            const double swell = 0.6 + 0.4 * std::sin(2 * Pi * (tone.sway * step * t + phase));
            drone[i] +=
                static_cast<float>(tone.gain * swell * std::sin(2 * Pi * (tone.hz * t + phase)));
        }
    }
    // The wind needs the longer raw length; the drone is already exactly one loop and is not
    // crossfaded.
    const int m = LoopSamples(len);
    Buffer wind = PinkNoise(m, rng);
    Sweep(wind, Filter::BandPass, Drift(m, 900, 1.6, 0.25, rng), 3.0);
    Buffer joined = Joined(wind, len);
    AddAt(drone, joined, 0, 0.5);
    return RoomCycle(drone, 0.9, 0.3, 0.2);
}

Buffer Thunder(Rng& rng) {
    constexpr double len = 4.5;
    const int n = Samples(len);
    Buffer out = NoiseBand(Decay(Samples(0.3), 0.001, 0.2), 1200, 9000, rng);
    Scale(out, 0.6);
    Buffer roll = WhiteNoise(n, rng);
    Sweep(roll, Filter::LowPass, Glide(n, 1500, 150), 0.7);
    // Three peaks, at 0.08, 0.9 and 2.2 s, make the thunder roll instead of simply fading.
    Buffer env = Curve(n, {{0, 0},
                           {0.08, 1},
                           {0.5, 0.6},
                           {0.9, 0.85},
                           {1.6, 0.45},
                           {2.2, 0.55},
                           {3.2, 0.2},
                           {len, 0}});
    // Done before either layer uses the envelope, so roll and low rumble swell together.
    Mul(env, Flutter(n, 6, 0.25, rng));
    Mul(roll, env);
    AddAt(out, roll, Samples(0.05), 1.0);
    Buffer low = BrownNoise(n, rng);
    LowPass(low, 120);
    Mul(low, env);
    AddAt(out, low, Samples(0.05), 2.0);
    AddAt(out, Thump(60, 28, 2.0, len), Samples(0.06), 0.6);
    // The layers start up to 60 ms late at full length; this trims them to n, the length of the
    // gate below.
    Fit(out, n);
    Buffer room = Room(out, 0.95, 0.4, 0.2, 0.0);
    Mul(room, Gate(n, 0.0, 0.8));
    return room;
}

Buffer DragonBreath(Rng& rng) {
    constexpr double len = 4.0;
    const int n = LoopSamples(len);
    Buffer roar = WhiteNoise(n, rng);
    Sweep(roar, Filter::BandPass, Drift(n, 700, 1.0, 1.5, rng), 0.9);
    Buffer low = BrownNoise(n, rng);
    LowPass(low, 250);
    Buffer out = roar;
    AddAt(out, low, 0, 1.5);
    // Before the crackles are added, so the flutter moves the breath but not the sparks.
    Mul(out, Flutter(n, 4, 0.25, rng));
    AddAt(out, Crackles(n, 12, rng), 0, 0.3);
    // Drives the raw mix before the join, so the two ends that are blended have had the same
    // treatment.
    Saturate(out, 1.3);
    return Joined(out, len);
}

}  // namespace

// The true marks sounds built to repeat, through Joined or RoomCycle; Thunder alone is a one-shot
// with its own fade. A sound marked true must come from a function that closes its loop.
const std::vector<SoundRecipe>& SceneSounds() {
    static const std::vector<SoundRecipe> recipes = {
        {"clocktick.wav", Level::Ambience, true, ClockTick},
        {"fire1.wav", Level::Ambience, true, Fireplace},
        {"vulkan.wav", Level::Ambience, true, Volcano},
        {"space.wav", Level::Ambience, true, Space},
        {"fire.wav", Level::Ambience, true, Torch},
        {"thunder.wav", Level::Game, false, Thunder},
        {"dragonbreath.wav", Level::Game, true, DragonBreath},
    };
    return recipes;
}

}  // namespace sounds
