// Profiles of turned shapes in the (r, y) half-plane: knots joined by
// straight lines or by splines through smooth knots, corners kept sharp
// (creases) or rounded by small fillets (bevels). A profile is sampled
// densely and then thinned to the points a mesh needs, each with its normal
// taken from the dense curve and its arc length for texture coordinates.
#pragma once

#include "assets/common/vecmath.h"

#include <vector>

namespace assets {

// One point of the sampled profile. A crease has a normal for the curve
// before it and one for the curve after it; elsewhere both are the same.
struct ProfilePoint {
    Vec2 p;          // (r, y)
    Vec2 normalIn;   // outward normal of the curve arriving here
    Vec2 normalOut;  // outward normal of the curve leaving here
    float arc = 0;   // arc length from the start
    bool crease = false;
};

class Profile {
public:
    enum class Kind { Corner, Round, Smooth, Arc };

    // A sharp corner (a crease where a collar meets a shaft).
    Profile& Corner(float r, float y);
    // A corner rounded by a fillet of the given radius (a bevel).
    Profile& Round(float r, float y, float radius);
    // A point the spline passes through smoothly.
    Profile& Smooth(float r, float y);
    // A circular arc (a bead, a ball) around the centre from one angle to
    // another (degrees, 0 = +r, 90 = +y, counter-clockwise when the second
    // is larger); it joins its neighbours without a crease of its own.
    Profile& Arc(float cr, float cy, float radius, float fromDeg, float toDeg);

    // The profile runs from its first knot to its last; the outside of the
    // shape lies to the right of the direction of travel (bottom centre out,
    // up the side, back to the top centre). Closed profiles (a torus) join
    // the last knot to the first.
    void SetClosed(bool closed) { closed_ = closed; }
    bool Closed() const { return closed_; }

    // The dense curve, about `step` units between points.
    std::vector<ProfilePoint> Dense(float step) const;

    // The points a mesh keeps: every crease and knot end, and further points
    // where the curve leaves the chord by more than `tolerance` or turns by
    // more than `maxTurnDeg` degrees.
    std::vector<ProfilePoint> Sample(float tolerance, float maxTurnDeg, float step) const;

private:
    struct Knot {
        Vec2 p;
        Kind kind;
        float radius;
        Vec2 centre{};  // arcs only
        float fromDeg = 0, toDeg = 0;
    };
    std::vector<Knot> knots_;
    bool closed_ = false;
};

// The profile thinned as Sample does, loosening the tolerance until at most
// maxSegments segments remain.
std::vector<ProfilePoint> SampleWithin(const Profile& profile, int maxSegments, float tolerance,
                                       float maxTurnDeg, float step);

}  // namespace assets
