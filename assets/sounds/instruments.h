// Building blocks over the toolkit that several sounds share: knocks,
// bells, creaks, drips, ticks, whooshes, steps and cries.
#pragma once

#include <vector>

#include "assets/sounds/dsp.h"

namespace sounds {

// Each mode's frequency moved by up to +-spread (relative) and its decay by
// up to +-spread/2, so that two strikes of one body differ a little.
std::vector<Mode> Detuned(std::vector<Mode> modes, double spread, Rng& rng);
// Frequencies given as ratios of `base`.
std::vector<Mode> Scaled(std::vector<Mode> ratios, double base);

// A strike `width` seconds wide rung through the modes for `seconds`.
Buffer Knock(const std::vector<Mode>& modes, double width, double grit, double seconds, Rng& rng);
// A bell or gong: a knock that is held to `seconds` and faded over its last
// third, so it ends well inside its length.
Buffer Bell(const std::vector<Mode>& modes, double width, double seconds, Rng& rng);

// White noise in a band (lo..hi Hz) under an envelope; its length is the
// envelope's.
Buffer NoiseBand(const Buffer& envelope, double lo, double hi, Rng& rng);
// Noise through a band-pass sweeping from f0 to f1 over the envelope.
Buffer Whoosh(const Buffer& envelope, double f0, double f1, double q, Rng& rng);
// A sine thump gliding from f0 down to f1, decaying in t60.
Buffer Thump(double f0, double f1, double t60, double seconds);

// Stick-slip friction: pulses at `rate` (Hz per sample, its size the length)
// with random spacing (`irregular` 0..1) rung through the body's modes.
Buffer Creak(const Buffer& rate, const std::vector<Mode>& body, double irregular, Rng& rng);
// One drop into water: a bubble whose pitch rises from `pitch`.
Buffer Drip(double pitch, Rng& rng);
// Tiny hard ticks, `perSecond` on average, each ringing at a random
// frequency between lo and hi; length n samples.
Buffer Ticks(int n, double perSecond, double lo, double hi, double t60, Rng& rng);

// Footsteps, each one step of `seconds`.
struct StepRecipe {
    double weight = 0.5;  // 0 light .. 1 huge: thump depth and pitch
    double hard = 0.3;    // 0 soft sole .. 1 hoof or metal click
    double scuff = 0.3;   // share of sliding grit
    double metal = 0.0;   // share of clinking armour or machine
    double bright = 1.0;  // scale of the hard click's modes
};
Buffer Footstep(const StepRecipe& recipe, double seconds, Rng& rng);

// A cry: a voice on a pitch contour with a matching loudness envelope.
struct CryRecipe {
    double seconds = 0.8;
    std::vector<std::pair<double, double>> pitch;  // (time, Hz)
    std::vector<std::pair<double, char>> vowels;
    double tract = 1.0;
    double roughness = 0.2;
    double breath = 0.1;
    double jitter = 0.02;
    double vibrato = 0.0;
    double vibratoRate = 5.5;
    double attack = 0.03;
    double release = 0.25;
};
Buffer Cry(const CryRecipe& recipe, Rng& rng);

// Sharp pops in random bands, `perSecond` on average, some of them big snaps.
Buffer Crackles(int n, double perSecond, Rng& rng);

// One turn of a repeating cycle through a room: the cycle is played three
// times and the middle turn kept, so that the echo of each turn runs on into
// the next and the result repeats without a seam.
Buffer RoomCycle(const Buffer& cycle, double size, double damping, double wet);

}  // namespace sounds
