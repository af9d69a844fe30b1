// Set 1 "Jaspa": a plain club set, sturdy and simple, few collars.
#include "assets/piecemodels/sets.h"
#include "assets/piecemodels/turning.h"

#include <cmath>

namespace assets::pieces {

namespace {

// A thick foot with a rounded edge and a plain cove; returns the bell's start.
float ClubBase(Profile& p, float R) {
    // All the foot's steps are multiples of e. The two roundings take 0.5 e and 0.7 e of a rim 1.5
    // e high, so they don't run into each other. For R 28, e is 3.08 and the bell starts at 6.47.
    const float e = 0.11f * R;
    p.Corner(0, 0);
    p.Round(R, 0, 0.5f * e);
    p.Round(R, 1.5f * e, 0.7f * e);
    p.Corner(R - 0.9f * e, 1.5f * e);
    p.Smooth(R - 1.5f * e, 2.1f * e);
    return 2.1f * e;
}

KnightStyle ClubKnight() {
    KnightStyle s;
    s.outline = {
        {-21, -9},   {-22, 14},  {-21, 32},      {-18, 48},   {-13, 62}, {-7, 73},
        {-1, 80},    {6, 83},    {13, 81},       {20, 74},    {26, 64},  {31, 55},
        {34.5f, 47}, {35, 41},   {32.5f, 37.5f}, {27, 36.5f}, {20, 39},  {13.5f, 44},
        {10, 45},    {9.5f, 38}, {12.5f, 28},    {15, 16},    {15, 4},   {14, -9},
    };
    s.neckHalf = 15;
    s.headHalf = 13;
    s.muzzleHalf = 10;
    // The thinnest half thickness is the muzzle's 10, and 0.9 of it is still above 8, so
    // KnightHead applies this rounding in full everywhere.
    s.rounding = 8;
    s.earBase = {2, 80};
    s.earHeight = 9;
    s.earRadius = 3.6f;
    s.eye = {16, 67};
    s.eyeRadius = 3.0f;
    s.nostril = {33, 45};
    s.mouthFront = {35, 39}, s.mouthBack = {25, 39.5f};
    s.cheek = {9, 52};
    s.maneLobes = 0;  // a plain carved neck
    // Equals earBase.y + earHeight, 80 + 9; KnightHead scales the head by it, so the three change
    // together.
    s.topY = 89;
    return s;
}

}  // namespace

// Bodies are drawn from the foot up and closed on the axis, then joined with `extra` by Assemble;
// only the knight leaves early, through KnightPiece.
Mesh JaspaPiece(int kind) {
    Profile p;
    TurnOptions to;
    Mesh extra;
    switch (kind) {
        case Pawn: {
            const float R = 28;
            const float y = ClubBase(p, R);
            Bell(p, R, y, 42, {{0.15f, 0.62f}, {0.4f, 0.45f}, {0.7f, 0.36f}, {0.95f, 0.33f}});
            Collar(p, 0.33f * R, 0.56f * R, 42, 5, 0.32f * R);
            // The centre is set from the top, 78 - 15.5 = 62.5. The arc starts where the ball is
            // 0.32 R wide, at about y 49.9, so it meets the neck without a ledge.
            const float br = 15.5f, cy = 78 - br;
            p.Arc(0, cy, br, -std::acos(0.32f * R / br) * 180 / kPi, 90);
            break;
        }
        case Rook: {
            const float R = 32;
            const float y = ClubBase(p, R);
            Bell(p, R, y, 70, {{0.1f, 0.74f}, {0.3f, 0.66f}, {0.6f, 0.62f}, {0.95f, 0.61f}});
            p.Round(0.68f * R, 74, 1.5f);
            p.Round(0.68f * R, 83, 1.2f);
            // From here the profile turns inward and down, hollowing the tower's top to 80.5 at
            // the axis.
            p.Corner(0.48f * R, 83);
            p.Smooth(0.38f * R, 81);
            p.Corner(0, 80.5f);
            // The merlons start 0.7 below the rim at 83 and stand 0.3 to 0.4 proud of it on both
            // sides, so no faces coincide with the body's.
            extra = Merlons(4, 0.48f * R - 0.4f, 0.68f * R + 0.3f, 82.3f, 92, 0.32f, 1.8f);
            break;
        }
        case Bishop: {
            const float R = 31;
            const float y = ClubBase(p, R);
            Bell(p, R, y, 66, {{0.1f, 0.60f}, {0.3f, 0.42f}, {0.6f, 0.33f}, {0.95f, 0.30f}});
            Collar(p, 0.30f * R, 0.56f * R, 66, 5, 0.27f * R);
            p.Corner(0, 71);
            // The mitre's outline begins 2 below the y0 given here, inside the closed body, and
            // its radius matches the collar's upper one.
            extra = BishopMitre(71, 0.27f * R, 115, 16.5f, 450);
            break;
        }
        case Knight: {
            const float R = 32;
            const float y = ClubBase(p, R);
            p.Smooth(0.78f * R, y + 3);
            p.Round(0.80f * R, y + 7, 1.6f);
            p.Corner(0, y + 7);
            // One unit of v spans the circumference at half the base radius, about 100.5.
            to.vLength = 2 * kPi * 0.5f * R;
            return KnightPiece(p, to, {}, ClubKnight(), y + 7, 106);
        }
        case Queen: {
            const float R = 34;
            const float y = ClubBase(p, R);
            Bell(p, R, y, 84, {{0.08f, 0.60f}, {0.25f, 0.42f}, {0.55f, 0.33f}, {0.95f, 0.30f}});
            Collar(p, 0.3f * R, 0.56f * R, 84, 5, 0.33f * R);
            p.Smooth(0.36f * R, 94);
            p.Smooth(0.46f * R, 104);
            p.Round(0.53f * R, 111, 1.4f);
            p.Round(0.48f * R, 113, 1.0f);
            p.Smooth(0.26f * R, 116.5f);
            p.Corner(0.12f * R, 118);
            const float br = 7.5f, cy = 133 - br;
            p.Arc(0, cy, br, -std::acos(0.12f * R / br) * 180 / kPi, 90);
            extra = BallRing(6, 0.5f * R, 113, 4.0f, 6);
            break;
        }
        case King: {
            const float R = 35;
            const float y = ClubBase(p, R);
            Bell(p, R, y, 92, {{0.08f, 0.60f}, {0.25f, 0.42f}, {0.55f, 0.33f}, {0.95f, 0.30f}});
            Collar(p, 0.3f * R, 0.56f * R, 92, 5, 0.34f * R);
            p.Smooth(0.38f * R, 102);
            p.Smooth(0.48f * R, 112);
            p.Round(0.53f * R, 119, 1.4f);
            p.Round(0.50f * R, 121, 1.2f);
            p.Smooth(0.28f * R, 123.5f);
            p.Corner(0.14f * R, 124.5f);
            p.Round(0.14f * R, 126.5f, 0.8f);
            p.Corner(0, 126.5f);
            // Stands 0.5 deep in the flat top at 126.5 and ends at 148, with the arms centred at
            // 139.
            extra = Cross(126, 22, 16, 6.5f, 6.5f, 0, 1.6f, 13);
            break;
        }
    }
    return Assemble(p, to, std::move(extra), kPieceBudget);
}

}  // namespace assets::pieces
