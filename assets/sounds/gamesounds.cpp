// The game's own sounds: pieces set down on wood, the check bells and gongs,
// the button, the cannons' shots and hit, the promotion chime, the candle
// room's creaks and drips, and the spider.
#include <cmath>

#include "assets/sounds/instruments.h"
#include "assets/sounds/soundbank.h"

namespace sounds {

namespace {

// --- a piece set down on the board ------------------------------------------

const std::vector<Mode> PieceModes = {
    {1650, 0.035, 0.8}, {2480, 0.030, 0.6}, {3720, 0.022, 0.45}, {5200, 0.015, 0.25}};
// Each entry is frequency in Hz, t60 in seconds and gain. The frequencies are real ones, unlike
// the ratio tables of the bells below, so Scaled gets a factor near 1 here: 1.25 moves 180 Hz to
// 225 Hz. Low modes ring longest, 0.09 s at 180 Hz against 0.03 s at 1900 Hz.
const std::vector<Mode> BoardModes = {{180, 0.09, 0.4}, {310, 0.08, 0.5}, {470, 0.07, 0.6},
                                      {690, 0.06, 0.6}, {980, 0.05, 0.5}, {1380, 0.04, 0.4},
                                      {1900, 0.03, 0.3}};

// One kind of wood for SetDown. The Move functions fill it by position, so the order of the fields
// matters.
struct Wood {
    double board;  // scale of the board's modes
    double piece;  // scale of the piece's modes
    double width;  // contact width in seconds: felt base wide, bare wood narrow
    double ring;   // scale of the board's decays
};

// Board and piece modes go into one body that is struck three times, so all contacts share a
// timbre. Every draw advances the generator passed in, so adding or removing one changes all the
// random values drawn after it.
Buffer SetDown(const Wood& w, Rng& rng) {
    constexpr double len = 0.32;
    std::vector<Mode> body;
    // Only the board's decays follow w.ring; the piece keeps its own. With ring 1.1 the 0.09 s
    // mode rings for 0.099 s.
    for (Mode m : Scaled(BoardModes, w.board)) body.push_back({m.freq, m.t60 * w.ring, m.gain});
    for (Mode m : Scaled(PieceModes, w.piece)) body.push_back(m);
    Buffer out;
    // The piece lands on one edge of its base, then settles flat.
    const double settle = rng.Range(0.011, 0.019);
    // Each contact detunes the same body afresh, so the three strikes are not copies of one
    // another.
    AddAt(out, Knock(Detuned(body, 0.02, rng), w.width, 0.3, len, rng), 0, 1.0);
    // The second contact comes 11 to 19 ms after the first, about a third as loud. Its wider
    // strike makes it duller.
    AddAt(out, Knock(Detuned(body, 0.03, rng), w.width * 1.3, 0.3, len, rng), Samples(settle),
          0.32);
    // The last contact falls 7 to 12 ms after the second, so 18 to 31 ms after the first.
    AddAt(out, Knock(Detuned(body, 0.03, rng), w.width * 1.6, 0.3, len, rng),
          Samples(settle + rng.Range(0.007, 0.012)), 0.1);
    AddAt(out, Thump(110 * w.board, 80 * w.board, 0.05, len), 0, 0.004);
    // The later strikes start after zero but are also len long, so they overrun by up to 31 ms;
    // this cuts the mix back to 0.32 s.
    Fit(out, Samples(len));
    Buffer room = Room(out, 0.3, 0.6, 0.10, 0.0);
    Fit(room, Samples(len));
    // Fades the last 90 ms so that the cut at the end does not click.
    Mul(room, Gate(Samples(len), 0.0, 0.09));
    return room;
}

// Lower board modes (180 Hz becomes 158.4 Hz), a longer ring and the widest contact of the three,
// 0.6 ms.
Buffer Move1(Rng& rng) {
    return SetDown({0.88, 0.95, 0.0006, 1.1}, rng);
}
// The brightest variant: a 0.18 ms contact on modes moved up, with the board's decays cut to 0.8,
// so 0.09 s becomes 0.072 s.
Buffer Move2(Rng& rng) {
    return SetDown({1.25, 1.12, 0.00018, 0.8}, rng);
}
// All scales are 1, so the mode tables sound as written.
Buffer Move3(Rng& rng) {
    return SetDown({1.0, 1.0, 0.0003, 1.0}, rng);
}

// --- bells and gongs --------------------------------------------------------

constexpr double BellLength = 1.45;

// Bells ring far longer than a check may last: their decays are stretched
// and Bell() fades them out within the length.
std::vector<Mode> Sustained(std::vector<Mode> modes, double k) {
    // Works on its own copy, so the caller's table stays as it is. ChurchBell's prime goes from
    // 1.2 to 2.64 s, well past BellLength, which is why Bell has to fade it.
    for (Mode& m : modes) m.t60 *= k;
    return modes;
}

// The partials are ratios of 440 Hz: hum at 220, prime at 440, nominal at 880. The doubled prime
// lies at 441.32 Hz and so beats 1.32 times a second, the doubled nominal 1.76 times.
Buffer ChurchBell(Rng& rng) {
    // Hum, prime, tierce, quint, nominal and the upper partials of a cast bell;
    // the doubled prime and nominal beat slowly.
    const std::vector<Mode> partials = {{0.5, 1.6, 0.35},   {1.0, 1.2, 0.6},   {1.003, 1.2, 0.3},
                                        {1.183, 1.0, 0.5},  {1.506, 0.8, 0.3}, {2.0, 0.75, 0.8},
                                        {2.004, 0.75, 0.3}, {2.5, 0.5, 0.3},   {2.662, 0.45, 0.35},
                                        {3.011, 0.4, 0.25}, {4.166, 0.3, 0.2}, {5.433, 0.2, 0.12},
                                        {6.79, 0.15, 0.08}};
    Buffer b = Bell(Sustained(Scaled(partials, 440), 2.2), 0.0006, BellLength, rng);
    return Room(b, 0.5, 0.4, 0.12, 0.0);
}

// Inharmonic partials over 150 Hz, the highest at 2370 Hz. The 4 ms contact is several times wider
// than the church bell's 0.6 ms and gives the strike a softer start.
Buffer Gong(Rng& rng) {
    const std::vector<Mode> partials = {{1.0, 1.4, 0.8},   {1.47, 1.2, 0.6},  {1.97, 1.1, 0.55},
                                        {2.45, 1.0, 0.5},  {2.93, 0.9, 0.45}, {3.49, 0.8, 0.4},
                                        {4.12, 0.7, 0.35}, {4.86, 0.6, 0.3},  {5.67, 0.5, 0.25},
                                        {6.6, 0.45, 0.2},  {7.9, 0.35, 0.15}, {9.3, 0.3, 0.12},
                                        {11.1, 0.25, 0.1}, {13.2, 0.2, 0.08}, {15.8, 0.15, 0.06}};
    const int n = Samples(BellLength);
    Buffer b = Bell(Sustained(Scaled(partials, 150), 1.8), 0.004, BellLength, rng);
    // The soft mallet's thud, and the shimmer that blooms after the strike.
    AddAt(b, Thump(90, 60, 0.25, BellLength), 0, 0.15);
    // The envelope starts at zero, peaks at 0.3 s and reaches zero again at BellLength, so the
    // noise swells after the strike instead of sharpening it.
    Buffer bloom =
        NoiseBand(Curve(n, {{0, 0}, {0.3, 1}, {0.8, 0.4}, {BellLength, 0}}), 1800, 6500, rng);
    AddAt(b, bloom, 0, 0.05);
    return Room(b, 0.6, 0.4, 0.15, 0.0);
}

Buffer DoorChime(Rng& rng) {
    // Two tuned bars, high then low.
    const std::vector<Mode> bar = {{1.0, 1.0, 1.0}, {2.756, 0.4, 0.25}, {5.404, 0.2, 0.1}};
    Buffer b = Bell(Sustained(Scaled(bar, 784), 1.4), 0.0008, BellLength, rng);
    // The second note is made 0.42 s shorter because it starts 0.42 s late; both then finish their
    // fades at BellLength. 784 over 622.25 is about 1.26, a major third down.
    const Buffer low = Bell(Sustained(Scaled(bar, 622.25), 1.4), 0.0008, BellLength - 0.42, rng);
    AddAt(b, low, Samples(0.42), 1.0);
    // Holds the sum to BellLength, however the start and the length of the second note round to
    // samples.
    Fit(b, Samples(BellLength));
    return Room(b, 0.4, 0.5, 0.12, 0.0);
}

// The pair at 98 and 98.39 Hz beats about once in 2.5 s, longer than the sound, so it is heard as
// a slow swell and not as a pulse.
Buffer TempleBell(Rng& rng) {
    const std::vector<Mode> partials = {
        {1.0, 1.7, 0.8},  {1.004, 1.7, 0.6}, {2.03, 1.4, 0.5}, {2.76, 1.2, 0.45}, {3.35, 1.0, 0.4},
        {4.26, 0.8, 0.3}, {5.1, 0.7, 0.25},  {6.3, 0.5, 0.2},  {7.6, 0.4, 0.15},  {9.2, 0.3, 0.1}};
    Buffer b = Bell(Sustained(Scaled(partials, 98), 1.8), 0.006, BellLength, rng);
    AddAt(b, Thump(80, 58, 0.2, BellLength), 0, 0.2);
    return Room(b, 0.7, 0.3, 0.15, 0.0);
}

// The pair at 1250 and 1251.9 Hz beats nearly twice a second. The top mode, 6.63 times the base,
// lies near 8290 Hz, under half the 22050 Hz output rate; a much higher base would push it over.
Buffer Crystal(Rng& rng) {
    const std::vector<Mode> glass = {{1.0, 1.2, 1.0},
                                     {1.0015, 1.2, 0.5},
                                     {2.32, 0.7, 0.25},
                                     {4.25, 0.4, 0.12},
                                     {6.63, 0.25, 0.06}};
    Buffer b = Bell(Sustained(Scaled(glass, 1250), 1.5), 0.0003, BellLength, rng);
    return Room(b, 0.4, 0.5, 0.1, 0.0);
}

// --- the rest ---------------------------------------------------------------

Buffer Button(Rng& rng) {
    // The modes die within 12 ms, so 70 ms holds the whole click and no closing fade is applied.
    Buffer b =
        Knock({{1900, 0.012, 0.6}, {3100, 0.01, 0.4}, {5200, 0.006, 0.2}}, 0.0004, 0.2, 0.07, rng);
    AddAt(b, Thump(700, 500, 0.01, 0.07), 0, 0.03);
    return b;
}

// The gaps between hits shrink from 110 ms to 12 ms while the gains fall from 1 to 0.07. Both
// tables need one entry for each of the loop's eight turns.
Buffer Capture(Rng& rng) {
    // A piece knocked over: a hit, then bounces that come ever faster.
    const double times[] = {0, 0.11, 0.19, 0.25, 0.29, 0.315, 0.333, 0.345};
    const double gains[] = {1, 0.6, 0.42, 0.3, 0.2, 0.14, 0.1, 0.07};
    Buffer out;
    for (int k = 0; k < 8; ++k) {
        // Even hits use the piece modes 5% up and odd ones 5% down, so neighbouring bounces differ
        // in pitch beyond the random detuning.
        std::vector<Mode> body = Scaled(PieceModes, k % 2 ? 0.95 : 1.05);
        for (Mode m : Scaled(BoardModes, 1.0)) body.push_back({m.freq, m.t60, m.gain * 0.7});
        AddAt(out, Knock(Detuned(body, 0.04, rng), 0.0008, 0.3, 0.3, rng), Samples(times[k]),
              gains[k]);
    }
    // The roll starts at 0.34 s, as the last bounces merge, and has faded out by 0.59 s.
    const int roll = Samples(0.25);
    Buffer rolling = NoiseBand(Curve(roll, {{0, 0}, {0.05, 1}, {0.25, 0}}), 1400, 4200, rng);
    Mul(rolling, Wobble(roll, 30, rng));
    AddAt(out, rolling, Samples(0.34), 0.05);
    // The last knock ends at 0.645 s, so here the buffer is filled up to 0.7 s and not cut.
    Fit(out, Samples(0.7));
    Buffer room = Room(out, 0.3, 0.6, 0.1, 0.0);
    Fit(room, Samples(0.7));
    Mul(room, Gate(Samples(0.7), 0.0, 0.1));
    return room;
}

Buffer Laser(Rng& rng) {
    const int n = Samples(0.42);
    // A frequency for each sample, in Hz. The vibrato has to be multiplied in before Partials
    // reads the curve; at the start it swings 2400 Hz by 144 Hz either way, 47 times a second.
    Buffer f = Glide(n, 2400, 240);
    for (int i = 0; i < n; ++i)
        f[i] *= static_cast<float>(1.0 + 0.06 * std::sin(2 * Pi * 47 * TimeOf(i)));
    // The third harmonic peaks near 7630 Hz at the start, still under half the sample rate.
    Buffer b = Partials(f, {{1, 1.0}, {2, 0.35}, {3, 0.15}});
    Mul(b, Decay(n, 0.002, 0.4));
    const Buffer crack = NoiseBand(Decay(Samples(0.02), 0.0005, 0.015), 3000, 9000, rng);
    AddAt(b, crack, 0, 0.4);
    return Echo(b, 0.085, 0.3, 3);
}

Buffer Plasma(Rng& rng) {
    const int n = Samples(0.9);
    // Saw and filter fall together, 190 to 55 Hz under a cutoff going from 3500 to 300 Hz, so the
    // tone darkens as it drops.
    Buffer b = Oscillator(Wave::Saw, Glide(n, 190, 55));
    Sweep(b, Filter::LowPass, Glide(n, 3500, 300), 2.5);
    // The tremolo swings the gain between 0.2 and 1.0. It acts on the saw alone, since the noise
    // and the thump are added later.
    for (int i = 0; i < n; ++i)
        b[i] *= static_cast<float>(0.6 + 0.4 * std::sin(2 * Pi * 28 * TimeOf(i)));
    // Tone and noise share this envelope, so they fade as one sound.
    const Buffer env = Decay(n, 0.01, 0.8);
    Mul(b, env);
    AddAt(b, Whoosh(env, 2500, 500, 1.5, rng), 0, 0.6);
    AddAt(b, Thump(70, 40, 0.6, 0.9), 0, 0.5);
    // Comes last, so the drive acts on the sum of the layers and eases as they decay.
    Saturate(b, 1.5);
    return b;
}

// Layers by time scale: a 50 ms crack, noise whose cutoff falls from 5000 to 180 Hz, a deep thump,
// rumble below 200 Hz and falling debris.
Buffer Impact(Rng& rng) {
    constexpr double len = 1.6;
    const int n = Samples(len);
    Buffer b = NoiseBand(Decay(n, 0.0005, 0.05), 800, 9000, rng);
    Buffer body = WhiteNoise(n, rng);
    Sweep(body, Filter::LowPass, Glide(n, 5000, 180), 0.8);
    Mul(body, Decay(n, 0.003, 1.3));
    AddAt(b, body, 0, 0.8);
    AddAt(b, Thump(75, 32, 1.0, len), 0, 1.0);
    Buffer rumble = BrownNoise(n, rng);
    LowPass(rumble, 200);
    Mul(rumble, Decay(n, 0.02, 1.4));
    AddAt(b, rumble, 0, 1.2);
    // About 22 ticks over 0.9 s. Their own decay makes the early ones loudest, and they start 0.1
    // s late, behind the crack.
    Buffer debris = Ticks(Samples(0.9), 25, 1500, 6000, 0.02, rng);
    Mul(debris, Decay(int(debris.size()), 0.01, 0.9));
    AddAt(b, debris, Samples(0.1), 0.25);
    // Before the room, so the reverb itself is not distorted.
    Saturate(b, 1.8);
    Buffer room = Room(b, 0.5, 0.4, 0.12, 0.0);
    Mul(room, Gate(n, 0.0, 0.4));
    return room;
}

Buffer Promotion(Rng& rng) {
    // A rising arpeggio on celesta-like bars, then a sparkle.
    const double notes[] = {523.25, 659.25, 783.99, 1046.5, 1318.5, 1568.0};
    const std::vector<Mode> bar = {
        {1.0, 0.9, 1.0}, {2.0, 0.5, 0.15}, {3.0, 0.3, 0.06}, {4.0, 0.25, 0.08}};
    Buffer out;
    for (int k = 0; k < 6; ++k) {
        const double at = 0.085 * k;
        // Each note is shortened by its start time, so all six end together at 1.4 s: the last
        // begins at 0.425 s and lasts 0.975 s.
        AddAt(out, Bell(Scaled(bar, notes[k]), 0.0008, BellLength - at - 0.05, rng), Samples(at),
              k == 5 ? 1.0 : 0.8);
    }
    // Enters at 0.45 s, just after the last note, and is over by 1.15 s.
    Buffer sparkle = Ticks(Samples(0.7), 30, 4000, 9000, 0.05, rng);
    Mul(sparkle, Decay(int(sparkle.size()), 0.05, 0.6));
    AddAt(out, sparkle, Samples(0.45), 0.15);
    Fit(out, Samples(BellLength - 0.05));
    return Room(out, 0.45, 0.4, 0.15, 0.0);
}

// Two piece bodies, one tuned up and one down, meet 2 ms apart. The lowest modes lie near 1898 and
// 1485 Hz, so the ear gets two objects in one click. No room is added.
Buffer Collision(Rng& rng) {
    Buffer b = Knock(Detuned(Scaled(PieceModes, 1.15), 0.02, rng), 0.0004, 0.4, 0.22, rng);
    AddAt(b, Knock(Detuned(Scaled(PieceModes, 0.9), 0.02, rng), 0.0005, 0.4, 0.22, rng),
          Samples(0.002), 0.7);
    Fit(b, Samples(0.22));
    Mul(b, Gate(Samples(0.22), 0.0, 0.06));
    return b;
}

// --- the candle room --------------------------------------------------------

const std::vector<Mode> DoorModes = {{330, 0.09, 1.0},  {710, 0.07, 0.8},   {1090, 0.06, 0.6},
                                     {1620, 0.05, 0.5}, {2310, 0.04, 0.35}, {3100, 0.03, 0.2}};

// The gate takes its size from the room's output, not from b, and fades over half the tail: the
// last 0.4 s for a tail of 0.8.
Buffer Wet(const Buffer& b, double size, double wet, double tail) {
    Buffer out = Room(b, size, 0.45, wet, tail);
    Mul(out, Gate(int(out.size()), 0.0, tail * 0.5));
    return out;
}

// `rate` holds (time, pulses per second) points, and every caller ends it at `seconds`. A smaller
// `body` lowers the modes as a bigger door would: 0.55 takes 330 Hz to 181.5 Hz.
Buffer CreakOf(double seconds, std::initializer_list<std::pair<double, double>> rate, double body,
               Rng& rng) {
    const int n = Samples(seconds);
    Buffer r = Curve(n, rate);
    // Unsteadies the curve before Creak reads it, so the speed of the slipping wavers as well as
    // the single gaps.
    Mul(r, Flutter(n, 3, 0.2, rng));
    Buffer b = Creak(r, Scaled(DoorModes, body), 0.25, rng);
    Mul(b, Gate(n, 0.08, 0.25));
    return b;
}

Buffer DoorCreak(Rng& rng) {
    const Buffer b = CreakOf(1.8, {{0, 25}, {0.3, 60}, {0.8, 45}, {1.2, 90}, {1.8, 55}}, 1.0, rng);
    return Wet(b, 0.6, 0.25, 0.8);
}

// The echo runs before the room, so the repeats get reverb too. The second drop is higher and half
// as loud.
Buffer CaveDrip(Rng& rng) {
    Buffer b = Drip(900, rng);
    AddAt(b, Drip(1120, rng), Samples(0.9), 0.5);
    return Wet(Echo(b, 0.23, 0.3, 3), 0.9, 0.5, 2.0);
}

// Two separate creaks: the first ends at 0.8 s, the second starts at 1.0 s on a slightly higher
// body.
Buffer FloorCreak(Rng& rng) {
    Buffer b = CreakOf(0.8, {{0, 12}, {0.25, 30}, {0.5, 22}, {0.8, 16}}, 0.55, rng);
    AddAt(b, CreakOf(0.5, {{0, 20}, {0.2, 34}, {0.5, 18}}, 0.6, rng), Samples(1.0), 0.7);
    return Wet(b, 0.6, 0.25, 0.8);
}

Buffer Drips(Rng& rng) {
    Buffer b;
    const double times[] = {0.0, 0.55, 1.35, 1.8};
    for (double t : times)
        AddAt(b, Drip(rng.Range(750, 1400), rng), Samples(t), rng.Range(0.5, 1.0));
    return Wet(Echo(b, 0.19, 0.3, 2), 0.85, 0.45, 1.6);
}

Buffer SlowDoor(Rng& rng) {
    Buffer b = CreakOf(2.3, {{0, 8}, {0.5, 20}, {1.5, 45}, {2.3, 70}}, 0.8, rng);
    // The latch falls 50 ms after the 2.3 s creak has faded out.
    const Buffer latch =
        Knock({{420, 0.15, 0.6}, {1210, 0.1, 0.5}, {2630, 0.06, 0.3}, {4100, 0.03, 0.2}}, 0.0008,
              0.3, 0.4, rng);
    AddAt(b, latch, Samples(2.35), 0.5);
    return Wet(b, 0.6, 0.25, 0.8);
}

Buffer Spider(Rng& rng) {
    constexpr double len = 1.4;
    const int n = Samples(len);
    Buffer out(n, 0.0f);
    // Bursts start every 0.2 s with up to 40 ms of delay and last 0.12 s, so they cannot overlap;
    // each holds about 19 ticks on average.
    for (int k = 0; k < 6; ++k) {
        const Buffer legs = Ticks(Samples(0.12), 160, 2500, 7500, 0.008, rng);
        AddAt(out, legs, Samples(k * 0.2 + rng.Range(0.0, 0.04)), rng.Range(0.6, 1.0));
    }
    AddAt(out, NoiseBand(Curve(n, {{0, 0}, {0.8, 1}, {1.2, 0.3}, {len, 0}}), 3000, 8000, rng), 0,
          0.05);
    AddAt(out, NoiseBand(Gate(n, 0.1, 0.3), 300, 1200, rng), 0, 0.08);
    Fit(out, n);
    return Wet(out, 0.4, 0.15, 0.3);
}

}  // namespace

// The table is built on the first call and then shared by reference. No entry here is a loop,
// hence the false in each row; a new sound needs its function and a row.
const std::vector<SoundRecipe>& GameSounds() {
    static const std::vector<SoundRecipe> recipes = {
        {"move1.wav", Level::Game, false, Move1},
        {"move2.wav", Level::Game, false, Move2},
        {"move3.wav", Level::Game, false, Move3},
        {"check.wav", Level::Game, false, ChurchBell},
        {"check2.wav", Level::Game, false, Gong},
        {"check3.wav", Level::Game, false, DoorChime},
        {"check4.wav", Level::Game, false, TempleBell},
        {"check5.wav", Level::Game, false, Crystal},
        {"button.wav", Level::Soft, false, Button},
        {"capture.wav", Level::Game, false, Capture},
        {"lazer.wav", Level::Game, false, Laser},
        {"impact.wav", Level::Game, false, Impact},
        {"plasma.wav", Level::Game, false, Plasma},
        {"umwandl.wav", Level::Game, false, Promotion},
        {"collision2.wav", Level::Game, false, Collision},
        {"envhr1.wav", Level::Soft, false, DoorCreak},
        {"envhr2.wav", Level::Soft, false, CaveDrip},
        {"envhr3.wav", Level::Soft, false, FloorCreak},
        {"envhr4.wav", Level::Soft, false, Drips},
        {"envhr5.wav", Level::Soft, false, SlowDoor},
        {"spider.wav", Level::Game, false, Spider},
    };
    return recipes;
}

}  // namespace sounds
