/*
 * Computes a studio reflection per cube-map direction: a vertical gradient gives the backdrop,
 * then each light box adds its light on top, and the sum is clamped to 8 bits.
 */
#include "assets/textures/studio.h"

#include "assets/common/imagetools.h"

#include <algorithm>
#include <cmath>

namespace textures {

using assets::Vec3;

std::array<QImage, 6> StudioFaces(const Studio& s, int size) {
    return assets::RenderCubeFaces(size, [&](Vec3 d) {
        // The room: floor below, a soft horizon, the backdrop brightening upward.
        Vec3 c;
        // Both branches give the plain horizon colour at d.y = 0, so no edge shows there.
        if (d.y < 0)
            c = assets::Lerp(s.horizon, s.floor, assets::Smoothstep(0.0f, 0.35f, -d.y));
        else
            c = assets::Lerp(
                assets::Lerp(s.horizon, s.wallLow, assets::Smoothstep(0.0f, 0.12f, d.y)),
                s.wallHigh, assets::Smoothstep(0.1f, 0.9f, d.y));
        for (const LightBox& b : s.boxes) {
            const float az = b.azimuth * assets::kPi / 180, el = b.elevation * assets::kPi / 180;
            const Vec3 centre{std::sin(az) * std::cos(el), std::sin(el),
                              std::cos(az) * std::cos(el)};
            // Horizontal whatever the elevation, so a box never rolls and a box straight overhead
            // still has a defined axis.
            const Vec3 right = assets::Normalize(Vec3{std::cos(az), 0, -std::sin(az)});
            const Vec3 up = assets::Cross(centre, right);
            const float facing = assets::Dot(d, centre);
            // Behind the box the division below would, through fabs, show a mirrored second box;
            // near 0 it would blow up.
            if (facing <= 0.05f) continue;
            const float x = std::fabs(assets::Dot(d, right) / facing) / b.width;
            const float y = std::fabs(assets::Dot(d, up) / facing) / b.height;
            const float k = s.softness;
            // x and y are 1 at the box's edge; softness 0.08 fades from 0.92 to 1.08.
            const float inside = (1 - assets::Smoothstep(1 - k, 1 + k, x)) *
                                 (1 - assets::Smoothstep(1 - k, 1 + k, y));
            // A little brighter in the middle, as a diffuser is.
            const float glow = inside * (0.85f + 0.15f * (1 - std::min(1.0f, x * x + y * y)));
            c += b.colour * (b.intensity * glow);
        }
        auto q = [](float v) { return int(std::lround(assets::Clamp(v, 0, 1) * 255)); };
        return qRgba(q(c.x), q(c.y), q(c.z), 255);
    });
}

}  // namespace textures
