// A small written notation for the pieces, read onto a track:
//
//   c4q  f#5e.  bb3h  rq  [g3 b3 d4]w  !mf  |
//
// A note is a letter a-g, '#' or 'b', an octave (c4 is middle C), then a
// length: w h q e s (whole to sixteenth), '.' dotted, 't' a triplet's; a
// note without one keeps the last length. 'r' rests, brackets sound
// together, !p !mp !mf !f !ff set the loudness, and '|' marks bars for the
// reader only.
#pragma once

#include <string>
#include <vector>

#include "assets/music/midifile.h"

namespace music {

// MIDI key of "c4", "f#5", "bb3" (60, 78, 58); -1 when it is no pitch.
int KeyOf(const std::string& pitch);

class Voice {
public:
    Voice(Song& song, int track, int tick = 0) : song_(song), track_(track), tick_(tick) {}

    // Plays the notation from the cursor on; throws std::invalid_argument
    // on a token it cannot read, naming it.
    Voice& Play(const std::string& notes);
    // A broken chord: `pattern` holds indexes into `chord`'s pitches, each
    // sounding for `length` ("e", "s", ...), the whole pattern `times` over.
    Voice& Broken(const std::string& chord, const std::vector<int>& pattern,
                  const std::string& length, int times = 1);
    Voice& Skip(int ticks) {
        tick_ += ticks;
        return *this;
    }

    int Tick() const { return tick_; }
    void At(int tick) { tick_ = tick; }
    double legato = 0.92;  // share of its length a note sounds
    int transpose = 0;

private:
    int Velocity();

    Song& song_;
    int track_;
    int tick_;
    int length_ = TicksPerQuarter;
    int dynamic_ = 80;
    unsigned humanise_ = 12345;
};

}  // namespace music
