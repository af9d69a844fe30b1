// Tangents of a normal-mapped D3DX mesh (vertex layout as ComputeTangents
// expects: position, normal, u v at 28, tangent at 36).
#pragma once

#include "engine3d/core/global.h"

struct ID3DXMesh;

// Locks both buffers, fills the tangents and the three arrays, unlocks.
// False for a null mesh or a failed lock (what was locked is unlocked).
bool ComputeMeshTangents(ID3DXMesh* mesh, TVectorarray& normals, TVectorarray& tangents,
                         TVectorarray& binormals);
