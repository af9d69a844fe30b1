// What every sound goes through after synthesis: no DC, short fades (or a
// seamless join for loops), a common loudness per class with a peak ceiling,
// and 16-bit mono PCM in a wave file.
#pragma once

#include <cstdint>
#include <vector>

#include "assets/sounds/dsp.h"

namespace sounds {

// Loudness classes, loudest first: creature attacks above the other creature
// sounds, the game's own sounds below them, the scene loops quietest.
enum class Level { Attack, Creature, Game, Soft, Ambience };

double TargetLoudness(Level level);   // dB of the measure below
constexpr double PeakCeiling = 0.89;  // -1 dBFS

// Momentary loudness: the loudest 400 ms window of the signal after a
// speech-like weighting (high-pass at 60 Hz, +4 dB above 1.5 kHz), as a mean
// square in dB relative to full scale. Short sounds count as if padded with
// silence to 400 ms, which is how the ear sums them.
double Loudness(const Buffer& signal);

// One-shot: high-pass against DC, fade in and out, trailing silence cut
// (never below minSeconds), then gain to the class's loudness or to the
// peak ceiling, whichever is lower.
void FinishShot(Buffer& signal, Level level, double minSeconds);

// The last length + crossfade samples of `source` made into a loop of
// `length` samples: the crossfade's tail is blended into the head, so the
// end runs on into the start.
Buffer MakeLoop(const Buffer& source, int length, int crossfade);

// Loop: mean removed, gain as FinishShot, then turned to start at the
// quietest rising zero crossing so that the join is free of a step.
void FinishLoop(Buffer& loop, Level level);

// 16-bit mono PCM at 22050 Hz, through the audio layer's writer.
std::vector<std::uint8_t> WaveBytes(const Buffer& signal);

}  // namespace sounds
