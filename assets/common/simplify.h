// Thinning of a closed triangle mesh by quadric edge collapses: the cheapest
// edge first, its vertex moved to the point on the edge of least squared
// distance to the planes of the faces it stands for. Collapses that would
// tear the surface (the link condition), make a face vanish or fold one over
// are refused, so a closed manifold stays one.
#pragma once

#include "assets/common/mesh.h"

namespace assets {

// Welds by position and collapses edges until at most targetTriangles remain
// (or no collapse is allowed). Normals and texture coordinates are not kept:
// the caller gives the result its own.
void Simplify(Mesh& mesh, std::size_t targetTriangles);

}  // namespace assets
