// The engine's helpers on meshes: cleaning (back faces, welding,
// optimisation and simplification in one go), the ray test and scaling.
// A helper that replaces the mesh releases the old one.
#pragma once

#include <cstdint>

#include "platform/d3dx/d3dx9mesh.h"

// Flag values of CleanMesh: weld vertices that only partly match, or weld
// all vertices at one place.
constexpr std::uint16_t kCleanWeldPartial = 2;
constexpr std::uint16_t kCleanWeldAll = 4;

// Nothing for a null mesh. Quality (clamped to 0.1 .. 1) below 1 simplifies
// the cleaned mesh to that share of its vertices. A step that fails leaves
// the last good mesh.
void CleanMesh(ID3DXMesh*& mesh, std::uint16_t flags, float quality);

// 0 when the ray hits the mesh (hit, u, v and distance filled), else -1
// with hit false. The face is not reported.
std::int32_t IntersectMesh(ID3DXMesh* mesh, const D3DXVECTOR3& rayPos, const D3DXVECTOR3& rayDir, bool& hit,
                           float& u, float& v, float& distance);

// Scales every vertex position (the first three floats of each vertex) by s;
// normals stay as they are. False for a null mesh or a failed lock.
bool ScaleMesh(ID3DXMesh* mesh, const D3DXVECTOR3& s);
