// What the game and its stencil shadows need of a generated X model, read
// back through the D3DX layer: normals and texture coordinates, every edge of
// the position-welded mesh used by exactly two faces in opposite directions,
// no degenerate face, a positive volume (wound outward) and vertex normals
// that lean the way the faces do.
#pragma once

#include "platform/d3dx/imagedecode.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace assettest {

using V3 = std::array<float, 3>;

struct XModelCheck {
    bool read = false;  // parsed, read and flattened
    std::string error;
    bool hasNormals = false, hasTexCoords = false;
    std::vector<V3> positions;           // the flattened vertices
    std::vector<std::uint32_t> indices;  // three a face
    V3 lo{}, hi{};                       // their bounds
    int degenerate = 0;                  // faces without area or with two welded corners
    int badEdges = 0;                    // edges not used once each way
    int against = 0;  // faces whose vertex normals point against them (slivers far
                      // below a pixel, folded where corners are shared, aside)
    int sharedPositions = 0;             // vertices at the place of an earlier one
    double volume = 0;
    double agreement = 0;  // area-weighted cosine of face and vertex normals
};

// Reads the X text and checks it; tolerances scale with the model's size.
XModelCheck CheckXModel(const QByteArray& bytes);

// Edges of the model's own indices not used once each way after the game's
// cleaning and simplification to `detail` of its vertices (CleanMesh), as
// the shadow volumes then walk them.
int BadEdgesAtDetail(const XModelCheck& m, float detail);

// The distances along the ray from `from` in direction `dir` at which it
// crosses the model's faces, nearest first.
std::vector<float> Crossings(const XModelCheck& m, V3 from, V3 dir);

// A file's bytes, empty when it cannot be read.
QByteArray ReadAll(const std::string& path);

// Runs a generator's category into `dir` (quietly); true on exit code 0.
bool RunCategory(const std::string& generator, const std::string& category,
                 const std::string& manifest, const std::string& dir);

// How far a picture steps where it meets itself: the mean colour step
// across the seam against the largest mean step between two neighbouring
// columns (or rows) inside, such as a groove between plates; at most about 1
// for a picture that tiles, far more for one that does not.
float SeamStep(const d3dx::PixelImage& p, bool horizontal);

}  // namespace assettest
