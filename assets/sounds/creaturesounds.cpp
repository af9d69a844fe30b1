// The creatures' sounds: footsteps and other move sounds (played at each
// step, once at the start of a move, or looping), attack cries and blows,
// and death cries with the fall. Each creature has its own voice: throat
// size, pitch, growl and breath.
#include <cmath>

#include "assets/sounds/instruments.h"
#include "assets/sounds/soundbank.h"

namespace sounds {

namespace {

// --- shared pieces ------------------------------------------------------------

Buffer Roomy(Buffer b, double size, double wet, double tail) {
    // The envelope is sized from the result of Room, not from the dry input, so it also covers a
    // tail that Room appends. The closing fade is 0.6 of the tail but at least 0.05 s: a tail of
    // 0.4 gives 0.24 s. It brings the end to silence without a click.
    Buffer out = Room(b, size, 0.5, wet, tail);
    Mul(out, Gate(int(out.size()), 0.0, std::max(0.05, tail * 0.6)));
    return out;
}

// A weapon cutting the air.
Buffer Swish(double seconds, double f0, double f1, Rng& rng) {
    // The loudness peaks at 60 % of the length, so callers can time a blow against it: a swish of
    // 0.25 s is loudest after 0.15 s. f1 above f0 makes the sweep rise, below it fall.
    const int n = Samples(seconds);
    return Whoosh(Curve(n, {{0, 0}, {seconds * 0.6, 1}, {seconds, 0}}), f0, f1, 1.8, rng);
}

// Blade on blade or armour.
Buffer Clash(Rng& rng) {
    // The frequencies are not whole multiples of the lowest (2650 / 1180 is about 2.25), which
    // makes the ring metallic rather than musical. Detuning by 0.03 keeps one clash from sounding
    // exactly like the next, and the short noise burst supplies the impact.
    const std::vector<Mode> steel = {{1180, 0.5, 0.6},  {2650, 0.4, 0.5},  {3720, 0.3, 0.4},
                                     {5130, 0.25, 0.3}, {6870, 0.18, 0.2}, {8390, 0.12, 0.12}};
    Buffer b = Knock(Detuned(steel, 0.03, rng), 0.0002, 0.5, 0.7, rng);
    AddAt(b, NoiseBand(Decay(Samples(0.05), 0.0003, 0.04), 2000, 9000, rng), 0, 0.5);
    return b;
}

// A blow landing on a body or the ground.
Buffer Hit(double weight, Rng& rng) {
    // weight runs from 0 to 1 and makes the blow lower and longer: at 1 the thump falls from 70 to
    // 40 Hz over 0.55 s, at 0 from 150 to 60 Hz over 0.25 s.
    const double len = 0.25 + 0.3 * weight;
    Buffer b = Thump(150 - 80 * weight, 60 - 20 * weight, 0.08 + 0.2 * weight, len);
    AddAt(b, NoiseBand(Decay(Samples(len), 0.001, 0.06 + 0.1 * weight), 200, 2500, rng), 0, 0.6);
    return b;
}

// A body falling down.
Buffer Fall(double weight, Rng& rng) {
    // Two soft, scuffing footsteps 0.09 s apart, the second at half level, are heard as a body
    // that lands in two parts.
    StepRecipe s;
    s.weight = weight;
    s.hard = 0.1;
    s.scuff = 0.6;
    Buffer b = Footstep(s, 0.5, rng);
    AddAt(b, Footstep(s, 0.4, rng), Samples(0.09), 0.5);
    return b;
}

// The glitter of a spell: bright ticks that ring on, over a rising tone.
Buffer Sparkle(double seconds, double rise0, double rise1, Rng& rng) {
    const int n = Samples(seconds);
    // Two layers: scattered high ticks and a gliding tone. With rise1 below rise0 the tone falls
    // instead, which the death sounds use for magic draining away.
    Buffer b = Ticks(n, 45, 3000, 9500, 0.12, rng);
    Scale(b, 0.5);
    Buffer f = Glide(n, rise0, rise1);
    // The top partial sits at 2.01 instead of 2, so it beats slowly against the octave and the
    // tone shimmers.
    Buffer tone = Partials(f, {{1, 1.0}, {1.5, 0.4}, {2.01, 0.3}});
    // A tremolo of 9 swings a second between 0.4 and 1.0 of full level. It never reaches zero, so
    // the tone pulses without breaking up.
    for (int i = 0; i < n; ++i)
        tone[i] *= static_cast<float>(0.7 + 0.3 * std::sin(2 * Pi * 9 * TimeOf(i)));
    Mul(tone, Curve(n, {{0, 0}, {seconds * 0.3, 1}, {seconds, 0}}));
    AddAt(b, tone, 0, 0.35);
    return b;
}

// A zap of energy: a falling sweep with a buzz.
Buffer Zap(double seconds, double f0, double f1, Rng& rng) {
    const int n = Samples(seconds);
    Buffer f = Glide(n, f0, f1);
    // The square wave gives the buzz, and the low pass takes the harsh top off it. The noise lasts
    // half as long, so it marks the start and leaves the sweep alone at the end.
    Buffer b = Oscillator(Wave::Square, f);
    LowPass(b, 5000);
    Mul(b, Decay(n, 0.002, seconds));
    AddAt(b, NoiseBand(Decay(n, 0.001, seconds * 0.5), 2000, 8000, rng), 0, 0.3);
    return b;
}

// Six doubles in a row: a swapped pair compiles without a warning and just sounds wrong. The order
// is weight, hard, scuff, metal, bright, then the length.
Buffer Step(double weight, double hard, double scuff, double metal, double bright, double seconds,
            Rng& rng) {
    StepRecipe s;
    s.weight = weight;
    s.hard = hard;
    s.scuff = scuff;
    s.metal = metal;
    s.bright = bright;
    return Footstep(s, seconds, rng);
}

// Hooves: two hard clops close together.
Buffer Hooves(double weight, double gap, double bright, Rng& rng) {
    // The second hoof is lighter, shorter and slightly brighter, so the pair does not sound like
    // an echo. The fixed length of 0.45 s holds both for the gaps used here, at most 0.11 s: 0.11
    // + 0.3 = 0.41.
    Buffer b = Step(weight, 0.9, 0.2, 0.0, bright, 0.4, rng);
    AddAt(b, Step(weight * 0.8, 0.9, 0.15, 0.0, bright * 1.06, 0.3, rng), Samples(gap), 0.7);
    Fit(b, Samples(0.45));
    return b;
}

// A repeating machine tone whose hum swings `swings` times a loop: every
// frequency makes whole cycles in the loop, so it repeats exactly. It is
// built over three turns and the last kept, where the filters have settled.
Buffer MachineCycle(double seconds, double hz, double buzz, double whine, int swings) {
    // For a clean loop hz * seconds and whine * seconds must be whole numbers, which is why swings
    // is an int. For example 110 Hz over 1.5 s makes 165 cycles and 1760 Hz makes 2640. A value
    // that leaves half a cycle would click at the seam.
    const int n = Samples(seconds);
    Buffer f(3 * n), high(3 * n), grind(3 * n);
    for (int i = 0; i < 3 * n; ++i) {
        f[i] = static_cast<float>(hz * (1.0 + 0.03 * std::sin(2 * Pi * swings * i / n)));
        // The whine follows the same 3 % swing as the hum, at a fixed ratio, so both speed up and
        // slow down like parts of one motor.
        high[i] = static_cast<float>(f[i] * whine / hz);
        grind[i] = 2 * f[i];
    }
    Buffer b = Oscillator(Wave::Saw, f);
    LowPass(b, 900);
    AddAt(b, Partials(high, {{1, 1.0}, {2, 0.3}}), 0, 0.12);
    Buffer grit = Oscillator(Wave::Square, grind);
    HighPass(grit, 2000);
    AddAt(b, grit, 0, buzz);
    // The room is added in its cyclic form: Roomy would fade the end to silence, which would be
    // heard as a gap on each repeat.
    return RoomCycle(Buffer(b.end() - n, b.end()), 0.2, 0.5, 0.05);
}

// --- set 5: goblin, ogre, monk, centaur, hydra, wraith ----------------------

Buffer Goblinm(Rng& rng) {
    // Light, soft and scuffing, in contrast to the ogre's weight of 0.9. Like the other plain
    // footsteps here it is returned dry, without Roomy, which keeps it short when steps follow
    // each other.
    return Step(0.25, 0.15, 0.55, 0.0, 1.3, 0.32, rng);
}

Buffer Goblina(Rng& rng) {
    // The voice recipe is filled by field name. C++ demands the fields in the order the struct
    // declares them, and those left out take its defaults. Curve points are pairs of a time in
    // seconds and a value.
    Buffer b = Cry({.seconds = 0.55,
                    .pitch = {{0, 330}, {0.12, 440}, {0.4, 300}},
                    .vowels = {{0, 'a'}, {0.3, 'e'}},
                    .tract = 1.4,
                    .roughness = 0.45,
                    .breath = 0.15},
                   rng);
    // The swish runs from 0.2 to 0.45 s and the clash comes in at 0.42, just as it ends. Moving
    // one without the other would part the blow from the blade's movement.
    AddAt(b, Swish(0.25, 1500, 4500, rng), Samples(0.2), 0.5);
    AddAt(b, Clash(rng), Samples(0.42), 0.25);
    return Roomy(b, 0.3, 0.1, 0.2);
}

Buffer Goblind(Rng& rng) {
    // The pitch jumps up briefly and then drops to about a third, and the body lands at 0.62 s,
    // shortly before the 0.7 s cry is over.
    Buffer b = Cry({.seconds = 0.7,
                    .pitch = {{0, 480}, {0.1, 520}, {0.7, 170}},
                    .vowels = {{0, 'i'}, {0.5, 'u'}},
                    .tract = 1.4,
                    .roughness = 0.3,
                    .breath = 0.2},
                   rng);
    AddAt(b, Fall(0.3, rng), Samples(0.62), 0.6);
    return Roomy(b, 0.3, 0.1, 0.2);
}

Buffer Ogrom(Rng& rng) {
    return Step(0.9, 0.1, 0.3, 0.0, 0.7, 0.5, rng);
}

Buffer Ogroa(Rng& rng) {
    // A tract below 1 goes with big throats in this set, as here with 0.72; small or female voices
    // use values above 1, such as the goblin's 1.4. The growl on 'r' opens into the roar after 0.3
    // s.
    Buffer b = Cry({.seconds = 1.0,
                    .pitch = {{0, 90}, {0.25, 125}, {1.0, 80}},
                    .vowels = {{0, 'r'}, {0.3, 'a'}, {0.8, 'o'}},
                    .tract = 0.72,
                    .roughness = 0.75,
                    .breath = 0.2},
                   rng);
    AddAt(b, Swish(0.35, 300, 1200, rng), Samples(0.45), 0.6);
    // The swing started at 0.45 s is loudest at 0.66 and over at 0.8, so a blow at 0.78 lands at
    // its end.
    AddAt(b, Hit(0.9, rng), Samples(0.78), 0.8);
    return Roomy(b, 0.4, 0.12, 0.3);
}

Buffer Ogrod(Rng& rng) {
    Buffer b = Cry({.seconds = 1.4,
                    .pitch = {{0, 115}, {0.2, 120}, {1.4, 52}},
                    .vowels = {{0, 'o'}, {0.7, 'u'}},
                    .tract = 0.72,
                    .roughness = 0.6,
                    .breath = 0.25,
                    .release = 0.5},
                   rng);
    AddAt(b, Fall(1.0, rng), Samples(1.2), 0.9);
    // The length is set before the room is added. Done after Roomy, it could cut away the closing
    // fade and leave a click.
    Fit(b, Samples(1.9));
    return Roomy(b, 0.4, 0.12, 0.1);
}

Buffer Moenchm(Rng& rng) {
    // A middleweight step; the faint high noise over it, at its loudest after 0.06 s, is cloth
    // moving with the foot.
    Buffer b = Step(0.4, 0.2, 0.35, 0.0, 1.0, 0.36, rng);
    AddAt(b, NoiseBand(Curve(Samples(0.18), {{0, 0}, {0.06, 1}, {0.18, 0}}), 2000, 6500, rng), 0,
          0.12);
    return b;
}

Buffer Moencha(Rng& rng) {
    // A chanted spell: a sung vowel, a rising shimmer, then the release.
    Buffer b = Cry({.seconds = 1.2,
                    .pitch = {{0, 196}, {0.6, 196}, {0.8, 262}, {1.2, 262}},
                    .vowels = {{0, 'o'}, {0.7, 'a'}},
                    .tract = 0.95,
                    .roughness = 0.0,
                    .breath = 0.05,
                    .vibrato = 0.015,
                    .attack = 0.12,
                    .release = 0.4},
                   rng);
    // The shimmer starts under the held note, before the voice climbs from 196 to 262 Hz between
    // 0.6 and 0.8 s, and at 1.5 s outlasts the 1.2 s chant.
    AddAt(b, Sparkle(1.1, 400, 1600, rng), Samples(0.4), 0.6);
    return Roomy(b, 0.6, 0.25, 0.4);
}

Buffer Zauba(Rng& rng) {
    // A spell thrown: a whoosh up into a bright burst.
    Buffer b = Whoosh(Curve(Samples(0.6), {{0, 0}, {0.45, 1}, {0.6, 0}}), 400, 3500, 2.0, rng);
    // The whoosh peaks at 0.45 s. The glitter comes in just before that and the zap right on it,
    // so the three are heard as one burst.
    AddAt(b, Sparkle(0.9, 800, 2400, rng), Samples(0.4), 0.8);
    AddAt(b, Zap(0.3, 1800, 300, rng), Samples(0.45), 0.25);
    return Roomy(b, 0.6, 0.2, 0.4);
}

Buffer Moenchd(Rng& rng) {
    // No tract is given, so this voice uses the recipe's default throat, while the other
    // spellcaster's death sets 0.95. The fall overlaps the last tenth of a second of the cry.
    Buffer b = Cry({.seconds = 0.9,
                    .pitch = {{0, 160}, {0.15, 175}, {0.9, 85}},
                    .vowels = {{0, 'a'}, {0.6, 'o'}},
                    .roughness = 0.3,
                    .breath = 0.2,
                    .release = 0.4},
                   rng);
    AddAt(b, Fall(0.5, rng), Samples(0.8), 0.7);
    return Roomy(b, 0.4, 0.1, 0.2);
}

Buffer Zaubd(Rng& rng) {
    Buffer b = Cry({.seconds = 1.0,
                    .pitch = {{0, 185}, {0.15, 200}, {1.0, 80}},
                    .vowels = {{0, 'a'}, {0.5, 'u'}},
                    .tract = 0.95,
                    .roughness = 0.25,
                    .breath = 0.25,
                    .release = 0.4},
                   rng);
    // The magic leaving him: a falling shimmer.
    AddAt(b, Sparkle(0.9, 1600, 300, rng), Samples(0.2), 0.5);
    // The body lands when the voice has just ended at 1.0 s, while the falling shimmer still has
    // 0.1 s to run.
    AddAt(b, Fall(0.5, rng), Samples(1.0), 0.6);
    Fit(b, Samples(1.6));
    return Roomy(b, 0.5, 0.2, 0.3);
}

Buffer Centaurm(Rng& rng) {
    // A quick, fairly light pair of hooves. The minotaur uses the same routine with more weight, a
    // wider gap and a duller tone.
    return Hooves(0.6, 0.085, 0.9, rng);
}

Buffer Centaura(Rng& rng) {
    Buffer b = Cry({.seconds = 0.7,
                    .pitch = {{0, 190}, {0.15, 260}, {0.7, 210}},
                    .vowels = {{0, 'a'}, {0.5, 'o'}},
                    .tract = 0.92,
                    .roughness = 0.3,
                    .breath = 0.1},
                   rng);
    // The bowstring and the arrow.
    Buffer string = Knock({{196, 0.25, 1.0}, {392, 0.2, 0.5}, {588, 0.15, 0.3}, {784, 0.1, 0.2}},
                          0.0005, 0.2, 0.35, rng);
    // The string's modes are 196 Hz and its multiples by 2, 3 and 4, so it sounds plucked and not
    // like struck metal. The arrow follows 0.02 s later, its sweep falling as it flies off.
    AddAt(b, string, Samples(0.6), 0.5);
    AddAt(b, Swish(0.3, 3000, 1200, rng), Samples(0.62), 0.4);
    return Roomy(b, 0.4, 0.1, 0.3);
}

Buffer Centaurd(Rng& rng) {
    // Half a neigh, half a cry, falling.
    Buffer b = Cry({.seconds = 1.0,
                    .pitch = {{0, 620}, {0.2, 560}, {1.0, 260}},
                    .vowels = {{0, 'i'}, {0.5, 'a'}},
                    .tract = 1.05,
                    .roughness = 0.35,
                    .breath = 0.2,
                    .vibrato = 0.06,
                    .release = 0.4},
                   rng);
    // The fall starts 0.1 s before the neigh runs out, so no silence separates the two.
    AddAt(b, Fall(0.85, rng), Samples(0.9), 0.8);
    return Roomy(b, 0.4, 0.1, 0.2);
}

Buffer Hydram(Rng& rng) {
    // Scales dragged over the ground.
    const int n = Samples(0.55);
    Buffer b = Whoosh(Curve(n, {{0, 0}, {0.15, 1}, {0.55, 0}}), 500, 1400, 1.0, rng);
    // A second, thinner scrape moves the opposite way, from 2500 down to 1800, and peaks 0.1 s
    // later than the first. The two layers keep the dragging from sounding like one puff of air.
    AddAt(b, Whoosh(Curve(n, {{0, 0}, {0.25, 0.6}, {0.55, 0}}), 2500, 1800, 2.0, rng), 0, 0.4);
    AddAt(b, Step(0.55, 0.0, 0.2, 0.0, 1.0, 0.3, rng), 0, 0.5);
    return b;
}

Buffer Hydraa(Rng& rng) {
    // Three heads at once, and the hiss between them.
    Buffer b;
    const double pitches[] = {140, 195, 265};
    // Each head starts 0.08 s later and is 0.1 s shorter than the one before: they begin at 0,
    // 0.08 and 0.16 s and end at 0.9, 0.88 and 0.86, so they enter one by one and stop almost
    // together. Higher heads also get a smaller throat.
    for (int k = 0; k < 3; ++k) {
        const double p = pitches[k];
        AddAt(b,
              Cry({.seconds = 0.9 - 0.1 * k,
                   .pitch = {{0, p}, {0.3, p * 1.25}, {0.8, p * 0.9}},
                   .vowels = {{0, 'r'}, {0.3, k == 1 ? 'e' : 'a'}},
                   .tract = 0.85 + 0.1 * k,
                   .roughness = 0.7,
                   .breath = 0.3},
                  rng),
              Samples(0.08 * k), 0.7);
    }
    // The hiss sits far above the voices, from 3000 Hz up, so it is heard through the roar even at
    // a quarter of full level.
    AddAt(b, NoiseBand(Curve(Samples(0.9), {{0, 0}, {0.2, 1}, {0.9, 0}}), 3000, 8000, rng), 0,
          0.25);
    return Roomy(b, 0.5, 0.15, 0.3);
}

Buffer Hydrad(Rng& rng) {
    Buffer b;
    // The heads start at 170, 220 and 270 Hz and sink to 60, 75 and 90. The flutter of 11, 14 or
    // 17 swings a second is applied to each head before mixing; on the finished mix they would all
    // gurgle in step.
    for (int k = 0; k < 3; ++k) {
        Buffer head = Cry({.seconds = 1.1,
                           .pitch = {{0, 170.0 + 50 * k}, {1.1, 60.0 + 15 * k}},
                           .vowels = {{0, 'a'}, {0.8, 'u'}},
                           .tract = 0.85 + 0.1 * k,
                           .roughness = 0.8,
                           .breath = 0.3,
                           .release = 0.5},
                          rng);
        // Gurgling: a slow flutter of the voice.
        for (std::size_t i = 0; i < head.size(); ++i)
            head[i] *=
                static_cast<float>(0.6 + 0.4 * std::sin(2 * Pi * (11 + 3 * k) * TimeOf(int(i))));
        AddAt(b, head, Samples(0.1 * k), 0.6);
    }
    // The third head starts at 0.2 s and lasts 1.1 s, so the body drops exactly as the last voice
    // ends.
    AddAt(b, Fall(1.0, rng), Samples(1.3), 1.0);
    Fit(b, Samples(1.9));
    return Roomy(b, 0.5, 0.12, 0.05);
}

Buffer Wraithm(Rng& rng) {
    const int n = Samples(1.0);
    // Moving air is the main layer, and a breathy voice with a slow attack lies below it at 0.35.
    // There is no footstep, and the large wet room suits a creature that floats.
    Buffer b = Whoosh(Curve(n, {{0, 0}, {0.4, 1}, {1.0, 0}}), 300, 1200, 1.2, rng);
    AddAt(b,
          Cry({.seconds = 1.0,
               .pitch = {{0, 220}, {0.5, 260}, {1.0, 200}},
               .vowels = {{0, 'u'}, {0.6, 'o'}},
               .roughness = 0.0,
               .breath = 0.7,
               .vibrato = 0.03,
               .attack = 0.3,
               .release = 0.5},
              rng),
          0, 0.35);
    return Roomy(b, 0.8, 0.3, 0.6);
}

Buffer Wraitha(Rng& rng) {
    Buffer b = Cry({.seconds = 1.1,
                    .pitch = {{0, 500}, {0.3, 820}, {1.1, 600}},
                    .vowels = {{0, 'e'}, {0.3, 'i'}},
                    .tract = 1.15,
                    .roughness = 0.1,
                    .breath = 0.5,
                    .vibrato = 0.04,
                    .attack = 0.08,
                    .release = 0.4},
                   rng);
    // While the shriek climbs from 500 to 820 Hz, the air sweeps down from 1500 to 400, so the two
    // spread apart.
    AddAt(b, Whoosh(Curve(Samples(0.8), {{0, 0}, {0.5, 1}, {0.8, 0}}), 1500, 400, 1.0, rng), 0,
          0.5);
    return Roomy(b, 0.8, 0.3, 0.5);
}

// --- set 6: hog-man, berserker, minotaur, dog-taur, sorceress ----------------

Buffer Avatarm(Rng& rng) {
    // A metal share of 0.35 adds the clink of armour to an ordinary step.
    return Step(0.55, 0.4, 0.3, 0.35, 1.0, 0.36, rng);
}

Buffer Avatara(Rng& rng) {
    Buffer b = Cry({.seconds = 0.35,
                    .pitch = {{0, 150}, {0.1, 175}, {0.35, 130}},
                    .vowels = {{0, 'a'}, {0.2, 'o'}},
                    .roughness = 0.35,
                    .breath = 0.2,
                    .attack = 0.02,
                    .release = 0.15},
                   rng);
    // The grunt is lowered before the weapon is added. Scaling later would weaken the swish and
    // clash as well, and those are meant to stand in front.
    Scale(b, 0.6);
    AddAt(b, Swish(0.3, 1200, 4000, rng), Samples(0.1), 0.6);
    AddAt(b, Clash(rng), Samples(0.36), 0.6);
    return Roomy(b, 0.35, 0.12, 0.3);
}

Buffer Avatard(Rng& rng) {
    Buffer b = Cry({.seconds = 0.8,
                    .pitch = {{0, 200}, {0.1, 215}, {0.8, 115}},
                    .vowels = {{0, 'a'}, {0.6, 'o'}},
                    .roughness = 0.3,
                    .breath = 0.15,
                    .release = 0.35},
                   rng);
    // The armoured fall is assembled in a buffer of its own, with a fully metallic step 0.02 s
    // after the body, so that timing stays fixed when the whole is moved or made louder.
    Buffer armour = Fall(0.6, rng);
    AddAt(armour, Step(0.4, 0.3, 0.1, 1.0, 1.0, 0.4, rng), Samples(0.02), 0.7);
    AddAt(b, armour, Samples(0.7), 0.8);
    return Roomy(b, 0.35, 0.1, 0.2);
}

Buffer Hoga(Rng& rng) {
    Buffer b;
    // Two grunts of 0.16 s start 0.19 s apart, which leaves a gap of 0.03 s between them. The
    // second ends at 0.35 s, just before the squeal at 0.4.
    for (int k = 0; k < 2; ++k)
        AddAt(b,
              Cry({.seconds = 0.16,
                   .pitch = {{0, 115}, {0.16, 95}},
                   .vowels = {{0, 'o'}},
                   .tract = 0.9,
                   .roughness = 0.85,
                   .breath = 0.3,
                   .attack = 0.01,
                   .release = 0.06},
                  rng),
              Samples(0.19 * k), 0.8);
    AddAt(b,
          Cry({.seconds = 0.45,
               .pitch = {{0, 600}, {0.1, 900}, {0.45, 700}},
               .vowels = {{0, 'i'}, {0.3, 'e'}},
               .tract = 1.25,
               .roughness = 0.5,
               .breath = 0.2},
              rng),
          Samples(0.4), 0.7);
    // The blow falls in the middle of the squeal, which lasts from 0.4 to 0.85 s.
    AddAt(b, Hit(0.5, rng), Samples(0.62), 0.5);
    return Roomy(b, 0.3, 0.1, 0.2);
}

Buffer Hogd(Rng& rng) {
    // The same squealing voice as in the attack, but its pitch drops to a third of its peak. The
    // fall comes 0.1 s before the end of the cry.
    Buffer b = Cry({.seconds = 0.9,
                    .pitch = {{0, 820}, {0.15, 900}, {0.9, 300}},
                    .vowels = {{0, 'i'}, {0.6, 'e'}},
                    .tract = 1.25,
                    .roughness = 0.55,
                    .breath = 0.2,
                    .release = 0.4},
                   rng);
    AddAt(b, Fall(0.5, rng), Samples(0.8), 0.8);
    return Roomy(b, 0.3, 0.1, 0.2);
}

Buffer Berzerka(Rng& rng) {
    Buffer b = Cry({.seconds = 0.75,
                    .pitch = {{0, 170}, {0.2, 235}, {0.75, 200}},
                    .vowels = {{0, 'r'}, {0.15, 'a'}},
                    .tract = 0.9,
                    .roughness = 0.55,
                    .breath = 0.15},
                   rng);
    // The swing is loudest at 0.63 s and the hit follows at 0.72, shortly before the swing is over
    // at 0.75.
    AddAt(b, Swish(0.3, 600, 2500, rng), Samples(0.45), 0.6);
    AddAt(b, Hit(0.6, rng), Samples(0.72), 0.7);
    return Roomy(b, 0.35, 0.12, 0.3);
}

Buffer Berzerkd(Rng& rng) {
    Buffer b = Cry({.seconds = 0.9,
                    .pitch = {{0, 230}, {0.1, 250}, {0.9, 110}},
                    .vowels = {{0, 'a'}, {0.4, 'o'}, {0.9, 'u'}},
                    .tract = 0.9,
                    .roughness = 0.45,
                    .breath = 0.2,
                    .release = 0.4},
                   rng);
    AddAt(b, Fall(0.7, rng), Samples(0.8), 0.7);
    // Steel rings 0.04 s after the body lands, so it is heard as part of the same fall.
    AddAt(b, Clash(rng), Samples(0.84), 0.3);
    return Roomy(b, 0.35, 0.1, 0.2);
}

Buffer Minom(Rng& rng) {
    // Heavier, duller and with a wider gap than the centaur's hooves, which makes the gait slow
    // and massive.
    return Hooves(0.85, 0.11, 0.7, rng);
}

Buffer Minoa(Rng& rng) {
    Buffer b = Cry({.seconds = 1.1,
                    .pitch = {{0, 105}, {0.3, 145}, {1.1, 95}},
                    .vowels = {{0, 'o'}, {0.35, 'a'}, {0.9, 'o'}},
                    .tract = 0.75,
                    .roughness = 0.6,
                    .breath = 0.35},
                   rng);
    // The snort first, the axe last.
    AddAt(b, NoiseBand(Decay(Samples(0.15), 0.01, 0.12), 300, 2500, rng), 0, 0.5);
    // The swing begins at 0.7 s, under the second half of the bellow, and is over at 1.0; the blow
    // lands at 0.95, before the voice has finished at 1.1.
    AddAt(b, Swish(0.3, 400, 1800, rng), Samples(0.7), 0.5);
    AddAt(b, Hit(0.8, rng), Samples(0.95), 0.7);
    Fit(b, Samples(1.6));
    return Roomy(b, 0.4, 0.12, 0.3);
}

Buffer Minod(Rng& rng) {
    Buffer b = Cry({.seconds = 1.3,
                    .pitch = {{0, 130}, {0.2, 135}, {1.3, 58}},
                    .vowels = {{0, 'a'}, {0.6, 'o'}, {1.2, 'u'}},
                    .tract = 0.75,
                    .roughness = 0.6,
                    .breath = 0.3,
                    .release = 0.5},
                   rng);
    AddAt(b, Fall(0.95, rng), Samples(1.15), 0.9);
    Fit(b, Samples(1.9));
    // With so short a tail 0.6 of it would be 0.03 s, so the lower limit in Roomy applies and the
    // fade lasts 0.05 s.
    return Roomy(b, 0.4, 0.1, 0.05);
}

Buffer Dogom(Rng& rng) {
    Buffer b = Step(0.6, 0.2, 0.4, 0.0, 1.2, 0.34, rng);
    // At 120 ticks a second for 0.06 s about seven fall, close enough together to be heard as one
    // paw touching down.
    AddAt(b, Ticks(Samples(0.06), 120, 3000, 6500, 0.01, rng), Samples(0.005), 0.4);  // claws
    return b;
}

// The shape scales with its arguments: the pitch rises by a tenth over the first 30 % and ends at
// three quarters. A bark at 260 Hz goes to 286 and then down to 195. Half of its length is
// release, which keeps it abrupt at the front only.
Buffer Bark(double pitch, double tract, double rough, double seconds, Rng& rng) {
    return Cry({.seconds = seconds,
                .pitch = {{0, pitch}, {seconds * 0.3, pitch * 1.1}, {seconds, pitch * 0.75}},
                .vowels = {{0, 'a'}, {seconds, 'o'}},
                .tract = tract,
                .roughness = rough,
                .breath = 0.3,
                .attack = 0.01,
                .release = seconds * 0.5},
               rng);
}

// Pitch and vowel hardly move; the life comes from high roughness and from jitter. The same 'r' at
// both ends holds the sound on the growl throughout.
Buffer Growl(double pitch, double tract, double seconds, Rng& rng) {
    return Cry({.seconds = seconds,
                .pitch = {{0, pitch}, {seconds, pitch * 0.95}},
                .vowels = {{0, 'r'}, {seconds, 'r'}},
                .tract = tract,
                .roughness = 0.95,
                .breath = 0.35,
                .jitter = 0.04,
                .attack = 0.08,
                .release = 0.1},
               rng);
}

Buffer Dogoa(Rng& rng) {
    // The first bark starts exactly where the 0.45 s growl ends. It lasts 0.18 s, so the second,
    // at 0.72, follows after a pause of 0.09 s.
    Buffer b = Growl(95, 0.8, 0.45, rng);
    AddAt(b, Bark(260, 0.85, 0.6, 0.18, rng), Samples(0.45), 1.0);
    AddAt(b, Bark(240, 0.85, 0.6, 0.22, rng), Samples(0.72), 0.9);
    return Roomy(b, 0.4, 0.12, 0.3);
}

// A fast jump up of 15 % in 0.05 s, then a drop to 55 %: from 720 Hz this goes to 828 and down to
// 396.
Buffer Yelp(double pitch, double tract, Rng& rng) {
    return Cry({.seconds = 0.28,
                .pitch = {{0, pitch}, {0.05, pitch * 1.15}, {0.28, pitch * 0.55}},
                .vowels = {{0, 'i'}, {0.28, 'u'}},
                .tract = tract,
                .roughness = 0.2,
                .breath = 0.25,
                .attack = 0.01,
                .release = 0.12},
               rng);
}

Buffer Dogod(Rng& rng) {
    Buffer b = Yelp(720, 0.95, rng);
    // The second yelp is lower and weaker and starts 0.05 s after the first has ended. It is over
    // at 0.61 s, and the body falls at 0.62.
    AddAt(b, Yelp(600, 0.95, rng), Samples(0.33), 0.7);
    AddAt(b, Fall(0.7, rng), Samples(0.62), 0.8);
    return Roomy(b, 0.4, 0.1, 0.2);
}

// A woman's laugh or cry: pulses of a higher voice.
Buffer Laugh(double pitch, double tract, int beats, double rate, char vowel, double rough,
             Rng& rng) {
    Buffer b;
    // A pulse fills 0.6 of its beat and the rest is silence, which separates the syllables: at 7.5
    // beats a second it lasts 0.08 s out of 0.133. The short 'h' gives each one a breathed start.
    for (int k = 0; k < beats; ++k) {
        // Each beat is 5 % of the starting pitch lower and, further down, 0.08 quieter. In the
        // longest laugh used here, six beats, the last has 0.75 of the pitch and 0.6 of the level.
        // Many more beats would bring the level down to zero.
        const double p = pitch * (1.0 - 0.05 * k);
        AddAt(b,
              Cry({.seconds = 0.6 / rate,
                   .pitch = {{0, p * 1.05}, {0.6 / rate, p * 0.9}},
                   .vowels = {{0, 'h'}, {0.02, vowel}},
                   .tract = tract,
                   .roughness = rough,
                   .breath = 0.35,
                   .attack = 0.01,
                   .release = 0.3 / rate},
                  rng),
              Samples(k / rate), 1.0 - 0.08 * k);
    }
    return b;
}

Buffer Evilfa(Rng& rng) {
    Buffer b = Laugh(390, 1.25, 5, 7.5, 'a', 0.15, rng);
    // The laugh's last pulse ends at about 0.61 s. The glitter takes over at 0.6 and the zap
    // strikes at 0.72, so the spell follows the laugh and does not cover it.
    AddAt(b, Zap(0.5, 2200, 260, rng), Samples(0.72), 0.35);
    AddAt(b, Sparkle(0.7, 500, 1500, rng), Samples(0.6), 0.4);
    return Roomy(b, 0.7, 0.25, 0.4);
}

Buffer Evilfd(Rng& rng) {
    Buffer b = Cry({.seconds = 1.1,
                    .pitch = {{0, 700}, {0.15, 760}, {1.1, 290}},
                    .vowels = {{0, 'a'}, {0.7, 'o'}},
                    .tract = 1.25,
                    .roughness = 0.2,
                    .breath = 0.25,
                    .vibrato = 0.03,
                    .release = 0.45},
                   rng);
    // The shimmer glides downwards, from 1400 to 250 Hz, together with the falling voice.
    AddAt(b, Sparkle(1.0, 1400, 250, rng), Samples(0.25), 0.4);
    AddAt(b, Fall(0.4, rng), Samples(1.05), 0.5);
    Fit(b, Samples(1.7));
    return Roomy(b, 0.6, 0.2, 0.2);
}

// --- set 7: knight, tower, wizard, horse, angel ------------------------------

Buffer Turmm(Rng& rng) {
    // A walking tower: a stone foot grinding down.
    Buffer b = Step(1.0, 0.2, 0.8, 0.0, 0.6, 0.55, rng);
    // The grinding is brown noise narrowed to a band around 350 Hz, then roughened and given a
    // soft start and end. Each envelope is made for the same 0.4 s as the noise, so they must be
    // changed together.
    Buffer grind = BrownNoise(Samples(0.4), rng);
    BandPass(grind, 350, 0.8);
    Mul(grind, Wobble(Samples(0.4), 40, rng));
    Mul(grind, Gate(Samples(0.4), 0.05, 0.2));
    AddAt(b, grind, 0, 1.2);
    return b;
}

// Stones tumbling: low, hollow ticks.
Buffer Rubble(double seconds, double perSecond, Rng& rng) {
    const int n = Samples(seconds);
    // The tick band of 180 to 1400 Hz lies far below that of claws or metal legs and makes the
    // pieces sound large. The decay over the full length lets the tumbling die away.
    Buffer b = Ticks(n, perSecond, 180, 1400, 0.06, rng);
    Mul(b, Decay(n, 0.01, seconds));
    return b;
}

Buffer Turma(Rng& rng) {
    // A stone hurled from the battlements and its crash.
    Buffer b = Swish(0.45, 250, 900, rng);
    // The stone flies for 0.45 s and hits at 0.5; the short silence between sets off the crash.
    // The fragments start 0.02 s after it.
    AddAt(b, Hit(1.0, rng), Samples(0.5), 1.0);
    AddAt(b, Rubble(0.8, 40, rng), Samples(0.52), 0.6);
    return Roomy(b, 0.5, 0.15, 0.3);
}

Buffer Turmd(Rng& rng) {
    // Collapse: rumble and falling masonry.
    const int n = Samples(1.8);
    Buffer rumble = BrownNoise(n, rng);
    LowPass(rumble, 160);
    Mul(rumble, Curve(n, {{0, 0}, {0.1, 1}, {0.8, 0.7}, {1.8, 0}}));
    // The rumble that remains below 160 Hz is doubled here, before the other layers are added, so
    // that it carries the collapse while they keep their own levels.
    Buffer b = rumble;
    Scale(b, 2.0);
    AddAt(b, Rubble(1.6, 60, rng), Samples(0.05), 0.8);
    AddAt(b, Hit(1.0, rng), Samples(0.02), 0.7);
    // A second, slightly lighter impact at 0.7 s suggests another part of the building coming down
    // after the first.
    AddAt(b, Hit(0.9, rng), Samples(0.7), 0.5);
    Fit(b, n);
    return Roomy(b, 0.5, 0.12, 0.1);
}

Buffer Horsem(Rng& rng) {
    // Three hooves of a canter: ta-da-dum.
    Buffer b = Hooves(0.7, 0.07, 1.0, rng);
    // The first two hooves fall at 0 and 0.07 s, the third at 0.16, after a slightly longer gap
    // that gives the canter its rhythm. It ends at 0.46 s, inside the fixed length of 0.48.
    AddAt(b, Step(0.6, 0.9, 0.15, 0.0, 1.1, 0.3, rng), Samples(0.16), 0.8);
    Fit(b, Samples(0.48));
    return b;
}

Buffer Horsed(Rng& rng) {
    // A neigh falling away, the body coming down.
    Buffer b = Cry({.seconds = 1.1,
                    .pitch = {{0, 700}, {0.25, 880}, {0.6, 600}, {1.1, 320}},
                    .vowels = {{0, 'i'}, {0.5, 'e'}, {1.1, 'a'}},
                    .tract = 0.9,
                    .roughness = 0.4,
                    .breath = 0.3,
                    .vibrato = 0.08,
                    .release = 0.4},
                   rng);
    // The neigh still has 0.1 s to go when the heavy body lands, so the fall covers its weakest
    // part.
    AddAt(b, Fall(0.95, rng), Samples(1.0), 0.9);
    Fit(b, Samples(1.7));
    return Roomy(b, 0.4, 0.1, 0.2);
}

Buffer Choir(double seconds, std::initializer_list<double> notes, double glide, Rng& rng) {
    // One separate voice per note, mixed at 0.4 because several add up. glide multiplies every
    // note by the same factor, so the chord keeps its intervals while it sinks: at 0.6 a note of
    // 440 Hz ends at 264.
    Buffer b;
    for (double p : notes)
        AddAt(b,
              Cry({.seconds = seconds,
                   .pitch = {{0, p}, {seconds, p * glide}},
                   .vowels = {{0, 'a'}, {seconds, 'o'}},
                   .tract = 1.2,
                   .roughness = 0.0,
                   .breath = 0.12,
                   .jitter = 0.006,
                   .vibrato = 0.012,
                   .attack = 0.2,
                   .release = seconds * 0.4},
                  rng),
              0, 0.4);
    return b;
}

Buffer Anglea(Rng& rng) {
    // The notes form an A major chord and hold their pitch, as the glide is 1. The death sound
    // changes the middle note to 523.25 Hz, which makes the chord minor, and lets it sink.
    Buffer b = Choir(1.0, {440.0, 554.37, 659.25}, 1.0, rng);
    AddAt(b, Swish(0.35, 1500, 5000, rng), Samples(0.55), 0.5);
    AddAt(b, Sparkle(0.7, 900, 1800, rng), Samples(0.6), 0.35);
    return Roomy(b, 0.8, 0.3, 0.5);
}

Buffer Angled(Rng& rng) {
    Buffer b = Choir(1.3, {440.0, 523.25, 659.25}, 0.6, rng);
    // A harp running down.
    const double harp[] = {1318.5, 1046.5, 880.0, 659.25, 523.25, 440.0};
    // Six plucked notes start 0.1 s apart, from 0.1 to 0.6 s, each with a weaker octave above it.
    // They go through the same notes as the chord, so they fit it at the start, before it has sunk
    // far.
    for (int k = 0; k < 6; ++k)
        AddAt(b, Knock({{harp[k], 0.8, 1.0}, {harp[k] * 2, 0.4, 0.3}}, 0.0008, 0.1, 0.6, rng),
              Samples(0.1 + 0.1 * k), 0.25);
    return Roomy(b, 0.8, 0.3, 0.5);
}

// --- set 8: droid, devastator, firestorm, slingshot, spider, ontra ----------

Buffer R5d5m(Rng& rng) {
    // A droid rolling: a motor hum and its servo whine, a loop of one second.
    Buffer b = MachineCycle(1.0, 92, 0.03, 1380, 2);
    // The loop must keep the exact length that MachineCycle returned, so the tread is built in a
    // silent buffer of that size and added at the start. Four knocks a quarter of a second apart
    // also keep an even beat across the seam.
    Buffer tread(b.size(), 0.0f);
    for (int k = 0; k < 4; ++k)
        AddWrapped(tread, Knock({{900, 0.03, 0.5}, {2100, 0.02, 0.3}}, 0.0004, 0.4, 0.06, rng),
                   Samples(k * 0.25), 0.3);
    AddAt(b, tread, 0, 1.0);
    return b;
}

Buffer R5d5a(Rng& rng) {
    // A blaster firing four times a second, looped.
    Buffer cycle(Samples(1.0), 0.0f);
    // Shots are written with wrapping, so a sound running past the end would continue at the start
    // of the loop. Each shot is made anew and gets its own noise.
    for (int k = 0; k < 4; ++k)
        AddWrapped(cycle, Zap(0.18, 2000, 450, rng), Samples(k * 0.25), 1.0);
    // The echo has to wrap round too; otherwise the first shot of each repeat would sound drier
    // than the rest.
    return RoomCycle(cycle, 0.3, 0.5, 0.1);
}

Buffer PowerDown(double seconds, double f0, Rng& rng) {
    const int n = Samples(seconds);
    // The motor tone runs down from f0 to 40 Hz, and its level sinks slowly at first and fast in
    // the last 30 %.
    Buffer whine = Oscillator(Wave::Saw, Glide(n, f0, 40));
    LowPass(whine, 3000);
    Mul(whine, Curve(n, {{0, 1}, {seconds * 0.7, 0.6}, {seconds, 0}}));
    // Glitches: the tone cut out in short stutters.
    Buffer gate(n, 1.0f);
    // After the first 30 % of the time the level drops to a fifth for 0.015 s out of every 0.07.
    // In a sound of one second that makes about ten stutters.
    for (int i = 0; i < n; ++i)
        if (std::fmod(TimeOf(i), 0.07) < 0.015 && TimeOf(i) > seconds * 0.3) gate[i] = 0.2f;
    // Smooths the steps of the gate itself. It has to happen before the gate is multiplied in,
    // since hard steps would add a click to each stutter.
    LowPass(gate, 300);
    Mul(whine, gate);
    AddAt(whine, Crackles(n, 18, rng), 0, 0.5);
    return whine;
}

Buffer R5d5d(Rng& rng) {
    Buffer b = PowerDown(1.0, 900, rng);
    Scale(b, 0.7);
    // A fully metallic step at 0.95 s stands for the body hitting the floor as the motor dies at
    // 1.0.
    AddAt(b, Step(0.5, 0.3, 0.1, 1.0, 1.2, 0.4, rng), Samples(0.95), 0.7);
    Fit(b, Samples(1.5));
    return Roomy(b, 0.35, 0.1, 0.2);
}

Buffer Hydraulic(double seconds, Rng& rng) {
    // A valve opening: full level after 0.03 s, then a slow leak to nothing. The length must be
    // more than 0.03 s to keep the curve's points in order.
    return NoiseBand(Curve(Samples(seconds), {{0, 0}, {0.03, 1}, {seconds, 0}}), 2500, 8000, rng);
}

Buffer Devestm(Rng& rng) {
    // Heavy and mostly metal. The faint hiss begins 0.05 s after the foot, like a piston taking up
    // the load.
    Buffer b = Step(0.95, 0.3, 0.1, 0.9, 0.7, 0.6, rng);
    AddAt(b, Hydraulic(0.3, rng), Samples(0.05), 0.15);
    return b;
}

Buffer Fstormm(Rng& rng) {
    // A walker: a servo whining up, then the foot.
    const int n = Samples(0.2);
    Buffer b = Oscillator(Wave::Saw, Glide(n, 420, 880));
    LowPass(b, 2500);
    Mul(b, Gate(n, 0.03, 0.06));
    // The servo is turned down before the step is mixed in, so the foot keeps its full level. It
    // lands at 0.15 s, while the 0.2 s whine is fading.
    Scale(b, 0.15);
    AddAt(b, Step(0.6, 0.5, 0.1, 0.7, 1.1, 0.4, rng), Samples(0.15), 1.0);
    return b;
}

Buffer Slingshotm(Rng& rng) {
    // A hovering engine: low hum and turbine, looped every 1.5 s.
    Buffer b = MachineCycle(1.5, 110, 0.02, 1760, 1);
    const int n = int(b.size());
    // Noise has no cycle of its own, so half a second more than the loop is made and handed to
    // MakeLoop to join end and start. The hum needs no such help, as its cycles already fit.
    Buffer air = PinkNoise(n + Samples(0.5), rng);
    BandPass(air, 900, 0.7);
    AddAt(b, MakeLoop(air, n, Samples(0.5)), 0, 0.4);
    return b;
}

Buffer Slingshota(Rng& rng) {
    // Charge, release, and the shot flying off.
    const int n = Samples(0.5);
    Buffer charge = Oscillator(Wave::Sine, Glide(n, 300, 2200));
    // The charge grows until its very last sample and then stops dead. That cut is covered by the
    // twang and the zap, both placed at n, the exact end of the charge.
    Mul(charge, Curve(n, {{0, 0}, {0.5, 1}}));
    Buffer b = charge;
    Scale(b, 0.3);
    Buffer twang =
        Knock({{140, 0.2, 1.0}, {280, 0.15, 0.5}, {420, 0.1, 0.3}}, 0.0006, 0.3, 0.3, rng);
    AddAt(b, twang, n, 0.7);
    AddAt(b, Zap(0.4, 1600, 200, rng), n, 0.6);
    return Roomy(b, 0.35, 0.12, 0.3);
}

Buffer Slingshotd(Rng& rng) {
    // The machine bursting: a blast, debris and its power going.
    const int n = Samples(1.3);
    Buffer b = NoiseBand(Decay(n, 0.001, 0.5), 300, 6000, rng);
    AddAt(b, Thump(90, 40, 0.6, 1.0), 0, 0.8);
    AddAt(b, Ticks(Samples(0.9), 30, 1500, 6000, 0.05, rng), Samples(0.1), 0.4);
    AddAt(b, PowerDown(0.8, 600, rng), Samples(0.3), 0.3);
    // Saturation comes after mixing, so blast, debris and dying motor are squeezed together and
    // the loud start pushes the rest back. The room follows it and stays undistorted.
    Saturate(b, 1.5);
    Fit(b, n);
    return Roomy(b, 0.4, 0.12, 0.2);
}

Buffer Spiderm(Rng& rng) {
    // Eight metal legs.
    Buffer b = Ticks(Samples(0.3), 50, 1500, 5000, 0.04, rng);
    // The ticks, about 15 in 0.3 s, are the many feet; the single metallic step below them adds
    // the weight of the body.
    AddAt(b, Step(0.4, 0.5, 0.0, 0.6, 1.3, 0.35, rng), 0, 0.6);
    return b;
}

Buffer Spidera(Rng& rng) {
    // Rapid fire, eight rounds a second, looped.
    Buffer cycle(Samples(1.0), 0.0f);
    for (int k = 0; k < 8; ++k) {
        // Each round is noise for the crack and a low thump for the kick. It lasts 0.1 s of its
        // 0.125 s slot, so even at this rate the shots stay separate.
        Buffer shot = NoiseBand(Decay(Samples(0.1), 0.0005, 0.06), 400, 7000, rng);
        AddAt(shot, Thump(180, 90, 0.05, 0.1), 0, 0.6);
        AddWrapped(cycle, shot, Samples(k * 0.125), 1.0);
    }
    return RoomCycle(cycle, 0.3, 0.5, 0.12);
}

Buffer Spiderd(Rng& rng) {
    Buffer b = PowerDown(0.9, 500, rng);
    Scale(b, 0.6);
    AddAt(b, Ticks(Samples(0.6), 40, 1200, 5000, 0.05, rng), Samples(0.6), 0.6);
    // The leaking hiss runs below the failing motor from 0.1 to 0.7 s, the loose parts start at
    // 0.6, and the metal body drops at 0.95.
    AddAt(b, Hydraulic(0.6, rng), Samples(0.1), 0.12);
    AddAt(b, Step(0.6, 0.4, 0.1, 1.0, 1.0, 0.4, rng), Samples(0.95), 0.8);
    Fit(b, Samples(1.5));
    return Roomy(b, 0.35, 0.1, 0.2);
}

Buffer Ontram(Rng& rng) {
    // A heavy anti-gravity pulse at each stride.
    const int n = Samples(0.45);
    Buffer f = Glide(n, 95, 60);
    Buffer b = Oscillator(Wave::Sine, f);
    // The modulator runs at twice the pitch of the tone and glides in the same proportion (95 to
    // 60 against 190 to 120), so the overtones it creates stay in tune all the way down.
    Buffer mod = Oscillator(Wave::Sine, Glide(n, 190, 120));
    // Both sines are fed into another sine: the first bends the wave, the second shifts its phase.
    // The result stays between -1 and 1 whatever the two factors are.
    for (int i = 0; i < n; ++i) b[i] = static_cast<float>(std::sin(b[i] * 1.5 + 2.0 * mod[i]));
    LowPass(b, 1500);
    Mul(b, Decay(n, 0.01, 0.4));
    AddAt(b, Step(0.8, 0.3, 0.0, 0.5, 0.8, 0.45, rng), 0, 0.5);
    return b;
}

Buffer Ontra(Rng& rng) {
    // A machine's roar: a voice through a buzz and a sweeping filter.
    Buffer b = Cry({.seconds = 1.0,
                    .pitch = {{0, 80}, {0.3, 110}, {1.0, 70}},
                    .vowels = {{0, 'r'}, {0.3, 'a'}, {0.9, 'o'}},
                    .tract = 0.7,
                    .roughness = 0.8,
                    .breath = 0.2},
                   rng);
    const int n = int(b.size());
    // Swinging the level 55 times a second between 0.2 and 1.0 is fast enough to be heard as a
    // buzz and not as a tremble, which turns the voice into a machine.
    for (int i = 0; i < n; ++i)
        b[i] *= static_cast<float>(0.6 + 0.4 * std::sin(2 * Pi * 55 * TimeOf(i)));
    Saturate(b, 2.5);
    // The filter opens from 600 to 4000 Hz and closes again. It comes after the saturation so that
    // it also shapes the overtones made there; the zap is added later and escapes both.
    Sweep(b, Filter::LowPass, Curve(n, {{0, 600}, {0.4, 4000}, {1.0, 800}}), 2.0);
    AddAt(b, Zap(0.5, 2500, 150, rng), Samples(0.5), 0.4);
    return Roomy(b, 0.4, 0.12, 0.3);
}

// --- set 9: pig, zombie, skeleton, succubus, witch, devil -------------------

Buffer Piga(Rng& rng) {
    Buffer b = Cry({.seconds = 0.2,
                    .pitch = {{0, 160}, {0.2, 130}},
                    .vowels = {{0, 'o'}},
                    .tract = 1.0,
                    .roughness = 0.9,
                    .breath = 0.3,
                    .attack = 0.01,
                    .release = 0.08},
                   rng);
    // The squeal starts 0.02 s after the 0.2 s grunt. Its smaller throat and far higher pitch set
    // it apart, though both come from one animal.
    AddAt(b,
          Cry({.seconds = 0.55,
               .pitch = {{0, 700}, {0.15, 1000}, {0.55, 750}},
               .vowels = {{0, 'e'}, {0.3, 'i'}},
               .tract = 1.3,
               .roughness = 0.6,
               .breath = 0.2},
              rng),
          Samples(0.22), 0.9);
    return Roomy(b, 0.3, 0.1, 0.2);
}

Buffer Pigd(Rng& rng) {
    // Held near 1000 Hz for the first fifth of a second, then falling to 380, with a long release
    // that fades into the fall at 0.9 s.
    Buffer b = Cry({.seconds = 1.0,
                    .pitch = {{0, 950}, {0.2, 1000}, {1.0, 380}},
                    .vowels = {{0, 'i'}, {0.8, 'e'}},
                    .tract = 1.3,
                    .roughness = 0.6,
                    .breath = 0.25,
                    .release = 0.45},
                   rng);
    AddAt(b, Fall(0.55, rng), Samples(0.9), 0.8);
    return Roomy(b, 0.3, 0.1, 0.2);
}

Buffer Drag(double seconds, double weight, Rng& rng) {
    const int n = Samples(seconds);
    Buffer scrape = NoiseBand(Curve(n, {{0, 0}, {seconds * 0.3, 1}, {seconds, 0}}), 250, 2500, rng);
    // The uneven flutter makes the foot catch on the ground. The scrape is loudest at 30 % of the
    // length, and the step at 60 % ends the drag: after 0.3 s in a sound of 0.5 s.
    Mul(scrape, Flutter(n, 25, 0.3, rng));
    Buffer b = scrape;
    Scale(b, 0.5);
    AddAt(b, Step(weight, 0.0, 0.3, 0.0, 1.0, 0.3, rng), Samples(seconds * 0.6), 0.7);
    return b;
}

Buffer Zombiem(Rng& rng) {
    return Drag(0.5, 0.5, rng);
}

Buffer Groan(double seconds, double pitch, double tract, double rough, double breath, Rng& rng) {
    // The pitch swells and sinks around the given value: 105 Hz starts at 94.5, reaches 115.5 at
    // 40 % and ends at 84. The slow attack and the wandering jitter keep it weak and aimless;
    // roughness and breath are left to the caller.
    return Cry({.seconds = seconds,
                .pitch = {{0, pitch * 0.9}, {seconds * 0.4, pitch * 1.1}, {seconds, pitch * 0.8}},
                .vowels = {{0, 'o'}, {seconds * 0.4, 'a'}, {seconds, 'u'}},
                .tract = tract,
                .roughness = rough,
                .breath = breath,
                .jitter = 0.04,
                .attack = 0.15,
                .release = seconds * 0.4},
               rng);
}

Buffer Zombiea(Rng& rng) {
    Buffer b = Groan(1.1, 105, 0.85, 0.7, 0.3, rng);
    AddAt(b, Ticks(Samples(0.2), 60, 1500, 4000, 0.02, rng), Samples(0.9), 0.5);  // teeth
    // The bite comes at the end of the groan: teeth from 0.9 s, the blow at 0.95, the voice gone
    // at 1.1.
    AddAt(b, Hit(0.4, rng), Samples(0.95), 0.5);
    Fit(b, Samples(1.5));
    return Roomy(b, 0.4, 0.12, 0.2);
}

// Takes the voice by value and so changes its own copy. The level swings between 0.1 and 1.0,
// nearly closing the throat each time; rate is the number of swings a second.
Buffer Gurgle(Buffer voice, double rate) {
    for (std::size_t i = 0; i < voice.size(); ++i)
        voice[i] *= static_cast<float>(0.55 + 0.45 * std::sin(2 * Pi * rate * TimeOf(int(i))));
    return voice;
}

Buffer Zombied(Rng& rng) {
    // The gurgle is applied to the groan alone, before the fall is added, so the impact is not
    // chopped up.
    Buffer b = Gurgle(Groan(1.0, 95, 0.85, 0.8, 0.35, rng), 13);
    AddAt(b, Fall(0.6, rng), Samples(0.85), 0.8);
    AddAt(b, NoiseBand(Decay(Samples(0.2), 0.005, 0.15), 150, 900, rng), Samples(0.87),
          0.5);  // wet
    return Roomy(b, 0.4, 0.1, 0.2);
}

Buffer BoneRattle(double seconds, double perSecond, Rng& rng) {
    // The density is constant from start to end. A caller that wants the rattle to thin out has to
    // shape it, as the skeleton's death does.
    const int n = Samples(seconds);
    Buffer b = Ticks(n, perSecond, 700, 2600, 0.035, rng);
    return b;
}

Buffer Skelm(Rng& rng) {
    Buffer b = BoneRattle(0.16, 110, rng);
    // The rattle of about 18 ticks lasts 0.16 s and starts together with a light, hard footstep,
    // so the bones seem shaken by it.
    AddAt(b, Step(0.3, 0.6, 0.1, 0.0, 1.4, 0.3, rng), 0, 0.6);
    return b;
}

Buffer Skeld(Rng& rng) {
    // A heap of bones: a dense rattle thinning out.
    const int n = Samples(1.2);
    Buffer b = BoneRattle(1.2, 70, rng);
    // The envelope has n samples and must match the rattle, so the 1.2 s given for each have to be
    // changed together.
    Mul(b, Decay(n, 0.01, 1.1));
    AddAt(b, Step(0.35, 0.5, 0.3, 0.0, 1.3, 0.4, rng), 0, 0.6);
    AddAt(b, Step(0.3, 0.6, 0.1, 0.0, 1.5, 0.4, rng), Samples(0.35), 0.4);
    return Roomy(b, 0.35, 0.1, 0.2);
}

Buffer Wings(int beats, double rate, Rng& rng) {
    Buffer b;
    for (int k = 0; k < beats; ++k) {
        // A beat takes 0.6 of its period, leaving a pause before the next, and is loudest a little
        // past its middle. At 6 beats a second it lasts 0.1 s out of 0.167. Each beat is 0.1
        // quieter than the one before.
        const int n = Samples(0.6 / rate);
        AddAt(b, Whoosh(Curve(n, {{0, 0}, {0.35 / rate, 1}, {0.6 / rate, 0}}), 350, 900, 0.8, rng),
              Samples(k / rate), 1.0 - 0.1 * k);
    }
    return b;
}

Buffer Sukusm(Rng& rng) {
    Buffer b = Wings(2, 6.0, rng);
    Scale(b, 0.6);
    // The second wing beat starts at about 0.17 s and the hard, bright step follows at 0.2, so she
    // lands out of that beat.
    AddAt(b, Step(0.3, 0.85, 0.05, 0.0, 1.6, 0.3, rng), Samples(0.2), 0.8);  // a heel
    return b;
}

Buffer Sukusa(Rng& rng) {
    Buffer b = Cry({.seconds = 0.75,
                    .pitch = {{0, 480}, {0.2, 880}, {0.75, 720}},
                    .vowels = {{0, 'e'}, {0.25, 'i'}},
                    .tract = 1.25,
                    .roughness = 0.25,
                    .breath = 0.45,
                    .vibrato = 0.02},
                   rng);
    // The whip.
    Buffer crack = NoiseBand(Decay(Samples(0.08), 0.0002, 0.03), 1500, 9000, rng);
    // The whip moves through the air from 0.45 to 0.65 s, and the very short crack at 0.64 ends
    // the movement.
    AddAt(b, Swish(0.2, 800, 4000, rng), Samples(0.45), 0.5);
    AddAt(b, crack, Samples(0.64), 0.9);
    return Roomy(b, 0.45, 0.15, 0.3);
}

Buffer Sukusd(Rng& rng) {
    Buffer b = Cry({.seconds = 1.0,
                    .pitch = {{0, 820}, {0.1, 900}, {1.0, 330}},
                    .vowels = {{0, 'a'}, {0.6, 'o'}},
                    .tract = 1.25,
                    .roughness = 0.2,
                    .breath = 0.3,
                    .vibrato = 0.03,
                    .release = 0.4},
                   rng);
    // Three wing beats at 0.3, 0.5 and 0.7 s flutter below the scream and are over before the body
    // falls at 0.95.
    AddAt(b, Wings(3, 5.0, rng), Samples(0.3), 0.4);
    AddAt(b, Fall(0.4, rng), Samples(0.95), 0.6);
    return Roomy(b, 0.45, 0.12, 0.2);
}

Buffer Witchm(Rng& rng) {
    // Off on the broom.
    const int n = Samples(0.9);
    Buffer b = Whoosh(Curve(n, {{0, 0}, {0.35, 1}, {0.9, 0}}), 400, 2400, 1.4, rng);
    // The short cackle stays at 0.3, below the rush of air, which is still swelling when it
    // begins.
    AddAt(b, Laugh(620, 1.3, 3, 9, 'e', 0.3, rng), Samples(0.1), 0.3);
    return Roomy(b, 0.5, 0.15, 0.3);
}

Buffer Witcha(Rng& rng) {
    Buffer b = Laugh(680, 1.3, 6, 9.0, 'e', 0.35, rng);
    // Six pulses at 9 a second end at about 0.62 s, and the zap starts at 0.65, once the cackle is
    // finished.
    AddAt(b, Zap(0.45, 1500, 200, rng), Samples(0.65), 0.35);
    AddAt(b, Sparkle(0.6, 300, 900, rng), Samples(0.6), 0.3);
    return Roomy(b, 0.6, 0.2, 0.3);
}

Buffer Witchd(Rng& rng) {
    Buffer b = Cry({.seconds = 1.3,
                    .pitch = {{0, 900}, {0.2, 980}, {1.3, 280}},
                    .vowels = {{0, 'i'}, {0.6, 'a'}, {1.3, 'o'}},
                    .tract = 1.3,
                    .roughness = 0.35,
                    .breath = 0.35,
                    .vibrato = 0.04,
                    .release = 0.5},
                   rng);
    // Melting away: a hiss that swells as the voice falls.
    AddAt(b, NoiseBand(Curve(Samples(1.3), {{0, 0}, {0.8, 1}, {1.3, 0}}), 2500, 8000, rng), 0,
          0.12);
    // No fall is mixed in here: voice and hiss both end at 1.3 s and just the room is left.
    return Roomy(b, 0.5, 0.15, 0.3);
}

Buffer FireBurst(double seconds, Rng& rng) {
    const int n = Samples(seconds);
    // Roar and rumble share one envelope, a quick rise over the first fifth and a long decay, so
    // they flare up as one flame. The bass is raised to 1.5 after its filter, and the crackling
    // runs over both.
    Buffer b = Whoosh(Curve(n, {{0, 0}, {seconds * 0.2, 1}, {seconds, 0}}), 1200, 400, 0.7, rng);
    Buffer low = BrownNoise(n, rng);
    LowPass(low, 250);
    Mul(low, Curve(n, {{0, 0}, {seconds * 0.2, 1}, {seconds, 0}}));
    AddAt(b, low, 0, 1.5);
    AddAt(b, Crackles(n, 14, rng), 0, 0.3);
    return b;
}

Buffer Devilm(Rng& rng) {
    // A low chuckle and the beat of great wings.
    Buffer b = Laugh(78, 0.65, 3, 5.0, 'o', 0.8, rng);
    // Two slow wing beats start at 0.2 and about 0.49 s, so they overlap the three chuckles and
    // carry on after them.
    AddAt(b, Wings(2, 3.5, rng), Samples(0.2), 0.6);
    return Roomy(b, 0.6, 0.2, 0.3);
}

Buffer Devila(Rng& rng) {
    Buffer b = Cry({.seconds = 1.0,
                    .pitch = {{0, 70}, {0.3, 95}, {1.0, 62}},
                    .vowels = {{0, 'r'}, {0.25, 'a'}, {0.8, 'o'}},
                    .tract = 0.62,
                    .roughness = 0.9,
                    .breath = 0.3},
                   rng);
    // The fire starts at 0.4 s, once the voice has opened from the growl into 'a', and burns on
    // until 1.4 s, well after the roar has ended.
    AddAt(b, FireBurst(1.0, rng), Samples(0.4), 0.6);
    Fit(b, Samples(1.5));
    return Roomy(b, 0.6, 0.15, 0.1);
}

// --- set 10: hellhound, corpse, mummy, mutant, spectre, doctor ----------------

Buffer Hhounda(Rng& rng) {
    Buffer b = Growl(120, 0.82, 0.4, rng);
    // The bark cuts into the last 0.02 s of the growl, and the fire begins at 0.5 s, before the
    // bark is over, so the flame seems to come out of the mouth.
    AddAt(b, Bark(330, 0.9, 0.8, 0.2, rng), Samples(0.38), 1.0);
    AddAt(b, FireBurst(0.5, rng), Samples(0.5), 0.3);
    return Roomy(b, 0.4, 0.12, 0.3);
}

Buffer Hhoundd(Rng& rng) {
    Buffer b = Yelp(800, 0.9, rng);
    AddAt(b,
          Cry({.seconds = 0.6,
               .pitch = {{0, 520}, {0.6, 380}},
               .vowels = {{0, 'u'}, {0.6, 'u'}},
               .tract = 0.9,
               .roughness = 0.1,
               .breath = 0.4,
               .vibrato = 0.05,
               .release = 0.3},
              rng),
          Samples(0.3), 0.5);  // the whine
    // The body falls at 0.5 s, in the middle of the whine, which goes on until 0.9 and so is heard
    // from the ground.
    AddAt(b, Fall(0.6, rng), Samples(0.5), 0.8);
    return Roomy(b, 0.4, 0.1, 0.2);
}

Buffer Corpsea(Rng& rng) {
    Buffer b = Gurgle(Groan(0.9, 90, 0.8, 0.95, 0.4, rng), 9);
    // The splash of what it spits.
    Buffer splat = NoiseBand(Decay(Samples(0.3), 0.004, 0.2), 200, 1800, rng);
    // The splash begins while the groan is still fading, 0.15 s before its end, as if the voice
    // were pushing it out.
    AddAt(b, splat, Samples(0.75), 0.8);
    return Roomy(b, 0.4, 0.12, 0.3);
}

Buffer Rustle(double seconds, Rng& rng) {
    const int n = Samples(seconds);
    Buffer b = Crackles(n, 90, rng);
    // Removing everything below 2500 Hz leaves a dry crackle like old cloth, without the body that
    // fire has.
    HighPass(b, 2500);
    Mul(b, Curve(n, {{0, 0}, {seconds * 0.3, 1}, {seconds, 0}}));
    return b;
}

Buffer Mummym(Rng& rng) {
    Buffer b = Drag(0.45, 0.4, rng);
    // The same drag as the zombie's, shorter and lighter, with the wrappings rustling over it from
    // the first moment.
    AddAt(b, Rustle(0.35, rng), 0, 0.3);
    return b;
}

Buffer Mummya(Rng& rng) {
    // Much breath and less roughness make this groan hoarse and hollow, where the zombie's is
    // mostly growl.
    Buffer b = Groan(1.0, 85, 0.9, 0.4, 0.75, rng);
    AddAt(b, Whoosh(Curve(Samples(0.5), {{0, 0}, {0.1, 1}, {0.5, 0}}), 1500, 600, 0.8, rng),
          Samples(0.6), 0.4);  // a puff of dust
    AddAt(b, Rustle(0.5, rng), Samples(0.5), 0.3);
    return Roomy(b, 0.45, 0.15, 0.3);
}

Buffer Mummyd(Rng& rng) {
    Buffer b = Groan(1.2, 80, 0.9, 0.3, 0.85, rng);
    AddAt(b, NoiseBand(Curve(Samples(1.4), {{0, 0}, {0.6, 1}, {1.4, 0}}), 3000, 7500, rng),
          Samples(0.2), 0.2);  // sand running out
    // Crumbling starts at 0.6 s and stops with the sand at 1.6, both later than the last breath at
    // 1.2, so the body goes on falling apart in silence.
    AddAt(b, Rubble(1.0, 40, rng), Samples(0.6), 0.3);
    Fit(b, Samples(1.7));
    return Roomy(b, 0.45, 0.12, 0.2);
}

Buffer Mutantm(Rng& rng) {
    Buffer b = Step(0.8, 0.1, 0.4, 0.0, 0.8, 0.45, rng);
    Buffer squelch = NoiseBand(Decay(Samples(0.15), 0.005, 0.12), 200, 1200, rng);
    // The irregular wobble breaks the noise into small bursts, which makes it wet. Without it the
    // short decay would sound like a puff of air.
    Mul(squelch, Wobble(Samples(0.15), 60, rng));
    AddAt(b, squelch, Samples(0.02), 0.6);
    return b;
}

Buffer Mutanta(Rng& rng) {
    Buffer b = Cry({.seconds = 0.9,
                    .pitch = {{0, 125}, {0.2, 175}, {0.9, 120}},
                    .vowels = {{0, 'r'}, {0.2, 'a'}, {0.7, 'e'}},
                    .tract = 0.8,
                    .roughness = 1.0,
                    .breath = 0.3,
                    .jitter = 0.05},
                   rng);
    // The voice alone is distorted. The blow is added afterwards and keeps its clean, deep thump.
    Saturate(b, 2.5);
    AddAt(b, Hit(0.8, rng), Samples(0.75), 0.6);
    return Roomy(b, 0.4, 0.12, 0.3);
}

Buffer Mutantd(Rng& rng) {
    Buffer b = Cry({.seconds = 0.7,
                    .pitch = {{0, 170}, {0.7, 110}},
                    .vowels = {{0, 'a'}, {0.7, 'o'}},
                    .tract = 0.8,
                    .roughness = 1.0,
                    .breath = 0.3,
                    .jitter = 0.05,
                    .release = 0.1},
                   rng);
    Saturate(b, 2.0);
    // The distorted cry stops short, with a release of 0.1 s, and a gurgling groan takes over at
    // 0.6 s, while it fades. The body falls at 1.1, just before the groan ends.
    AddAt(b, Gurgle(Groan(0.6, 80, 0.8, 0.9, 0.4, rng), 15), Samples(0.6), 0.7);
    AddAt(b, Fall(0.85, rng), Samples(1.1), 0.9);
    Fit(b, Samples(1.8));
    return Roomy(b, 0.4, 0.1, 0.1);
}

Buffer Wail(double seconds, double pitch, double rise, char vowel, double breath, Rng& rng) {
    // rise is a factor on the pitch at 40 % of the length: 350 Hz with 1.4 climbs to 490 and then
    // sinks to 315. The attack takes 30 % and the release 40 %, so there is hardly a steady part,
    // and the slow vibrato does the rest.
    return Cry({.seconds = seconds,
                .pitch = {{0, pitch}, {seconds * 0.4, pitch * rise}, {seconds, pitch * 0.9}},
                .vowels = {{0, 'u'}, {seconds * 0.4, vowel}},
                .tract = 1.2,
                .roughness = 0.0,
                .breath = breath,
                .vibrato = 0.05,
                .vibratoRate = 4.5,
                .attack = seconds * 0.3,
                .release = seconds * 0.4},
               rng);
}

Buffer Spectrem(Rng& rng) {
    Buffer b = Wail(1.0, 350, 1.4, 'o', 0.4, rng);
    // The wind has the same length as the wail and peaks at its middle, so voice and air swell as
    // one.
    AddAt(b, Whoosh(Curve(Samples(1.0), {{0, 0}, {0.5, 1}, {1.0, 0}}), 600, 1800, 1.0, rng), 0,
          0.3);
    return Roomy(b, 0.85, 0.35, 0.6);
}

Buffer Spectrea(Rng& rng) {
    Buffer b = Wail(1.0, 900, 1.3, 'i', 0.3, rng);
    // The echoes are made before the room, so they get its reverberation and its closing fade. The
    // other way round, repeats could come in after the fade.
    return Roomy(Echo(b, 0.18, 0.35, 2), 0.85, 0.3, 0.4);
}

Buffer Spectred(Rng& rng) {
    Buffer b = Cry({.seconds = 1.3,
                    .pitch = {{0, 700}, {0.3, 760}, {1.3, 200}},
                    .vowels = {{0, 'i'}, {0.6, 'o'}, {1.3, 'u'}},
                    .tract = 1.2,
                    .roughness = 0.0,
                    .breath = 0.5,
                    .vibrato = 0.06,
                    .vibratoRate = 4.0,
                    .release = 0.7},
                   rng);
    // Dissolving into wind.
    AddAt(b, Whoosh(Curve(Samples(1.4), {{0, 0}, {0.7, 1}, {1.4, 0}}), 2000, 400, 0.8, rng), 0,
          0.3);
    // One of the wettest rooms in the set; the wind runs 0.1 s longer than the voice, so air is
    // the last thing heard.
    return Roomy(b, 0.9, 0.35, 0.4);
}

Buffer Freakm(Rng& rng) {
    // A crackling electric chair on the move: hum and sparks, looped.
    Buffer b = MachineCycle(1.2, 100, 0.06, 2500, 3);
    const int n = int(b.size());
    Buffer sparks = Crackles(n + Samples(0.3), 10, rng);
    // The sparks lose their low part so as not to muddy the hum. They are random, so they are made
    // 0.3 s too long for MakeLoop to hide the seam; the hum already fits, with 120 cycles of 100
    // Hz in 1.2 s.
    HighPass(sparks, 1500);
    AddAt(b, MakeLoop(sparks, n, Samples(0.3)), 0, 0.3);
    return b;
}

Buffer Freaka(Rng& rng) {
    Buffer b = Laugh(170, 0.95, 5, 6.5, 'a', 0.3, rng);
    // A tesla discharge under the laugh.
    const int n = Samples(0.7);
    Buffer arc = Crackles(n, 120, rng);
    Buffer buzz = Oscillator(Wave::Saw, Constant(n, 120));
    // The filter takes out the 120 Hz base tone and leaves the sharp upper edge of the saw, so the
    // arc sizzles over the laugh and does not hum below it.
    HighPass(buzz, 800);
    AddAt(arc, buzz, 0, 0.15);
    Mul(arc, Gate(n, 0.02, 0.2));
    // The discharge starts during the laugh, which ends at about 0.71 s, and goes on alone until
    // 1.15.
    AddAt(b, arc, Samples(0.45), 0.4);
    return Roomy(b, 0.5, 0.15, 0.3);
}

}  // namespace

// The list is built on the first call and lives until the program ends, so the reference stays
// valid. It stores the functions without calling them; no sound is computed here.
const std::vector<SoundRecipe>& CreatureSounds() {
    // Moves and deaths share one level and attacks have their own. The flag in each row marks a
    // loop and must agree with the function: the five rows with true are those built by
    // MachineCycle or RoomCycle. A sound that ends in Roomy fades out and would pause on each
    // repeat.
    constexpr Level M = Level::Creature, A = Level::Attack, D = Level::Creature;
    static const std::vector<SoundRecipe> recipes = {
        {"goblinm.wav", M, false, Goblinm},
        {"goblina.wav", A, false, Goblina},
        {"goblind.wav", D, false, Goblind},
        {"ogrom.wav", M, false, Ogrom},
        {"ogroa.wav", A, false, Ogroa},
        {"ogrod.wav", D, false, Ogrod},
        {"moenchm.wav", M, false, Moenchm},
        {"moencha.wav", A, false, Moencha},
        {"moenchd.wav", D, false, Moenchd},
        {"zauba.wav", A, false, Zauba},
        {"zaubd.wav", D, false, Zaubd},
        {"centaurm.wav", M, false, Centaurm},
        {"centaura.wav", A, false, Centaura},
        {"centaurd.wav", D, false, Centaurd},
        {"hydram.wav", M, false, Hydram},
        {"hydraa.wav", A, false, Hydraa},
        {"hydrad.wav", D, false, Hydrad},
        {"wraithm.wav", M, false, Wraithm},
        {"wraitha.wav", A, false, Wraitha},
        {"avatarm.wav", M, false, Avatarm},
        {"avatara.wav", A, false, Avatara},
        {"avatard.wav", D, false, Avatard},
        {"hoga.wav", A, false, Hoga},
        {"hogd.wav", D, false, Hogd},
        {"berzerka.wav", A, false, Berzerka},
        {"berzerkd.wav", D, false, Berzerkd},
        {"minom.wav", M, false, Minom},
        {"minoa.wav", A, false, Minoa},
        {"minod.wav", D, false, Minod},
        {"dogom.wav", M, false, Dogom},
        {"dogoa.wav", A, false, Dogoa},
        {"dogod.wav", D, false, Dogod},
        {"evilfa.wav", A, false, Evilfa},
        {"evilfd.wav", D, false, Evilfd},
        {"turmm.wav", M, false, Turmm},
        {"turma.wav", A, false, Turma},
        {"turmd.wav", D, false, Turmd},
        {"horsem.wav", M, false, Horsem},
        {"horsed.wav", D, false, Horsed},
        {"anglea.wav", A, false, Anglea},
        {"angled.wav", D, false, Angled},
        {"r5d5m.wav", M, true, R5d5m},
        {"r5d5a.wav", A, true, R5d5a},
        {"r5d5d.wav", D, false, R5d5d},
        {"devestm.wav", M, false, Devestm},
        {"fstormm.wav", M, false, Fstormm},
        {"slingshotm.wav", M, true, Slingshotm},
        {"slingshota.wav", A, false, Slingshota},
        {"slingshotd.wav", D, false, Slingshotd},
        {"spiderm.wav", M, false, Spiderm},
        {"spidera.wav", A, true, Spidera},
        {"spiderd.wav", D, false, Spiderd},
        {"ontram.wav", M, false, Ontram},
        {"ontra.wav", A, false, Ontra},
        {"piga.wav", A, false, Piga},
        {"pigd.wav", D, false, Pigd},
        {"zombiem.wav", M, false, Zombiem},
        {"zombiea.wav", A, false, Zombiea},
        {"zombied.wav", D, false, Zombied},
        {"skelm.wav", M, false, Skelm},
        {"skeld.wav", D, false, Skeld},
        {"sukusm.wav", M, false, Sukusm},
        {"sukusa.wav", A, false, Sukusa},
        {"sukusd.wav", D, false, Sukusd},
        {"witchm.wav", M, false, Witchm},
        {"witcha.wav", A, false, Witcha},
        {"witchd.wav", D, false, Witchd},
        {"devilm.wav", M, false, Devilm},
        {"devila.wav", A, false, Devila},
        {"hhounda.wav", A, false, Hhounda},
        {"hhoundd.wav", D, false, Hhoundd},
        {"corpsea.wav", A, false, Corpsea},
        {"mummym.wav", M, false, Mummym},
        {"mummya.wav", A, false, Mummya},
        {"mummyd.wav", D, false, Mummyd},
        {"mutantm.wav", M, false, Mutantm},
        {"mutanta.wav", A, false, Mutanta},
        {"mutantd.wav", D, false, Mutantd},
        {"spectrem.wav", M, false, Spectrem},
        {"spectrea.wav", A, false, Spectrea},
        {"spectred.wav", D, false, Spectred},
        {"freakm.wav", M, true, Freakm},
        {"freaka.wav", A, false, Freaka},
    };
    return recipes;
}

}  // namespace sounds
