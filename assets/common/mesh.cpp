/*
 * Builds, moves, welds and measures indexed triangle meshes and turns them into X file text.
 * Positions, normals and uvs run in parallel and must stay equally long, which AddVertex sees to.
 * Closedness checks, position welding and smoothing all rest on PositionClasses, which tells them
 * which vertices share a place even when normals or uvs differ. It and WeldExact pack the mesh
 * into the D3DX layer's byte layout and let that layer weld. The steps that give corners differing
 * normals or uvs split vertices by adding copies, so vertex counts and indices held by a caller
 * can change.
 */
#include "assets/common/mesh.h"

#include "platform/d3dx/meshalgo.h"
#include "platform/d3dx/xfilemodel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

namespace assets {

namespace ma = d3dx::meshalgo;

std::uint32_t Mesh::AddVertex(Vec3 p, Vec3 n, Vec2 uv) {
    positions.push_back(p);
    normals.push_back(n);
    uvs.push_back(uv);
    return std::uint32_t(positions.size() - 1);
}

void Mesh::Append(const Mesh& other) {
    // Taken before the arrays grow: after 4 vertices, the other mesh's triangle (0, 1, 2) becomes
    // (4, 5, 6). The other mesh must not be this one, as its arrays are read while these grow.
    const auto base = std::uint32_t(positions.size());
    positions.insert(positions.end(), other.positions.begin(), other.positions.end());
    normals.insert(normals.end(), other.normals.begin(), other.normals.end());
    uvs.insert(uvs.end(), other.uvs.begin(), other.uvs.end());
    for (const Triangle& t : other.triangles)
        triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
}

Box3 Bounds(const Mesh& mesh) {
    Box3 b;
    if (mesh.positions.empty()) return b;
    b.min = b.max = mesh.positions[0];
    for (const Vec3& p : mesh.positions) {
        b.min = Min(b.min, p);
        b.max = Max(b.max, p);
    }
    return b;
}

void Translate(Mesh& mesh, Vec3 offset) {
    for (Vec3& p : mesh.positions) p += offset;
}

// Normals need no change, because an even, positive factor leaves directions alone.
void Scale(Mesh& mesh, float factor) {
    for (Vec3& p : mesh.positions) p = p * factor;
}

namespace {

// Sends normals through the same function as positions, which is right only for rotations and
// mirrorings about the origin. An uneven scale or an offset would spoil the normals.
template <class F>
void Turn(Mesh& mesh, F f) {
    for (Vec3& p : mesh.positions) p = f(p);
    for (Vec3& n : mesh.normals) n = f(n);
}

}  // namespace

void RotateY(Mesh& mesh, float a) {
    const float c = std::cos(a), s = std::sin(a);
    // Direct3D's yaw: x' = x cos + z sin, z' = -x sin + z cos.
    Turn(mesh, [&](Vec3 p) { return Vec3{p.x * c + p.z * s, p.y, -p.x * s + p.z * c}; });
}

// A positive angle turns +y toward +z: a quarter turn takes (0, 1, 0) to (0, 0, 1).
void RotateX(Mesh& mesh, float a) {
    const float c = std::cos(a), s = std::sin(a);
    Turn(mesh, [&](Vec3 p) { return Vec3{p.x, p.y * c - p.z * s, p.y * s + p.z * c}; });
}

// A positive angle turns +x toward +y: a quarter turn takes (1, 0, 0) to (0, 1, 0).
void RotateZ(Mesh& mesh, float a) {
    const float c = std::cos(a), s = std::sin(a);
    Turn(mesh, [&](Vec3 p) { return Vec3{p.x * c - p.y * s, p.x * s + p.y * c, p.z}; });
}

void MirrorX(Mesh& mesh) {
    Turn(mesh, [](Vec3 p) { return Vec3{-p.x, p.y, p.z}; });
    for (Triangle& t : mesh.triangles) std::swap(t[1], t[2]);
}

double SignedVolume(const Mesh& mesh) {
    double v = 0;
    for (const Triangle& t : mesh.triangles) {
        const Vec3 a = mesh.positions[t[0]], b = mesh.positions[t[1]], c = mesh.positions[t[2]];
        // Six times the signed volume of the tetrahedron from the origin to this face. The parts
        // outside the body cancel only when the surface is closed; for an open mesh the result
        // depends on where the origin lies.
        v += double(Dot(a, Cross(b, c)));
    }
    return v / 6.0;
}

// Welds a copy that holds nothing but positions and reads the classes from the rewritten indices:
// index i goes in as i and comes back as the vertex it merged into.
std::vector<std::uint32_t> PositionClasses(const Mesh& mesh, float tolerance) {
    const std::size_t n = mesh.positions.size();
    ma::CpuMesh cpu;
    cpu.layout.stride = 12;
    cpu.layout.parts.push_back({ma::Part::Position, 0, 12});
    cpu.vertices.resize(n * 12);
    // Relies on Vec3 being three packed floats, 12 bytes in all.
    if (n) std::memcpy(cpu.vertices.data(), mesh.positions.data(), n * 12);
    // The welder takes whole triangles, so the list is padded to a multiple of 3 with the last
    // vertex: 4 vertices give 0, 1, 2, 3, 3, 3. With no vertices the list is empty and n - 1 is
    // not evaluated.
    cpu.indices.resize((n + 2) / 3 * 3);
    for (std::size_t i = 0; i < cpu.indices.size(); ++i)
        cpu.indices[i] = std::uint32_t(std::min(i, n - 1));
    ma::WeldTolerances tol;
    tol.position = tolerance;
    // The vertices have to stay where they are, or the returned indices would no longer be numbers
    // in the caller's mesh.
    ma::WeldVertices(cpu, ma::weld::WeldAll | ma::weld::DoNotRemoveVertices, tol, nullptr);
    return {cpu.indices.begin(), cpu.indices.begin() + std::ptrdiff_t(n)};
}

Topology CheckTopology(const Mesh& mesh, float weldTolerance, float minArea) {
    Topology topo;
    const std::vector<std::uint32_t> cls = PositionClasses(mesh, weldTolerance);
    // Edge (low, high) -> uses in the direction low -> high and high -> low.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::pair<int, int>> edges;
    for (const Triangle& t : mesh.triangles) {
        // Edges are named by class, so faces that meet at a texture seam or a hard crease, with
        // separate vertices there, still count as joined.
        const std::uint32_t c[3] = {cls[t[0]], cls[t[1]], cls[t[2]]};
        const Vec3 n = Cross(mesh.positions[t[1]] - mesh.positions[t[0]],
                             mesh.positions[t[2]] - mesh.positions[t[0]]);
        // A degenerate face adds no edges, so the neighbours of a skipped sliver that still has
        // three distinct corners can show up as open edges.
        if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2] || 0.5f * Length(n) < minArea) {
            ++topo.degenerate;
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t a = c[k], b = c[(k + 1) % 3];
            // Neighbours wound alike run their shared edge in opposite directions: faces (0, 1, 2)
            // and (0, 2, 3) use edge 0-2 once each way, giving {1, 1}. A count of {2, 0} or {0, 2}
            // means one of them is flipped.
            auto& use = edges[{std::min(a, b), std::max(a, b)}];
            (a < b ? use.first : use.second)++;
        }
    }
    for (const auto& [key, use] : edges) {
        const int total = use.first + use.second;
        if (total == 1) ++topo.openEdges;
        if (total >= 3) ++topo.overusedEdges;
        if (total == 2 && use.first != 1) ++topo.flippedPairs;
    }
    return topo;
}

namespace {

// Packs each vertex into 32 bytes: position at 0, normal at 12, uv at 24. FromCpu reads the same
// offsets, so the two must change together.
ma::CpuMesh ToCpu(const Mesh& mesh) {
    ma::CpuMesh cpu;
    cpu.layout.stride = 32;
    cpu.layout.parts = {
        {ma::Part::Position, 0, 12}, {ma::Part::Normal, 12, 12}, {ma::Part::TexCoord, 24, 8}};
    const std::size_t n = mesh.positions.size();
    cpu.vertices.resize(n * 32);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t* v = cpu.vertices.data() + i * 32;
        std::memcpy(v, &mesh.positions[i], 12);
        std::memcpy(v + 12, &mesh.normals[i], 12);
        std::memcpy(v + 24, &mesh.uvs[i], 8);
    }
    for (const Triangle& t : mesh.triangles)
        cpu.indices.insert(cpu.indices.end(), t.begin(), t.end());
    cpu.attributes.assign(mesh.triangles.size(), 0);
    return cpu;
}

Mesh FromCpu(const ma::CpuMesh& cpu) {
    Mesh mesh;
    const std::size_t n = cpu.VertexCount();
    mesh.positions.resize(n);
    mesh.normals.resize(n);
    mesh.uvs.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* v = cpu.vertices.data() + i * 32;
        std::memcpy(&mesh.positions[i], v, 12);
        std::memcpy(&mesh.normals[i], v + 12, 12);
        std::memcpy(&mesh.uvs[i], v + 24, 8);
    }
    for (std::size_t f = 0; f < cpu.FaceCount(); ++f)
        mesh.triangles.push_back(
            {cpu.indices[f * 3], cpu.indices[f * 3 + 1], cpu.indices[f * 3 + 2]});
    return mesh;
}

}  // namespace

void WeldExact(Mesh& mesh) {
    ma::CpuMesh cpu = ToCpu(mesh);
    ma::WeldTolerances tol;
    tol.position = tol.normal = 0;
    tol.texcoord.fill(0);
    // Without DoNotRemoveVertices, unlike in PositionClasses, the vertex list may shrink; FromCpu
    // then rebuilds the mesh from whatever count comes back.
    ma::WeldVertices(cpu, 0, tol, nullptr);
    mesh = FromCpu(cpu);
}

void WeldPositions(Mesh& mesh, float tolerance) {
    const std::vector<std::uint32_t> cls = PositionClasses(mesh, tolerance);
    Mesh out;
    std::vector<std::uint32_t> index(mesh.positions.size(), 0);
    // Only the first vertex of a class gets a place in the new mesh. The other entries of index
    // stay 0 and mean nothing, so lookups must go through index[cls[i]].
    for (std::size_t i = 0; i < cls.size(); ++i)
        if (cls[i] == i) index[i] = out.AddVertex(mesh.positions[i], {}, mesh.uvs[i]);
    for (std::size_t i = 0; i < cls.size(); ++i) out.normals[index[cls[i]]] += mesh.normals[i];
    for (std::size_t i = 0; i < cls.size(); ++i) {
        Vec3& n = out.normals[index[cls[i]]];
        // Normalised once per class, after the sums are complete. Where opposite normals cancel
        // out, as on the two sides of a thin sheet, the first vertex's own normal is used.
        if (cls[i] == i) n = Length(n) > 1e-6f ? Normalize(n) : mesh.normals[i];
    }
    for (const Triangle& t : mesh.triangles) {
        const Triangle w{index[cls[t[0]]], index[cls[t[1]]], index[cls[t[2]]]};
        if (w[0] != w[1] && w[1] != w[2] && w[0] != w[2]) out.triangles.push_back(w);
    }
    // A face that its corners' normals face away from (a sliver folded in a
    // crevice, which had corners of its own) goes: its shortest edge
    // collapses where the surface stays closed.
    for (int round = 0; round < 64; ++round) {
        std::vector<std::vector<std::uint32_t>> around(out.positions.size());
        for (std::uint32_t f = 0; f < out.triangles.size(); ++f)
            for (std::uint32_t v : out.triangles[f]) around[v].push_back(f);
        auto neighbours = [&](std::uint32_t v) {
            std::vector<std::uint32_t> list;
            for (std::uint32_t f : around[v])
                for (std::uint32_t w : out.triangles[f])
                    if (w != v) list.push_back(w);
            std::sort(list.begin(), list.end());
            list.erase(std::unique(list.begin(), list.end()), list.end());
            return list;
        };
        bool collapsed = false;
        for (Triangle& t : out.triangles) {
            const Vec3 n = Cross(out.positions[t[1]] - out.positions[t[0]],
                                 out.positions[t[2]] - out.positions[t[0]]);
            // Faces whose normal agrees with their corners stay. A face without area gives 0 and
            // is treated as folded too.
            if (Dot(n, out.normals[t[0]] + out.normals[t[1]] + out.normals[t[2]]) > 0) continue;
            int order[3] = {0, 1, 2};
            auto length = [&](int e) {
                return Length(out.positions[t[(e + 1) % 3]] - out.positions[t[e]]);
            };
            // Shortest edge first, so that the surface moves as little as possible. Edge e runs
            // from corner e to corner e + 1.
            std::sort(order, order + 3, [&](int x, int y) { return length(x) < length(y); });
            for (int k : order) {
                const std::uint32_t a = t[k], b = t[(k + 1) % 3];
                const std::vector<std::uint32_t> na = neighbours(a), nb = neighbours(b);
                std::size_t common = 0;
                for (std::uint32_t w : na) common += std::binary_search(nb.begin(), nb.end(), w);
                // On a closed surface the ends of an edge share exactly the two corners opposite
                // it. A further shared neighbour would leave an edge with more than two faces
                // after the collapse, and fewer means the surface is open here.
                if (common != 2) continue;
                // Vertex b merges into a at the midpoint. Its entry stays in the arrays, used by
                // no face, so that no other index has to shift. The indices a and b are copies,
                // since the loop below rewrites t itself.
                out.positions[a] = (out.positions[a] + out.positions[b]) * 0.5f;
                out.normals[a] = Normalize(out.normals[a] + out.normals[b]);
                for (std::uint32_t f : around[b])
                    for (std::uint32_t& v : out.triangles[f])
                        if (v == b) v = a;
                collapsed = true;
                break;
            }
            if (collapsed) break;  // the faces around have changed
        }
        // The faces on the collapsed edge now name a twice and go.
        std::erase_if(out.triangles, [](const Triangle& t) {
            return t[0] == t[1] || t[1] == t[2] || t[0] == t[2];
        });
        if (!collapsed) break;
    }
    mesh = std::move(out);
}

void FoldSeamU(Mesh& mesh) {
    for (Vec2& uv : mesh.uvs) {
        // Taking the fraction first also handles u past 1 from WrapCylindricalUV: 1.1 and 0.9 both
        // fold to 0.1, while 0.25 stays.
        const float f = uv.x - std::floor(uv.x);
        uv.x = std::min(f, 1 - f);
    }
}

void SmoothNormals(Mesh& mesh, float creaseAngle, float weldTolerance) {
    const std::vector<std::uint32_t> cls = PositionClasses(mesh, weldTolerance);
    const std::size_t nf = mesh.triangles.size();
    std::vector<Vec3> faceNormal(nf);
    // Faces are listed by class rather than by vertex, so smoothing reaches across texture seams
    // where vertices are doubled.
    std::vector<std::vector<std::pair<std::uint32_t, int>>> around(mesh.positions.size());
    for (std::size_t f = 0; f < nf; ++f) {
        const Triangle& t = mesh.triangles[f];
        faceNormal[f] = Normalize(Cross(mesh.positions[t[1]] - mesh.positions[t[0]],
                                        mesh.positions[t[2]] - mesh.positions[t[0]]));
        for (int k = 0; k < 3; ++k) around[cls[t[k]]].push_back({std::uint32_t(f), k});
    }
    // The weight keeps the way a flat side is cut from mattering: two triangles with 45 degrees
    // each at a corner count as much as one with 90.
    auto cornerAngle = [&](std::uint32_t f, int k) {
        const Triangle& t = mesh.triangles[f];
        const Vec3 p = mesh.positions[t[k]];
        const Vec3 a = Normalize(mesh.positions[t[(k + 1) % 3]] - p);
        const Vec3 b = Normalize(mesh.positions[t[(k + 2) % 3]] - p);
        // Rounding can take the dot product slightly past 1, where acos would give NaN.
        return std::acos(Clamp(Dot(a, b), -1, 1));
    };
    const float cosCrease = std::cos(creaseAngle);
    Mesh out;
    std::map<std::tuple<std::uint32_t, float, float, float>, std::uint32_t> made;
    out.triangles.resize(nf);
    for (std::size_t f = 0; f < nf; ++f) {
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t v = mesh.triangles[f][k];
            Vec3 sum{};
            // Compares cosines, which grow as angles shrink, so >= keeps the faces within the
            // crease angle. They are measured against this face and not against each other, so
            // corners at one place can end up with different sums.
            for (const auto& [g, corner] : around[cls[v]])
                if (Dot(faceNormal[g], faceNormal[f]) >= cosCrease)
                    sum += faceNormal[g] * cornerAngle(g, corner);
            Vec3 n = Normalize(sum);
            // Faces that cancel out leave no direction, so the corner takes its own face's normal.
            if (Length(n) == 0) n = faceNormal[f];
            // Round so that corners that agree share one vertex.
            auto q = [](float x) { return std::round(x * 1e5f) / 1e5f; };
            // The key holds the vertex, not its class, so vertices with different uvs stay apart
            // even when their normals agree. Vertices that no triangle uses do not reach the new
            // mesh.
            auto key = std::make_tuple(v, q(n.x), q(n.y), q(n.z));
            auto it = made.find(key);
            if (it == made.end())
                it = made.emplace(key, out.AddVertex(mesh.positions[v], n, mesh.uvs[v])).first;
            out.triangles[f][k] = it->second;
        }
    }
    mesh = std::move(out);
}

void WrapCylindricalUV(Mesh& mesh, const std::function<float(Vec3)>& vOf) {
    const std::size_t n = mesh.positions.size();
    std::vector<float> u(n);
    std::vector<bool> onAxis(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3 p = mesh.positions[i];
        // On the axis the angle has no meaning, so such a vertex takes its u from the face it
        // belongs to.
        onAxis[i] = std::hypot(p.x, p.z) < 1e-6f;
        // Measured from +z toward +x: +z gives 0, +x gives 0.25, and -x gives -0.25, which becomes
        // 0.75.
        float a = std::atan2(p.x, p.z) / (2 * kPi);
        if (a < 0) a += 1;
        u[i] = a;
    }
    std::map<std::pair<std::uint32_t, float>, std::uint32_t> copies;
    std::vector<Triangle> tris = mesh.triangles;
    Mesh& m = mesh;
    for (Triangle& t : tris) {
        float cu[3];
        // Both start outside the range of u, so a face with all its corners on the axis ends with
        // hi below lo and does not count as crossing.
        float lo = 2, hi = -1;
        for (int k = 0; k < 3; ++k) {
            cu[k] = u[t[k]];
            if (!onAxis[t[k]]) lo = std::min(lo, cu[k]), hi = std::max(hi, cu[k]);
        }
        // Takes it that no face spans more than half a turn. Corners at 0.9, 0.95 and 0.05 spread
        // over 0.9, so the face crosses the seam and 0.05 becomes 1.05.
        const bool crosses = hi - lo > 0.5f;
        float sum = 0;
        int count = 0;
        for (int k = 0; k < 3; ++k) {
            if (onAxis[t[k]]) continue;
            if (crosses && cu[k] < 0.5f) cu[k] += 1;
            sum += cu[k];
            ++count;
        }
        // A pole corner gets the mean of the others, so 0.2 and 0.3 give 0.25 and the picture does
        // not shear toward the tip.
        for (int k = 0; k < 3; ++k)
            if (onAxis[t[k]]) cu[k] = count ? sum / float(count) : 0.5f;
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t v = t[k];
            const float want = cu[k];
            // Exact comparison works, as want is u[v] itself unless it was shifted. Shifted and
            // axis corners get a copy per distinct u, shared by the faces that agree; an axis
            // vertex's original is then left without a face. Copies lie past the end of u and
            // onAxis, but each triangle is read before its corners are replaced.
            if (!onAxis[v] && want == u[v]) {
                m.uvs[v] = {want, vOf(m.positions[v])};
                continue;
            }
            auto key = std::make_pair(v, want);
            auto it = copies.find(key);
            if (it == copies.end())
                it = copies
                         .emplace(key, m.AddVertex(m.positions[v], m.normals[v],
                                                   {want, vOf(m.positions[v])}))
                         .first;
            t[k] = it->second;
        }
    }
    mesh.triangles = std::move(tris);
}

std::string ToXFile(const Mesh& mesh, const std::string& name, const XMaterial& material) {
    return ToXFile(mesh, name, std::vector<XMaterial>{material},
                   std::vector<std::uint32_t>(mesh.triangles.size(), 0));
}

std::string ToXFile(const Mesh& mesh, const std::string& name,
                    const std::vector<XMaterial>& materials,
                    const std::vector<std::uint32_t>& faceMaterial) {
    namespace xf = d3dx::xfile;
    xf::XMeshData x;
    x.name = name;
    using PosKey = std::tuple<float, float, float, float, float>;
    using NormalKey = std::tuple<float, float, float>;
    std::map<PosKey, std::uint32_t> posIndex;
    std::map<NormalKey, std::uint32_t> normalIndex;
    std::vector<std::uint32_t> vertexPos(mesh.positions.size()),
        vertexNormal(mesh.positions.size());
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        const Vec3 p = mesh.positions[i];
        const Vec2 t = mesh.uvs[i];
        // The index offered is the size before the push, so it holds only because a new key is
        // followed at once by its entry. Positions and texcoords grow together and share that
        // index.
        auto [pit, newPos] =
            posIndex.emplace(PosKey{p.x, p.y, p.z, t.x, t.y}, std::uint32_t(x.positions.size()));
        if (newPos) {
            x.positions.push_back({p.x, p.y, p.z});
            x.texcoords.push_back({t.x, t.y});
        }
        vertexPos[i] = pit->second;
        const Vec3 n = mesh.normals[i];
        // Normals have their own index, so a hard corner with three normals but one uv is written
        // as one position and three normals.
        auto [nit, newNormal] =
            normalIndex.emplace(NormalKey{n.x, n.y, n.z}, std::uint32_t(x.normals.size()));
        if (newNormal) x.normals.push_back({n.x, n.y, n.z});
        vertexNormal[i] = nit->second;
    }
    for (const Triangle& t : mesh.triangles) {
        x.faces.push_back({vertexPos[t[0]], vertexPos[t[1]], vertexPos[t[2]]});
        x.normalFaces.push_back({vertexNormal[t[0]], vertexNormal[t[1]], vertexNormal[t[2]]});
    }
    for (const XMaterial& material : materials) {
        xf::XMaterialData m;
        m.diffuse = {material.diffuse.x, material.diffuse.y, material.diffuse.z, material.alpha};
        m.power = material.power;
        m.specular = {material.specular.x, material.specular.y, material.specular.z};
        m.emissive = {material.emissive.x, material.emissive.y, material.emissive.z};
        m.textureFile = material.texture;
        x.materials.push_back(m);
    }
    x.faceMaterials.resize(x.faces.size());
    for (std::size_t f = 0; f < x.faces.size(); ++f)
        x.faceMaterials[f] =
            f < faceMaterial.size() && faceMaterial[f] < materials.size() ? faceMaterial[f] : 0;
    return xf::WriteMeshFile(x, false);
}

void BoxProjectUV(Mesh& mesh, float uvSize) {
    std::map<std::pair<std::uint32_t, int>, std::uint32_t> copies;
    const std::size_t originals = mesh.positions.size();
    // -1 marks a vertex no face has claimed yet. Copies need no entry, since a triangle's corners
    // are looked up before they are replaced and no triangle is visited twice.
    std::vector<int> sideOf(originals, -1);
    // Side 2 axis + (1 when the face looks the negative way). Each picture
    // lies as seen from outside with v down, so that the shaders' binormal,
    // cross(normal, tangent), runs along +v on every side.
    auto project = [&](Vec3 p, int side) {
        // For the +x side with uvSize 2, the point (5, 2, 3) gives (1.5, -1). The sign k turns u
        // round on the opposite side, or v for top and bottom, so neither is seen mirrored.
        const float k = side % 2 ? -1.0f : 1.0f;
        switch (side / 2) {
            case 0:
                return Vec2{k * p.z / uvSize, -p.y / uvSize};
            case 1:
                return Vec2{p.x / uvSize, -k * p.z / uvSize};
            default:
                return Vec2{-k * p.x / uvSize, -p.y / uvSize};
        }
    };
    for (Triangle& t : mesh.triangles) {
        const Vec3 n = Cross(mesh.positions[t[1]] - mesh.positions[t[0]],
                             mesh.positions[t[2]] - mesh.positions[t[0]]);
        const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
        // Ties go to y first, then x, so a face sloping at exactly 45 degrees between x and y is
        // projected from above or below.
        const int axis = ay >= ax && ay >= az ? 1 : (ax >= az ? 0 : 2);
        const int side = 2 * axis + ((axis == 0 ? n.x : axis == 1 ? n.y : n.z) < 0 ? 1 : 0);
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t v = t[k];
            // The first face to use a vertex settles its side, and later faces of that side share
            // it. A face of another side takes a copy, one per vertex and side. AddVertex grows
            // the vertex arrays but not the triangles, so t stays valid.
            if (sideOf[v] < 0 || sideOf[v] == side) {
                sideOf[v] = side;
                mesh.uvs[v] = project(mesh.positions[v], side);
                continue;
            }
            auto key = std::make_pair(v, side);
            auto it = copies.find(key);
            if (it == copies.end())
                it = copies
                         .emplace(key, mesh.AddVertex(mesh.positions[v], mesh.normals[v],
                                                      project(mesh.positions[v], side)))
                         .first;
            t[k] = it->second;
        }
    }
}

}  // namespace assets
