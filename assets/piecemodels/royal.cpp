// Set 3 "Royal": heavy and ornate, beaded bases and stems, rich crowns.
#include "assets/piecemodels/sets.h"
#include "assets/piecemodels/turning.h"

#include <cmath>

namespace assets::pieces {

namespace {

// A heavy Staunton foot with a second, smaller step above it; returns the
// bell's start.
float RoyalBase(Profile& p, float R) {
    // The factor 1.1 enlarges the foot's rounded edge, so this base is 0.44 R high and the step
    // adds 0.05 R: with R = 30 they end at 13.2 and 14.7. The returned height must match the last
    // corner added, since callers continue the profile from it.
    const float y = StauntonBase(p, R, 1.1f);
    p.Round(0.74f * R, y + 0.05f * R, 0.02f * R);
    p.Corner(0.66f * R, y + 0.05f * R);
    return y + 0.05f * R;
}

KnightStyle RoyalKnight() {
    KnightStyle s;
    // The outline runs up the back of the neck, over the head to the muzzle, then back under the
    // jaw and down the chest. Both ends lie at y -9, below the neck's foot at 0, so the neck
    // reaches down into the base.
    s.outline = {
        {-21.5f, -9}, {-23, 12},   {-23, 27},   {-21.5f, 41},   {-18.5f, 55}, {-14, 67},
        {-8.5f, 77},  {-3, 84},    {3, 88},     {9, 89.5f},     {15.5f, 87},  {21.5f, 80.5f},
        {27, 71},     {31.5f, 62}, {35, 54},    {37.5f, 47.5f}, {38, 43},     {36.5f, 39.5f},
        {33, 37.5f},  {28, 37},    {22, 39.5f}, {16.5f, 44},    {12.5f, 47},  {10, 45},
        {10.5f, 40},  {14, 33},    {17.5f, 24}, {18.5f, 14},    {17, 5},      {15.5f, -9},
    };
    s.neckHalf = 16;
    s.headHalf = 13.5f;
    s.muzzleHalf = 10;
    s.rounding = 7.5f;
    s.earBase = {3, 86};
    s.maneLobes = 12;
    s.maneSize = 4.6f;
    s.maneFrom = 6, s.maneTo = 82;
    return s;
}

}  // namespace

Mesh RoyalPiece(int kind) {
    Profile p;
    TurnOptions to;
    // Set before the switch so that every Royal piece shares one length, where the Staunton set
    // derives it from each piece's R.
    to.vLength = 110;
    Mesh extra;
    switch (kind) {
        case Pawn: {
            const float R = 30;
            const float y = RoyalBase(p, R);
            Bell(p, R, y, 48, {{0.1f, 0.56f}, {0.35f, 0.42f}, {0.65f, 0.35f}, {0.95f, 0.32f}});
            Collar(p, 0.31f * R, 0.55f * R, 48, 4.5f, 0.42f * R);
            Collar(p, 0.42f * R, 0.47f * R, 52.5f, 2.5f, 0.30f * R);
            const float br = 15.5f, cy = 88 - br;
            // The start angle is where the ball is as wide as the collar's top: 0.30 * 30 / 15.5
            // gives about -54.5 degrees, where the radius is 9. The arc ends on the axis at 72.5 +
            // 15.5 = 88, the table's height of 0.88. A ball radius below 0.30 R would put acos out
            // of its domain.
            p.Arc(0, cy, br, -std::acos(0.30f * R / br) * 180 / kPi, 90);
            break;
        }
        case Rook: {
            const float R = 35;
            const float y = RoyalBase(p, R);
            Bell(p, R, y, 62, {{0.1f, 0.66f}, {0.35f, 0.60f}, {0.7f, 0.58f}, {0.95f, 0.575f}});
            Collar(p, 0.57f * R, 0.68f * R, 62, 4, 0.6f * R);
            p.Smooth(0.62f * R, 72);
            p.Smooth(0.68f * R, 78);
            p.Round(0.72f * R, 82, 1.6f);
            p.Round(0.72f * R, 93, 1.0f);
            // From the rim at 93 the profile turns inward and down to a floor at 89.5 on the axis,
            // which leaves the tower's top hollow.
            p.Corner(0.56f * R, 93);
            p.Smooth(0.46f * R, 90.5f);
            p.Corner(0, 89.5f);
            // The merlons start at 92.2, a little under the rim at 93, and reach slightly past
            // both its edges, so they overlap the turned wall. Their top at 104 sets the rook's
            // height.
            extra = Merlons(8, 0.56f * R - 0.4f, 0.72f * R + 0.3f, 92.2f, 104, 0.36f, 1.4f);
            extra.Append(BallRing(14, 0.69f * R, 70.5f, 1.7f, 4));
            break;
        }
        case Bishop: {
            const float R = 33;
            const float y = RoyalBase(p, R);
            Bell(p, R, y, 72,
                 {{0.08f, 0.54f}, {0.25f, 0.40f}, {0.5f, 0.32f}, {0.8f, 0.285f}, {0.98f, 0.275f}});
            Collar(p, 0.27f * R, 0.56f * R, 72, 4.5f, 0.36f * R);
            Collar(p, 0.36f * R, 0.46f * R, 76.5f, 3, 0.26f * R);
            p.Corner(0, 79.5f);
            // The mitre starts at 79.5, where the second collar ends and the profile closes, and
            // takes that collar's upper radius, 0.26 R. Changing the collar means changing both
            // values here.
            extra = BishopMitre(79.5f, 0.26f * R, 130, 17.5f, 420);
            extra.Append(BallRing(14, 0.56f * R, 74.25f, 1.6f, 4));
            break;
        }
        case Knight: {
            const float R = 35;
            const float y = RoyalBase(p, R);
            p.Smooth(0.62f * R, y + 2.5f);
            Collar(p, 0.6f * R, 0.74f * R, y + 4, 4, 0.7f * R);
            p.Round(0.7f * R, y + 10, 1.2f);
            p.Corner(0, y + 10);
            to.vLength = 110;
            // Returns directly, so the knight does not reach Assemble below and is held to the
            // knight's budget. The head starts at y + 10, where the base closes, and the balls sit
            // at y + 6, half way up the collar.
            return KnightPiece(p, to, BallRing(16, 0.74f * R, y + 6, 1.7f, 4), RoyalKnight(),
                               y + 10, 120);
        }
        case Queen: {
            const float R = 37;
            const float y = RoyalBase(p, R);
            Bell(p, R, y, 88,
                 {{0.06f, 0.54f}, {0.2f, 0.40f}, {0.45f, 0.32f}, {0.75f, 0.29f}, {0.98f, 0.28f}});
            Collar(p, 0.275f * R, 0.56f * R, 88, 5, 0.36f * R);
            Collar(p, 0.36f * R, 0.46f * R, 93, 3, 0.30f * R);
            p.Smooth(0.33f * R, 100);
            p.Smooth(0.42f * R, 110);
            p.Smooth(0.52f * R, 118);
            p.Round(0.58f * R, 124, 1.3f);
            p.Round(0.54f * R, 126.5f, 1.0f);
            p.Smooth(0.40f * R, 129);
            p.Smooth(0.22f * R, 132);
            p.Corner(0.12f * R, 133.5f);
            Collar(p, 0.12f * R, 0.2f * R, 135, 2.2f, 0.1f * R);
            const float br = 6.6f, cy = 152 - br;
            // As on the pawn, the arc starts where its radius equals the collar's top, 3.7, and
            // ends at 145.4 + 6.6 = 152.
            p.Arc(0, cy, br, -std::acos(0.1f * R / br) * 180 / kPi, 90);
            extra = BallRing(12, 0.555f * R, 126.4f, 2.8f, 6);
            break;
        }
        case King: {
            const float R = 39;
            const float y = RoyalBase(p, R);
            Bell(p, R, y, 96,
                 {{0.06f, 0.54f}, {0.2f, 0.40f}, {0.45f, 0.32f}, {0.75f, 0.29f}, {0.98f, 0.28f}});
            Collar(p, 0.28f * R, 0.56f * R, 96, 5.5f, 0.36f * R);
            Collar(p, 0.36f * R, 0.47f * R, 101.5f, 3.2f, 0.31f * R);
            p.Smooth(0.34f * R, 110);
            p.Smooth(0.44f * R, 120);
            p.Smooth(0.53f * R, 128);
            p.Round(0.58f * R, 134, 1.3f);
            p.Round(0.55f * R, 136.5f, 1.2f);
            p.Smooth(0.44f * R, 139);
            p.Smooth(0.26f * R, 142);
            p.Corner(0.12f * R, 143.5f);
            p.Round(0.12f * R, 145, 0.6f);
            p.Corner(0, 145);
            // The cross starts at 144.5, half a unit inside the cap that closes the profile at
            // 145, so no gap shows between them.
            extra = Cross(144.5f, 20.5f, 17, 5.6f, 5.6f, 1.0f, 1.3f, 12.5f);
            // Balls at the cross's ends and round the crown's rim.
            extra.Append(Sphere({8.5f + 1.6f, 157, 0}, 2.1f, 8, 4));
            extra.Append(Sphere({-8.5f - 1.6f, 157, 0}, 2.1f, 8, 4));
            // This ball is the king's highest point: 165.9 + 2.1 = 168, the table's 1.68 squares.
            extra.Append(Sphere({0, 165.9f, 0}, 2.1f, 8, 4));
            extra.Append(BallRing(10, 0.555f * R, 136.4f, 2.6f, 6));
            break;
        }
    }
    return Assemble(p, to, std::move(extra), kPieceBudget);
}

}  // namespace assets::pieces
