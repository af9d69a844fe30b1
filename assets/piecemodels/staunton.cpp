// Set 2 "Klassisch": a turned set in Staunton proportions, the default.
#include "assets/piecemodels/sets.h"
#include "assets/piecemodels/turning.h"

#include <cmath>

namespace assets::pieces {

KnightStyle StauntonKnight() {
    KnightStyle s;
    // The points go up the back, over the head, out to the muzzle at forward 37.5, and return
    // along the jaw and chest. Fields not set below, such as the eye, nostril and mouth, keep
    // KnightStyle's defaults, so moving the face here means setting those too.
    s.outline = {
        {-20, -9},      {-21.5f, 12}, {-21.5f, 26},   {-20, 40},   {-17, 54},   {-12.5f, 66},
        {-7, 76},       {-2, 83},     {3, 87},        {9, 88.5f},  {15, 86},    {21, 80},
        {26.5f, 71},    {31, 62},     {34.5f, 54},    {37, 47.5f}, {37.5f, 43}, {36, 39.5f},
        {32.5f, 37.5f}, {27.5f, 37},  {21.5f, 39.5f}, {16, 44},    {12, 47},    {9.5f, 45},
        {10, 40},       {13, 33},     {16, 24},       {17, 14},    {15.5f, 5},  {14, -9},
    };
    s.earBase = {3, 85};
    s.earRadius = 4.0f;
    s.earHeight = 10.5f;
    s.earLean = 0.5f;
    s.neckHalf = 15.5f;
    s.headHalf = 13.2f;
    s.muzzleHalf = 9.6f;
    s.rounding = 8.5f;
    return s;
}

Mesh StauntonPiece(int kind) {
    Profile p;
    TurnOptions to;
    Mesh extra;
    switch (kind) {
        case Pawn: {
            // Half the table's base diameter: 27.5 * 2 = 55, or 0.55 squares. The base is 0.4005 R
            // high, so the bell starts at y = 11.0.
            const float R = 27.5f;
            const float y = StauntonBase(p, R);
            // The heights are shares of the way from y to 47: the first point, 0.1, lies at 11.0 +
            // 0.1 * 36 = 14.6 with a radius of 0.62 R = 17.
            Bell(p, R, y, 47, {{0.1f, 0.62f}, {0.3f, 0.46f}, {0.55f, 0.36f}, {0.8f, 0.31f}});
            Collar(p, 0.29f * R, 0.56f * R, 47, 4.5f, 0.30f * R);
            const float br = 16, cy = 69;
            // Starting at -acos(8.25 / 16), about -59 degrees, makes the ball's radius 8.25 there,
            // equal to the collar's top, so the neck between them is straight. The top is 69 + 16
            // = 85.
            p.Arc(0, cy, br, -std::acos(0.30f * R / br) * 180 / kPi, 90);
            // The circumference at half the base radius, about 86 for this pawn, so the length
            // grows with the piece's size.
            to.vLength = 2 * kPi * 0.5f * R;
            break;
        }
        case Rook: {
            const float R = 32;
            const float y = StauntonBase(p, R);
            Bell(p, R, y, 62, {{0.08f, 0.70f}, {0.22f, 0.62f}, {0.5f, 0.58f}, {0.8f, 0.56f}});
            Collar(p, 0.555f * R, 0.68f * R, 62, 4, 0.56f * R);
            p.Smooth(0.60f * R, 70);
            p.Smooth(0.665f * R, 76);
            p.Round(0.70f * R, 80, 1.5f);
            p.Round(0.70f * R, 91, 1.0f);
            // The rim turns inward here and falls to a floor at 87.5, which hollows the top
            // between the merlons.
            p.Corner(0.52f * R, 91);
            p.Smooth(0.42f * R, 88.5f);
            p.Corner(0, 87.5f);
            // The merlons begin at 90.2, below the rim at 91, and overlap it by 0.4 inward and 0.3
            // outward, so that they join the wall without a gap. They end at 100, the table's
            // height.
            extra = Merlons(6, 0.52f * R - 0.4f, 0.70f * R + 0.3f, 90.2f, 100.0f, 0.34f, 1.6f);
            to.vLength = 2 * kPi * 0.5f * R;
            break;
        }
        case Bishop: {
            const float R = 31;
            const float y = StauntonBase(p, R);
            Bell(p, R, y, 70,
                 {{0.07f, 0.60f}, {0.18f, 0.45f}, {0.33f, 0.36f}, {0.55f, 0.30f}, {0.8f, 0.27f}});
            Collar(p, 0.255f * R, 0.54f * R, 70, 4, 0.33f * R);
            Collar(p, 0.33f * R, 0.42f * R, 74, 2.6f, 0.25f * R);
            p.Corner(0, 76.6f);  // the mitre is carved separately
            // Start height and radius repeat the second collar's top, 74 + 2.6 and 0.25 R. The 450
            // triangles replace a default of 1800, which would use up most of the piece's budget
            // of 2200.
            extra = BishopMitre(76.6f, 0.25f * R, 125, 16.2f, 450);
            to.vLength = 2 * kPi * 0.5f * R;
            break;
        }
        case Knight: {
            const float R = 32;
            const float y = StauntonBase(p, R);
            p.Smooth(0.76f * R, y + 2.5f);
            p.Round(0.78f * R, y + 6.5f, 1.5f);
            p.Corner(0, y + 6.5f);
            to.vLength = 2 * kPi * 0.5f * R;
            // The head stands at y + 6.5, exactly where the profile closes on the axis, and its
            // ear tips reach 115. KnightPiece finishes the model, so Assemble below is not run for
            // this kind.
            return KnightPiece(p, to, {}, StauntonKnight(), y + 6.5f, 115);
        }
        case Queen: {
            const float R = 35;
            const float y = StauntonBase(p, R);
            Bell(p, R, y, 86,
                 {{0.06f, 0.60f}, {0.16f, 0.45f}, {0.3f, 0.36f}, {0.5f, 0.31f}, {0.75f, 0.28f}});
            Collar(p, 0.265f * R, 0.56f * R, 86, 4.5f, 0.34f * R);
            Collar(p, 0.34f * R, 0.45f * R, 90.5f, 3, 0.29f * R);
            p.Smooth(0.32f * R, 98);
            p.Smooth(0.40f * R, 107);
            p.Smooth(0.50f * R, 115);
            p.Round(0.56f * R, 120.5f, 1.2f);
            p.Round(0.52f * R, 122.8f, 1.0f);
            p.Smooth(0.36f * R, 125);
            p.Smooth(0.20f * R, 127.5f);
            p.Corner(0.10f * R, 129);
            const float br = 6.6f, cy = 138.4f;
            // The ball leaves the neck at radius 3.5, where the corner at 129 left it, and closes
            // at 138.4 + 6.6 = 145.
            p.Arc(0, cy, br, -std::acos(0.10f * R / br) * 180 / kPi, 90);
            extra = BallRing(8, 0.535f * R, 122.6f, 3.3f, 6);
            to.vLength = 2 * kPi * 0.5f * R;
            break;
        }
        case King: {
            const float R = 36;
            const float y = StauntonBase(p, R);
            // A bell body whose broad shoulder looks up at the scenes' light
            // from above, wider than the narrow collars and the crown's
            // shadow on it, so that the king's body reads in its side's
            // colour and not in shadow; the profile's segments are capped so
            // that the king keeps its former triangle count.
            p.Smooth(0.70f * R, y + 2.5f);
            // From here the heights are absolute instead of shares passed to Bell. They must stay
            // above the point before, which lies at about 16.9 for R = 36.
            p.Smooth(0.60f * R, 30);
            p.Smooth(0.60f * R, 44);
            // The shoulder: its radius of 23.2 at height 55 shrinks to 13 at 71, while the collar
            // above reaches only 14.4.
            p.Round(0.645f * R, 55, 3.5f);
            p.Round(0.36f * R, 71, 3);
            p.Smooth(0.29f * R, 79);
            p.Smooth(0.27f * R, 88);
            Collar(p, 0.27f * R, 0.40f * R, 94, 5, 0.30f * R);
            Collar(p, 0.30f * R, 0.38f * R, 99, 3, 0.30f * R);
            p.Smooth(0.33f * R, 106);
            p.Smooth(0.42f * R, 116);
            p.Smooth(0.52f * R, 124);
            p.Round(0.57f * R, 129, 1.2f);
            p.Round(0.55f * R, 131.5f, 1.2f);
            p.Smooth(0.40f * R, 133.5f);
            p.Smooth(0.22f * R, 135.5f);
            p.Corner(0.12f * R, 136.5f);
            p.Round(0.12f * R, 138.2f, 0.6f);
            p.Corner(0, 138.2f);
            // The cross starts at 137.5, inside the cap at 138.2, and its 22.5 brings the king to
            // 160.
            extra = Cross(137.5f, 22.5f, 17, 6, 6, 1.2f, 1.5f, 13.5f);
            to.vLength = 2 * kPi * 0.5f * R;
            to.maxSegments = 32;
            break;
        }
    }
    return Assemble(p, to, std::move(extra), kPieceBudget);
}

}  // namespace assets::pieces
