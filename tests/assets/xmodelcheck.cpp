/*
 * Measures generated X models and pictures, so that tests can set limits on the figures.
 * CheckXModel parses and flattens a model and fills an XModelCheck, whose positions and indices
 * BadEdgesAtDetail and Crossings then work on, so it has to run first and succeed. RunCategory
 * makes files through an external generator, ReadAll fetches their bytes, and SeamStep judges a
 * decoded picture on its own.
 */
#include "tests/assets/xmodelcheck.h"

#include "platform/d3dx/meshalgo.h"
#include "platform/d3dx/xfilemodel.h"
#include "platform/d3dx/xfileparse.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace assettest {

namespace {

V3 Sub(V3 a, V3 b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
V3 Cross(V3 a, V3 b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float Dot(V3 a, V3 b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
float Len(V3 a) {
    return std::sqrt(Dot(a, a));
}

}  // namespace

XModelCheck CheckXModel(const QByteArray& bytes) {
    namespace xf = d3dx::xfile;
    XModelCheck r;
    xf::XDocument doc;
    xf::XSceneData scene;
    xf::XFlatMesh flat;
    // Each stage needs the result of the one before, so the first failure ends the check with read
    // still false.
    if (!xf::ParseXFile(bytes.constData(), std::size_t(bytes.size()), doc, &r.error) ||
        !xf::ReadScene(doc, scene, &r.error) || !xf::FlattenScene(scene, flat, &r.error))
        return r;
    r.read = !flat.indices.empty();
    r.indices = flat.indices;
    r.hasNormals = flat.hasNormals;
    r.hasTexCoords = flat.hasTexCoords;
    r.lo = {1e30f, 1e30f, 1e30f};
    r.hi = {-1e30f, -1e30f, -1e30f};
    for (const auto& v : flat.vertices) {
        r.positions.push_back(v.pos);
        for (int k = 0; k < 3; ++k)
            r.lo[k] = std::min(r.lo[k], v.pos[k]), r.hi[k] = std::max(r.hi[k], v.pos[k]);
    }
    const float size = Len(Sub(r.hi, r.lo));
    {
        std::map<V3, int> seen;
        // Exact matches, without a tolerance: a new key starts at 0, so three vertices at one
        // place add 2.
        for (const V3& p : r.positions) r.sharedPositions += seen[p]++ > 0;
    }

    // Welded by position, as the shadow volumes and the physics see it.
    d3dx::meshalgo::CpuMesh cpu;
    // Stride 12 is three 4-byte floats. Normals and texture coordinates stay out, so vertices
    // split only for those can still merge.
    cpu.layout.stride = 12;
    cpu.layout.parts.push_back({d3dx::meshalgo::Part::Position, 0, 12});
    for (const auto& v : flat.vertices)
        cpu.vertices.insert(cpu.vertices.end(), reinterpret_cast<const std::uint8_t*>(v.pos.data()),
                            reinterpret_cast<const std::uint8_t*>(v.pos.data()) + 12);
    cpu.indices = flat.indices;
    d3dx::meshalgo::WeldTolerances tol;
    tol.position = 1e-5f * size;
    // The loop below pairs cpu.indices with flat.indices by the offset f, so welding may change
    // which vertex a corner names but must not drop or reorder faces.
    d3dx::meshalgo::WeldVertices(
        cpu, d3dx::meshalgo::weld::WeldAll | d3dx::meshalgo::weld::DoNotRemoveVertices, tol,
        nullptr);
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> edges;  // +1 low->high, +16 high->low
    double area = 0;
    for (std::size_t f = 0; f + 2 < cpu.indices.size(); f += 3) {
        const std::uint32_t w[3] = {cpu.indices[f], cpu.indices[f + 1], cpu.indices[f + 2]};
        const V3 p0 = flat.vertices[flat.indices[f]].pos,
                 p1 = flat.vertices[flat.indices[f + 1]].pos,
                 p2 = flat.vertices[flat.indices[f + 2]].pos;
        const V3 n = Cross(Sub(p1, p0), Sub(p2, p0));
        const float a = Len(n) / 2;
        // Area grows with the square of the size: a model 10 across has its limit at 1e-8.
        if (w[0] == w[1] || w[1] == w[2] || w[0] == w[2] || a < 1e-10f * size * size)
            ++r.degenerate;
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t x = w[k], y = w[(k + 1) % 3];
            edges[{std::min(x, y), std::max(x, y)}] += x < y ? 1 : 16;
        }
        // Signed volume of the tetrahedron from the origin to this face. Over a closed mesh the
        // parts outside cancel, wherever the origin lies, and reversed winding turns the sign.
        r.volume += Dot(p0, Cross(p1, p2)) / 6.0;
        V3 sum{0, 0, 0};
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 3; ++j)
                sum[j] += flat.vertices[flat.indices[f + std::size_t(k)]].normal[j];
        // Leaves out faces without area or whose normals cancel, which would divide by zero.
        if (a > 0 && Len(sum) > 0) {
            const float cosine = Dot(n, sum) / (Len(n) * Len(sum));
            r.agreement += cosine * a;
            area += a;
            if (cosine < -0.2f && a >= 1e-5f * size * size) ++r.against;
        }
    }
    // 17 is 1 + 16, one use each way. An open border leaves 1 or 16, two faces wound alike along
    // an edge leave 2 or 32.
    for (const auto& [key, use] : edges) r.badEdges += use != 17;
    if (area > 0) r.agreement /= area;
    return r;
}

int BadEdgesAtDetail(const XModelCheck& m, float detail) {
    namespace ma = d3dx::meshalgo;
    ma::CpuMesh cpu;
    cpu.layout.stride = 12;
    cpu.layout.parts.push_back({ma::Part::Position, 0, 12});
    for (const V3& p : m.positions)
        cpu.vertices.insert(cpu.vertices.end(), reinterpret_cast<const std::uint8_t*>(p.data()),
                            reinterpret_cast<const std::uint8_t*>(p.data()) + 12);
    cpu.indices = m.indices;
    ma::CleanBackFacing(cpu);
    // lround takes halves away from zero: 101 vertices at a detail of 0.5 aim for 51.
    ma::SimplifyToVertexCount(cpu, std::uint32_t(std::lround(double(cpu.VertexCount()) * detail)));
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> edges;  // +1 low->high, +16 high->low
    for (std::size_t f = 0; f + 2 < cpu.indices.size(); f += 3)
        for (int k = 0; k < 3; ++k) {
            // The remainder is taken of k + 1 before f is added, so corner 2 pairs with corner 0
            // of the same face.
            const std::uint32_t x = cpu.indices[f + std::size_t(k)],
                                y = cpu.indices[f + std::size_t(k + 1) % 3];
            edges[{std::min(x, y), std::max(x, y)}] += x < y ? 1 : 16;
        }
    int bad = 0;
    for (const auto& [key, use] : edges) bad += use != 17;
    return bad;
}

// Möller-Trumbore test on each face, hit from either side; faces nearly parallel to the ray are
// skipped. t counts in lengths of dir, so a face 6 away gives 3 when dir is 2 long. A ray through
// an edge shared by two faces can report both.
std::vector<float> Crossings(const XModelCheck& m, V3 from, V3 dir) {
    std::vector<float> out;
    for (std::size_t f = 0; f + 2 < m.indices.size(); f += 3) {
        const V3 a = m.positions[m.indices[f]], b = m.positions[m.indices[f + 1]],
                 c = m.positions[m.indices[f + 2]];
        const V3 e1 = Sub(b, a), e2 = Sub(c, a), p = Cross(dir, e2);
        const float det = Dot(e1, p);
        if (std::fabs(det) < 1e-12f) continue;
        const V3 s = Sub(from, a), q = Cross(s, e1);
        const float u = Dot(s, p) / det, v = Dot(dir, q) / det, t = Dot(e2, q) / det;
        if (u >= 0 && v >= 0 && u + v <= 1 && t >= 0) out.push_back(t);
    }
    std::sort(out.begin(), out.end());
    return out;
}

QByteArray ReadAll(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool RunCategory(const std::string& generator, const std::string& category,
                 const std::string& manifest, const std::string& dir) {
    // The offscreen platform lets a Qt generator start without a display.
    const std::string cmd = "QT_QPA_PLATFORM=offscreen " + generator + " " + category + " --out " +
                            dir + " --manifest " + manifest + " > /dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

float SeamStep(const d3dx::PixelImage& p, bool horizontal) {
    auto diff = [](std::uint32_t a, std::uint32_t b) {
        int d = 0;
        // Adds up the three low bytes; the top one, alpha, has no say.
        for (int s : {0, 8, 16}) d += std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF));
        return double(d);
    };
    const int n = horizontal ? p.width : p.height, m = horizontal ? p.height : p.width;
    auto at = [&](int along, int across) {
        return horizontal ? p.at(along, across) : p.at(across, along);
    };
    auto step = [&](int i) {  // between i - 1 and i, wrapping
        double sum = 0;
        for (int j = 0; j < m; ++j) sum += diff(at((i + n - 1) % n, j), at(i, j));
        return sum / m;
    };
    double inside = 0;
    for (int i = 1; i < n; ++i) inside = std::max(inside, step(i));
    // step(0) compares the last line with the first. The added 1 keeps a flat picture from
    // dividing by zero: a seam of 12 against 9 inside gives 12 / 10 = 1.2.
    return float(step(0) / (inside + 1));
}

}  // namespace assettest
