// What the stencil volume pass knows of a frame: the box that holds every
// surface a shadow can fall on, the camera and the part of the screen those
// surfaces cover; and the screen bounds of points and boxes it measures with.
#pragma once

#include "engine3d/core/global.h"
#include "platform/d3d9/d3d9types.h"

#include <cstdint>
#include <vector>

class TOccluderDepth;

struct TShadowView {
    bool Active = false;   // while the volumes are drawn
    bool Bounded = false;  // Receivers holds every surface the scene passes drew
    TBoundingBox Receivers{};
    // Boxes inside Receivers that together hold every surface drawn (an
    // object's cells or its box), and a hash of them; empty when not bounded.
    std::vector<TBoundingBox> Leaves;
    std::uint64_t LeavesKey = 0;
    // Opaque surfaces' depth: what lies wholly behind it holds no stored
    // surface (null when not known); DepthKey changes with it.
    const TOccluderDepth* Depth = nullptr;
    std::uint64_t DepthKey = 0;
    D3DXMATRIX ViewProjection;
    TD3DVector Eye{};  // the camera's position, world space
    D3DVIEWPORT9 Viewport{};
    RECT Area{0, 0, 0, 0};  // the receivers on screen (the viewport when not bounded)
};

// The screen bounds, in viewport pixels, of points and boxes seen through a
// view-projection matrix. What lies behind a plane just before the eye is
// left out of a box; depth clamping draws all that lies in front of the eye,
// also before the near plane.
class TScreenBounds {
public:
    TScreenBounds(const D3DXMATRIX& viewProjection, const D3DVIEWPORT9& viewport);
    // False, adding nothing, for a point behind that plane.
    bool AddPoint(const TD3DVector& p);
    void AddBox(const TBoundingBox& b);
    void AddAll();
    // The bounds with a pixel's margin, within the viewport; false when empty.
    bool Rect(RECT& r) const;

private:
    struct TClip {
        double X, Y, W;
    };
    TClip ToClip(double x, double y, double z) const;
    void Add(const TClip& p);
    D3DXMATRIX M;
    D3DVIEWPORT9 V;
    double MinX = 1e300, MinY = 1e300, MaxX = -1e300, MaxY = -1e300;
};

// The common part of two rectangles; false when it is empty.
bool IntersectRects(const RECT& a, const RECT& b, RECT& out);
