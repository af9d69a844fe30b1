// Whether a shadow volume's face surely gives no fragment within one draw's
// scissor that can change a count that is seen, so that the draw can leave
// it out: every shadow pixel stays the same, and the driver neither shades
// its corners nor clips, sets up and bins it.
#pragma once

#include "platform/base/d3dxmath.h"
#include "platform/d3d9/d3d9types.h"

#include <cstddef>

class TScissorFaces {
public:
    // For draws through ViewProjection into Viewport under Scissor.
    TScissorFaces(const D3DXMATRIX& viewProjection, const D3DVIEWPORT9& viewport, const RECT& scissor);
    // True only when the triangle of the three world points gives no
    // fragment: it lies wholly beyond a side of the scissor (or the view) by
    // a pixel, wherever its corners lie towards the eye; or no pixel centre
    // within the scissor lies within the device's rounding of its part
    // before the eye.
    bool Misses(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c) const;
    // The same for a convex polygon of world points: a face's part where
    // its fragments can pass the depth test (inside the box of the
    // receivers and the eye), its other fragments failing it or lying over
    // the cleared background, which no count darkens.
    bool Misses(const D3DXVECTOR3* points, std::size_t count) const;
    // The same, only the centres inside Rects counting (the tiles where the
    // part can lie before the opaque surfaces: elsewhere its fragments fail
    // the depth test).
    bool Misses(const D3DXVECTOR3* points, std::size_t count, const RECT* rects, std::size_t rectCount) const;

private:
    D3DXMATRIX M;
    D3DVIEWPORT9 V;
    RECT Area{};   // the scissor within the viewport
    bool Empty = false;
    // The clip-space half-spaces beyond each side of Area by a pixel.
    double A[4]{}, B[4]{}, C[4]{};
};
