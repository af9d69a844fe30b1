// The pieces of the music list (the folder Music/), each a file name and its
// composition.
#pragma once

#include <vector>

#include "assets/music/midifile.h"

namespace music {

struct Piece {
    const char* name;  // file name in Music/
    Song (*make)();
};

const std::vector<Piece>& Pieces();

}  // namespace music
