/*
 * Appends the shared parts of a turned piece to a Profile. Points follow the outline upward from
 * the axis at the bottom, so calls must come in that order. StauntonBase returns the height from
 * which a caller starts Bell.
 */
#include "assets/piecemodels/turning.h"

namespace assets::pieces {

float StauntonBase(Profile& p, float R, float foot) {
    const float e = 0.09f * R * foot;  // the foot's rounded edge
    p.Corner(0, 0);
    p.Corner(R - e, 0);
    p.Arc(R - e, e, e, -90, 90);
    p.Corner(R - 1.35f * e, 2 * e);  // the foot's top meets the cove
    p.Smooth(R - 1.8f * e, 2.45f * e);
    p.Corner(R - 1.95f * e, 3.05f * e);  // cove meets the bead
    const float b = 0.7f * e;
    p.Arc(R - 1.95f * e, 3.05f * e + b, b, -90, 90);
    p.Corner(R - 2.7f * e, 3.05f * e + 2 * b);  // bead meets the bell
    // With b = 0.7e this is 4.45e: R = 30 and foot 1 give 12.0.
    return 3.05f * e + 2 * b;
}

void Collar(Profile& p, float rsBelow, float r, float y, float t, float rsAbove) {
    p.Corner(rsBelow, y);
    p.Round(r, y + 0.12f * t, 0.42f * t);
    p.Round(r, y + 0.88f * t, 0.42f * t);
    p.Corner(rsAbove, y + t);
}

void Bell(Profile& p, float R, float y0, float y1,
          std::initializer_list<std::pair<float, float>> points) {
    for (const auto& [t, r] : points) p.Smooth(r * R, y0 + t * (y1 - y0));
}

void Bead(Profile& p, float r, float y, float b) {
    p.Corner(r, y);
    p.Arc(r, y + b, b, -90, 90);
    p.Corner(r, y + 2 * b);
}

}  // namespace assets::pieces
