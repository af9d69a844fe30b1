/*
 * Checks the basic records and maths that the rest of the engine builds on: byte layouts of
 * vertices and rectangles, the maker functions, materials, and vector and matrix algebra. The
 * layout tests matter because such records are read as raw memory, where a moved field would still
 * compile. The algebra is compared with hand-worked values and, for matrices, with D3DX itself.
 */
#include "engine3d/core/global.h"

#include <gtest/gtest.h>

#include <cmath>

#include <cstddef>

TEST(Global, RecordLayoutsMatchTheVertexFormats) {
    // Position and normal take 12 bytes each, so the colour starts at 24 and, being 4 bytes, puts
    // tu at 28.
    EXPECT_EQ(offsetof(TVertexPNCT, Diffuse), 24u);
    EXPECT_EQ(offsetof(TVertexPNCT, tu), 28u);
    EXPECT_EQ(offsetof(TVertexPCST, Specular), 16u);
    EXPECT_EQ(offsetof(TVertexRHW, Diffuse), 16u);
    TBoundingBox b = MakeBoundingBox(1, 4, 2, 5, 3, 6);
    EXPECT_EQ(b.Min.x, 1);
    EXPECT_EQ(b.Min.z, 3);
    EXPECT_EQ(b.Max.y, 5);
}

TEST(Global, MakersStoreInRecordOrder) {
    const TRect2D r = MakeRect2D(1, 3, 2, 4);
    const float* f = reinterpret_cast<const float*>(&r);
    // In memory each maximum comes before its minimum, the reverse of the argument order.
    EXPECT_EQ(f[0], 3);
    EXPECT_EQ(f[1], 1);
    EXPECT_EQ(f[2], 4);
    EXPECT_EQ(f[3], 2);

    const TAnimInfo a = MakeAnimInfo(std::string(60, 'n'), 7, 1, 2, 10, 4, 3, 25);
    // The name is cut to 50 characters; the 60 passed in do not overflow it.
    EXPECT_EQ(a.TextureName, std::string(50, 'n'));
    EXPECT_EQ(a.A, 7);
    EXPECT_EQ(a.B, 1);
    EXPECT_EQ(a.Kind, 2);
    EXPECT_EQ(a.V4, 25);
    EXPECT_EQ(a.Picture, nullptr);

    const TD3DVector4 v4 = MakeVector4(MakeVector(1, 2, 3), 4);
    EXPECT_EQ(v4.w, 4);
    EXPECT_EQ(FloatToDWord(1.0f), 0x3F800000u);
    // The bits are copied, not converted, so negative zero keeps its sign bit.
    EXPECT_EQ(FloatToDWord(-0.0f), 0x80000000u);
}

TEST(Global, Materials) {
    const D3DMATERIAL9 m = MaterialFromColor(0xFF808080u);
    // 0x80 is 128, and 128 / 255 = 0.50196.
    EXPECT_NEAR(m.Diffuse.r, 0.5019608f, 1e-6f);
    EXPECT_NEAR(m.Ambient.b, 0.5019608f, 1e-6f);
    EXPECT_FLOAT_EQ(m.Diffuse.a, 1.0f);
    EXPECT_FLOAT_EQ(m.Specular.g, 1.0f);
    EXPECT_FLOAT_EQ(m.Emissive.r, 0.0f);
    EXPECT_FLOAT_EQ(m.Power, 20.0f);
    // Red comes from bits 16..23.
    EXPECT_NEAR(MaterialFromColor(0x00FF0000u).Diffuse.r, 1.0f, 1e-6f);
    EXPECT_EQ(MaterialFromColor(0x00FF0000u).Diffuse.a, 0.0f);

    const D3DMATERIAL9 rgba = MaterialFromRGBA(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_TRUE(SameMaterial(rgba, MakeMaterial({0.1f, 0.2f, 0.3f, 0.4f}, {0.1f, 0.2f, 0.3f, 0.4f},
                                                {1, 1, 1, 1}, {0, 0, 0, 0}, 20.0f)));
    EXPECT_FALSE(SameMaterial(rgba, MaterialFromRGBA(0.1f, 0.2f, 0.3f, 0.5f)));
}

TEST(Global, VectorAlgebra) {
    struct EqualCase {
        TD3DVector a, b;
        bool equal, equal2;
    };
    // The tolerance lies between 0.00001 and 0.00002. In the last row only z differs, which
    // Vec2Equal ignores.
    const EqualCase cases[] = {
        {{0, 0, 0}, {0.00001f, 0, 0}, true, true},
        {{0, 0, 0}, {0.00002f, 0, 0}, false, false},
        {{1, 2, 3}, {1, 2, 4}, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VecEqual(c.a, c.b), c.equal) << c.b.x;
        EXPECT_EQ(Vec2Equal(c.a, c.b), c.equal2) << c.b.x;
    }
    const TD3DVector a(1, -2, 3), b(4, 5, -6);
    EXPECT_TRUE(VecEqual(VecCross(a, b), TD3DVector(-3, 18, 13)));
    EXPECT_FLOAT_EQ(VecDot(a, b), -24);
    EXPECT_TRUE(VecEqual(VecMin(a, b), TD3DVector(1, -2, -6)));
    EXPECT_TRUE(VecEqual(VecMax(a, b), TD3DVector(4, 5, 3)));
    EXPECT_TRUE(VecEqual(VecAbs(a), TD3DVector(1, 2, 3)));
    EXPECT_FLOAT_EQ(VecLength(TD3DVector(3, 4, 0)), 5);
    // A zero vector stays zero, while VecDiv below does not guard against a zero divisor and gives
    // infinity.
    EXPECT_TRUE(VecEqual(VecNormalize(TD3DVector(0, 0, 0)), TD3DVector(0, 0, 0)));
    EXPECT_TRUE(std::isinf(VecDiv(a, TD3DVector(0, 1, 1)).x));
    EXPECT_EQ(Min4(3, 1, 2, 1), 1);
    EXPECT_EQ(Max4(0, 0, 0, 0), 0);
    EXPECT_EQ(Max4(-1, 5, 2, 5), 5);

    D3DXMATRIX t, r, prod;
    D3DXMatrixTranslation(&t, 10, 20, 30);
    D3DXMatrixRotationY(&r, 0.5f);
    // Translation is ignored by the normal transform.
    EXPECT_TRUE(VecEqual(VecTransformNormal(a, t), a));
    // D3DX uses row vectors, so r * t rotates first and then translates.
    D3DXMatrixMultiply(&prod, &r, &t);
    const D3DMATRIX mine = MatrixMultiply(r, t);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(mine.m[i][j], prod.m[i][j]);
}
