// The texels of the mirror's texture that the quad cannot read.
//
// Each pixel row of the view is a line of the screen, and the quad's plane
// maps it to a line of texel space (a projective map takes lines to lines):
// every look-up of that row lies on it. A bilinear look-up at a point reads
// the texels whose centres lie less than one texel from it along either axis,
// so a texel whose distance from the line along its normal n is at least
// |n.u| + |n.v| is read by no look-up of the row. Between the lines of two
// neighbouring rows, beyond those distances from both, no texel is read: the
// rows' lines do not cross within the texture, so that no other row's line
// passes there.
#include "engine3d/objects/mirrortexels.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// A half-plane Nu * u + Nv * v >= C.
struct THalfPlane {
    double Nu = 0, Nv = 0, C = 0;
};

double Side(const THalfPlane& h, const TTexelPoint& p) {
    return h.Nu * p.U + h.Nv * p.V - h.C;
}

TTexelPolygon Clipped(const TTexelPolygon& polygon, const THalfPlane& h) {
    TTexelPolygon out;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const TTexelPoint& a = polygon[i];
        const TTexelPoint& b = polygon[(i + 1) % polygon.size()];
        const double da = Side(h, a), db = Side(h, b);
        if (da >= 0) out.push_back(a);
        if ((da >= 0) != (db >= 0)) {
            const double t = da / (da - db);
            out.push_back({a.U + t * (b.U - a.U), a.V + t * (b.V - a.V)});
        }
    }
    return out;
}

// A 3 x 3 matrix, rows first.
struct TMatrix3 {
    double M[3][3]{};
};

bool Inverted(const TMatrix3& a, TMatrix3& out) {
    const auto& m = a.M;
    const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    if (!(std::fabs(det) > 1e-300)) return false;
    const double k = 1.0 / det;
    out.M[0][0] = c00 * k;
    out.M[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * k;
    out.M[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * k;
    out.M[1][0] = c01 * k;
    out.M[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * k;
    out.M[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * k;
    out.M[2][0] = c02 * k;
    out.M[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * k;
    out.M[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * k;
    return true;
}

// Clip x, y and w of a point or (w0 = 0) a direction of world space.
void Clip(const D3DXMATRIX& m, double x, double y, double z, double w0, double out[3]) {
    out[0] = x * m._11 + y * m._21 + z * m._31 + w0 * m._41;
    out[1] = x * m._12 + y * m._22 + z * m._32 + w0 * m._42;
    out[2] = x * m._14 + y * m._24 + z * m._34 + w0 * m._44;
}

// A pixel row's line of texel space: N.p = C with N of length 1.
struct TRowLine {
    double Nu = 0, Nv = 0, C = 0;
    TTexelPoint Middle, From, To;
};

}  // namespace

namespace {

// The lines of the pixel rows that cover the quad, in order, each with the
// ends of its look-ups' span (the row's pixels from -1 to the width);
// false where they cannot be worked out (a row's end beyond the quad's
// horizon, or a corner behind the eye unless every row is to be taken).
bool RowLines(const D3DXMATRIX& viewProjection, const TVertexPNT quad[4], int width, int height,
              int textureWidth, int textureHeight, bool everyRowBehind,
              std::vector<TRowLine>& rows) {
    rows.clear();
    if (width <= 0 || height <= 0 || textureWidth < 8 || textureHeight < 8) return false;

    // The quad as origin + s * eu + t * ev for texture coordinates (s, t),
    // from three of its corners.
    const TVertexPNT& a = quad[0];
    const TVertexPNT& b = quad[1];
    const TVertexPNT& c = quad[2];
    const double s1 = double(a.tu) - b.tu, t1 = double(a.tv) - b.tv;
    const double s2 = double(c.tu) - b.tu, t2 = double(c.tv) - b.tv;
    const double det = s1 * t2 - s2 * t1;
    if (!(std::fabs(det) > 1e-9)) return false;
    const double d1[3] = {double(a.x) - b.x, double(a.y) - b.y, double(a.z) - b.z};
    const double d2[3] = {double(c.x) - b.x, double(c.y) - b.y, double(c.z) - b.z};
    double eu[3], ev[3], origin[3];
    for (int k = 0; k < 3; ++k) {
        eu[k] = (d1[k] * t2 - d2[k] * t1) / det;
        ev[k] = (d2[k] * s1 - d1[k] * s2) / det;
    }
    const double bp[3] = {b.x, b.y, b.z};
    for (int k = 0; k < 3; ++k) origin[k] = bp[k] - b.tu * eu[k] - b.tv * ev[k];

    // The screen rows the quad covers, each corner in front of the eye.
    double top = 1e300, bottom = -1e300;
    for (int i = 0; i < 4; ++i) {
        double p[3];
        Clip(viewProjection, quad[i].x, quad[i].y, quad[i].z, 1, p);
        if (!(p[2] > 1e-6)) {
            if (!everyRowBehind) return false;
            top = 0;
            bottom = height;
            break;
        }
        const double y = (1.0 - p[1] / p[2]) * 0.5 * height;
        top = std::fmin(top, y);
        bottom = std::fmax(bottom, y);
    }
    const int firstRow = int(std::fmax(0.0, std::floor(top) - 1));
    const int lastRow = int(std::fmin(double(height - 1), std::ceil(bottom) + 1));
    if (firstRow > lastRow) return false;

    // Clip coordinates of (s, t, 1), and back from the view's
    // normalised coordinates (x, y, 1) to (s, t, 1) / w.
    TMatrix3 g, back;
    {
        double cu[3], cv[3], co[3];
        Clip(viewProjection, eu[0], eu[1], eu[2], 0, cu);
        Clip(viewProjection, ev[0], ev[1], ev[2], 0, cv);
        Clip(viewProjection, origin[0], origin[1], origin[2], 1, co);
        for (int r = 0; r < 3; ++r) {
            g.M[r][0] = cu[r];
            g.M[r][1] = cv[r];
            g.M[r][2] = co[r];
        }
    }
    if (!Inverted(g, back)) return false;
    auto texel = [&](double sx, double sy, TTexelPoint& out) {
        const double nx = 2.0 * sx / width - 1.0, ny = 1.0 - 2.0 * sy / height;
        double h[3];
        for (int r = 0; r < 3; ++r) h[r] = back.M[r][0] * nx + back.M[r][1] * ny + back.M[r][2];
        if (!(h[2] > 1e-12)) return false;
        out = {h[0] / h[2] * textureWidth - 0.5, h[1] / h[2] * textureHeight - 0.5};
        return true;
    };

    // Each row's look-ups lie at its pixel centres (Direct3D's: whole
    // coordinates); its line runs through its ends beyond the view.
    for (int j = firstRow; j <= lastRow; ++j) {
        TTexelPoint p, q;
        if (!texel(-1.0, j, p) || !texel(width, j, q)) return false;
        const double du = q.U - p.U, dv = q.V - p.V, length = std::hypot(du, dv);
        if (!(length > 1e-9)) return false;
        TRowLine line;
        line.Nu = -dv / length;
        line.Nv = du / length;
        line.C = line.Nu * p.U + line.Nv * p.V;
        line.Middle = {(p.U + q.U) / 2, (p.V + q.V) / 2};
        line.From = p;
        line.To = q;
        rows.push_back(line);
    }
    return true;
}

}  // namespace

std::vector<TTexelPolygon> UnreadTexels(const D3DXMATRIX& viewProjection, const TVertexPNT quad[4],
                                        int width, int height, int textureWidth, int textureHeight,
                                        double margin) {
    std::vector<TTexelPolygon> none;
    std::vector<TRowLine> rows;
    if (!RowLines(viewProjection, quad, width, height, textureWidth, textureHeight, false, rows))
        return none;
    // Normals towards the later rows.
    if (rows.size() > 1) {
        const double du = rows.back().Middle.U - rows.front().Middle.U;
        const double dv = rows.back().Middle.V - rows.front().Middle.V;
        for (TRowLine& r : rows)
            if (r.Nu * du + r.Nv * dv < 0) {
                r.Nu = -r.Nu;
                r.Nv = -r.Nv;
                r.C = -r.C;
            }
    }

    // What may be closed: the texture but its two outer texels each side.
    const double lo = 1.5, hiU = textureWidth - 2.5, hiV = textureHeight - 2.5;
    const TTexelPolygon area{{lo, lo}, {hiU, lo}, {hiU, hiV}, {lo, hiV}};
    // Neighbouring rows' lines must not meet within it (nor near it).
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        const TRowLine& r = rows[i];
        const TRowLine& n = rows[i + 1];
        if (r.Nu * n.Middle.U + r.Nv * n.Middle.V - r.C <= 0) return none;
        const double cross = r.Nu * n.Nv - r.Nv * n.Nu;
        if (std::fabs(cross) < 1e-15) continue;
        const double u = (r.C * n.Nv - r.Nv * n.C) / cross;
        const double v = (r.Nu * n.C - r.C * n.Nu) / cross;
        if (u > -4 && u < textureWidth + 4 && v > -4 && v < textureHeight + 4) return none;
    }

    auto reach = [&](const TRowLine& r) { return std::fabs(r.Nu) + std::fabs(r.Nv) + margin; };
    auto beyond = [&](const TRowLine& r) { return THalfPlane{r.Nu, r.Nv, r.C + reach(r)}; };
    auto before = [&](const TRowLine& r) { return THalfPlane{-r.Nu, -r.Nv, -(r.C - reach(r))}; };
    std::vector<TTexelPolygon> out;
    auto keep = [&](TTexelPolygon p) {
        if (p.size() >= 3) out.push_back(std::move(p));
    };
    keep(Clipped(area, before(rows.front())));
    for (std::size_t i = 0; i + 1 < rows.size(); ++i)
        keep(Clipped(Clipped(area, beyond(rows[i])), before(rows[i + 1])));
    keep(Clipped(area, beyond(rows.back())));
    return out;
}

TTexelRect ReadBounds(const D3DXMATRIX& viewProjection, const TVertexPNT quad[4], int width,
                      int height, int textureWidth, int textureHeight, double margin) {
    const TTexelRect whole{0, 0, textureWidth, textureHeight};
    std::vector<TRowLine> rows;
    // A corner behind the eye leaves the quad's rows open: every row is taken.
    if (!RowLines(viewProjection, quad, width, height, textureWidth, textureHeight, true, rows))
        return whole;
    // Each row's look-ups lie on its span, and those on the quad within the
    // texture's extent (texture coordinates 0 to 1, the margin more).
    const double lo = -0.5 - margin, hiU = textureWidth - 0.5 + margin,
                 hiV = textureHeight - 0.5 + margin;
    double u0 = 1e300, u1 = -1e300, v0 = 1e300, v1 = -1e300;
    for (const TRowLine& r : rows) {
        double t0 = 0, t1 = 1;
        const double du = r.To.U - r.From.U, dv = r.To.V - r.From.V;
        // The span's part within lo <= u <= hiU and lo <= v <= hiV.
        auto clip = [&](double start, double delta, double low, double high) {
            if (std::fabs(delta) < 1e-12) {
                if (start < low || start > high) t1 = -1;
                return;
            }
            double a = (low - start) / delta, b = (high - start) / delta;
            if (a > b) std::swap(a, b);
            t0 = std::fmax(t0, a);
            t1 = std::fmin(t1, b);
        };
        clip(r.From.U, du, lo, hiU);
        clip(r.From.V, dv, lo, hiV);
        if (t0 > t1) continue;
        for (const double t : {t0, t1}) {
            const double u = r.From.U + t * du, v = r.From.V + t * dv;
            u0 = std::fmin(u0, u);
            u1 = std::fmax(u1, u);
            v0 = std::fmin(v0, v);
            v1 = std::fmax(v1, v);
        }
    }
    if (u0 > u1 || v0 > v1) return TTexelRect{};
    // A bilinear look-up at t reads the texels less than one texel from it;
    // one that reaches past an edge wraps round to the other side.
    TTexelRect out;
    out.U0 = int(std::floor(u0 - 1 - margin)) + 1;
    out.U1 = int(std::ceil(u1 + 1 + margin));
    out.V0 = int(std::floor(v0 - 1 - margin)) + 1;
    out.V1 = int(std::ceil(v1 + 1 + margin));
    if (out.U0 < 0 || out.U1 > textureWidth) {
        out.U0 = 0;
        out.U1 = textureWidth;
    }
    if (out.V0 < 0 || out.V1 > textureHeight) {
        out.V0 = 0;
        out.V1 = textureHeight;
    }
    return out;
}

namespace {

// The span of the convex polygon along the row v: false where it misses.
bool RowSpan(const TTexelPolygon& p, double v, double& from, double& to) {
    from = 1e300;
    to = -1e300;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const TTexelPoint& a = p[i];
        const TTexelPoint& b = p[(i + 1) % p.size()];
        if ((a.V - v) * (b.V - v) > 0) continue;
        if (a.V == b.V) {
            from = std::fmin(from, std::fmin(a.U, b.U));
            to = std::fmax(to, std::fmax(a.U, b.U));
            continue;
        }
        const double u = a.U + (v - a.V) / (b.V - a.V) * (b.U - a.U);
        from = std::fmin(from, u);
        to = std::fmax(to, u);
    }
    return from <= to;
}

}  // namespace

std::vector<TTexelRect> ClosedBlocks(const std::vector<TTexelPolygon>& polygons) {
    std::vector<TTexelRect> out;
    for (const TTexelPolygon& p : polygons) {
        double top = 1e300, bottom = -1e300;
        for (const TTexelPoint& q : p) {
            top = std::fmin(top, q.V);
            bottom = std::fmax(bottom, q.V);
        }
        const std::size_t first = out.size();
        for (int v = int(std::ceil(top / 2)) * 2; v + 1 <= bottom; v += 2) {
            double a0, a1, b0, b1;
            if (!RowSpan(p, v, a0, a1) || !RowSpan(p, v + 1, b0, b1)) continue;
            const int u0 = int(std::ceil(std::ceil(std::fmax(a0, b0)) / 4)) * 4;
            const int u1 = int(std::floor((std::floor(std::fmin(a1, b1)) + 1) / 4)) * 4;
            if (u1 <= u0) continue;
            if (out.size() > first && out.back().U0 == u0 && out.back().U1 == u1 &&
                out.back().V1 == v)
                out.back().V1 = v + 2;
            else
                out.push_back({u0, v, u1, v + 2});
        }
    }
    return out;
}

std::vector<TTexelRect> OpenBlocks(const std::vector<TTexelRect>& closed, int width, int height) {
    std::vector<TTexelRect> out;
    if (width <= 0 || height <= 0) return out;
    // Each band's closed columns.
    const int bands = (height + 1) / 2;
    std::vector<std::vector<std::pair<int, int>>> spans(static_cast<std::size_t>(bands));
    for (const TTexelRect& r : closed)
        if (r.U0 < r.U1)
            for (int b = std::max(r.V0, 0) / 2; b < bands && 2 * b < r.V1; ++b)
                spans[std::size_t(b)].emplace_back(r.U0, r.U1);
    // The rectangles the band before ended, which this one may carry on.
    std::vector<std::size_t> running, next;
    for (int b = 0; b < bands; ++b) {
        const int v = 2 * b, end = std::min(v + 2, height);
        std::vector<std::pair<int, int>>& band = spans[std::size_t(b)];
        std::sort(band.begin(), band.end());
        next.clear();
        auto open = [&](int u0, int u1) {
            if (u1 <= u0) return;
            for (std::size_t i : running)
                if (out[i].U0 == u0 && out[i].U1 == u1) {
                    out[i].V1 = end;
                    next.push_back(i);
                    return;
                }
            next.push_back(out.size());
            out.push_back({u0, v, u1, end});
        };
        int u = 0;
        for (const auto& [u0, u1] : band) {
            open(u, std::min(u0, width));
            u = std::max(u, u1);
        }
        open(u, width);
        std::swap(running, next);
    }
    return out;
}

// ---- The opened texels' look-up -------------------------------------------------------

void TOpenedTexels::Assign(const std::vector<TTexelRect>& rects) {
    static std::uint64_t generations = 0;
    Clear();
    int rows = 0;
    for (const TTexelRect& r : rects)
        if (r.U0 < r.U1 && r.V0 < r.V1 && r.V0 >= 0) {
            Rects.push_back(r);
            rows = std::max(rows, r.V1);
        }
    if (Rects.empty()) return;
    Generation = ++generations;
    const std::size_t bands = std::size_t(rows + 1) / 2;
    First.assign(bands + 1, 0);
    for (const TTexelRect& r : Rects)
        for (int b = r.V0 / 2; 2 * b < r.V1; ++b) ++First[std::size_t(b) + 1];
    for (std::size_t b = 0; b < bands; ++b) First[b + 1] += First[b];
    Index.resize(First[bands]);
    std::vector<std::uint32_t> at(First.begin(), First.end() - 1);
    for (std::size_t i = 0; i < Rects.size(); ++i)
        for (int b = Rects[i].V0 / 2; 2 * b < Rects[i].V1; ++b) Index[at[std::size_t(b)]++] = std::uint32_t(i);
}

void TOpenedTexels::Clear() {
    Rects.clear();
    First.clear();
    Index.clear();
    Generation = 0;
}

bool TOpenedTexels::Meets(int u0, int v0, int u1, int v1) const {
    if (Rects.empty() || u0 >= u1 || v0 >= v1) return false;
    const int bands = int(First.size()) - 1;
    for (int b = std::max(v0, 0) / 2; b < bands && 2 * b < v1; ++b)
        for (std::uint32_t k = First[std::size_t(b)]; k < First[std::size_t(b) + 1]; ++k) {
            const TTexelRect& r = Rects[Index[k]];
            if (r.U0 < u1 && u0 < r.U1 && r.V0 < v1 && v0 < r.V1) return true;
        }
    return false;
}

bool TOpenedTexels::MayMeet(const double (*points)[3], int count, const D3DMATRIX& m, int width,
                            int height) const {
    if (count <= 0) return false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (int k = 0; k < count; ++k) {
        const double x = points[k][0], y = points[k][1], z = points[k][2];
        const double cx = x * m._11 + y * m._21 + z * m._31 + m._41;
        const double cy = x * m._12 + y * m._22 + z * m._32 + m._42;
        const double cw = x * m._14 + y * m._24 + z * m._34 + m._44;
        // In front of the eye the part that the near plane leaves lies
        // within the points' box on the target.
        if (!(cw > 1e-6)) return true;
        const double sx = (cx / cw + 1) * 0.5 * double(width);
        const double sy = (1 - cy / cw) * 0.5 * double(height);
        x0 = k ? std::min(x0, sx) : sx;
        x1 = k ? std::max(x1, sx) : sx;
        y0 = k ? std::min(y0, sy) : sy;
        y1 = k ? std::max(y1, sy) : sy;
    }
    // Texel centres lie on whole coordinates; a texel more each side covers
    // the device's rounding many times over.
    constexpr double Limit = 1 << 20;
    const auto low = [&](double a) { return int(std::floor(std::clamp(a, -Limit, Limit))) - 1; };
    const auto high = [&](double a) { return int(std::floor(std::clamp(a, -Limit, Limit))) + 2; };
    return Meets(low(x0), low(y0), high(x1), high(y1));
}
