// The image array on the null device: placement, the per-frame update with
// fading and swaying, and the draw runs of its draw list, on 32-bit and
// 16-bit index devices (the draws through the state-log device).
#include "textsfixture.h"

#include <algorithm>
#include <cstdio>

namespace {

// Builds arrays of textured quads and checks them from three sides: the Instances records, the
// vertices locked back out of the buffer, and the draws in the device log. Construction places the
// copies and fills the buffers, Update works out visibility, fading and sway, AddDrawIndex
// collects copies to draw, and Render draws them and empties the list. Order matters: the log is
// cleared just before the calls whose draws are counted, and the device's index limit is lowered
// before an array is made, because the index size is settled at construction.
class ImageArrayTest : public TextsTest {
protected:
    void SetUp() override {
        TextsTest::SetUp();
        folder.Write("Textures/grass.bmp", fixtures::Bmp(8, 8, Qt::green));
        LookAt(D3DVECTOR{5, 5, -20}, D3DVECTOR{5, 0, 5});
    }
    std::unique_ptr<TImageArray> Array(std::int32_t countX, std::int32_t countZ,
                                       std::uint8_t flags = ArrayOnTerrain, float fade = 0,
                                       D3DCOLOR colour = 0xFF40C040,
                                       const D3DVECTOR& sway = {0.2f, 0, 0.1f}) {
        return std::make_unique<TImageArray>(0, D3DVECTOR{0, 0.5f, 0}, D3DVECTOR{10, 0, 10}, sway,
                                             countX, countZ, D3DXVECTOR2(1, 2), flags, "grass.bmp",
                                             colour, fade);
    }
    // The vertices of the buffer.
    static std::vector<TVertexPNCT> Vertices(TImageArray& a) {
        TVertexPNCT* v = nullptr;
        EXPECT_TRUE(SUCCEEDED(a.VertexBuffer->Lock(0, 0, reinterpret_cast<void**>(&v), 0)));
        // Four vertices for each copy, copied before Unlock, which ends the life of the locked
        // pointer.
        std::vector<TVertexPNCT> out(v, v + a.InstanceCount * 4);
        a.VertexBuffer->Unlock();
        return out;
    }
    // Corner C of copy I in the copy's own quad space.
    static TD3DVector QuadCorner(TImageArray& a, std::int32_t i, int c) {
        const TVertexPNCT v = Vertices(a)[std::size_t(i * 4 + c)];
        // The buffer holds scene coordinates; the copy's inverse matrix brings them back to a quad
        // that is centred on x 0 at rest.
        D3DXVECTOR3 in(v.x, v.y, v.z), out;
        D3DXVec3TransformCoord(&out, &in, &a.Instances[std::size_t(i)].InverseWorld);
        return TD3DVector(out.x, out.y, out.z);
    }
    // The logged indexed draws as (start index, primitives).
    static std::vector<std::pair<int, int>> Draws() {
        std::vector<std::pair<int, int>> out;
        for (const std::string& e : Entries({"Draw "})) {
            int start = 0, count = 0;
            std::sscanf(e.c_str(), "Draw %d %d", &start, &count);
            out.emplace_back(start, count);
        }
        return out;
    }
    static int Primitives(const std::vector<std::pair<int, int>>& draws) {
        int n = 0;
        for (const auto& d : draws) n += d.second;
        return n;
    }
    // Called before the draws to be read, since Draws takes its numbers from the log entries and
    // would otherwise count earlier draws too.
    void LogDraws() {
        LogDevice().DrawDetail = true;
        CallLog().Clear();
    }
};

TEST_F(ImageArrayTest, Placement) {
    struct Case {
        const char* name;
        std::int32_t countX, countZ;
        std::uint8_t flags;
        std::size_t instances;
        bool buffers;
    } cases[] = {
        {"one column", 1, 4, ArrayOnTerrain, 4, true},
        {"one row", 3, 1, ArrayOnTerrain, 3, true},
        {"none along x", 0, 5, ArrayOnTerrain, 0, false},
        {"none along z", 5, 0, ArrayOnTerrain, 0, false},
        {"random places, count x times count z", 3, 4, ArrayOnTerrain | ArrayRandom, 12, true},
    };
    LogDraws();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = Array(c.countX, c.countZ, c.flags);
        ASSERT_EQ(a->Instances.size(), c.instances);
        EXPECT_EQ(a->InstanceCount, std::int32_t(c.instances));
        // An array without copies makes no buffers at all, and Update and Render below must still
        // work on it.
        EXPECT_EQ(a->VertexBuffer != nullptr, c.buffers);
        EXPECT_EQ(a->IndexBuffer != nullptr, c.buffers);
        for (const TImageInstance& rec : a->Instances) {
            EXPECT_TRUE(rec.Placed);
            // Over no terrain with flag 1: AreaMin's height.
            EXPECT_FLOAT_EQ(rec.Position.y, 0.5f);
            EXPECT_GE(rec.Position.x, 0);
            EXPECT_LE(rec.Position.x, 10);
            // A single column leaves no step, as 10 / (1 - 1) has no value; the copy stays at the
            // area's start.
            if (c.countX == 1) {
                EXPECT_FLOAT_EQ(rec.Position.x, 0);
            }
            if (c.countZ == 1) {
                EXPECT_FLOAT_EQ(rec.Position.z, 0);
            }
            // The height of 2 varies by a fifth either way: from 1.6 up to but not including 2.4.
            EXPECT_GE(rec.Scale.y, 0.8f * 2);
            EXPECT_LT(rec.Scale.y, 1.2f * 2);
        }
        if (!c.buffers) {
            CallLog().Clear();
            a->Update();
            EXPECT_EQ(a->Render(), 0);
            EXPECT_TRUE(Draws().empty());
        }
    }
    // A grid: the corners of the area, step (10, 10) / (count - 1).
    auto grid = Array(2, 3);
    // Copies are numbered along z first: with 3 rows, copy 5 is column 1, row 2, at x 1 * 10 and z
    // 2 * 5; copy 1 is column 0, row 1, at z 5.
    EXPECT_FLOAT_EQ(grid->Instances[5].Position.x, 10);
    EXPECT_FLOAT_EQ(grid->Instances[5].Position.z, 10);
    EXPECT_FLOAT_EQ(grid->Instances[1].Position.z, 5);
}

TEST_F(ImageArrayTest, ACopyWithoutGroundKeepsAnEmptyRecordAndNeverSways) {
    // Without flag 1 the ground query finds nothing here.
    auto a = Array(2, 2, 0);
    ASSERT_EQ(a->Instances.size(), 4u);
    const std::vector<TVertexPNCT> before = Vertices(*a);
    for (int frame = 0; frame < 5; ++frame) a->Update();
    const std::vector<TVertexPNCT> after = Vertices(*a);
    for (std::size_t i = 0; i < 4; ++i) {
        const TImageInstance& rec = a->Instances[i];
        EXPECT_FALSE(rec.Placed);
        EXPECT_FALSE(rec.Visible);
        EXPECT_EQ(rec.Distance, -1);
        // A built world matrix has 1 here, so 0 shows that none was made for this copy.
        EXPECT_EQ(rec.World._44, 0);
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(after[i * 4 + c].x, 0);
            EXPECT_EQ(after[i * 4 + c].y, before[i * 4 + c].y);
        }
    }
}

TEST_F(ImageArrayTest, FadingAndTheFadeRange) {
    struct Case {
        const char* name;
        float fade;
        D3DCOLOR colour;
        bool farDrawn;
        bool faded;
    } cases[] = {
        {"no range: every copy, never faded", 0, 0x80FFFFFF, true, false},
        {"opaque: the range only cuts off", 40, 0xFFFFFFFF, false, false},
        {"translucent: fades with distance", 40, 0x80FFFFFF, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = std::make_unique<TImageArray>(0, D3DVECTOR{0, 0, 0}, D3DVECTOR{100, 0, 0},
                                               D3DVECTOR{0, 0, 0}, 2, 1, D3DXVECTOR2(1, 1),
                                               ArrayOnTerrain, "grass.bmp", c.colour, c.fade);
        LookAt(D3DVECTOR{0, 1, -10}, D3DVECTOR{0, 1, 0});
        // Culling is off for this update only, so that Visible depends on the fade range alone:
        // the far copy lies 100 to the side of a camera looking along z.
        engine->RenderOptions |= 1u << RenderNoCulling;
        a->Update();
        engine->RenderOptions = 0;
        const TImageInstance& nearCopy = a->Instances[0];
        const TImageInstance& farCopy = a->Instances[1];  // 100 units away
        EXPECT_TRUE(nearCopy.Visible);
        EXPECT_EQ(farCopy.Visible, c.farDrawn);
        const float alpha = ARGBToColorValue(c.colour).a;
        // The near copy is sqrt(1 + 100) = 10.05 away: with range 40 and alpha 128 / 255 it fades
        // to 0.749 * 0.502 = 0.376.
        const float d = VecLength(nearCopy.Position - TD3DVector(0, 1, -10));
        if (c.faded)
            EXPECT_NEAR(nearCopy.Colour.a, (1 - d / c.fade) * alpha, 1e-4);
        else
            EXPECT_FLOAT_EQ(nearCopy.Colour.a, alpha);
        // The vertex carries the faded alpha rounded to a byte: 0.376 * 255 + 0.5 is cut to 96.
        EXPECT_EQ(Vertices(*a)[0].Diffuse >> 24, DWORD(nearCopy.Colour.a * 255 + 0.5f));
    }
}

TEST_F(ImageArrayTest, EqualSwayVelocitiesMoveBothTopCornersOneWayUntilOneMeetsItsLimit) {
    auto a = Array(1, 1, ArrayOnTerrain, 0, 0xFF40C040, D3DVECTOR{1, 0, 0});
    // A fixed frame time makes the updates equal steps, whatever the clock says.
    engine->FrameTime = 0.02;
    float x1 = QuadCorner(*a, 0, 1).x, x3 = QuadCorner(*a, 0, 3).x;
    EXPECT_NEAR(x1, -0.5f, 1e-5);
    EXPECT_NEAR(x3, 0.5f, 1e-5);
    for (int frame = 0; frame < 100; ++frame) {
        a->Update();
        const float n1 = QuadCorner(*a, 0, 1).x, n3 = QuadCorner(*a, 0, 3).x;
        // The tolerance covers rounding on the way to the scene and back through the inverse
        // matrix.
        EXPECT_GE(n1, x1 - 1e-5) << frame;
        EXPECT_GE(n3, x3 - 1e-5) << frame;
        x1 = n1;
        x3 = n3;
        const TD3DVector* v = a->Instances[0].CornerVelocity;
        // The positions are those after the update that turned the corner. The limits lie 0.15
        // beyond the rest places, at 0.5 + 0.15 and -0.5 + 0.15; either corner may meet its limit
        // first.
        if (v[1].x < 0 || v[3].x < 0) {
            // A corner turns only past its limit.
            EXPECT_TRUE(v[3].x >= 0 || x3 > 0.65f) << frame << " " << x3;
            EXPECT_TRUE(v[1].x >= 0 || x1 > -0.35f) << frame << " " << x1;
            return;
        }
    }
    // Without this a copy that never swayed would pass.
    FAIL() << "no corner met its limit";
}

TEST_F(ImageArrayTest, DrawListsDrawWhatTheyNameAndStayInsideTheBuffer) {
    auto a = Array(4, 4);
    const std::int32_t n = a->InstanceCount;
    ASSERT_EQ(n, 16);
    LogDraws();
    struct Case {
        const char* name;
        std::vector<std::int32_t> list;
    } cases[] = {
        {"one copy twice", {3, 3}},
        {"three times every copy", {}},
    };
    // 48 entries for 16 copies, so the list is three times as long as the set of copies the array
    // holds; k % n keeps each entry a valid copy.
    for (std::int32_t k = 0; k < 3 * n; ++k) cases[1].list.push_back(k % n);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        a->Update();
        CallLog().Clear();
        for (std::int32_t j : c.list) a->AddDrawIndex(j);
        // Six indices and two triangles an entry, repeats included: 48 entries give 288 and 96.
        EXPECT_EQ(a->Render(), std::int32_t(c.list.size()) * 6);
        EXPECT_EQ(Primitives(Draws()), std::int32_t(c.list.size()) * 2);
        EXPECT_TRUE(a->DrawList.empty());
    }
    // The last run's indices: copy 3 at vertices 12 .. 15, twice.
    a->Update();
    a->AddDrawIndex(3);
    a->AddDrawIndex(3);
    a->Render();
    std::uint32_t* indices = nullptr;
    ASSERT_TRUE(SUCCEEDED(a->IndexBuffer->Lock(0, 0, reinterpret_cast<void**>(&indices), 0)));
    const std::vector<std::uint32_t> written(indices, indices + 12);
    a->IndexBuffer->Unlock();
    // The two triangles of a copy share the edge from 13 to 14, and a repeated entry repeats all
    // six indices.
    EXPECT_EQ(written,
              (std::vector<std::uint32_t>{12, 13, 14, 15, 14, 13, 12, 13, 14, 15, 14, 13}));
    // After an update an empty list draws nothing.
    a->Update();
    CallLog().Clear();
    EXPECT_EQ(a->Render(), 0);
    EXPECT_TRUE(Draws().empty());
}

TEST_F(ImageArrayTest, SixteenBitDevicesDrawManyCopiesInRunsOfTheirOwnBase) {
    // Set before the array is made: 20000 copies have 80000 vertices, more than a 16-bit index
    // reaches.
    engine->Caps.MaxVertexIndex = 0xFFFF;
    auto a = Array(200, 100);
    ASSERT_EQ(a->InstanceCount, 20000);
    EXPECT_EQ(a->IndexSize, 2);
    LogDraws();
    // The buffer as built.
    EXPECT_EQ(a->Render(), 20000 * 6);
    // 65536 / 4 = 16384 copies fit one base; the remaining 20000 - 16384 = 3616 start at index
    // 16384 * 6.
    EXPECT_EQ(Draws(), (std::vector<std::pair<int, int>>{{0, 16384 * 2}, {16384 * 6, 3616 * 2}}));
    // A list of every copy, back to front.
    engine->RenderOptions |= 1u << RenderNoCulling;
    a->Update();
    CallLog().Clear();
    for (std::int32_t j = 19999; j >= 0; --j) a->AddDrawIndex(j);
    EXPECT_EQ(a->Render(), 20000 * 6);
    const auto draws = Draws();
    EXPECT_EQ(Primitives(draws), 40000);
    // Two runs again, so walking the copies downwards costs no extra draws.
    EXPECT_EQ(draws.size(), 2u);
}

TEST_F(ImageArrayTest, TheFactoryPassesItsListAndSetsTheSwayRange) {
    const std::int32_t i = engine->AddImageArray(
        D3DVECTOR{0, 0, 0}, D3DVECTOR{4, 0, 4}, D3DVECTOR{0.3f, 0, 0.2f}, 3, 2,
        D3DXVECTOR2(0.5f, 0.7f), ArrayOnTerrain | 16, "grass.bmp", 0x80102030, 0.25f, 0.05f, 12);
    ASSERT_EQ(i, 0);
    TImageArray& a = *engine->ImageArrays[0];
    TD3DVector lo, hi, sway;
    D3DXVECTOR2 size;
    std::int32_t cx = 0, cz = 0;
    float u = 0, v = 0, rx = 0, rz = 0;
    std::uint8_t flags = 0;
    D3DCOLORVALUE colour{};
    a.GetParams(lo, hi, sway, size, cx, cz, u, v, flags, colour, rx, rz);
    EXPECT_EQ(cx * cz, 6);
    EXPECT_FLOAT_EQ(sway.x, 0.3f);
    EXPECT_FLOAT_EQ(size.y, 0.7f);
    // The extra bit 16 must come back along with the named flag.
    EXPECT_EQ(flags, ArrayOnTerrain | 16);
    EXPECT_NEAR(colour.a, 128 / 255.0f, 1e-6);
    EXPECT_FLOAT_EQ(rx, 0.25f);
    EXPECT_FLOAT_EQ(rz, 0.05f);
    EXPECT_FLOAT_EQ(a.FadeRange, 12);
    EXPECT_EQ(a.TextureIndex, engine->FindResource(&engine->Textures, "grass.bmp"));
    // The array's own position is the middle of its area: (0 + 4) / 2.
    EXPECT_FLOAT_EQ(a.Position.x, 2);
}

}  // namespace
