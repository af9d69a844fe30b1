// The generators' framework: builders give closed outward meshes of the
// right size, the topology check finds what breaks a closed surface, the
// picture writers give files the D3DX layer reads back, noise is seeded and
// tiles, and manifests are compared with what a generator made.
#include <gtest/gtest.h>

#include "assets/common/builders.h"
#include "assets/common/generator.h"
#include "assets/common/imagetools.h"
#include "assets/common/noise.h"
#include "assets/common/pictures.h"
#include "assets/common/sdf.h"
#include "assets/common/simplify.h"
#include "platform/d3dx/imagedecode.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <string>

namespace {

using namespace assets;

// Each case builds one mesh. The edge counts prove it closed and evenly wound, the sign of the
// volume proves that it faces outward, and the amount, where one is given, proves its size.
TEST(AssetBuilders, SurfacesAreClosedOutwardAndOfTheirSize) {
    const float pi = kPi;
    // Points are radius and height. The profile starts and ends on the axis, so turning it gives a
    // solid with both ends closed: radius 2 and height 5 make a volume of pi * 4 * 5, about 62.8.
    Profile cylinder;
    cylinder.Corner(0, 0).Corner(2, 0).Corner(2, 5).Corner(0, 5);
    // A full circle of radius 1 around radius 5, from -90 to 270 degrees. It never touches the
    // axis, so the profile itself must be closed; the torus holds 2 * pi * pi * 5, about 98.7.
    Profile ring;
    ring.SetClosed(true);
    ring.Arc(5, 0, 1, -90, 270);
    Profile bevelled;  // a turned shape with fillets, a crease and a spline
    bevelled.Corner(0, 0)
        .Round(3, 0, 0.5f)
        .Round(3, 1, 0.4f)
        .Corner(2, 1)
        .Smooth(1.5f, 2.5f)
        .Smooth(1.2f, 4)
        .Corner(0, 4.5f);
    // The area is 4 x 1 for the foot plus 1 x 2 for the upright. Extruded by 2 this gives the 12
    // expected below.
    const std::vector<Vec2> ell = {{0, 0}, {4, 0}, {4, 1},
                                   {1, 1}, {1, 3}, {0, 3}};  // an L, 6 square units
    // Thinned once here and handed out by its case below. Large flat triangles cut inside the true
    // sphere, hence that case's wider tolerance of 5 percent.
    Mesh simplified = Sphere({}, 2, 96, 48);
    Simplify(simplified, 600);
    // The sampled box has to hold the whole shape with room to spare, or the surface would be cut
    // open at its side. The shape reaches from -2 to 4.6 in y, the box from -3 to 5.
    sdf::SurfaceOptions so;
    so.min = {-3, -3, -3};
    so.max = {3, 5, 3};
    so.cell = 0.15f;
    so.triangles = 3000;
    struct Case {
        const char* name;
        // A function, so that the mesh is built inside the loop, under the trace that names the
        // case.
        std::function<Mesh()> make;
        double volume;     // expected, or 0 to skip
        double tolerance;  // share of the volume
    };
    const Case cases[] = {
        {"lathe with creases",
         [&] {
             LatheOptions o;
             return Lathe(cylinder.Sample(0.01f, 10, 0.1f), false, o);
         },
         pi * 4 * 5, 0.01},
        {"closed profile (torus)",
         [&] {
             LatheOptions o;
             o.segments = 64;
             return Lathe(ring.Sample(0.002f, 6, 0.05f), true, o);
         },
         2 * pi * pi * 5 * 1, 0.01},
        {"bevelled profile",
         [&] { return Lathe(bevelled.Sample(0.01f, 15, 0.05f), false, LatheOptions{}); }, 0, 0},
        {"sphere",
         [] {
             // Off the origin on purpose: the signed volume of a closed mesh does not depend on
             // where it stands.
             return Sphere({1, 2, 3}, 2, 48, 24);
         },
         4.0 / 3 * pi * 8, 0.01},
        {"extruded outline", [&] { return ExtrudeOutline(ell, 2, 0, 0); }, 12, 1e-4},
        {"extruded outline, bevelled",
         [&] { return ExtrudeOutline(RoundCorners(ell, 0.3f, 0.05f), 2, 0.2f, 3); }, 11.6, 0.03},
        // Inner box 1 x 3 x 5, its faces, edges and corners rounded by 0.5.
        {"rounded box",
         [] {
             // The sizes are half extents: 2 x 4 x 6 outside, less 0.5 on each side, leaves the
             // inner 1 x 3 x 5. That gives 15 for the box, 23 for the slabs on its faces, about
             // 7.07 for the quarter cylinders along 36 units of edge and 0.52 for the eight
             // corners, together about 45.6.
             return RoundedBox({1, 2, 3}, 0.5f, 3, 2);
         },
         15 + 23 + pi * 0.25 * 9 + pi / 6, 0.01},
        {"tube",
         [] {
             return SweepTube({{0, 0, 0}, {0, 2, 0}, {1, 4, 0}}, {0.5f, 0.4f, 0.3f}, 16, true);
         },
         0, 0},
        {"field surface",
         [&] {
             return sdf::Surface(
                 [](Vec3 p) {
                     return sdf::SmoothUnion(sdf::Sphere(p, 2),
                                             sdf::Capsule(p, {0, 0, 0}, {0, 4, 0}, 0.6f), 0.3f);
                 },
                 so);
         },
         0, 0},
        {"thinned sphere", [&] { return simplified; }, 4.0 / 3 * pi * 8, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh m = c.make();
        ASSERT_GT(m.TriangleCount(), 0u);
        const Topology t = CheckTopology(m, 1e-5f, 1e-10f);
        EXPECT_EQ(t.openEdges, 0u);
        EXPECT_EQ(t.overusedEdges, 0u);
        EXPECT_EQ(t.flippedPairs, 0u);
        EXPECT_EQ(t.degenerate, 0u);
        // The edge counts alone cannot tell an inside-out mesh, because turning all its faces
        // keeps neighbours consistent; its volume would be negative.
        const double v = SignedVolume(m);
        EXPECT_GT(v, 0);
        if (c.volume > 0) {
            EXPECT_NEAR(v, c.volume, c.volume * c.tolerance);
        }
        // Normals (where made) lean the way the faces do.
        if (std::string(c.name) == "thinned sphere") continue;
        // Sums the cosine between each face's normal and the normals at its three corners. The
        // mean is 1 for flat shading and -1 for reversed normals; 0.9 leaves room for smooth
        // shading over curves.
        double agree = 0;
        for (const Triangle& f : m.triangles) {
            const Vec3 n = Normalize(Cross(m.positions[f[1]] - m.positions[f[0]],
                                           m.positions[f[2]] - m.positions[f[0]]));
            for (int k = 0; k < 3; ++k) agree += Dot(n, m.normals[f[k]]);
        }
        EXPECT_GT(agree / double(3 * m.TriangleCount()), 0.9);
    }
}

TEST(AssetBuilders, TopologyCheckFindsOpenFlippedAndDegenerateFaces) {
    Mesh tet;
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}}) tet.AddVertex(p);
    // Wound so that the cross product of a face's edges points outward. Each of the six edges is
    // then run once in each direction by its two faces, which is what the check counts as closed.
    tet.triangles = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    struct Case {
        const char* name;
        std::function<void(Mesh&)> change;
        Topology expect;
    };
    // Expected counts are open, overused, flipped, degenerate. Removing a face leaves its three
    // edges with one user each; turning it makes both users of those edges run the same way;
    // doubling a face gives its three edges a third user, which counts as overused and not as
    // flipped.
    const Case cases[] = {
        {"closed", [](Mesh&) {}, {0, 0, 0, 0}},
        {"one face missing", [](Mesh& m) { m.triangles.pop_back(); }, {3, 0, 0, 0}},
        {"one face turned",
         [](Mesh& m) { std::swap(m.triangles[3][1], m.triangles[3][2]); },
         {0, 0, 3, 0}},
        {"a face twice", [](Mesh& m) { m.triangles.push_back(m.triangles[0]); }, {0, 3, 0, 0}},
        {"a flat face",
         [](Mesh& m) {
             // The new corner lies on the edge from 0 to 1, so the face has no area. The other
             // counts must stay 0, so such a face may not add to the edge uses, or edge 0-1 would
             // be overused.
             m.AddTriangle(0, 1, m.AddVertex({0.5f, 0, 0}));
         },
         {0, 0, 0, 1}},
        {"a copy of a corner",
         [](Mesh& m) {
             // Corners are matched by position, not by index. Builders may therefore split a
             // corner, for a crease or a texture seam, without opening the surface.
             m.triangles[0][0] = m.AddVertex({0, 0, 0});
         },
         {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that changes do not add up.
        Mesh m = tet;
        c.change(m);
        const Topology t = CheckTopology(m, 1e-6f, 1e-9f);
        EXPECT_EQ(t.openEdges, c.expect.openEdges);
        EXPECT_EQ(t.overusedEdges, c.expect.overusedEdges);
        EXPECT_EQ(t.flippedPairs, c.expect.flippedPairs);
        EXPECT_EQ(t.degenerate, c.expect.degenerate);
    }
}

// lights.fx takes the binormal as cross(normal, tangent): on every side of
// a box-projected solid it must run along +v, or a normal map's green reads
// the wrong way round there.
TEST(AssetBuilders, BoxProjectionLaysEverySideAsSeenFromOutside) {
    Mesh m = RoundedBox({1, 2, 3}, 0.2f, 2, 1);
    BoxProjectUV(m, 1.5f);
    int checked = 0;
    for (const Triangle& t : m.triangles) {
        const Vec3 p0 = m.positions[t[0]], e1 = m.positions[t[1]] - p0, e2 = m.positions[t[2]] - p0;
        const Vec2 d1 = m.uvs[t[1]] - m.uvs[t[0]], d2 = m.uvs[t[2]] - m.uvs[t[0]];
        // Twice the signed area of the triangle in texture space. Near 0 the texture directions
        // are undefined, and the division below would blow up, so such triangles are skipped.
        const float det = d1.x * d2.y - d1.y * d2.x;
        const Vec3 n = Cross(e1, e2);
        if (std::fabs(det) < 1e-9f || Length(n) < 1e-6f) continue;
        // Solves e1 = dPdu * d1.x + dPdv * d1.y, and the same for e2, for the directions in which
        // u and v grow. With d1 = (1, 0) and d2 = (0, 1) they are simply e1 and e2.
        const Vec3 dPdu = (e1 * d2.y - e2 * d1.y) * (1 / det),
                   dPdv = (e2 * d1.x - e1 * d2.x) * (1 / det);
        // About 1 where the binormal runs along +v and about -1 on a side whose texture is
        // mirrored.
        EXPECT_GT(Dot(Normalize(Cross(Normalize(n), dPdu)), Normalize(dPdv)), 0.9f);
        ++checked;
    }
    // Guards against passing because every triangle was skipped; a plain box alone has 12.
    EXPECT_GT(checked, 12);
}

TEST(AssetPictures, FilesReadBackThroughTheTextureLoader) {
    // Five texels wide, so a 24-bit BMP row of 15 bytes needs padding to 16; a writer or reader
    // that forgets this shears the picture.
    QImage rgba(5, 3, QImage::Format_ARGB32);
    // Position is coded in the colour: the top-left texel is red 0, green 0, blue 7, alpha 255,
    // and the bottom-right one is 200, 200, 7, 95. Flipped rows or swapped red and blue thus show
    // up.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) rgba.setPixel(x, y, qRgba(x * 50, y * 100, 7, 255 - x * 40));
    std::array<QImage, 6> faces;
    // Each face has its own red, from 0 to 200 in steps of 40, so faces stored in the wrong order
    // are noticed.
    for (int f = 0; f < 6; ++f) {
        faces[std::size_t(f)] = QImage(8, 8, QImage::Format_ARGB32);
        faces[std::size_t(f)].fill(qRgba(f * 40, 10, 20, 255));
    }
    struct Case {
        const char* name;
        QByteArray bytes;
        d3dx::ImageFileKind kind;
        int width, levels, faces;
        bool alpha;  // the top-left and bottom-right texels keep their alpha
    };
    // Level counts run down to 1 x 1: 8 x 4, 4 x 2, 2 x 1, 1 x 1 make four, and so do 8, 4, 2, 1
    // for the cube.
    const Case cases[] = {
        {"bmp", EncodeBmp24(rgba), d3dx::ImageFileKind::Bmp, 5, 1, 1, false},
        {"tga", EncodeTga32(rgba), d3dx::ImageFileKind::Tga, 5, 1, 1, true},
        {"jpeg", EncodeJpeg(rgba, 95), d3dx::ImageFileKind::Jpg, 5, 1, 1, false},
        {"dds", EncodeDds(rgba, false), d3dx::ImageFileKind::Dds, 5, 1, 1, true},
        {"dds with mips", EncodeDds(rgba.scaled(8, 4), true), d3dx::ImageFileKind::Dds, 8, 4, 1,
         true},
        {"dds cube", EncodeDdsCube(faces, true), d3dx::ImageFileKind::Dds, 8, 4, 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d3dx::DecodedImage img;
        std::string error;
        ASSERT_TRUE(
            d3dx::DecodeImage(c.bytes.constData(), std::size_t(c.bytes.size()), img, &error))
            << error;
        EXPECT_EQ(img.kind, c.kind);
        EXPECT_EQ(img.width(), c.width);
        EXPECT_EQ(img.levels(), c.levels);
        EXPECT_EQ(int(img.faces.size()), c.faces);
        EXPECT_EQ(img.cube, c.faces == 6);
        if (c.faces == 6) {
            for (int f = 0; f < 6; ++f)
                EXPECT_EQ(img.faces[std::size_t(f)][0].at(3, 3) >> 16 & 0xFF,
                          std::uint32_t(f * 40));
            continue;
        }
        // The picture with mips was scaled to 8 x 4, so the texel values worked out for the 5 x 3
        // original do not apply.
        if (c.width != 5) continue;
        // Rows stay top first; colours survive exactly except in JPEG.
        const std::uint32_t last = img.faces[0][0].at(4, 2);
        if (c.kind == d3dx::ImageFileKind::Jpg) {
            EXPECT_NEAR(int(last >> 16 & 0xFF), 200, 24);
        } else {
            EXPECT_EQ(last & 0xFFFFFF, std::uint32_t(200 << 16 | 200 << 8 | 7));
            EXPECT_EQ(img.faces[0][0].at(0, 0) & 0xFFFFFF, 7u);
        }
        if (c.alpha) {
            EXPECT_EQ(img.faces[0][0].at(0, 0) >> 24, 255u);
            EXPECT_EQ(last >> 24, 95u);
        }
    }
}

TEST(AssetNoise, IsSeededAndTilesWithItsPeriod) {
    Noise a(1), b(1), c(2);
    Noise tiled(5);
    tiled.SetPeriod(4, 3, 0);
    double spread = 0;
    for (int i = 0; i < 200; ++i) {
        // x runs to about 34 and y to about 5, well past the period of 4 by 3, so the samples
        // cross many repeats.
        const float x = float(i) * 0.173f, y = float(i % 17) * 0.31f;
        EXPECT_EQ(a.Gradient(x, y, 0.5f), b.Gradient(x, y, 0.5f));
        EXPECT_EQ(a.Cellular(x, y).f1, b.Cellular(x, y).f1);
        spread += std::fabs(a.Value(x, y) - c.Value(x, y));
        EXPECT_LE(std::fabs(a.Value(x, y)), 1.0f);
        EXPECT_LE(std::fabs(a.Gradient(x, y)), 1.5f);
        // Shifts by whole periods, in both directions. Some shifted points are negative, so
        // wrapping has to work below zero as well.
        EXPECT_NEAR(tiled.Value(x, y), tiled.Value(x + 4, y - 3), 1e-5f);
        EXPECT_NEAR(tiled.Gradient(x, y), tiled.Gradient(x - 8, y + 6), 1e-5f);
        EXPECT_NEAR(tiled.Fractal(x, y, 0, 4), tiled.Fractal(x + 4, y, 0, 4), 1e-4f);
        EXPECT_NEAR(tiled.Cellular(x, y).f1, tiled.Cellular(x + 4, y + 3).f1, 1e-4f);
    }
    EXPECT_GT(spread / 200, 0.1);  // another seed is another pattern
}

TEST(AssetImageTools, NormalMapsAndRamps) {
    // Only height differences matter, so a level of 3.0 everywhere gives the upright normal. A
    // component of 0 is stored as 0x80 and 1 as 0xFF, hence 0x8080FF.
    HeightField flat{4, 4, std::vector<float>(16, 3.0f)};
    const QImage n = NormalMapFromHeights(flat, 1, true);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(n.pixel(x, y) & 0xFFFFFF, 0x8080FFu);
    // Rising to the right and downward: the normal leans left and up the picture.
    HeightField slope{8, 8, {}};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) slope.values.push_back(float(x + y));
    const QImage s = NormalMapFromHeights(slope, 0.5f, false);
    EXPECT_LT(qRed(s.pixel(4, 4)), 128);
    EXPECT_LT(qGreen(s.pixel(4, 4)), 128);
    EXPECT_GT(qBlue(s.pixel(4, 4)), 128);
    ColorRamp ramp;
    ramp.Stop(0, QColor(0, 0, 0)).Stop(1, QColor(200, 100, 0));
    // Positions outside the stops take the nearest stop's colour; between them the mix is linear,
    // so 0.5 gives 100, 50, 0.
    EXPECT_EQ(ramp.Rgb(-1) & 0xFFFFFF, 0u);
    EXPECT_EQ(ramp.Rgb(0.5f) & 0xFFFFFF, std::uint32_t(100 << 16 | 50 << 8));
    EXPECT_EQ(ramp.Rgb(2) & 0xFFFFFF, std::uint32_t(200 << 16 | 100 << 8));
}

TEST(AssetManifests, CheckCountsMadeMissingAndExtraFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The parent folder is made first because QFile does not create it. The file closes when the
    // lambda returns, so its bytes are on disk before anything reads them.
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(dir.filePath(name)).absolutePath());
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // Holds a comment, a blank line and a repeated name: the reader must drop all three and keep
    // the remaining names in the order they first appear.
    write("m/things.txt", "# comment\n\nData/a.x\nTextures/b.bmp\nData/c.x\nData/a.x\n");
    // Climbs out of the program folder, so the whole manifest must be refused.
    write("m/bad.txt", "Data/../../outside.x\n");
    Manifest m;
    std::string error;
    ASSERT_TRUE(ReadManifest(dir.filePath("m/things.txt").toStdString(), m, &error)) << error;
    EXPECT_EQ(m.category, "things");
    EXPECT_EQ(m.names, (std::vector<std::string>{"Data/a.x", "Textures/b.bmp", "Data/c.x"}));
    Manifest bad;
    EXPECT_FALSE(ReadManifest(dir.filePath("m/bad.txt").toStdString(), bad, &error));

    // A generator run through Output: two listed files and one beyond the list.
    Output out(dir.filePath("prog").toStdString(), m);
    EXPECT_TRUE(out.Write("Data/a.x", "x"));
    EXPECT_TRUE(out.Write("Textures/b.bmp", "b"));
    // Writing a file that is not listed succeeds; it is reported later as extra. A path that
    // leaves the output folder, as in the next call, is refused outright.
    EXPECT_TRUE(out.Write("Data/old.x", "o"));
    EXPECT_FALSE(out.Write("../escape.x", "e"));
    EXPECT_EQ(out.Missing(), (std::vector<std::string>{"Data/c.x"}));
    // The record of what was made, compared with the manifest: a.x and b.bmp are in both, c.x is
    // listed but not made, and old.x is made but not listed. That gives 3 listed, 2 made, 1
    // missing and 1 extra.
    write("made/things.txt", "Data/a.x\nData/old.x\nTextures/b.bmp\n");
    const CategoryCheck c = CheckCategory(m, dir.filePath("prog").toStdString(),
                                          dir.filePath("made/things.txt").toStdString());
    EXPECT_EQ(c.listed, 3u);
    EXPECT_EQ(c.made, 2u);
    EXPECT_EQ(c.missing, 1u);
    EXPECT_EQ(c.extra, 1u);
    EXPECT_EQ(c.missingNames, std::vector<std::string>{"Data/c.x"});
    EXPECT_EQ(c.extraNames, std::vector<std::string>{"Data/old.x"});
}

}  // namespace
