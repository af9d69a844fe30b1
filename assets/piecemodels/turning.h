// Turning helpers the sets share: bases, collars and bells of a profile.
#pragma once

#include "assets/common/profile.h"

#include <initializer_list>
#include <utility>

namespace assets::pieces {

// Foot, cove and bead of a Staunton base of radius R; returns the height of
// the bead's top, where the bell begins. `foot` scales the foot's edge.
float StauntonBase(Profile& p, float R, float foot = 1);

// A collar: a disc with rounded edges from y to y + t of radius r, between a
// stem of radius rsBelow and one of rsAbove.
void Collar(Profile& p, float rsBelow, float r, float y, float t, float rsAbove);

// Smooth points of a bell and stem between y0 and y1: pairs of (share of the
// way, radius as a share of R).
void Bell(Profile& p, float R, float y0, float y1,
          std::initializer_list<std::pair<float, float>> points);

// A bead standing out of the profile: a half round of radius b centred at
// (r, y + b), with creases where it meets the neighbours.
void Bead(Profile& p, float r, float y, float b);

}  // namespace assets::pieces
