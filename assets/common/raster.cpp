/*
 * Sets up an orthographic view and rasterizes meshes into one sample per pixel. Draw projects each
 * vertex into pixels plus a depth along the view's toward axis, then walks each triangle's
 * bounding box and blends position, normal and uv by barycentric weights. The buffer keeps its
 * depths between calls, so several meshes can be drawn in turn and hide one another.
 */
#include "assets/common/raster.h"

#include <algorithm>
#include <cmath>

namespace assets {

RasterView RasterView::Orbit(Vec3 centre, float yaw, float pitch, float upp, int w, int h) {
    RasterView v;
    v.centre = centre;
    // Seen from the front (-z) at yaw 0; yaw turns the viewer about y.
    const Vec3 toward{-std::sin(yaw) * std::cos(pitch), std::sin(pitch),
                      -std::cos(yaw) * std::cos(pitch)};
    v.toward = toward;
    // At yaw 0 and pitch 0 toward is (0, 0, -1) and right comes out as (1, 0, 0). Pitch must stay
    // short of straight up or down, where toward is parallel to y and the cross product has no
    // direction.
    v.right = Normalize(Cross(toward, Vec3{0, 1, 0}));
    v.up = Normalize(Cross(v.right, toward));
    v.unitsPerPixel = upp;
    v.width = w;
    v.height = h;
    return v;
}

RasterBuffer::RasterBuffer(const RasterView& view)
    : view_(view), samples_(std::size_t(view.width) * std::size_t(view.height)) {}

void RasterBuffer::Draw(const Mesh& mesh, std::uint32_t tag) {
    const Vec3 toward = view_.Toward();
    const float scale = 1 / view_.unitsPerPixel;
    std::vector<Vec3> screen(mesh.positions.size());
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        const Vec3 d = mesh.positions[i] - view_.centre;
        // Pixel y grows downward, hence the minus. With width 64 and 0.5 units per pixel, a point
        // 3 units to the right lands at x = 32 + 6 = 38.
        screen[i] = {float(view_.width) / 2 + Dot(d, view_.right) * scale,
                     float(view_.height) / 2 - Dot(d, view_.up) * scale, Dot(d, toward)};
    }
    for (const Triangle& t : mesh.triangles) {
        const Vec3 a = screen[t[0]], b = screen[t[1]], c = screen[t[2]];
        const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        if (std::fabs(area) < 1e-12f) continue;
        const int x0 = std::max(0, int(std::floor(std::min({a.x, b.x, c.x}))));
        const int x1 = std::min(view_.width - 1, int(std::ceil(std::max({a.x, b.x, c.x}))));
        const int y0 = std::max(0, int(std::floor(std::min({a.y, b.y, c.y}))));
        const int y1 = std::min(view_.height - 1, int(std::ceil(std::max({a.y, b.y, c.y}))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const float px = float(x) + 0.5f, py = float(y) + 0.5f;
                // Dividing by the signed area makes the weights positive inside for either
                // winding, so back faces are drawn too.
                float w0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
                float w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
                float w2 = 1 - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                const float depth = w0 * a.z + w1 * b.z + w2 * c.z;
                RasterSample& s =
                    samples_[std::size_t(y) * std::size_t(view_.width) + std::size_t(x)];
                // On equal depth the sample drawn first stays.
                if (s.hit && depth <= s.depth) continue;
                s.hit = true;
                s.depth = depth;
                s.tag = tag;
                s.position = mesh.positions[t[0]] * w0 + mesh.positions[t[1]] * w1 +
                             mesh.positions[t[2]] * w2;
                s.normal = Normalize(mesh.normals[t[0]] * w0 + mesh.normals[t[1]] * w1 +
                                     mesh.normals[t[2]] * w2);
                s.uv = mesh.uvs[t[0]] * w0 + mesh.uvs[t[1]] * w1 + mesh.uvs[t[2]] * w2;
            }
    }
}

}  // namespace assets
