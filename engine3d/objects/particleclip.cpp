// The passable part of a billboard's texture and its screen rectangle.
//
// A fragment's alpha is the filtered texture alpha times the vertices'
// alpha. Filtering (bilinear within a level, linear between two levels)
// only mixes texels, so it never exceeds the largest texel it reads: a
// fragment can pass only where its footprint reaches a texel that passes at
// the particle's alpha. Bilinear filtering reaches one texel round the
// sample point; which levels a draw reads follows from the largest texel
// step per pixel over the quad, bounded below from its projection.
#include "engine3d/objects/particleclip.h"

#include "engine3d/core/global.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Slack on the test, in alpha units of 1/255: the vertices' alpha and the
// product are rounded on their way.
constexpr int kAlphaSlack = 2;
// Pixels added round the projected rectangle (the half-pixel offset, the
// rounding of the projection).
constexpr float kPixelMargin = 2.0f;
// Quads smaller than this on the screen gain nothing worth the bound.
constexpr float kSmallest = 8.0f;

// Clip-space point C0 + u Cu + v Cv of the quad.
struct TClipPlane {
    D3DXVECTOR4 C0, Cu, Cv;
    D3DXVECTOR4 At(float u, float v) const {
        return {C0.x + u * Cu.x + v * Cv.x, C0.y + u * Cu.y + v * Cv.y, C0.z + u * Cu.z + v * Cv.z,
                C0.w + u * Cu.w + v * Cv.w};
    }
};

D3DXVECTOR4 Row(const D3DXMATRIX& m, int r) {
    return {m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]};
}

double MaxAbsAffine(double a, double b, double t0, double t1) {
    return std::max(std::fabs(a + b * t0), std::fabs(a + b * t1));
}

}  // namespace

bool TPassableTexels::Read(IDirect3DTexture9* texture) {
    Texture.reset();
    Levels_.clear();
    if (!texture) return false;
    const DWORD levels = texture->GetLevelCount();
    std::vector<TLevel> read;
    for (DWORD l = 0; l < levels; ++l) {
        D3DSURFACE_DESC desc{};
        if (FAILED(texture->GetLevelDesc(l, &desc))) return false;
        if (desc.Format != D3DFMT_A8R8G8B8 && desc.Format != D3DFMT_A8B8G8R8) return false;
        if (desc.Width == 0 || desc.Height == 0 || desc.Width > 32767 || desc.Height > 32767)
            return false;
        D3DLOCKED_RECT locked{};
        if (FAILED(texture->LockRect(l, &locked, nullptr, D3DLOCK_READONLY)) || !locked.pBits)
            return false;
        TLevel level;
        level.Width = std::int32_t(desc.Width);
        level.Height = std::int32_t(desc.Height);
        std::array<TBox, 256> exact{};
        for (std::int32_t y = 0; y < level.Height; ++y) {
            const auto* row = static_cast<const std::uint8_t*>(locked.pBits) + std::size_t(y) * locked.Pitch;
            for (std::int32_t x = 0; x < level.Width; ++x) {
                TBox& b = exact[row[4 * x + 3]];
                if (b.Empty()) {
                    b = {std::int16_t(x), std::int16_t(y), std::int16_t(x), std::int16_t(y)};
                    continue;
                }
                b.X0 = std::min<std::int16_t>(b.X0, std::int16_t(x));
                b.X1 = std::max<std::int16_t>(b.X1, std::int16_t(x));
                b.Y0 = std::min<std::int16_t>(b.Y0, std::int16_t(y));
                b.Y1 = std::max<std::int16_t>(b.Y1, std::int16_t(y));
            }
        }
        texture->UnlockRect(l);
        TBox acc;
        for (int a = 255; a >= 0; --a) {
            const TBox& e = exact[std::size_t(a)];
            if (!e.Empty()) {
                if (acc.Empty()) {
                    acc = e;
                } else {
                    acc.X0 = std::min(acc.X0, e.X0), acc.Y0 = std::min(acc.Y0, e.Y0);
                    acc.X1 = std::max(acc.X1, e.X1), acc.Y1 = std::max(acc.Y1, e.Y1);
                }
            }
            level.AtLeast[std::size_t(a)] = acc;
        }
        read.push_back(level);
    }
    if (read.empty()) return false;
    Levels_ = std::move(read);
    Texture = texture;
    return true;
}

void TBillboardClipView::Read(IDirect3DDevice9* d) {
    Usable = false;
    if (!d) return;
    D3DMATRIX view, projection;
    d->GetTransform(D3DTS_VIEW, &view);
    d->GetTransform(D3DTS_PROJECTION, &projection);
    D3DXMatrixMultiply(&ViewProjection, static_cast<const D3DXMATRIX*>(&view),
                       static_cast<const D3DXMATRIX*>(&projection));
    d->GetViewport(&Viewport);
    DWORD v = 0;
    d->GetRenderState(D3DRS_SCISSORTESTENABLE, &v);
    ScissorOn = v != FALSE;
    d->GetScissorRect(&Scissor);
    DWORD test = FALSE, func = 0, op = 0, arg1 = 0, arg2 = 0, op1 = 0, colour1 = 0, clampLevel = 0,
          bias = 0;
    d->GetRenderState(D3DRS_ALPHATESTENABLE, &test);
    d->GetRenderState(D3DRS_ALPHAFUNC, &func);
    d->GetRenderState(D3DRS_ALPHAREF, &AlphaRef);
    d->GetTextureStageState(0, D3DTSS_ALPHAOP, &op);
    d->GetTextureStageState(0, D3DTSS_ALPHAARG1, &arg1);
    d->GetTextureStageState(0, D3DTSS_ALPHAARG2, &arg2);
    d->GetTextureStageState(1, D3DTSS_ALPHAOP, &op1);
    d->GetTextureStageState(1, D3DTSS_COLOROP, &colour1);
    d->GetSamplerState(0, D3DSAMP_MAXMIPLEVEL, &clampLevel);
    d->GetSamplerState(0, D3DSAMP_MIPMAPLODBIAS, &bias);
    std::memcpy(&LodBias, &bias, sizeof LodBias);
    const bool textureTimesDiffuse =
        op == D3DTOP_MODULATE &&
        ((arg1 == D3DTA_TEXTURE && (arg2 == D3DTA_DIFFUSE || arg2 == D3DTA_CURRENT)) ||
         (arg2 == D3DTA_TEXTURE && (arg1 == D3DTA_DIFFUSE || arg1 == D3DTA_CURRENT)));
    const bool secondKeeps = op1 == D3DTOP_DISABLE || colour1 == D3DTOP_DISABLE;
    Usable = test != FALSE && (func == D3DCMP_GREATEREQUAL || func == D3DCMP_GREATER) &&
             AlphaRef > 0 && textureTimesDiffuse && secondKeeps && clampLevel == 0 &&
             std::isfinite(LodBias) && Viewport.Width > 0 && Viewport.Height > 0;
}

TBillboardClip BillboardClipRect(const TPassableTexels& texels, const TBillboardClipView& view,
                                 const D3DXMATRIX& world, const TVertexPNCT* quad,
                                 std::uint8_t alpha, RECT& out) {
    const auto& levels = texels.Levels();
    if (!view.Usable || levels.empty()) return TBillboardClip::Whole;
    if (alpha == 0) return TBillboardClip::Nothing;
    // The image layout: corner 0 at (u, v) = (0, 1), corner 3 at (1, 0),
    // x along u and y against v.
    const TVertexPNCT &a = quad[0], &b = quad[1], &c = quad[2], &d = quad[3];
    if (a.tu != 0 || a.tv != 1 || b.tu != 0 || b.tv != 0 || c.tu != 1 || c.tv != 1 || d.tu != 1 ||
        d.tv != 0 || a.x != b.x || c.x != d.x || a.y != c.y || b.y != d.y || a.z != 0 || b.z != 0 ||
        c.z != 0 || d.z != 0)
        return TBillboardClip::Whole;
    // The least texel alpha that can pass at this vertex alpha.
    const int need = int(view.AlphaRef) * 255 - kAlphaSlack * 255;
    if (need <= 0) return TBillboardClip::Whole;
    const int least = (need + alpha - 1) / alpha;
    if (least > 255) return TBillboardClip::Nothing;

    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, &world, &view.ViewProjection);
    const float width = d.x - a.x, height = b.y - a.y;
    TClipPlane p;
    const D3DXVECTOR4 rx = Row(m, 0), ry = Row(m, 1), r3 = Row(m, 3);
    // Local (x, y) = (a.x + u width, b.y - v height).
    p.Cu = {rx.x * width, rx.y * width, rx.z * width, rx.w * width};
    p.Cv = {-ry.x * height, -ry.y * height, -ry.z * height, -ry.w * height};
    p.C0 = {r3.x + a.x * rx.x + b.y * ry.x, r3.y + a.x * rx.y + b.y * ry.y,
            r3.z + a.x * rx.z + b.y * ry.z, r3.w + a.x * rx.w + b.y * ry.w};
    // The derivatives are bounded over the quad grown by a quarter on each
    // side (the 2 x 2 pixel blocks at its edges sample a little beyond it).
    constexpr float lo = -0.25f, hi = 1.25f;
    double wMax = 0, wMin = 1e30;
    float sx0 = 1e30f, sx1 = -1e30f, sy0 = 1e30f, sy1 = -1e30f;
    const double hx = view.Viewport.Width / 2.0, hy = view.Viewport.Height / 2.0;
    for (float u : {lo, hi})
        for (float v : {lo, hi}) {
            const D3DXVECTOR4 q = p.At(u, v);
            wMax = std::max(wMax, double(q.w));
            wMin = std::min(wMin, double(q.w));
            if (q.w > 0) {
                sx0 = std::min(sx0, float(hx * q.x / q.w)), sx1 = std::max(sx1, float(hx * q.x / q.w));
                sy0 = std::min(sy0, float(hy * q.y / q.w)), sy1 = std::max(sy1, float(hy * q.y / q.w));
            }
        }
    // Near the eye or behind it the projection says nothing useful.
    if (!(wMin > 1e-4 * std::max(1.0, wMax))) return TBillboardClip::Whole;
    if (sx1 - sx0 < kSmallest || sy1 - sy0 < kSmallest) return TBillboardClip::Whole;
    const double x0 = p.C0.x, x1 = p.Cu.x, x2 = p.Cv.x;
    const double y0 = p.C0.y, y1 = p.Cu.y, y2 = p.Cv.y;
    const double w0 = p.C0.w, w1 = p.Cu.w, w2 = p.Cv.w;
    const double k = x1 * (y2 * w0 - w2 * y0) - x2 * (y1 * w0 - w1 * y0) + x0 * (y1 * w2 - w1 * y2);
    if (!(std::fabs(k) > 0) || !std::isfinite(k)) return TBillboardClip::Whole;
    // d(u, v)/d(screen) = (affine in u or v) * W / (h K).
    const double dudx = MaxAbsAffine(y2 * w0 - w2 * y0, y2 * w1 - w2 * y1, lo, hi) * wMax / (hx * std::fabs(k));
    const double dudy = MaxAbsAffine(x2 * w0 - w2 * x0, x2 * w1 - w2 * x1, lo, hi) * wMax / (hy * std::fabs(k));
    const double dvdx = MaxAbsAffine(y1 * w0 - w1 * y0, y1 * w2 - w1 * y2, lo, hi) * wMax / (hx * std::fabs(k));
    const double dvdy = MaxAbsAffine(x1 * w0 - w1 * x0, x1 * w2 - w1 * x2, lo, hi) * wMax / (hy * std::fabs(k));
    const double w = levels[0].Width, h = levels[0].Height;
    const double rho = std::max(w * dudx + h * dvdx, w * dudy + h * dvdy);
    if (!std::isfinite(rho)) return TBillboardClip::Whole;
    // One level more than the bound asks for (the rasteriser's logarithm
    // and derivatives are approximations), and the next one that linear
    // filtering between levels reads.
    const double lod = (rho > 0 ? std::log2(rho) : -100.0) + view.LodBias + 1.0;
    const std::size_t last =
        lod <= 0 ? 0 : std::min<std::size_t>(levels.size() - 1, std::size_t(std::floor(lod)) + 1);

    float u0 = 2, u1 = -1, v0 = 2, v1 = -1;
    for (std::size_t l = 0; l <= last; ++l) {
        const TPassableTexels::TLevel& level = levels[l];
        const TPassableTexels::TBox& box = level.AtLeast[std::size_t(least)];
        if (box.Empty()) continue;
        // A texel reaches samples within one texel of its centre; the edge
        // texels reach to the quad's edge (clamped addressing).
        const float lw = float(level.Width), lh = float(level.Height);
        u0 = std::min(u0, box.X0 == 0 ? 0.0f : (float(box.X0) - 1.0f) / lw);
        u1 = std::max(u1, box.X1 == level.Width - 1 ? 1.0f : (float(box.X1) + 2.0f) / lw);
        v0 = std::min(v0, box.Y0 == 0 ? 0.0f : (float(box.Y0) - 1.0f) / lh);
        v1 = std::max(v1, box.Y1 == level.Height - 1 ? 1.0f : (float(box.Y1) + 2.0f) / lh);
    }
    if (u0 > u1) return TBillboardClip::Nothing;
    u0 = std::max(u0, 0.0f), v0 = std::max(v0, 0.0f);
    u1 = std::min(u1, 1.0f), v1 = std::min(v1, 1.0f);
    if (u0 <= 0 && v0 <= 0 && u1 >= 1 && v1 >= 1) return TBillboardClip::Whole;

    // The sub-rectangle's corners on the screen (a plane's rectangle in
    // front of the eye projects to a convex quadrilateral within their
    // bounds).
    float left = 1e30f, right = -1e30f, top = 1e30f, bottom = -1e30f;
    const D3DVIEWPORT9& vp = view.Viewport;
    for (float u : {u0, u1})
        for (float v : {v0, v1}) {
            const D3DXVECTOR4 q = p.At(u, v);
            const float sx = float(vp.X) + (q.x / q.w + 1.0f) * float(hx);
            const float sy = float(vp.Y) + (1.0f - q.y / q.w) * float(hy);
            left = std::min(left, sx), right = std::max(right, sx);
            top = std::min(top, sy), bottom = std::max(bottom, sy);
        }
    if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) ||
        !std::isfinite(bottom))
        return TBillboardClip::Whole;
    RECT r{LONG(vp.X), LONG(vp.Y), LONG(vp.X + vp.Width), LONG(vp.Y + vp.Height)};
    if (view.ScissorOn) {
        r.left = std::max(r.left, view.Scissor.left), r.top = std::max(r.top, view.Scissor.top);
        r.right = std::min(r.right, view.Scissor.right);
        r.bottom = std::min(r.bottom, view.Scissor.bottom);
    }
    const auto clampTo = [](float f, LONG a, LONG b) {
        return LONG(std::clamp<double>(f, double(a), double(b)));
    };
    out.left = clampTo(std::floor(left - kPixelMargin), r.left, r.right);
    out.right = clampTo(std::ceil(right + kPixelMargin), r.left, r.right);
    out.top = clampTo(std::floor(top - kPixelMargin), r.top, r.bottom);
    out.bottom = clampTo(std::ceil(bottom + kPixelMargin), r.top, r.bottom);
    if (out.left >= out.right || out.top >= out.bottom) return TBillboardClip::Nothing;
    return TBillboardClip::Rect;
}
