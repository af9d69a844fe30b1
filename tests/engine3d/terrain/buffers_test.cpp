// The terrain's device buffers on the null device: index width by the caps,
// the vertex layout with a normal map, device loss, failing creations, and
// the ODE triangle mesh.
#include "terrainfixture.h"

#include "engine3d/core/physics.h"
#include "engine3d/objects/simpleobj.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using fixtures::HeightMap;

namespace {

// A terrain whose tangent computation fails.
class TNoTangentTerrain : public TD3DTerrain {
public:
    using TD3DTerrain::TD3DTerrain;

protected:
    // The override returns false to stand in for a tangent calculation that fails, so the test
    // below can reach the terrain's fallback without needing geometry that would really defeat the
    // calculation.
    bool ComputeBufferTangents(void*, const void*, bool) override { return false; }
};

// GetDesc gives the size in bytes with which the buffer was created, however many of them hold
// vertices. The pointer is used unchecked, so a null buffer has to be ruled out before the call.
UINT Size(IDirect3DVertexBuffer9* b) {
    D3DVERTEXBUFFER_DESC d{};
    b->GetDesc(&d);
    return d.Size;
}

D3DINDEXBUFFER_DESC Desc(IDirect3DIndexBuffer9* b) {
    D3DINDEXBUFFER_DESC d{};
    b->GetDesc(&d);
    return d;
}

// A copy of the first Bytes of the buffer.
std::vector<std::uint8_t> Read(IDirect3DVertexBuffer9* b, std::size_t bytes) {
    void* data = nullptr;
    // Offset 0 and size 0 lock the whole buffer. The check is an EXPECT because gtest's ASSERT
    // macros return without a value and do not compile in a function that returns one.
    EXPECT_EQ(b->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    std::vector<std::uint8_t> out(static_cast<const std::uint8_t*>(data),
                                  static_cast<const std::uint8_t*>(data) + bytes);
    b->Unlock();
    return out;
}

// Log gets nothing but the text, so the lines have to be gathered outside the test body. They
// would outlive a test, which is why the test clears the list before it hooks Log in.
std::vector<std::string> logged;
void Log(const std::string& text) {
    logged.push_back(text);
}

class TerrainBufferTest : public TerrainTest {
protected:
    // The file goes into the Textures folder of the test's own directory because LoadTexture is
    // given the bare name. The result is the texture's index in the engine, which the terrain
    // stores for its maps.
    std::int32_t Picture(const char* name) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(0xFF8080FF);
        EXPECT_TRUE(image.save(QString::fromStdString((folder / "Textures" / name).string())));
        return Engine().LoadTexture(name);
    }
};

}  // namespace

// 128 x 128 cells: 16641 vertices and 98304 indices, too many for a
// physics mesh.
TEST_F(TerrainBufferTest, IndexWidthFollowsTheDevicesLargestVertexIndex) {
    // Both cases use the same 129 x 129 vertices, whose indices would fit 16 bits either way. The
    // index width must therefore follow the caps and not the vertex count: 0xFFFF still gives two
    // bytes, and 0x10000, one more, gives four.
    struct Case {
        DWORD maxVertexIndex;
        std::int32_t indexSize;
        D3DFORMAT format;
    } cases[] = {{0xFFFF, 2, D3DFMT_INDEX16}, {0x10000, 4, D3DFMT_INDEX32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxVertexIndex);
        settings.caps.MaxVertexIndex = c.maxVertexIndex;
        // The caps have to be changed before the restart, since the terrain is to be built on a
        // device that reports them.
        Restart();
        engine->CreatePhysicsWorld();
        TD3DTerrain& t = Grid(128, 128);
        EXPECT_EQ(t.VertexCount, 16641);
        // Each cell is two triangles of three indices: 128 * 128 * 6 = 98304. The buffer is then
        // 196608 bytes with 16-bit indices and 393216 with 32-bit ones.
        EXPECT_EQ(t.IndexCount, 98304);
        EXPECT_EQ(t.IndexSize, c.indexSize);
        ASSERT_NE(t.IndexBuffer, nullptr);
        EXPECT_EQ(Desc(t.IndexBuffer).Format, c.format);
        EXPECT_EQ(Desc(t.IndexBuffer).Size, 98304u * UINT(c.indexSize));
        EXPECT_EQ(Size(t.VertexBuffer), 16641u * 44);
        // A physics world exists here, so the refusal comes from the mesh and not from a world
        // that is not there. No geom may be left behind by the refused call.
        EXPECT_FALSE(t.CreateTriMeshPhysics(false));
        EXPECT_EQ(t.Physics.Geom, nullptr);
    }
}

TEST_F(TerrainBufferTest, ANormalMapAndAnEffectGiveTangentVertices) {
    TD3DTerrain& t = Grid(4, 4);
    ASSERT_TRUE(t.SetNormalMap(Picture("bump.bmp")));
    EXPECT_EQ(t.VertexStride, 44);  // nothing is rebuilt by the map alone
    // The second condition triggers the rebuild: with the normal map already set, adding the
    // effect makes the buffer anew with 52 bytes per vertex. A 4 x 4 grid has 5 * 5 = 25 vertices.
    ASSERT_TRUE(t.AddEffect(2, "PerPixelPointLighting"));
    EXPECT_EQ(t.VertexStride, 52);
    ASSERT_EQ(Size(t.VertexBuffer), 25u * 52);
    const std::vector<std::uint8_t> bytes = Read(t.VertexBuffer, 25 * 52);
    for (std::int32_t k = 0; k < 25; ++k) {
        TTerrainTangentVertex v;
        // The vertex is copied out because a byte vector holds no vertex objects that could be
        // read through a cast pointer. The 52 bytes must be the full size of the structure.
        std::memcpy(&v, bytes.data() + k * 52, 52);
        EXPECT_TRUE(VecEqual(v.Position, t.Vertices[std::size_t(k)].Position)) << k;
        // On a flat grid the tangent runs along an axis. A unit vector has a sum of absolute parts
        // of 1 just when it does so; a diagonal one such as (0.7, 0.7, 0) would give about 1.4.
        EXPECT_NEAR(std::fabs(v.Tangent.x) + std::fabs(v.Tangent.y) + std::fabs(v.Tangent.z), 1,
                    1e-4f)
            << k;
        // The fourth component carries the handedness of the tangent frame, so it may be 1 or -1
        // but nothing between.
        EXPECT_EQ(std::fabs(v.Tangent.w), 1) << k;
    }
}

// The terrain goes on without its normal map, 44-byte vertices in the
// larger buffer.
TEST_F(TerrainBufferTest, AFailingTangentComputationDropsTheNormalMap) {
    auto& t = Make<TNoTangentTerrain>();
    ASSERT_TRUE(t.BuildGrid(4, 4, 1, 1, -1, 1, 1, false, 1));
    const std::int32_t map = Picture("bump.bmp");
    ASSERT_TRUE(t.SetNormalMap(map));
    // The same picture serves as height map too, so that the checks can show both indices being
    // dropped together.
    ASSERT_TRUE(t.SetHeightMap(map));
    ASSERT_TRUE(t.AddEffect(3, "NormalMappingPointLighting"));
    EXPECT_FALSE(t.UseNormalMap);
    EXPECT_EQ(t.NormalMapIndex, -1);
    EXPECT_EQ(t.HeightMapIndex, -1);
    EXPECT_EQ(t.VertexStride, 44);
    // The buffer keeps the size chosen for tangent vertices, 25 * 52 = 1300 bytes, but holds plain
    // vertices in its first 25 * 44 = 1100. They must lie packed at 44 bytes, as the byte
    // comparison with Vertices shows.
    ASSERT_EQ(Size(t.VertexBuffer), 25u * 52);
    const std::vector<std::uint8_t> bytes = Read(t.VertexBuffer, 25 * 44);
    EXPECT_EQ(std::memcmp(bytes.data(), t.Vertices.data(), 25 * 44), 0);
}

TEST_F(TerrainBufferTest, DeviceLossKeepsTheBuffersAndRecordsTheStateBlocksAgain) {
    TEngine& e = Start();
    TD3DTerrain& t = Grid(3, 3);
    // The old pointers are kept to show that the reset leaves the same buffer objects in place and
    // does not build new ones.
    IDirect3DVertexBuffer9* vertices = t.VertexBuffer;
    IDirect3DIndexBuffer9* indices = t.IndexBuffer;
    ASSERT_NE(t.RestoreStateBlock, nullptr);
    D3D9TestLoseDevice(e.Device);
    D3D9TestMakeResettable(e.Device);
    const UINT resets = D3D9GetTestStats(e.Device).resets;
    // The frame that finds the device lost goes into the reset and draws nothing, hence the 0. The
    // counter proves that exactly one reset took place.
    EXPECT_EQ(e.RenderFrame(), 0);
    EXPECT_EQ(D3D9GetTestStats(e.Device).resets, resets + 1);
    EXPECT_TRUE(e.DeviceObjectsValid);
    EXPECT_EQ(t.VertexBuffer, vertices);
    EXPECT_EQ(t.IndexBuffer, indices);
    // Direct3D 9 does not reset a device while state blocks are alive, so unlike the buffers these
    // have to be let go and recorded again. Capture and Apply show that the new blocks work on the
    // device after the reset.
    for (IDirect3DStateBlock9* block : {t.RestoreStateBlock, t.SplatStateBlock}) {
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->Capture(), D3D_OK);
        EXPECT_EQ(block->Apply(), D3D_OK);
    }
    EXPECT_EQ(t.Release(), S_OK);
    EXPECT_EQ(t.RestoreStateBlock, nullptr);
    EXPECT_EQ(t.Restore(), S_OK);
    EXPECT_NE(t.SplatStateBlock, nullptr);
    // A block that cannot be recorded fails the restore with its own code.
    t.Release();
    // One failing creation is enough to stop the recording of a block. The count goes back to 0
    // afterwards so that later creations succeed again.
    D3D9TestFailCreates(e.Device, 1);
    EXPECT_TRUE(FAILED(t.Restore()));
    D3D9TestFailCreates(e.Device, 0);
}

// The build raises; the factory frees the terrain and reports -1.
TEST_F(TerrainBufferTest, ABufferThatCannotBeMadeLeavesTheSlotEmpty) {
    TEngine& e = Start();
    QImage map = HeightMap(9, 9, [](int x, int) { return x; });
    ASSERT_TRUE(map.save(QString::fromStdString((folder / "Textures" / "hills.bmp").string())));
    logged.clear();
    e.OnLogText = &Log;
    // This terrain takes slot 0 while creation still works. It gives the loop a fixed list size of
    // 1 to compare with after each failure.
    ASSERT_EQ(e.AddTerrain("", D3DVECTOR{0, 0, 0}, 2, 2, 1, 1, 1, 1, false, 0), 0);
    // The second round repeats the failures on what the first one left behind, so a slot or an
    // index that leaks would show.
    for (int round = 0; round < 2; ++round) {
        D3D9TestFailCreates(e.Device, 100);
        std::int32_t grid = 0, picture = 0;
        // The assignment sits inside the macro so that an exception escaping the factory is
        // reported as a failure. Both results start at 0, so a -1 must come from the calls.
        EXPECT_NO_THROW(grid = e.AddTerrain("", D3DVECTOR{0, 0, 0}, 2, 2, 1, 1, 1, 1, false, 0));
        EXPECT_NO_THROW(picture = e.AddTerrainFromBitmap("hills.bmp", "", D3DVECTOR{0, 0, 0}, 1, 1,
                                                         1, 1, 1, 1, 1, false, false, 0));
        D3D9TestFailCreates(e.Device, 0);
        EXPECT_EQ(grid, -1);
        EXPECT_EQ(picture, -1);
        EXPECT_EQ(e.Terrains.size(), 1u);
        EXPECT_EQ(LastObjectIndex, -1);
    }
    EXPECT_NE(std::find(logged.begin(), logged.end(), "Create Vertexbuffer for Terrain failed"),
              logged.end());
    // Index 1 shows that the four failed attempts used up no slot: the next terrain that succeeds
    // comes directly after the first.
    EXPECT_EQ(e.AddTerrainFromBitmap("hills.bmp", "", D3DVECTOR{0, 0, 0}, 1, 1, 1, 1, 1, 1, 1,
                                     false, false, 0),
              1);
    e.OnLogText = nullptr;
}

// The outer grid lines of the physics mesh lie 0.001 inside the extent.
TEST_F(TerrainBufferTest, PhysicsBorderVerticesLieInside) {
    TEngine& e = Start();
    e.CreatePhysicsWorld();
    // Three by two cells of size 2 span 6 x 4 and give 4 * 3 = 12 vertices and 3 * 2 * 6 = 36
    // indices. The position is off the origin to show that the mesh stays in local coordinates.
    TD3DTerrain& t = Grid(3, 2, 2, D3DVECTOR{5, 1, 5});
    ASSERT_TRUE(t.CreateTriMeshPhysics(false));
    ASSERT_NE(t.Physics.Geom, nullptr);
    EXPECT_EQ(t.Physics.VertexCount, 12);
    EXPECT_EQ(t.Physics.IndexCount, 36);
    const auto* p = static_cast<const float*>(t.Physics.Vertices);
    for (std::int32_t k = 0; k < t.VertexCount; ++k) {
        const TD3DVector& v = t.Vertices[std::size_t(k)].Position;
        // Only the outermost values move: x = 0 becomes 0.001 and x = 6 becomes 5.999, while the
        // inner lines at 2 and 4 stay. The exact comparisons hold because the coordinates are
        // small multiples of 2.
        const float x = v.x == 0 ? 0.001f : v.x == 6 ? 5.999f : v.x;
        const float z = v.z == 0 ? 0.001f : v.z == 4 ? 3.999f : v.z;
        // The mesh takes four floats per vertex, so vertex k begins at p[4 * k]; the fourth float
        // is not checked.
        EXPECT_FLOAT_EQ(p[4 * k], x) << k;
        EXPECT_FLOAT_EQ(p[4 * k + 1], v.y) << k;
        EXPECT_FLOAT_EQ(p[4 * k + 2], z) << k;
    }
    // The geom carries the address of the terrain's Info, through which a collision can be traced
    // back to the object. That address has to stay valid as long as the geom exists.
    EXPECT_EQ(dGeomGetData(t.Physics.Geom), &t.Info);
}

TEST_F(TerrainBufferTest, AnOdeRayMeetsTheTerrainAtItsHeight) {
    TEngine& e = Start();
    e.CreatePhysicsWorld();
    // A slope in x and z with a bump, moved off the origin.
    const QImage map =
        HeightMap(9, 9, [](int x, int y) { return 10 * x + 5 * (8 - y) + (x * y) % 7; });
    // The largest sample is below 130, so no height is cut off at 255. Scaled by 0.1 and raised by
    // 2 the surface stays under 15, well below the rays' start at 50.
    TD3DTerrain& t = FromPicture(map, 0.1f, 1, D3DVECTOR{-3, 2, 4});
    ASSERT_TRUE(t.CreateTriMeshPhysics(false));
    // The ray is put in no space, so no space will free it and the test destroys it at the end.
    dGeomID ray = dCreateRay(nullptr, 100);
    // Points of inner cells: the border cells' outer vertices are moved inwards.
    const float points[][2] = {{-1.5f, 5.5f}, {0.3f, 7.7f}, {1.25f, 9.5f}, {3.9f, 10.1f}};
    // The terrain covers x from -3 to 5 and z from 4 to 12. The first point, for example, lies at
    // local (1.5, 1.5), in the second cell along both axes.
    for (const auto& q : points) {
        dGeomRaySet(ray, q[0], 50, q[1], 0, -1, 0);
        dContactGeom contact{};
        ASSERT_EQ(dCollide(ray, t.Physics.Geom, 1, &contact, sizeof contact), 1)
            << q[0] << "," << q[1];
        float h = 0;
        ASSERT_TRUE(t.GetHeight(q[0], q[1], h));
        // The bump makes many quads uneven, so the two answers agree only if GetHeight splits a
        // quad along the same diagonal as the mesh does.
        EXPECT_NEAR(contact.pos[1], h, 1e-4) << q[0] << "," << q[1];
    }
    dGeomDestroy(ray);
}

TEST_F(TerrainBufferTest, ABoxDroppedOnTheTerrainComesToRestOnIt) {
    TEngine& e = Start();
    e.CreatePhysicsWorld();
    // A gentle slope of 0.1 in x.
    const QImage map = HeightMap(9, 9, [](int x, int) { return 20 * x; });
    // The picture climbs 20 * 0.005 = 0.1 per cell of width 1, up to 0.8 at the far side. At the
    // box's x of 0.5 the ground is at 1 + 4.5 * 0.1 = 1.45, so the box falls about two units.
    TD3DTerrain& t = FromPicture(map, 0.005f, 1, D3DVECTOR{-4, 1, -4});
    ASSERT_TRUE(t.CreateTriMeshPhysics(false));
    auto* box = new TSObjCube(0, D3DVECTOR{0.5f, 4, 0.3f}, D3DVECTOR{0.2f, 0.1f, 0},
                              D3DVECTOR{1, 1, 1}, 0xFFFFFFFF);
    e.SimpleObjects.push_back(box);
    ASSERT_TRUE(box->CreatePhysics(2, true));
    // As the game sets up its pieces.
    dBodySetAutoDisableFlag(box->Body, 1);
    // ODE disables a body once its linear and angular speeds have stayed under these thresholds
    // for the set number of steps. The loop below takes that as the sign of rest.
    dBodySetAutoDisableLinearThreshold(box->Body, 0.5);
    dBodySetAutoDisableAngularThreshold(box->Body, 1.0);
    dBodySetAutoDisableSteps(box->Body, 50);
    box->PhysicsDriven = true;
    int steps = 0;
    // The bound of 2000 steps ends the loop even if the box keeps moving, and the check after it
    // then reports that.
    while (dBodyIsEnabled(box->Body) && steps < 2000) {
        StepPhysicsWorld(e.Physics, e.ContactCallback);
        box->TRenderobject::Update();  // the solid's own Update leaves the body alone
        ++steps;
    }
    EXPECT_LT(steps, 2000) << "never came to rest";
    float ground = 0;
    ASSERT_TRUE(t.GetHeight(box->Position.x, box->Position.z, ground));
    // Resting on a face on the slope: the centre half a side above the ground.
    EXPECT_NEAR(box->Position.y, ground + 0.5f / std::cos(std::atan(0.1f)), 0.05f);
}
