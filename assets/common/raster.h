// A small orthographic software rasterizer: meshes into a buffer of surface
// samples (position, normal, texture coordinates, the nearest surface per
// pixel), which a generator then shades as it likes. Used for pictures drawn
// from models (the 2D piece sheets) and for previews of models.
#pragma once

#include "assets/common/mesh.h"

#include <cstdint>
#include <vector>

namespace assets {

struct RasterView {
    Vec3 centre{};          // model point at the picture's centre
    Vec3 right{1, 0, 0};    // picture x in model space (unit)
    Vec3 up{0, 1, 0};       // picture y, upward (unit, perpendicular to right)
    Vec3 toward{0, 0, -1};  // from the model toward the viewer
    float unitsPerPixel = 1;
    int width = 64, height = 64;

    Vec3 Toward() const { return toward; }
    // A view from the front (-z) turned by yaw about y and looking down by
    // pitch (radians), with +x to the right as Direct3D's left-handed view
    // shows it.
    static RasterView Orbit(Vec3 centre, float yaw, float pitch, float unitsPerPixel, int width,
                            int height);
};

struct RasterSample {
    bool hit = false;
    float depth = -1e30f;  // larger is nearer
    Vec3 position{}, normal{};
    Vec2 uv{};
    std::uint32_t tag = 0;  // given per mesh
};

class RasterBuffer {
public:
    explicit RasterBuffer(const RasterView& view);
    // Draws the mesh's triangles into the buffer, nearest surface winning.
    void Draw(const Mesh& mesh, std::uint32_t tag = 0);
    const RasterSample& At(int x, int y) const {
        return samples_[std::size_t(y) * std::size_t(view_.width) + std::size_t(x)];
    }
    const RasterView& View() const { return view_; }

private:
    RasterView view_;
    std::vector<RasterSample> samples_;
};

}  // namespace assets
