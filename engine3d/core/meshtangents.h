// Tangents of a normal-mapped D3DX mesh (vertex layout as ComputeTangents
// expects: position, normal, u v at 28, tangent at 36).
#pragma once

#include "engine3d/core/global.h"
#include "platform/d3d9/d3d9types.h"

struct ID3DXMesh;

// The 52-byte normal-mapping vertex of the X meshes' tangent copies and the
// MD2 meshes: position, normal, colour, u v, tangent (x, y, z, w).
inline const D3DVERTEXELEMENT9 TangentVertexElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    {0, 28, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 36, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
    D3DDECL_END(),
};

// Locks both buffers, fills the tangents and the three arrays, unlocks.
// False for a null mesh or a failed lock (what was locked is unlocked).
bool ComputeMeshTangents(ID3DXMesh* mesh, TVectorarray& normals, TVectorarray& tangents,
                         TVectorarray& binormals);
