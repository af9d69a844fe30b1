/*
 * Builds and reworks indexed triangle meshes in CPU memory, from box and sphere generation to
 * adjacency, ordering, welding, simplification, bounds, ray hits and normals. The mesh routines
 * share one form: vertex bytes read through the layout's stride, three indices per face and one
 * attribute per face. Adjacency and welding both start from PositionClasses, which groups vertices
 * lying close together. Optimize and WeldVertices report remaps from new number to old, and
 * SimplifyToVertexCount ends in Optimize to drop vertices it no longer uses. Except in the ray and
 * normal routines, which skip bad faces, indices must be below the vertex count.
 */
#include "platform/d3dx/meshalgo.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <queue>
#include <unordered_map>

namespace d3dx::meshalgo {

namespace {

constexpr float kPi = 3.14159265358979323846f;

Vec3 Sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 Add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float Length(const Vec3& a) { return std::sqrt(Dot(a, a)); }
// A vector of zero length comes back unchanged instead of being divided by zero. Callers rely on
// this: a face without area then adds a zero plane in SimplifyToVertexCount, and an unreferenced
// vertex gets a zero normal in ComputeNormals.
Vec3 Normalized(const Vec3& a) {
    float l = Length(a);
    return l > 0 ? Vec3{a[0] / l, a[1] / l, a[2] / l} : a;
}

// Appends one vertex as six packed floats, 24 bytes. This must agree with PositionNormalLayout, so
// a mesh filled through here needs that layout.
void PushVertex(CpuMesh& m, const Vec3& p, const Vec3& n) {
    float v[6] = {p[0], p[1], p[2], n[0], n[1], n[2]};
    const auto* b = reinterpret_cast<const std::uint8_t*>(v);
    m.vertices.insert(m.vertices.end(), b, b + 24);
}

// Classes of coincident positions: rep[v] is the smallest vertex within
// epsilon of v along a chain sorted by x.
std::vector<std::uint32_t> PositionClasses(const CpuMesh& mesh, float epsilon) {
    std::size_t n = mesh.VertexCount();
    std::vector<std::uint32_t> order(n), rep(n);
    std::iota(order.begin(), order.end(), 0u);
    std::vector<Vec3> pos(n);
    for (std::size_t i = 0; i < n; ++i) pos[i] = mesh.Position(i);
    // Sorting by x lets the pair search stop early; ties fall back to the vertex number so that
    // the order is fully determined.
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return pos[a][0] < pos[b][0] || (pos[a][0] == pos[b][0] && a < b);
    });
    // Union-find over close pairs.
    std::vector<std::uint32_t> parent(n);
    std::iota(parent.begin(), parent.end(), 0u);
    // Walks to the root of x and halves the path on the way, pointing visited nodes at their
    // grandparents so that later lookups are shorter.
    auto find = [&](std::uint32_t x) {
        while (parent[x] != x) x = parent[x] = parent[parent[x]];
        return x;
    };
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t a = order[i];
        for (std::size_t j = i + 1; j < n; ++j) {
            std::uint32_t b = order[j];
            // Later entries have an x at least as large, so none of them can be close to a either.
            // With a negative epsilon this stops at once and every vertex stays in a class of its
            // own.
            if (pos[b][0] - pos[a][0] > epsilon) break;
            // Closeness is tested per axis, not by distance, and it chains: with epsilon 0.1,
            // points at x = 0, 0.08 and 0.16 form one class although the ends are 0.16 apart.
            if (std::fabs(pos[a][1] - pos[b][1]) <= epsilon && std::fabs(pos[a][2] - pos[b][2]) <= epsilon) {
                std::uint32_t ra = find(a), rb = find(b);
                // The smaller root wins, so the root of a class is its lowest vertex number.
                // WeldVertices depends on this when it lists members in ascending order under
                // their root.
                if (ra != rb) parent[std::max(ra, rb)] = std::min(ra, rb);
            }
        }
    }
    for (std::size_t i = 0; i < n; ++i) rep[i] = find(std::uint32_t(i));
    return rep;
}

}  // namespace

// The result points into parts, so it is valid only as long as that container is left unchanged;
// null means the layout has no such part.
const VertexPart* VertexLayout::Find(Part p, std::uint8_t index) const {
    for (const auto& part : parts)
        if (part.part == p && part.index == index) return &part;
    return nullptr;
}

VertexLayout PositionNormalLayout() {
    VertexLayout l;
    l.stride = 24;
    l.parts = {{Part::Position, 0, 12, false, 0}, {Part::Normal, 12, 12, false, 0}};
    return l;
}

// Corners are not shared between sides because each side needs its own normal, which gives 24
// vertices and 12 faces centred on the origin.
CpuMesh MakeBox(float width, float height, float depth) {
    CpuMesh m;
    m.layout = PositionNormalLayout();
    float x = width / 2, y = height / 2, z = depth / 2;
    // Per side: the normal and four corners clockwise seen from outside.
    struct Side {
        Vec3 n;
        Vec3 c[4];
    };
    const Side sides[6] = {
        {{-1, 0, 0}, {{-x, -y, z}, {-x, y, z}, {-x, y, -z}, {-x, -y, -z}}},
        {{0, 1, 0}, {{-x, y, -z}, {-x, y, z}, {x, y, z}, {x, y, -z}}},
        {{1, 0, 0}, {{x, -y, -z}, {x, y, -z}, {x, y, z}, {x, -y, z}}},
        {{0, -1, 0}, {{-x, -y, z}, {-x, -y, -z}, {x, -y, -z}, {x, -y, z}}},
        {{0, 0, 1}, {{x, -y, z}, {x, y, z}, {-x, y, z}, {-x, -y, z}}},
        {{0, 0, -1}, {{-x, -y, -z}, {-x, y, -z}, {x, y, -z}, {x, -y, -z}}},
    };
    for (std::uint32_t s = 0; s < 6; ++s) {
        for (const Vec3& c : sides[s].c) PushVertex(m, c, sides[s].n);
        std::uint32_t b = s * 4;
        // Splits the side along the diagonal from corner 0 to corner 2. Both triangles keep the
        // corner order, so the cross product of their edges points outward, as ComputeNormals
        // expects.
        m.indices.insert(m.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
    m.attributes.assign(12, 0);
    return m;
}

// Lays out one vertex at the +z pole, stacks - 1 rings of slices vertices, then the -z pole. With
// 8 slices and 6 stacks that is 2 + 5 * 8 = 42 vertices and 2 * 8 * 5 = 80 faces.
CpuMesh MakeSphere(float radius, std::uint32_t slices, std::uint32_t stacks) {
    CpuMesh m;
    m.layout = PositionNormalLayout();
    // Too few slices or stacks yield a mesh that has its layout but no vertices or faces.
    if (slices < 2 || stacks < 2) return m;
    PushVertex(m, {0, 0, radius}, {0, 0, 1});
    for (std::uint32_t st = 1; st < stacks; ++st) {
        float theta = kPi * float(st) / float(stacks);
        for (std::uint32_t sl = 0; sl < slices; ++sl) {
            float phi = 2 * kPi * float(sl) / float(slices);
            Vec3 n{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
            PushVertex(m, {n[0] * radius, n[1] * radius, n[2] * radius}, n);
        }
    }
    PushVertex(m, {0, 0, -radius}, {0, 0, -1});
    // Ring 1 starts at vertex 1, after the pole. The modulo closes a ring onto its first vertex,
    // so with 8 slices ring(2, 8) is 9, the same as ring(2, 0).
    auto ring = [&](std::uint32_t st, std::uint32_t sl) { return 1 + (st - 1) * slices + sl % slices; };
    // Rings run counterclockwise seen from +z (x towards y).
    for (std::uint32_t sl = 0; sl < slices; ++sl) m.indices.insert(m.indices.end(), {0u, ring(1, sl), ring(1, sl + 1)});
    for (std::uint32_t st = 1; st + 1 < stacks; ++st)
        for (std::uint32_t sl = 0; sl < slices; ++sl) {
            std::uint32_t a = ring(st, sl), b = ring(st, sl + 1), c = ring(st + 1, sl), d = ring(st + 1, sl + 1);
            m.indices.insert(m.indices.end(), {a, c, b, b, c, d});
        }
    std::uint32_t last = std::uint32_t(m.VertexCount() - 1);
    // The ring vertices are taken in the opposite order to the +z cap, because the fan is now seen
    // from below and must still face outward.
    for (std::uint32_t sl = 0; sl < slices; ++sl)
        m.indices.insert(m.indices.end(), {last, ring(stacks - 1, sl + 1), ring(stacks - 1, sl)});
    m.attributes.assign(m.FaceCount(), 0);
    return m;
}

// Slot face * 3 + e receives the face across the edge from corner e to corner e + 1, or kNone.
// Edges are matched by position class rather than by vertex number, so faces meet across seams
// where vertices were split. A negative epsilon counts as zero.
std::vector<std::uint32_t> GenerateAdjacency(const CpuMesh& mesh, float epsilon) {
    std::size_t faces = mesh.FaceCount();
    std::vector<std::uint32_t> adj(faces * 3, kNone);
    std::vector<std::uint32_t> rep = PositionClasses(mesh, std::max(epsilon, 0.0f));
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::uint32_t>> edges;  // -> face*3+edge
    for (std::size_t f = 0; f < faces; ++f)
        for (int e = 0; e < 3; ++e) {
            std::uint32_t a = rep[mesh.indices[f * 3 + std::size_t(e)]];
            std::uint32_t b = rep[mesh.indices[f * 3 + std::size_t((e + 1) % 3)]];
            // Both ends fall into one class, so the edge has no length to share and its slot stays
            // kNone.
            if (a == b) continue;
            edges[{std::min(a, b), std::max(a, b)}].push_back(std::uint32_t(f * 3 + std::size_t(e)));
        }
    for (auto& [key, list] : edges)
        for (std::size_t i = 0; i < list.size(); ++i) {
            // Faces on an edge are paired in ascending order and a slot is used once. With faces
            // 0, 4 and 9 on one edge, 0 and 4 become neighbours and 9 keeps kNone. Two edges of
            // the same face are not paired with each other.
            if (adj[list[i]] != kNone) continue;
            for (std::size_t j = i + 1; j < list.size(); ++j)
                if (adj[list[j]] == kNone && list[j] / 3 != list[i] / 3) {
                    adj[list[i]] = list[j] / 3;
                    adj[list[j]] = list[i] / 3;
                    break;
                }
        }
    return adj;
}

// Emits one range per run of consecutive faces with equal attributes, so an attribute appears
// several times unless the faces were sorted first, as Optimize does with AttrSort. Faces beyond
// the attribute array count as attribute 0.
std::vector<AttributeRange> BuildAttributeTable(const CpuMesh& mesh) {
    std::vector<AttributeRange> table;
    for (std::size_t f = 0; f < mesh.FaceCount(); ++f) {
        std::uint32_t a = f < mesh.attributes.size() ? mesh.attributes[f] : 0;
        if (table.empty() || table.back().attribId != a)
            table.push_back({a, std::uint32_t(f), 0, kNone, 0});
        AttributeRange& r = table.back();
        ++r.faceCount;
        for (int k = 0; k < 3; ++k) {
            std::uint32_t v = mesh.indices[f * 3 + std::size_t(k)];
            // The end must be taken before vertexStart moves, since it is derived from the old
            // start and count. For vertices 5, 2, 9 the range goes from start 5, count 1 to start
            // 2, count 4 and then start 2, count 8; it spans unused vertices in between.
            std::uint32_t end = r.vertexStart == kNone ? v + 1 : r.vertexStart + r.vertexCount;
            r.vertexStart = r.vertexStart == kNone ? v : std::min(r.vertexStart, v);
            end = std::max(end, v + 1);
            r.vertexCount = end - r.vertexStart;
        }
    }
    return table;
}

namespace {

// Greedy ordering for a small post-transform cache: the next face is the
// one whose vertices are most recently used.
std::vector<std::uint32_t> CacheOrder(const CpuMesh& mesh, const std::vector<std::uint32_t>& faces) {
    constexpr std::size_t kCache = 16;
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> facesOf;  // vertex -> positions in faces
    for (std::size_t i = 0; i < faces.size(); ++i)
        for (int k = 0; k < 3; ++k) facesOf[mesh.indices[faces[i] * 3 + std::size_t(k)]].push_back(std::uint32_t(i));
    std::vector<bool> done(faces.size(), false);
    std::vector<std::uint32_t> cache, out;
    std::size_t nextUnused = 0;
    while (out.size() < faces.size()) {
        std::int64_t best = -1;
        int bestScore = -1;
        // Only faces touching a cached vertex are candidates, which avoids scoring the whole list
        // at each step.
        for (std::uint32_t v : cache)
            for (std::uint32_t fi : facesOf[v]) {
                if (done[fi]) continue;
                int score = 0;
                for (int k = 0; k < 3; ++k) {
                    std::uint32_t w = mesh.indices[faces[fi] * 3 + std::size_t(k)];
                    auto it = std::find(cache.begin(), cache.end(), w);
                    // A vertex in front of the cache scores 17 and one in the last of 16 places
                    // scores 2, so recency counts as well as the number of hits.
                    if (it != cache.end()) score += 1 + int(kCache - std::size_t(it - cache.begin()));
                }
                // Equal scores go to the face that came first in the input, which makes the result
                // independent of the cache walk.
                if (score > bestScore || (score == bestScore && fi < best)) {
                    bestScore = score;
                    best = fi;
                }
            }
        // Nothing cached leads to a remaining face, as at the start or after a separate piece is
        // finished. The lowest unfinished face is taken; nextUnused need not go back because
        // finished faces stay finished.
        if (best < 0) {
            while (done[nextUnused]) ++nextUnused;
            best = std::int64_t(nextUnused);
        }
        done[std::size_t(best)] = true;
        out.push_back(faces[std::size_t(best)]);
        for (int k = 0; k < 3; ++k) {
            std::uint32_t w = mesh.indices[faces[std::size_t(best)] * 3 + std::size_t(k)];
            auto it = std::find(cache.begin(), cache.end(), w);
            if (it != cache.end()) cache.erase(it);
            cache.insert(cache.begin(), w);
        }
        // Trimming waits until all three corners are in, so the cache briefly holds up to 19
        // entries.
        if (cache.size() > kCache) cache.resize(kCache);
    }
    return out;
}

}  // namespace

// Works in two steps: choose and order the faces, then renumber the vertices to suit. Both remaps,
// if asked for, give the old number at each new position; dropped faces and vertices do not appear
// in them.
void Optimize(CpuMesh& mesh, std::uint32_t flags, std::vector<std::uint32_t>* faceRemap,
              std::vector<std::uint32_t>* vertexRemap) {
    std::size_t faces = mesh.FaceCount();
    // Gives faces without an attribute the value 0, so the sort and the copy below can index by
    // any face.
    mesh.attributes.resize(faces, 0);
    std::vector<std::uint32_t> order;
    for (std::uint32_t f = 0; f < faces; ++f)
        if (!(flags & opt::Compact) || mesh.attributes[f] != kNone) order.push_back(f);
    // Cache ordering also needs this sort, because the next step works on runs of equal
    // attributes. It is stable, so faces keep their input order within an attribute.
    if (flags & (opt::AttrSort | opt::VertexCache | opt::StripReorder))
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return mesh.attributes[a] < mesh.attributes[b]; });
    if (flags & (opt::VertexCache | opt::StripReorder)) {
        std::vector<std::uint32_t> sorted;
        // Each run of equal attributes is ordered on its own, so faces do not leave their group
        // and an attribute table built afterwards has one range per attribute.
        for (std::size_t i = 0; i < order.size();) {
            std::size_t j = i;
            while (j < order.size() && mesh.attributes[order[j]] == mesh.attributes[order[i]]) ++j;
            auto part = CacheOrder(mesh, std::vector<std::uint32_t>(order.begin() + std::ptrdiff_t(i),
                                                                    order.begin() + std::ptrdiff_t(j)));
            sorted.insert(sorted.end(), part.begin(), part.end());
            i = j;
        }
        order = std::move(sorted);
    }
    std::vector<std::uint32_t> indices, attributes;
    indices.reserve(order.size() * 3);
    for (std::uint32_t f : order) {
        for (int k = 0; k < 3; ++k) indices.push_back(mesh.indices[f * 3 + std::size_t(k)]);
        attributes.push_back(mesh.attributes[f]);
    }
    mesh.indices = std::move(indices);
    mesh.attributes = std::move(attributes);
    if (faceRemap) *faceRemap = order;

    std::size_t nv = mesh.VertexCount();
    std::vector<std::uint32_t> vorder;
    // AttrSort alone leaves the vertices as they are. With IgnoreVerts the faces may still be
    // dropped or reordered, but vertex numbers hold and the remap is the identity.
    if (!(flags & opt::IgnoreVerts) && (flags & (opt::Compact | opt::VertexCache | opt::StripReorder))) {
        // Vertices by first use; unused ones dropped.
        std::vector<std::uint32_t> newIndex(nv, kNone);
        for (auto& i : mesh.indices) {
            if (newIndex[i] == kNone) {
                newIndex[i] = std::uint32_t(vorder.size());
                vorder.push_back(i);
            }
            i = newIndex[i];
        }
        std::vector<std::uint8_t> verts(vorder.size() * mesh.layout.stride);
        for (std::size_t i = 0; i < vorder.size(); ++i)
            std::memcpy(verts.data() + i * mesh.layout.stride, mesh.vertices.data() + vorder[i] * mesh.layout.stride,
                        mesh.layout.stride);
        mesh.vertices = std::move(verts);
    } else {
        vorder.resize(nv);
        std::iota(vorder.begin(), vorder.end(), 0u);
    }
    if (vertexRemap) *vertexRemap = std::move(vorder);
}

// Finds faces using the same three vertices with opposite winding and gives the later ones private
// copies, so that the two sides can carry different data such as normals. Returns the number of
// vertices added, three per separated face.
std::size_t CleanBackFacing(CpuMesh& mesh) {
    std::size_t faces = mesh.FaceCount();
    std::map<std::array<std::uint32_t, 3>, std::vector<std::uint32_t>> bySet;
    for (std::uint32_t f = 0; f < faces; ++f) {
        std::array<std::uint32_t, 3> key{mesh.indices[f * 3], mesh.indices[f * 3 + 1], mesh.indices[f * 3 + 2]};
        std::sort(key.begin(), key.end());
        bySet[key].push_back(f);
    }
    // For example, 5, 2, 7 rotates to 2, 7, 5, while 2, 5, 7 stays as it is; the two differ and so
    // face opposite ways.
    auto windingKey = [&](std::uint32_t f) {
        // Rotated so that the smallest index leads: equal keys mean equal winding.
        std::array<std::uint32_t, 3> k{mesh.indices[f * 3], mesh.indices[f * 3 + 1], mesh.indices[f * 3 + 2]};
        while (k[0] > k[1] || k[0] > k[2]) std::rotate(k.begin(), k.begin() + 1, k.end());
        return k;
    };
    std::size_t added = 0;
    for (auto& [key, list] : bySet) {
        // The key is sorted, so comparing neighbours is enough to find a repeated vertex. Such a
        // face has no winding to compare.
        if (list.size() < 2 || key[0] == key[1] || key[1] == key[2]) continue;
        auto front = windingKey(list[0]);
        for (std::size_t i = 1; i < list.size(); ++i) {
            if (windingKey(list[i]) == front) continue;
            // A back face of the first: give it vertices of its own.
            for (int k = 0; k < 3; ++k) {
                std::uint32_t& idx = mesh.indices[list[i] * 3 + std::size_t(k)];
                // The count before the resize is the number of the new vertex. Data pointers are
                // fetched again after the resize because it may move the buffer.
                std::size_t copy = mesh.VertexCount();
                mesh.vertices.resize(mesh.vertices.size() + mesh.layout.stride);
                std::memcpy(mesh.vertices.data() + copy * mesh.layout.stride,
                            mesh.vertices.data() + std::size_t(idx) * mesh.layout.stride, mesh.layout.stride);
                idx = std::uint32_t(copy);
                ++added;
            }
        }
    }
    return added;
}

namespace {

// A negative result tells PartMatches to compare bytes. Texture coordinate sets above 7 share the
// last tolerance.
float Tolerance(const VertexPart& p, const WeldTolerances& t) {
    switch (p.part) {
    case Part::Position: return t.position;
    case Part::BlendWeight: return t.blendWeights;
    case Part::Normal: return t.normal;
    case Part::PointSize: return t.pointSize;
    case Part::Diffuse: return t.diffuse;
    case Part::Specular: return t.specular;
    case Part::TexCoord: return t.texcoord[std::min<std::size_t>(p.index, 7)];
    case Part::Tangent: return t.tangent;
    case Part::Binormal: return t.binormal;
    case Part::TessFactor: return t.tessFactor;
    default: return -1;  // compared exactly
    }
}

bool PartMatches(const VertexPart& p, const std::uint8_t* a, const std::uint8_t* b, float tol) {
    if (tol < 0) return std::memcmp(a + p.offset, b + p.offset, p.size) == 0;
    if (p.isColor) {
        // Channels are compared as fractions of 255: with a tolerance of 0.01 a difference of 2
        // (0.0078) matches and 3 (0.0118) does not.
        for (std::uint32_t i = 0; i < 4; ++i)
            if (std::fabs(float(a[p.offset + i]) - float(b[p.offset + i])) / 255.0f > tol) return false;
        return true;
    }
    for (std::uint32_t i = 0; i < p.size / 4; ++i) {
        float x, y;
        std::memcpy(&x, a + p.offset + 4 * i, 4);
        std::memcpy(&y, b + p.offset + 4 * i, 4);
        // Written as a negated test so that a NaN on either side counts as a mismatch.
        if (!(std::fabs(x - y) <= tol)) return false;
    }
    return true;
}

}  // namespace

// Merges vertices within each position class, keeping the lowest-numbered one, then redirects the
// indices and packs the vertices. Returns the number removed, and vertexRemap gives the old number
// of each vertex kept.
std::size_t WeldVertices(CpuMesh& mesh, std::uint32_t flags, const WeldTolerances& tol,
                         std::vector<std::uint32_t>* vertexRemap) {
    std::size_t n = mesh.VertexCount();
    std::uint32_t stride = mesh.layout.stride;
    std::vector<std::uint32_t> cls = PositionClasses(mesh, tol.position);
    std::vector<std::vector<std::uint32_t>> members(n);
    for (std::uint32_t v = 0; v < n; ++v) members[cls[v]].push_back(v);
    std::vector<std::uint32_t> target(n);
    std::iota(target.begin(), target.end(), 0u);
    for (const auto& group : members) {
        for (std::size_t i = 0; i < group.size(); ++i) {
            std::uint32_t a = group[i];
            // A vertex already merged cannot take in others. Targets are therefore one step deep,
            // and a single lookup is enough when the indices are redirected.
            if (target[a] != a) continue;
            for (std::size_t j = i + 1; j < group.size(); ++j) {
                std::uint32_t b = group[j];
                if (target[b] != b) continue;
                // Membership of the class suffices here; the other parts are not compared and b's
                // own values are given up.
                if (flags & weld::WeldAll) {
                    target[b] = a;
                    continue;
                }
                std::uint8_t* pa = mesh.vertices.data() + std::size_t(a) * stride;
                std::uint8_t* pb = mesh.vertices.data() + std::size_t(b) * stride;
                bool all = true;
                for (const auto& p : mesh.layout.parts) {
                    if (p.part == Part::Position) continue;
                    // Every part is tested even after a mismatch, since PartialMatches copies the
                    // parts that do match from a to b. Those copies also affect later comparisons
                    // involving b.
                    bool m = PartMatches(p, pa, pb, Tolerance(p, tol));
                    if (m && (flags & weld::PartialMatches)) std::memcpy(pb + p.offset, pa + p.offset, p.size);
                    all = all && m;
                }
                if (all) target[b] = a;
            }
        }
    }
    for (auto& i : mesh.indices) i = target[i];
    std::size_t removed = 0;
    std::vector<std::uint32_t> order;
    // Indices already point at the kept vertices, but the merged ones stay in the buffer, so
    // numbering holds and the function returns 0.
    if (flags & weld::DoNotRemoveVertices) {
        order.resize(n);
        std::iota(order.begin(), order.end(), 0u);
    } else {
        std::vector<std::uint32_t> newIndex(n, kNone);
        for (std::uint32_t v = 0; v < n; ++v)
            if (target[v] == v) {
                newIndex[v] = std::uint32_t(order.size());
                order.push_back(v);
            }
        removed = n - order.size();
        // An index has already been moved to a kept vertex, so its new number is not kNone. Doing
        // this before the redirect above would break that.
        for (auto& i : mesh.indices) i = newIndex[i];
        std::vector<std::uint8_t> verts(order.size() * stride);
        for (std::size_t i = 0; i < order.size(); ++i)
            std::memcpy(verts.data() + i * stride, mesh.vertices.data() + std::size_t(order[i]) * stride, stride);
        mesh.vertices = std::move(verts);
    }
    if (vertexRemap) *vertexRemap = std::move(order);
    return removed;
}

namespace {

// Symmetric 4x4 quadric as its ten distinct terms.
struct Quadric {
    double q[10] = {};
    // Adds w times the outer product of the plane with itself, upper triangle row by row: aa, ab,
    // ac, ad, bb, bc, bd, cc, cd, dd. Error relies on this order.
    void AddPlane(double a, double b, double c, double d, double w) {
        double v[4] = {a, b, c, d};
        int k = 0;
        for (int i = 0; i < 4; ++i)
            for (int j = i; j < 4; ++j) q[k++] += w * v[i] * v[j];
    }
    void Add(const Quadric& o) {
        for (int i = 0; i < 10; ++i) q[i] += o.q[i];
    }
    // Gives the weighted sum of squared distances from p to the planes added, provided their
    // normals have unit length; off-diagonal terms count twice. For the plane z = 0 with weight 2,
    // only q[7] is set and a point at z = 3 costs 2 * 9 = 18.
    double Error(const Vec3& p) const {
        double x = p[0], y = p[1], z = p[2];
        return q[0] * x * x + 2 * q[1] * x * y + 2 * q[2] * x * z + 2 * q[3] * x + q[4] * y * y + 2 * q[5] * y * z +
               2 * q[6] * y + q[7] * z * z + 2 * q[8] * z + q[9];
    }
};

}  // namespace

// Repeatedly collapses the cheapest edge by moving one end onto the other, so surviving vertices
// keep their own data and nothing is interpolated. It can stop above the target when every
// remaining collapse is refused.
void SimplifyToVertexCount(CpuMesh& mesh, std::uint32_t targetVertices) {
    std::size_t nv = mesh.VertexCount();
    std::size_t nf = mesh.FaceCount();
    mesh.attributes.resize(nf, 0);
    std::vector<Vec3> pos(nv);
    for (std::size_t i = 0; i < nv; ++i) pos[i] = mesh.Position(i);
    std::vector<Quadric> quad(nv);
    std::vector<std::vector<std::uint32_t>> facesOf(nv);
    std::vector<bool> faceAlive(nf, true);
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> edgeUse;
    for (std::uint32_t f = 0; f < nf; ++f) {
        const std::uint32_t* t = &mesh.indices[f * 3];
        if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2]) {
            faceAlive[f] = false;
            continue;
        }
        Vec3 n = Cross(Sub(pos[t[1]], pos[t[0]]), Sub(pos[t[2]], pos[t[0]]));
        // This length is twice the triangle's area, so larger faces weigh more in the error of
        // their corners.
        float area = Length(n);
        if (area > 0) {
            Vec3 u = Normalized(n);
            quad[t[0]].AddPlane(u[0], u[1], u[2], -Dot(u, pos[t[0]]), area);
            for (int k = 1; k < 3; ++k) quad[t[k]].AddPlane(u[0], u[1], u[2], -Dot(u, pos[t[0]]), area);
        }
        for (int k = 0; k < 3; ++k) {
            facesOf[t[k]].push_back(f);
            std::uint32_t a = t[k], b = t[(k + 1) % 3];
            ++edgeUse[{std::min(a, b), std::max(a, b)}];
        }
    }
    // Open edges (borders and seams where vertices are split) are held in
    // place by planes through them, perpendicular to their face.
    for (std::uint32_t f = 0; f < nf; ++f) {
        if (!faceAlive[f]) continue;
        const std::uint32_t* t = &mesh.indices[f * 3];
        Vec3 n = Normalized(Cross(Sub(pos[t[1]], pos[t[0]]), Sub(pos[t[2]], pos[t[0]])));
        for (int k = 0; k < 3; ++k) {
            std::uint32_t a = t[k], b = t[(k + 1) % 3];
            // A count of one means no other face uses this pair of vertex numbers. Vertices are
            // not matched by position here, which is why a split seam counts as open.
            if (edgeUse[{std::min(a, b), std::max(a, b)}] != 1) continue;
            Vec3 e = Sub(pos[b], pos[a]);
            Vec3 p = Normalized(Cross(e, n));
            // The large factor makes leaving the border expensive compared with moving within the
            // surface, and the squared length keeps the weight in step with the area weights of
            // the faces.
            double w = 1000.0 * Dot(e, e);
            quad[a].AddPlane(p[0], p[1], p[2], -Dot(p, pos[a]), w);
            quad[b].AddPlane(p[0], p[1], p[2], -Dot(p, pos[a]), w);
        }
    }
    std::vector<bool> used(nv, false);
    std::size_t live = 0;
    for (std::uint32_t f = 0; f < nf; ++f)
        if (faceAlive[f])
            for (int k = 0; k < 3; ++k) used[mesh.indices[f * 3 + std::size_t(k)]] = true;
    for (bool u : used) live += u;
    // Only vertices of living faces are counted. Returning here leaves indices and vertices as
    // they were.
    if (live <= targetVertices) return;

    std::vector<std::uint32_t> version(nv, 0);
    struct Candidate {
        double cost;
        std::uint32_t from, to, vFrom, vTo;
        // Reversed because priority_queue yields its largest element, and the lowest cost is
        // wanted first.
        bool operator<(const Candidate& o) const { return cost > o.cost; }
    };
    std::priority_queue<Candidate> heap;
    // Prices moving a onto b, which differs from moving b onto a because the error is taken at the
    // end that stays. The versions record the state this cost was computed for.
    auto push = [&](std::uint32_t a, std::uint32_t b) {
        Quadric q = quad[a];
        q.Add(quad[b]);
        heap.push({q.Error(pos[b]), a, b, version[a], version[b]});
    };
    auto pushAround = [&](std::uint32_t v) {
        for (std::uint32_t f : facesOf[v]) {
            if (!faceAlive[f]) continue;
            for (int k = 0; k < 3; ++k) {
                std::uint32_t w = mesh.indices[f * 3 + std::size_t(k)];
                if (w == v) continue;
                push(v, w);
                push(w, v);
            }
        }
    };
    for (std::uint32_t v = 0; v < nv; ++v)
        if (used[v]) pushAround(v);

    std::vector<std::uint32_t> linkFrom, linkTo;
    while (live > targetVertices && !heap.empty()) {
        Candidate c = heap.top();
        heap.pop();
        // Entries are not removed from the heap when a vertex changes; they are recognised here by
        // an old version or a vanished end and skipped.
        if (!used[c.from] || !used[c.to] || version[c.from] != c.vFrom || version[c.to] != c.vTo) continue;
        // Moving from onto to must not turn any remaining face around.
        bool flips = false;
        for (std::uint32_t f : facesOf[c.from]) {
            if (!faceAlive[f]) continue;
            const std::uint32_t* t = &mesh.indices[f * 3];
            if (t[0] == c.to || t[1] == c.to || t[2] == c.to) continue;
            Vec3 p[3], q[3];
            for (int k = 0; k < 3; ++k) {
                p[k] = pos[t[k]];
                q[k] = t[k] == c.from ? pos[c.to] : p[k];
            }
            Vec3 before = Cross(Sub(p[1], p[0]), Sub(p[2], p[0]));
            Vec3 after = Cross(Sub(q[1], q[0]), Sub(q[2], q[0]));
            // Zero counts as a flip too, so a collapse that would leave a face without area is
            // refused. Faces containing both ends were passed over above because they vanish.
            if (Dot(before, after) <= 0) {
                flips = true;
                break;
            }
        }
        if (flips) continue;
        // The ends must still share an edge, and only the faces on it may
        // have a vertex next to both (the link condition), or the collapse
        // would fold two edges into one and a closed surface would tear.
        linkFrom.clear();
        linkTo.clear();
        std::size_t onEdge = 0;
        for (std::uint32_t f : facesOf[c.from]) {
            if (!faceAlive[f]) continue;
            const std::uint32_t* t = &mesh.indices[f * 3];
            onEdge += t[0] == c.to || t[1] == c.to || t[2] == c.to;
            for (int k = 0; k < 3; ++k)
                if (t[k] != c.from && t[k] != c.to) linkFrom.push_back(t[k]);
        }
        for (std::uint32_t f : facesOf[c.to]) {
            if (!faceAlive[f]) continue;
            const std::uint32_t* t = &mesh.indices[f * 3];
            for (int k = 0; k < 3; ++k)
                if (t[k] != c.from && t[k] != c.to) linkTo.push_back(t[k]);
        }
        for (auto* list : {&linkFrom, &linkTo}) {
            std::sort(list->begin(), list->end());
            list->erase(std::unique(list->begin(), list->end()), list->end());
        }
        std::size_t common = 0;
        for (std::uint32_t w : linkFrom) common += std::binary_search(linkTo.begin(), linkTo.end(), w);
        // An inner edge with two faces normally has two vertices next to both ends. A third one
        // not opposite the edge gives common = 3 against onEdge = 2, and the collapse is refused.
        if (onEdge == 0 || common > onEdge) continue;
        for (std::uint32_t f : facesOf[c.from]) {
            if (!faceAlive[f]) continue;
            std::uint32_t* t = &mesh.indices[f * 3];
            bool hasTo = t[0] == c.to || t[1] == c.to || t[2] == c.to;
            if (hasTo) {
                faceAlive[f] = false;
                continue;
            }
            for (int k = 0; k < 3; ++k)
                if (t[k] == c.from) t[k] = c.to;
            // The face did not contain c.to before, so it enters this list once; facesOf keeps
            // covering each living face of c.to.
            facesOf[c.to].push_back(f);
        }
        used[c.from] = false;
        --live;
        quad[c.to].Add(quad[c.from]);
        // The quadric and neighbours of c.to have changed, so its old entries become stale. The
        // version must rise before pushAround, or the new entries would be stale as well.
        ++version[c.to];
        ++version[c.from];
        pushAround(c.to);
    }
    std::vector<std::uint32_t> indices, attributes;
    for (std::uint32_t f = 0; f < nf; ++f)
        if (faceAlive[f]) {
            for (int k = 0; k < 3; ++k) indices.push_back(mesh.indices[f * 3 + std::size_t(k)]);
            attributes.push_back(mesh.attributes[f]);
        }
    mesh.indices = std::move(indices);
    mesh.attributes = std::move(attributes);
    // The collapses only redirected indices; this removes the vertices no longer referenced and
    // renumbers the rest by first use.
    Optimize(mesh, opt::Compact, nullptr, nullptr);
}

// Each position is read as 12 bytes at a multiple of stride, copied out so that alignment does not
// matter. With a count of zero both corners are the origin.
void ComputeBoundingBox(const void* firstPosition, std::size_t count, std::size_t stride, Vec3& min, Vec3& max) {
    const auto* p = static_cast<const std::uint8_t*>(firstPosition);
    min = max = Vec3{0, 0, 0};
    for (std::size_t i = 0; i < count; ++i) {
        Vec3 v;
        std::memcpy(v.data(), p + i * stride, 12);
        if (i == 0) {
            min = max = v;
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            min[std::size_t(k)] = std::min(min[std::size_t(k)], v[std::size_t(k)]);
            max[std::size_t(k)] = std::max(max[std::size_t(k)], v[std::size_t(k)]);
        }
    }
}

// Centres the sphere on the average of the points, then takes the farthest distance, hence two
// passes. It encloses them but need not be the smallest: for x = 0, 0, 3 the centre is 1 and the
// radius 2, where 1.5 would do.
void ComputeBoundingSphere(const void* firstPosition, std::size_t count, std::size_t stride, Vec3& centre,
                           float& radius) {
    const auto* p = static_cast<const std::uint8_t*>(firstPosition);
    centre = {0, 0, 0};
    radius = 0;
    if (count == 0) return;
    for (std::size_t i = 0; i < count; ++i) {
        Vec3 v;
        std::memcpy(v.data(), p + i * stride, 12);
        centre = Add(centre, v);
    }
    for (float& c : centre) c /= float(count);
    for (std::size_t i = 0; i < count; ++i) {
        Vec3 v;
        std::memcpy(v.data(), p + i * stride, 12);
        radius = std::max(radius, Length(Sub(v, centre)));
    }
}

// Solves origin + t * dir = p0 + u * e1 + v * e2, so u and v are the weights of p1 and p2. Either
// side of the triangle can be hit, and the outputs are written only on success.
bool IntersectTriangle(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& origin, const Vec3& dir,
                       float& u, float& v, float& distance) {
    Vec3 e1 = Sub(p1, p0), e2 = Sub(p2, p0);
    Vec3 pv = Cross(dir, e2);
    float det = Dot(e1, pv);
    // The determinant vanishes when the ray runs parallel to the plane or the triangle has no
    // area; dividing by it would then be meaningless.
    if (std::fabs(det) < 1e-12f) return false;
    float inv = 1.0f / det;
    Vec3 tv = Sub(origin, p0);
    float uu = Dot(tv, pv) * inv;
    if (uu < 0 || uu > 1) return false;
    Vec3 qv = Cross(tv, e1);
    float vv = Dot(dir, qv) * inv;
    if (vv < 0 || uu + vv > 1) return false;
    // Measured in lengths of dir: a point 6 units away gives 3 when dir has length 2. Negative
    // values lie behind the origin.
    float t = Dot(e2, qv) * inv;
    if (t < 0) return false;
    u = uu;
    v = vv;
    distance = t;
    return true;
}

// Returns every hit in face order, not by distance. The closest goes to nearest, with the lower
// face number winning a tie; without a hit nearest is left untouched, so callers should check the
// list.
std::vector<RayHit> IntersectMesh(const CpuMesh& mesh, const Vec3& origin, const Vec3& dir, RayHit* nearest) {
    std::vector<RayHit> hits;
    std::size_t nv = mesh.VertexCount();
    for (std::size_t f = 0; f < mesh.FaceCount(); ++f) {
        const std::uint32_t* t = &mesh.indices[f * 3];
        if (t[0] >= nv || t[1] >= nv || t[2] >= nv) continue;
        RayHit h{std::uint32_t(f), 0, 0, 0};
        if (IntersectTriangle(mesh.Position(t[0]), mesh.Position(t[1]), mesh.Position(t[2]), origin, dir, h.u, h.v,
                              h.distance))
            hits.push_back(h);
    }
    if (nearest && !hits.empty())
        *nearest = *std::min_element(hits.begin(), hits.end(),
                                     [](const RayHit& a, const RayHit& b) { return a.distance < b.distance; });
    return hits;
}

// Sums the face normals at each vertex and writes the unit result over the stored normal. Vertices
// split at the same position are not combined, so hard edges stay hard. Returns false, changing
// nothing, when the layout has no normal.
bool ComputeNormals(CpuMesh& mesh) {
    const VertexPart* np = mesh.layout.Find(Part::Normal);
    if (!np) return false;
    std::size_t nv = mesh.VertexCount();
    std::vector<Vec3> sum(nv, Vec3{0, 0, 0});
    for (std::size_t f = 0; f < mesh.FaceCount(); ++f) {
        const std::uint32_t* t = &mesh.indices[f * 3];
        if (t[0] >= nv || t[1] >= nv || t[2] >= nv) continue;
        Vec3 p0 = mesh.Position(t[0]);
        Vec3 n = Cross(Sub(mesh.Position(t[1]), p0), Sub(mesh.Position(t[2]), p0));
        // The cross product is left unnormalized on purpose of weighting: its length is twice the
        // face's area, so large faces pull the vertex normal more.
        for (int k = 0; k < 3; ++k) sum[t[k]] = Add(sum[t[k]], n);
    }
    for (std::size_t v = 0; v < nv; ++v) {
        Vec3 n = Normalized(sum[v]);
        std::memcpy(mesh.vertices.data() + v * mesh.layout.stride + np->offset, n.data(), 12);
    }
    return true;
}

}  // namespace d3dx::meshalgo
