// Set 0 "Tallo": slim and tall, long stems and thin collars.
#include "assets/piecemodels/sets.h"
#include "assets/piecemodels/turning.h"

#include <cmath>

namespace assets::pieces {

namespace {

// A low base: a rounded foot and a long concave sweep into the stem;
// returns where the sweep begins.
float TalloBase(Profile& p, float R) {
    // For R = 23 the edge radius is 1.96 and the sweep begins at 3.9, far lower than a Staunton
    // base of the same R, which ends at 9.2.
    const float e = 0.085f * R;
    p.Corner(0, 0);
    p.Corner(R - e, 0);
    // A half round from the underside at (R - e, 0) out to R and back in at height 2e. Its centre
    // is set in by e so that the widest point is exactly R, half the table's base diameter.
    p.Arc(R - e, e, e, -90, 90);
    p.Corner(R - 1.6f * e, 2 * e);
    return 2 * e;
}

KnightStyle TalloKnight() {
    KnightStyle s;
    // The same course as the other outlines, up the back and down the face and chest, but
    // narrower. The eye, nostril, mouth and cheek are placed again below because the defaults fit
    // a wider head.
    s.outline = {
        {-17, -9},   {-18.5f, 12}, {-18.5f, 28}, {-17, 42},   {-14.5f, 56},   {-10.5f, 68},
        {-5.5f, 78}, {0, 85},      {5, 88.5f},   {10.5f, 88}, {16, 83},       {22, 74},
        {27, 64},    {31, 55},     {33.5f, 48},  {34, 43.5f}, {32.5f, 40.5f}, {29, 39},
        {24, 39.5f}, {18.5f, 43},  {13.5f, 48},  {9.5f, 50},  {7.5f, 46},     {8, 38},
        {10.5f, 28}, {12, 16},     {12, 4},      {11, -9},
    };
    s.neckHalf = 11.5f;
    s.headHalf = 10;
    s.muzzleHalf = 7.4f;
    s.rounding = 6;
    s.earBase = {4, 86};
    s.earHeight = 12;
    s.earRadius = 3.1f;
    s.eye = {18, 74};
    s.eyeRadius = 2.9f;
    s.nostril = {31.5f, 49};
    s.mouthFront = {33.5f, 42}, s.mouthBack = {24, 42.5f};
    s.cheek = {10, 58};
    s.maneLobes = 10;
    s.maneSize = 3.6f;
    s.maneFrom = 10, s.maneTo = 82;
    // The ear's foot at 86 plus its height of 12. KnightHead scales by the ear tips, so this value
    // must follow when the ears change.
    s.topY = 98;
    return s;
}

}  // namespace

Mesh TalloPiece(int kind) {
    Profile p;
    TurnOptions to;
    Mesh extra;
    switch (kind) {
        case Pawn: {
            const float R = 23;
            const float y = TalloBase(p, R);
            Bell(p, R, y, 58,
                 {{0.06f, 0.62f}, {0.18f, 0.40f}, {0.4f, 0.28f}, {0.7f, 0.23f}, {0.95f, 0.21f}});
            Collar(p, 0.205f * R, 0.44f * R, 58, 3, 0.20f * R);
            // The head is drawn with smooth points instead of an arc: it is widest at 75 with 0.47
            // R = 10.8, then narrows to close on the axis at 95, which gives the longer, drop-like
            // form.
            p.Smooth(0.22f * R, 63);
            p.Smooth(0.38f * R, 68);
            p.Smooth(0.47f * R, 75);
            p.Smooth(0.45f * R, 83);
            p.Smooth(0.32f * R, 90.5f);
            p.Smooth(0.14f * R, 94.2f);
            p.Corner(0, 95);
            break;
        }
        case Rook: {
            const float R = 27;
            const float y = TalloBase(p, R);
            Bell(p, R, y, 70,
                 {{0.06f, 0.66f}, {0.18f, 0.50f}, {0.4f, 0.42f}, {0.7f, 0.39f}, {0.95f, 0.38f}});
            Collar(p, 0.375f * R, 0.52f * R, 70, 3, 0.38f * R);
            p.Smooth(0.40f * R, 78);
            p.Smooth(0.48f * R, 88);
            p.Round(0.54f * R, 94, 1.4f);
            p.Round(0.54f * R, 101, 0.9f);
            // The wall's top turns inward at 101 and sinks to a floor at 98.5, so the four merlons
            // stand round a shallow hollow. They start at 100.3, under the rim, to overlap it.
            p.Corner(0.38f * R, 101);
            p.Smooth(0.3f * R, 99);
            p.Corner(0, 98.5f);
            extra = Merlons(4, 0.38f * R - 0.4f, 0.54f * R + 0.3f, 100.3f, 110, 0.42f, 1.3f);
            break;
        }
        case Bishop: {
            const float R = 26;
            const float y = TalloBase(p, R);
            Bell(p, R, y, 88,
                 {{0.05f, 0.60f}, {0.15f, 0.38f}, {0.35f, 0.26f}, {0.65f, 0.21f}, {0.95f, 0.195f}});
            Collar(p, 0.195f * R, 0.44f * R, 88, 3, 0.26f * R);
            Collar(p, 0.26f * R, 0.34f * R, 91, 2, 0.2f * R);
            p.Corner(0, 93);
            // Begins at 93, where the upper collar (91 + 2) ends and the profile closes, with the
            // same radius of 0.2 R.
            extra = BishopMitre(93, 0.2f * R, 140, 12.6f, 420);
            break;
        }
        case Knight: {
            const float R = 27;
            const float y = TalloBase(p, R);
            // This knight stands on a short stem, unlike those of the Staunton and Royal sets. The
            // stem's end is fixed at 26, so the collar and the closing height of 31 are absolute
            // and do not move with y, which is 4.6 here.
            Bell(p, R, y, 26, {{0.15f, 0.66f}, {0.45f, 0.55f}, {0.8f, 0.5f}});
            Collar(p, 0.5f * R, 0.68f * R, 26, 3.5f, 0.62f * R);
            p.Round(0.62f * R, 31, 1.0f);
            p.Corner(0, 31);
            to.vLength = 2 * kPi * 0.5f * R;
            // The second 31 must equal the profile's closing height above, or the head would float
            // over the base or sink into it. The ears reach 127.
            return KnightPiece(p, to, {}, TalloKnight(), 31, 127);
        }
        case Queen: {
            const float R = 29;
            const float y = TalloBase(p, R);
            Bell(p, R, y, 108,
                 {{0.04f, 0.60f}, {0.12f, 0.38f}, {0.3f, 0.26f}, {0.6f, 0.21f}, {0.95f, 0.20f}});
            Collar(p, 0.2f * R, 0.46f * R, 108, 3.2f, 0.26f * R);
            Collar(p, 0.26f * R, 0.36f * R, 111.2f, 2, 0.22f * R);
            p.Smooth(0.25f * R, 118);
            p.Smooth(0.33f * R, 128);
            p.Smooth(0.42f * R, 137);
            p.Round(0.47f * R, 143, 1.0f);
            p.Round(0.43f * R, 145, 0.8f);
            p.Smooth(0.28f * R, 147);
            p.Smooth(0.14f * R, 149.5f);
            p.Corner(0.08f * R, 150.5f);
            const float br = 5.6f, cy = 156.4f;
            // At the start angle, about -65.5 degrees, the ball's radius is 0.08 R = 2.3, the same
            // as the corner at 150.5, so the neck runs straight into it. The top is 156.4 + 5.6 =
            // 162.
            p.Arc(0, cy, br, -std::acos(0.08f * R / br) * 180 / kPi, 90);
            // The balls' centres lie between the radii of the two rounded rim points, 0.47 R and
            // 0.43 R, so each ball is partly sunk in the crown.
            extra = BallRing(8, 0.45f * R, 144.8f, 2.6f, 6);
            break;
        }
        case King: {
            const float R = 30;
            const float y = TalloBase(p, R);
            Bell(p, R, y, 118,
                 {{0.04f, 0.60f}, {0.11f, 0.38f}, {0.28f, 0.26f}, {0.6f, 0.21f}, {0.95f, 0.20f}});
            Collar(p, 0.2f * R, 0.46f * R, 118, 3.5f, 0.27f * R);
            Collar(p, 0.27f * R, 0.37f * R, 121.5f, 2.2f, 0.23f * R);
            p.Smooth(0.26f * R, 128);
            p.Smooth(0.35f * R, 140);
            p.Smooth(0.43f * R, 148);
            p.Round(0.47f * R, 153, 1.0f);
            p.Round(0.45f * R, 155, 1.0f);
            p.Smooth(0.3f * R, 156.8f);
            p.Smooth(0.15f * R, 158.3f);
            p.Corner(0.09f * R, 159);
            p.Round(0.09f * R, 160.5f, 0.5f);
            p.Corner(0, 160.5f);
            // Rooted half a unit below the cap at 160.5 and 20 high, so the king ends at 180, the
            // tallest piece in the table.
            extra = Cross(160, 20, 14, 4.6f, 5, 0.9f, 1.2f, 12.5f);
            break;
        }
    }
    // The pieces that break out of the switch end here, with their turned profile and extra parts
    // joined under one budget. The extras are moved because they are not needed again.
    return Assemble(p, to, std::move(extra), kPieceBudget);
}

}  // namespace assets::pieces
