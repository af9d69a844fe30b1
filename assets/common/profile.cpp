/*
 * Turns a chain of knots in the (r, y) plane into points with normals, crease flags and arc
 * lengths. The building methods only append knots; Dense expands them into elements, joins these
 * by arcs, straight lines or splines, marks the creases and resamples the curve at an even
 * spacing. Sample then drops the points that the shape does not need, and SampleWithin repeats it
 * with looser limits until a segment budget is met. Knot order sets the direction of the curve and
 * with it the side the normals point to.
 */
#include "assets/common/profile.h"

#include <algorithm>
#include <cmath>

namespace assets {

// Returning the object lets knots be chained in one expression, in the order the curve visits
// them.
Profile& Profile::Corner(float r, float y) {
    knots_.push_back({{r, y}, Kind::Corner, 0});
    return *this;
}

Profile& Profile::Round(float r, float y, float radius) {
    // A radius of zero or less is stored as a plain corner, so the knot keeps its crease.
    knots_.push_back({{r, y}, radius > 0 ? Kind::Round : Kind::Corner, radius});
    return *this;
}

Profile& Profile::Smooth(float r, float y) {
    knots_.push_back({{r, y}, Kind::Smooth, 0});
    return *this;
}

namespace {

// A point on a circle, exact where the angle is a multiple of 90 degrees
// (so that an arc that ends on the axis ends exactly there).
Vec2 OnCircle(Vec2 c, float r, float deg) {
    const float a = deg * kPi / 180;
    float cs = std::cos(a), sn = std::sin(a);
    // In float, the cosine of 90 degrees comes out near -4e-8 rather than 0, which would put a
    // point slightly off the axis.
    if (std::fabs(cs) < 1e-6f) cs = 0;
    if (std::fabs(sn) < 1e-6f) sn = 0;
    return {c.x + r * cs, c.y + r * sn};
}

}  // namespace

Profile& Profile::Arc(float cr, float cy, float radius, float fromDeg, float toDeg) {
    // The knot's own point is the start of the arc. Code that needs the end must compute it from
    // toDeg, as Dense does.
    Knot k{OnCircle({cr, cy}, radius, fromDeg), Kind::Arc, radius, {cr, cy}, fromDeg, toDeg};
    knots_.push_back(k);
    return *this;
}

namespace {

// Centripetal Catmull-Rom between p1 and p2.
Vec2 CatmullRom(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float u) {
    auto knot = [](float t, Vec2 a, Vec2 b) {
        // The parameter gap is the square root of the chord, which is what makes the spline
        // centripetal: a chord of 4 gives a gap of 2. The floor of 1e-4 keeps the divisions below
        // from dividing by zero when points coincide.
        return t + std::max(std::sqrt(Length(b - a)), 1e-4f);
    };
    const float t0 = 0, t1 = knot(t0, p0, p1), t2 = knot(t1, p1, p2), t3 = knot(t2, p2, p3);
    // u from 0 to 1 covers only the middle gap, so the curve starts exactly at p1 and ends at p2,
    // while p0 and p3 just shape the tangents.
    const float t = t1 + (t2 - t1) * u;
    const Vec2 a1 = p0 * ((t1 - t) / (t1 - t0)) + p1 * ((t - t0) / (t1 - t0));
    const Vec2 a2 = p1 * ((t2 - t) / (t2 - t1)) + p2 * ((t - t1) / (t2 - t1));
    const Vec2 a3 = p2 * ((t3 - t) / (t3 - t2)) + p3 * ((t - t2) / (t3 - t2));
    const Vec2 b1 = a1 * ((t2 - t) / (t2 - t0)) + a2 * ((t - t0) / (t2 - t0));
    const Vec2 b2 = a2 * ((t3 - t) / (t3 - t1)) + a3 * ((t - t1) / (t3 - t1));
    return b1 * ((t2 - t) / (t2 - t1)) + b2 * ((t - t1) / (t2 - t1));
}

// Turns the direction by a quarter clockwise: going up, (0, 1) gives (1, 0), which points away
// from the axis. A profile drawn downwards gets normals towards it.
Vec2 NormalOf(Vec2 dir) {
    const Vec2 d = Normalize(dir);
    return {d.y, -d.x};
}

// The index to is inclusive and must be valid; equal indices give 0.
float PolyLength(const std::vector<Vec2>& pts, std::size_t from, std::size_t to) {
    float s = 0;
    for (std::size_t i = from; i < to; ++i) s += Length(pts[i + 1] - pts[i]);
    return s;
}

// One element of the expanded knot list: a point, whether a spline run ends
// here, whether the curve creases here, and an explicit arc to the next one.
struct Element {
    Vec2 p;
    bool isBreak = false;
    bool crease = false;
    std::vector<Vec2> arcToNext;  // interior points, when the span is a fillet
};

}  // namespace

// Returns an empty list when the knots make no curve. step must be positive, since it divides
// lengths; the polyline is first built at about half of it so that the even resampling has finer
// points to work from.
std::vector<ProfilePoint> Profile::Dense(float step) const {
    std::vector<ProfilePoint> out;
    const std::size_t n = knots_.size();
    // A single arc is enough on its own, because it expands into a start and an end element.
    if (n < 2 && !(n == 1 && knots_[0].kind == Kind::Arc)) return out;

    // Fillets become tangent breaks joined by an arc.
    std::vector<Element> el;
    for (std::size_t i = 0; i < n; ++i) {
        const Knot& k = knots_[i];
        // An open profile's first and last knots have a neighbour on one side only, so they cannot
        // be rounded and always count as breaks.
        const bool end = !closed_ && (i == 0 || i + 1 == n);
        if (k.kind == Kind::Arc) {
            Element a{k.p, true, false, {}};
            const float sweep = k.toDeg - k.fromDeg;
            // Pieces of about half a step, and at least 4. A quarter circle of radius 1 with step
            // 0.2 has length 1.571, and 1.571 / 0.1 rounds up to 16 pieces, so 15 interior points.
            const int steps = std::max(
                4, int(std::ceil(std::fabs(sweep) * kPi / 180 * k.radius / (step * 0.5f))));
            for (int s = 1; s < steps; ++s)
                a.arcToNext.push_back(
                    OnCircle(k.centre, k.radius, k.fromDeg + sweep * float(s) / float(steps)));
            // The first element carries the interior points and the second is the end of the arc.
            // Both are breaks, so no spline bends across the joint, but a crease is left to the
            // angle test further down.
            el.push_back(a);
            el.push_back({OnCircle(k.centre, k.radius, k.toDeg), true, false, {}});
            continue;
        }
        if (k.kind == Kind::Round && !end) {
            const Knot& before = knots_[(i + n - 1) % n];
            // The incoming direction must start where the curve really leaves the previous knot,
            // which for an arc is its end and not its stored point.
            const Vec2 prev = before.kind == Kind::Arc
                                  ? OnCircle(before.centre, before.radius, before.toDeg)
                                  : before.p;
            const Vec2 next = knots_[(i + 1) % n].p;
            const Vec2 d1 = Normalize(k.p - prev), d2 = Normalize(next - k.p);
            const float turn = std::acos(Clamp(Dot(d1, d2), -1, 1));
            // An almost straight knot would make the tangent below nearly zero and the division by
            // it unstable. It falls through and is added as an ordinary corner.
            if (turn > 1e-3f) {
                // Distance from the corner to where the fillet touches each side. For a 90 degree
                // turn it equals the radius.
                float t = k.radius * std::tan(turn / 2);
                // Each fillet may use at most 45 percent of a side, so two fillets on the same
                // side cannot overlap. The radius is then worked out again from the shortened
                // distance: a right angle with radius 1 on sides of length 1 ends up with 0.45.
                t = std::min({t, 0.45f * Length(k.p - prev), 0.45f * Length(next - k.p)});
                const float r = t / std::tan(turn / 2);
                // Handle length for a cubic Bezier that closely follows a circular arc, about
                // 0.552 * r for a right angle. The handles lie along d1 and d2, so the fillet
                // leaves both sides tangentially.
                const float c = 4.0f / 3.0f * std::tan(turn / 4) * r;
                const Vec2 p1 = k.p - d1 * t, p2 = k.p + d2 * t;
                Element a{p1, true, false, {}};
                const int steps = std::max(4, int(std::ceil(turn * r / (step * 0.5f))));
                for (int s = 1; s < steps; ++s) {
                    const float u = float(s) / float(steps), v = 1 - u;
                    a.arcToNext.push_back(p1 * (v * v * v) + (p1 + d1 * c) * (3 * v * v * u) +
                                          (p2 - d2 * c) * (3 * v * u * u) + p2 * (u * u * u));
                }
                el.push_back(a);
                el.push_back({p2, true, false, {}});
                continue;
            }
        }
        // Corners and open ends both stop the spline and crease; only an inner smooth knot lets
        // the curve run through.
        const bool brk = k.kind != Kind::Smooth || end;
        el.push_back({k.p, brk, brk, {}});
    }
    const std::size_t m = el.size();
    std::size_t first = 0;
    bool anyBreak = false;
    // A closed curve is walked from its first break, so that its seam falls on a break where there
    // is one. With smooth knots only, it starts at element 0.
    for (std::size_t i = 0; i < m; ++i)
        if (el[i].isBreak) {
            first = i;
            anyBreak = true;
            break;
        }
    auto wrap = [&](std::ptrdiff_t i) {
        const auto mm = std::ptrdiff_t(m);
        return std::size_t(((i % mm) + mm) % mm);
    };
    auto at = [&](std::ptrdiff_t i) -> Vec2 {
        if (closed_) return el[wrap(i)].p;
        if (i < 0) return el[0].p * 2 - el[1].p;
        if (i >= std::ptrdiff_t(m)) return el[m - 1].p * 2 - el[m - 2].p;
        return el[std::size_t(i)].p;
    };
    auto isBreak = [&](std::ptrdiff_t i) {
        if (!anyBreak) return false;
        if (!closed_ && (i <= 0 || i >= std::ptrdiff_t(m) - 1)) return true;
        return el[wrap(i)].isBreak;
    };

    // The dense polyline with its creases.
    std::vector<Vec2> poly;
    std::vector<bool> polyCrease, polyBreak;
    const std::ptrdiff_t start = closed_ ? std::ptrdiff_t(first) : 0;
    // A closed profile has one more span, from the last element back to the first.
    const std::size_t spans = closed_ ? m : m - 1;
    poly.push_back(at(start));
    polyCrease.push_back(el[wrap(start)].crease);
    polyBreak.push_back(true);
    for (std::size_t s = 0; s < spans; ++s) {
        const std::ptrdiff_t i = start + std::ptrdiff_t(s);
        const Vec2 p1 = at(i), p2 = at(i + 1);
        const Element& e = el[wrap(i)];
        if (!e.arcToNext.empty()) {
            for (const Vec2& q : e.arcToNext) {
                poly.push_back(q);
                polyCrease.push_back(false);
                polyBreak.push_back(false);
            }
        } else {
            // Between two breaks there is nothing to bend the curve, so the span is a straight
            // line. Otherwise it is a spline, even if one end is a break.
            const bool straight = isBreak(i) && isBreak(i + 1);
            const int pieces = std::max(2, int(std::ceil(Length(p2 - p1) / (step * 0.5f))));
            for (int k = 1; k < pieces; ++k) {
                const float u = float(k) / float(pieces);
                if (straight) {
                    poly.push_back(Lerp(p1, p2, u));
                } else {
                    // Past a break the missing neighbour is mirrored from the span itself, so the
                    // shape beyond it has no influence. For p1 = (1, 0) and p2 = (1, 2), p0
                    // becomes (1, -2).
                    const Vec2 p0 = isBreak(i) ? p1 * 2 - p2 : at(i - 1);
                    const Vec2 p3 = isBreak(i + 1) ? p2 * 2 - p1 : at(i + 2);
                    poly.push_back(CatmullRom(p0, p1, p2, p3, u));
                }
                polyCrease.push_back(false);
                polyBreak.push_back(false);
            }
        }
        poly.push_back(p2);
        polyCrease.push_back(el[wrap(i + 1)].crease);
        polyBreak.push_back(el[wrap(i + 1)].isBreak);
    }
    if (closed_) {
        poly.pop_back();  // the loop ends where it started
        polyCrease.pop_back();
        polyBreak.pop_back();
    } else {
        // The ends of an open curve are always creases, which keeps them out of any smoothing or
        // thinning.
        polyCrease.front() = polyCrease.back() = true;
    }
    // Where two spans meet at a real angle (a neck entering a ball) the
    // curve creases even without a corner knot.
    for (std::size_t k = 0; k < poly.size(); ++k) {
        // Only joints between spans are tested; points inside a span belong to a curve and stay
        // smooth. Open ends are skipped because they have no second side to measure.
        if (!polyBreak[k] || polyCrease[k] || (!closed_ && (k == 0 || k + 1 == poly.size())))
            continue;
        const Vec2 a = poly[(k + poly.size() - 1) % poly.size()], b = poly[k],
                   c = poly[(k + 1) % poly.size()];
        const float turn = std::acos(Clamp(Dot(Normalize(b - a), Normalize(c - b)), -1, 1));
        // A joint turning by 30 degrees becomes a crease, while a fillet meeting its side
        // tangentially stays smooth.
        if (turn > 25 * kPi / 180) polyCrease[k] = true;
    }

    // Drop repeated points, then resample every run between creases evenly.
    std::vector<Vec2> clean;
    std::vector<bool> cleanCrease;
    for (std::size_t k = 0; k < poly.size(); ++k) {
        // Coincident points would make segments of zero length, which have no direction for a
        // normal. The point that stays takes over the crease of the dropped one, so no sharp edge
        // is lost.
        if (!clean.empty() && Length(poly[k] - clean.back()) < 1e-5f) {
            cleanCrease.back() = cleanCrease.back() || polyCrease[k];
            continue;
        }
        clean.push_back(poly[k]);
        cleanCrease.push_back(polyCrease[k]);
    }
    // In a loop the last point also neighbours the first, so that pair is merged in the same way.
    while (closed_ && clean.size() > 2 && Length(clean.back() - clean.front()) < 1e-5f) {
        cleanCrease.front() = cleanCrease.front() || cleanCrease.back();
        clean.pop_back();
        cleanCrease.pop_back();
    }
    if (closed_) {
        clean.push_back(clean.front());  // unrolled: the last run returns to the start
        cleanCrease.push_back(true);
    }
    std::vector<Vec2> even;
    std::vector<bool> evenCrease;
    auto emitRun = [&](std::size_t from, std::size_t to) {  // appends from .. to-1
        const float len = PolyLength(clean, from, to);
        // The spacing is stretched to fit the run, so both ends are hit exactly. Length 1 with
        // step 0.3 gives 3 pieces of 0.333; a very short run still gives one.
        const int pieces = std::max(1, int(std::round(len / step)));
        even.push_back(clean[from]);
        evenCrease.push_back(cleanCrease[from]);
        std::size_t seg = from;
        float walked = 0;
        for (int k = 1; k < pieces; ++k) {
            const float target = len * float(k) / float(pieces);
            // Targets only grow, so seg and walked carry on from the previous point instead of
            // starting again. The bound on seg keeps seg + 1 inside the run when rounding puts the
            // target slightly past the end.
            while (seg + 1 < to && walked + Length(clean[seg + 1] - clean[seg]) < target) {
                walked += Length(clean[seg + 1] - clean[seg]);
                ++seg;
            }
            const float l = Length(clean[seg + 1] - clean[seg]);
            even.push_back(
                Lerp(clean[seg], clean[seg + 1], l > 0 ? Clamp((target - walked) / l, 0, 1) : 0));
            evenCrease.push_back(false);
        }
    };
    std::size_t runStart = 0;
    // Every crease ends one run and starts the next, so creases are kept at their exact position.
    // As a run leaves out its last point, no crease is emitted twice.
    for (std::size_t k = 1; k < clean.size(); ++k)
        if (cleanCrease[k] || k + 1 == clean.size()) {
            emitRun(runStart, k);
            runStart = k;
        }
    // Nothing follows the final run of an open curve, so its last point is added here. In a loop
    // that point is the start again and must stay out.
    if (!closed_) {
        even.push_back(clean.back());
        evenCrease.push_back(true);
    }
    // A loop made only of smooth knots starts at an arbitrary place, so its seam must not show as
    // a crease.
    if (closed_ && !anyBreak) evenCrease.front() = false;

    // Normals and arc lengths.
    const std::size_t count = even.size();
    out.resize(count);
    float arc = 0;
    for (std::size_t k = 0; k < count; ++k) {
        ProfilePoint& pp = out[k];
        pp.p = even[k];
        pp.crease = evenCrease[k];
        // In a loop, arc stops at the last point and does not include the closing segment back to
        // the first.
        if (k > 0) arc += Length(even[k] - even[k - 1]);
        pp.arc = arc;
        const bool hasPrev = closed_ || k > 0;
        const bool hasNext = closed_ || k + 1 < count;
        const Vec2 prev = even[(k + count - 1) % count], next = even[(k + 1) % count];
        const Vec2 nIn = hasPrev ? NormalOf(even[k] - prev) : NormalOf(next - even[k]);
        const Vec2 nOut = hasNext ? NormalOf(next - even[k]) : nIn;
        // A crease keeps a separate normal for the segment before and after it, so shading can
        // break there. Elsewhere both are the same, taken across the two neighbours; at an open
        // end both come from the only segment there is.
        if (pp.crease) {
            pp.normalIn = nIn;
            pp.normalOut = nOut;
        } else {
            const Vec2 nn = hasPrev && hasNext ? NormalOf(next - prev) : (hasPrev ? nIn : nOut);
            pp.normalIn = pp.normalOut = nn;
        }
    }
    return out;
}

namespace {

float Turn(Vec2 a, Vec2 b) {
    // Angle in degrees between unit vectors. Rounding can push the dot product just past 1, where
    // acos would return NaN, hence the clamp.
    return std::acos(Clamp(Dot(a, b), -1, 1)) * 180 / kPi;
}

// Marks in keep the points needed between i and j, which the caller has already kept. It splits at
// the worst point and recurses until the chord is close enough and the normals turn little enough.
// The split lies strictly between i and j, so each call covers a shorter range and the recursion
// ends.
void Thin(const std::vector<ProfilePoint>& d, std::size_t i, std::size_t j, float tol,
          float maxTurn, std::vector<bool>& keep) {
    if (j <= i + 1) return;
    const Vec2 a = d[i].p, b = d[j].p;
    const Vec2 dir = Normalize(b - a);
    float worst = -1;
    std::size_t at = i + 1;
    for (std::size_t k = i + 1; k < j; ++k) {
        const Vec2 v = d[k].p - a;
        // dir has unit length, so the cross product is the distance from the chord's line.
        const float dev = std::fabs(Cross(dir, v));
        if (dev > worst) worst = dev, at = k;
    }
    // Uses the normal leaving i and the one arriving at j, so a crease at either end does not
    // count as turning within the span.
    const float turn = Turn(d[i].normalOut, d[j].normalIn);
    if (worst > tol || turn > maxTurn) {
        // The shape is close enough but bends too far, so distance is a poor guide to where to
        // split. With a 60 degree turn and a limit of 40, the point nearest to 30 degrees is kept.
        if (worst <= tol) {
            // Split where half the turn is done.
            float best = 1e9f;
            for (std::size_t k = i + 1; k < j; ++k) {
                const float diff = std::fabs(Turn(d[i].normalOut, d[k].normalIn) - turn / 2);
                if (diff < best) best = diff, at = k;
            }
        }
        keep[at] = true;
        Thin(d, i, at, tol, maxTurn, keep);
        Thin(d, at, j, tol, maxTurn, keep);
    }
}

}  // namespace

std::vector<ProfilePoint> Profile::Sample(float tolerance, float maxTurnDeg, float step) const {
    const std::vector<ProfilePoint> d = Dense(step);
    if (d.size() < 2) return d;
    std::vector<bool> keep(d.size(), false);
    keep.front() = keep.back() = true;
    for (std::size_t k = 0; k < d.size(); ++k)
        if (d[k].crease) keep[k] = true;
    if (closed_) {
        // Keep a few points spread around a loop so that the thinning has ends.
        for (std::size_t q = 1; q < 4; ++q) keep[d.size() * q / 4] = true;
    }
    std::size_t last = 0;
    for (std::size_t k = 1; k < d.size(); ++k)
        if (keep[k]) {
            // Thin only sets flags between last and k, which this loop has already passed, so the
            // points it adds are not visited again as span ends.
            Thin(d, last, k, tolerance, maxTurnDeg, keep);
            last = k;
        }
    std::vector<ProfilePoint> out;
    for (std::size_t k = 0; k < d.size(); ++k)
        if (keep[k]) out.push_back(d[k]);
    return out;
}

// Loosens both limits step by step until the profile fits in maxSegments. Creases are never
// thinned away, so a budget below what they need cannot be met.
std::vector<ProfilePoint> SampleWithin(const Profile& profile, int maxSegments, float tolerance,
                                       float maxTurnDeg, float step) {
    for (int round = 0; round < 40; ++round) {
        std::vector<ProfilePoint> s = profile.Sample(tolerance, maxTurnDeg, step);
        // A closed profile has as many segments as points, an open one has one fewer.
        const int segments = int(s.size()) - (profile.Closed() ? 0 : 1);
        if (segments <= maxSegments) return s;
        // The turn limit grows more slowly and stops at 65 degrees: from 20 it gets there in 16
        // rounds, after which only the tolerance still grows.
        tolerance *= 1.2f;
        maxTurnDeg = std::min(maxTurnDeg * 1.08f, 65.0f);
    }
    // After 40 rounds the loosest result is returned even if it is over budget, so a caller with a
    // hard limit must check the size.
    return profile.Sample(tolerance, maxTurnDeg, step);
}

}  // namespace assets
