/*
 * Implements the header's vector, matrix, quaternion, plane and ray routines as plain functions
 * that share no state. Larger transforms are built from the small ones: the view, axis and mirror
 * matrices normalise their input first, and the unprojection chains multiply, inverse and
 * coordinate transform. Results are computed from the inputs before out is written, so an output
 * may share memory with an input. Degenerate input is mostly answered with zeros; only the matrix
 * inverse reports failure, by returning null.
 */
#include "platform/base/d3dxmath.h"

#include <algorithm>
#include <cmath>
#include <limits>

// clang-format off
D3DXMATRIX::D3DXMATRIX(float m11, float m12, float m13, float m14,
                       float m21, float m22, float m23, float m24,
                       float m31, float m32, float m33, float m34,
                       float m41, float m42, float m43, float m44) {
    // The first digit is the row and the second the column. With row vectors the translation
    // therefore sits in the fourth row, _41 to _43.
    _11 = m11; _12 = m12; _13 = m13; _14 = m14;
    _21 = m21; _22 = m22; _23 = m23; _24 = m24;
    _31 = m31; _32 = m32; _33 = m33; _34 = m34;
    _41 = m41; _42 = m42; _43 = m43; _44 = m44;
}
// clang-format on

D3DXMATRIX D3DXMATRIX::operator*(const D3DMATRIX& o) const {
    D3DXMATRIX r;
    // A row vector meets the left factor first, so a * b applies a and then b.
    D3DXMatrixMultiply(&r, this, &o);
    return r;
}

D3DXMATRIX& D3DXMATRIX::operator*=(const D3DMATRIX& o) {
    // Appends o after the transform held so far. Passing this as both output and left factor works
    // only because the multiply fills a local before it stores.
    D3DXMatrixMultiply(this, this, &o);
    return *this;
}

// ---- 3-vectors ---------------------------------------------------------------

float D3DXVec3LengthSq(const D3DVECTOR* v) {
    return v->x * v->x + v->y * v->y + v->z * v->z;
}

float D3DXVec3Length(const D3DVECTOR* v) {
    return std::sqrt(D3DXVec3LengthSq(v));
}

float D3DXVec3Dot(const D3DVECTOR* a, const D3DVECTOR* b) {
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

D3DVECTOR* D3DXVec3Cross(D3DVECTOR* out, const D3DVECTOR* a, const D3DVECTOR* b) {
    // Each component reads two components of both inputs, so the result is finished in a local in
    // case out is a or b. The order of the factors sets the sign: (1, 0, 0) x (0, 1, 0) gives (0,
    // 0, 1), swapped it gives (0, 0, -1).
    const D3DVECTOR r{a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z,
                      a->x * b->y - a->y * b->x};
    *out = r;
    return out;
}

D3DVECTOR* D3DXVec3Add(D3DVECTOR* out, const D3DVECTOR* a, const D3DVECTOR* b) {
    *out = D3DVECTOR{a->x + b->x, a->y + b->y, a->z + b->z};
    return out;
}

D3DVECTOR* D3DXVec3Subtract(D3DVECTOR* out, const D3DVECTOR* a, const D3DVECTOR* b) {
    *out = D3DVECTOR{a->x - b->x, a->y - b->y, a->z - b->z};
    return out;
}

D3DVECTOR* D3DXVec3Scale(D3DVECTOR* out, const D3DVECTOR* v, float s) {
    *out = D3DVECTOR{v->x * s, v->y * s, v->z * s};
    return out;
}

D3DVECTOR* D3DXVec3Normalize(D3DVECTOR* out, const D3DVECTOR* v) {
    const float len = D3DXVec3Length(v);
    // Avoids 0 / 0, which would spread NaN into the matrices built from the result. Components so
    // small that their squares underflow to zero end up here too.
    if (len == 0.0f) {
        *out = D3DVECTOR{0, 0, 0};
    } else {
        *out = D3DVECTOR{v->x / len, v->y / len, v->z / len};
    }
    return out;
}

D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DVECTOR* v, const D3DMATRIX* m) {
    // Each result component is the dot product of (x, y, z, 1) with one column of M; the implied 1
    // is what adds the fourth row, the translation.
    const D3DXVECTOR4 r(v->x * m->_11 + v->y * m->_21 + v->z * m->_31 + m->_41,
                        v->x * m->_12 + v->y * m->_22 + v->z * m->_32 + m->_42,
                        v->x * m->_13 + v->y * m->_23 + v->z * m->_33 + m->_43,
                        v->x * m->_14 + v->y * m->_24 + v->z * m->_34 + m->_44);
    *out = r;
    return out;
}

D3DVECTOR* D3DXVec3TransformCoord(D3DVECTOR* out, const D3DVECTOR* v, const D3DMATRIX* m) {
    D3DXVECTOR4 r;
    D3DXVec3Transform(&r, v, m);
    // A point with w = 0 has no finite position and comes out as the origin instead of infinities.
    // Otherwise (2, 4, 6, w = 2) becomes (1, 2, 3).
    const float inv = r.w != 0.0f ? 1.0f / r.w : 0.0f;
    *out = D3DVECTOR{r.x * inv, r.y * inv, r.z * inv};
    return out;
}

D3DVECTOR* D3DXVec3TransformNormal(D3DVECTOR* out, const D3DVECTOR* v, const D3DMATRIX* m) {
    // The fourth row is left out, so translation has no effect on directions. The length is not
    // restored: a matrix that scales by 2 returns a vector twice as long.
    const D3DVECTOR r{v->x * m->_11 + v->y * m->_21 + v->z * m->_31,
                      v->x * m->_12 + v->y * m->_22 + v->z * m->_32,
                      v->x * m->_13 + v->y * m->_23 + v->z * m->_33};
    *out = r;
    return out;
}

D3DVECTOR* D3DXVec3Unproject(D3DVECTOR* out, const D3DVECTOR* v, const D3DVIEWPORT9* viewport,
                             const D3DMATRIX* projection, const D3DMATRIX* view,
                             const D3DMATRIX* world) {
    // Gathers object-to-clip space in the order the transforms are applied, so that a single
    // inverse leads all the way back.
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    if (world) D3DXMatrixMultiply(&m, &m, world);
    if (view) D3DXMatrixMultiply(&m, &m, view);
    if (projection) D3DXMatrixMultiply(&m, &m, projection);
    D3DXMATRIX inv;
    if (!D3DXMatrixInverse(&inv, nullptr, &m)) {
        // A singular transform has no way back; answer the origin.
        *out = D3DVECTOR{0, 0, 0};
        return out;
    }
    D3DVECTOR clip = *v;
    if (viewport) {
        // An empty viewport counts as one pixel wide and high, which keeps the divisions below
        // finite.
        const float w = viewport->Width ? float(viewport->Width) : 1.0f;
        const float h = viewport->Height ? float(viewport->Height) : 1.0f;
        const float dz = viewport->MaxZ - viewport->MinZ;
        // Maps pixels to -1..1: with X = 0 and Width = 800, x = 400 gives 0 and x = 800 gives 1.
        clip.x = (v->x - float(viewport->X)) * 2.0f / w - 1.0f;
        // Pixel rows grow downwards but clip space grows upwards, hence the flip: the top edge
        // gives 1, the bottom edge -1.
        clip.y = 1.0f - (v->y - float(viewport->Y)) * 2.0f / h;
        // A viewport with no depth range would divide by zero; its points are put at depth 0.
        clip.z = dz != 0.0f ? (v->z - viewport->MinZ) / dz : 0.0f;
    }
    // The divide by w inside this call is what undoes the perspective; a plain D3DXVec3Transform
    // would leave the point scaled.
    return D3DXVec3TransformCoord(out, &clip, &inv);
}

// ---- Matrices ------------------------------------------------------------------

D3DMATRIX* D3DXMatrixIdentity(D3DMATRIX* out) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out->m[i][j] = i == j ? 1.0f : 0.0f;
    return out;
}

bool D3DXMatrixIsIdentity(const D3DMATRIX* m) {
    // The comparison is exact, without tolerance: a product that should cancel out but carries a
    // rounding error is not reported as identity.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (m->m[i][j] != (i == j ? 1.0f : 0.0f)) return false;
    return true;
}

D3DMATRIX* D3DXMatrixMultiply(D3DMATRIX* out, const D3DMATRIX* a, const D3DMATRIX* b) {
    // Every element needs a whole row of a and a whole column of b, so writing straight to out
    // would spoil later elements when out is one of them.
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] +
                        a->m[i][2] * b->m[2][j] + a->m[i][3] * b->m[3][j];
    *out = r;
    return out;
}

D3DMATRIX* D3DXMatrixTranspose(D3DMATRIX* out, const D3DMATRIX* m) {
    // Transposing in place element by element would overwrite values still to be read, so the
    // result is gathered in a local first.
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m->m[j][i];
    *out = r;
    return out;
}

namespace {

// Cofactors of a 4x4 matrix in double precision; returns the determinant.
double Adjugate(const D3DMATRIX& a, double adj[4][4]) {
    // A flat, row-by-row copy: m[4 * row + column]. The cofactors are differences of triple
    // products that can nearly cancel, and double keeps more of what is left.
    double m[16];
    for (int i = 0; i < 16; ++i) m[i] = a.m[i / 4][i % 4];
    double inv[16];
    // Each entry is a signed 3x3 determinant, already stored transposed: inv[4] (row 1, column 0)
    // leaves out row 0 and column 1 of the input. Dividing the entries by the determinant is then
    // all that the inverse needs.
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] +
             m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
             m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] +
             m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
              m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
             m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] +
             m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] -
             m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] +
              m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] -
             m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] +
              m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] -
              m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] -
             m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    for (int i = 0; i < 16; ++i) adj[i / 4][i % 4] = inv[i];
    // Expansion along the input's first row; its cofactors are in the first column of the
    // transposed result, at 0, 4, 8 and 12.
    return m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
}

}  // namespace

float D3DXMatrixDeterminant(const D3DMATRIX* m) {
    double adj[4][4];
    // Narrowed to float only here, so a very small determinant can read as 0 although
    // D3DXMatrixInverse, which tests the double, still inverts the matrix.
    return static_cast<float>(Adjugate(*m, adj));
}

D3DMATRIX* D3DXMatrixInverse(D3DMATRIX* out, float* determinant, const D3DMATRIX* m) {
    double adj[4][4];
    const double det = Adjugate(*m, adj);
    // Stored before the test below, so the caller receives the value even when the inverse fails.
    if (determinant) *determinant = static_cast<float>(det);
    // Only an exact zero counts as singular; a nearly singular matrix is inverted and gets very
    // large entries. The second test stops infinities and NaN from the input.
    if (det == 0.0 || !std::isfinite(det)) return nullptr;
    const double inv = 1.0 / det;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out->m[i][j] = static_cast<float>(adj[i][j] * inv);
    return out;
}

D3DMATRIX* D3DXMatrixScaling(D3DMATRIX* out, float sx, float sy, float sz) {
    D3DXMatrixIdentity(out);
    out->_11 = sx;
    out->_22 = sy;
    out->_33 = sz;
    return out;
}

D3DMATRIX* D3DXMatrixTranslation(D3DMATRIX* out, float x, float y, float z) {
    D3DXMatrixIdentity(out);
    out->_41 = x;
    out->_42 = y;
    out->_43 = z;
    return out;
}

D3DMATRIX* D3DXMatrixRotationX(D3DMATRIX* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    D3DXMatrixIdentity(out);
    // Angles are in radians. These signs turn +y towards +z: at a quarter turn (0, 1, 0) becomes
    // (0, 0, 1).
    out->_22 = c;
    out->_23 = s;
    out->_32 = -s;
    out->_33 = c;
    return out;
}

D3DMATRIX* D3DXMatrixRotationY(D3DMATRIX* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    D3DXMatrixIdentity(out);
    // The minus sign is in the first row here, unlike in the X and Z rotations, so that +z turns
    // towards +x.
    out->_11 = c;
    out->_13 = -s;
    out->_31 = s;
    out->_33 = c;
    return out;
}

D3DMATRIX* D3DXMatrixRotationZ(D3DMATRIX* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    D3DXMatrixIdentity(out);
    // Turns +x towards +y: (1, 0, 0) becomes (c, s, 0).
    out->_11 = c;
    out->_12 = s;
    out->_21 = -s;
    out->_22 = c;
    return out;
}

D3DMATRIX* D3DXMatrixRotationYawPitchRoll(D3DMATRIX* out, float yaw, float pitch, float roll) {
    D3DXMATRIX rz, rx, ry;
    D3DXMatrixRotationZ(&rz, roll);
    D3DXMatrixRotationX(&rx, pitch);
    D3DXMatrixRotationY(&ry, yaw);
    // The leftmost factor meets the row vector first, so changing the order of the factors gives a
    // different rotation.
    D3DXMATRIX r = rz * rx * ry;
    *out = r;
    return out;
}

D3DMATRIX* D3DXMatrixRotationQuaternion(D3DMATRIX* out, const D3DXQUATERNION* q) {
    // The formulas hold for a unit quaternion, and nothing here normalises it. With z = w = 0.7071
    // and x = y = 0, _11 is 0 and _12 is 1, a quarter turn as made by D3DXMatrixRotationZ.
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    D3DXMatrixIdentity(out);
    out->_11 = 1.0f - 2.0f * (y * y + z * z);
    out->_12 = 2.0f * (x * y + z * w);
    out->_13 = 2.0f * (x * z - y * w);
    out->_21 = 2.0f * (x * y - z * w);
    out->_22 = 1.0f - 2.0f * (x * x + z * z);
    out->_23 = 2.0f * (y * z + x * w);
    out->_31 = 2.0f * (x * z + y * w);
    out->_32 = 2.0f * (y * z - x * w);
    out->_33 = 1.0f - 2.0f * (x * x + y * y);
    return out;
}

D3DMATRIX* D3DXMatrixRotationAxis(D3DMATRIX* out, const D3DVECTOR* axis, float angle) {
    D3DXVECTOR3 n;
    // The terms below describe a rotation only for a unit axis. The axis must not be zero, because
    // it would stay zero here and leave just c on the diagonal.
    D3DXVec3Normalize(&n, axis);
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    const float x = n.x, y = n.y, z = n.z;
    // clang-format off
    *out = D3DXMATRIX(t * x * x + c, t * x * y + s * z, t * x * z - s * y, 0,
                      t * x * y - s * z, t * y * y + c, t * y * z + s * x, 0,
                      t * x * z + s * y, t * y * z - s * x, t * z * z + c, 0,
                      0, 0, 0, 1);
    // clang-format on
    return out;
}

D3DMATRIX* D3DXMatrixLookAtLH(D3DMATRIX* out, const D3DVECTOR* eye, const D3DVECTOR* at,
                              const D3DVECTOR* up) {
    // Builds the camera's axes: z from eye to at, x across up and z, y across z and x. The up
    // vector need not be unit or perpendicular, but it must not be parallel to the view direction,
    // nor may eye equal at, since a cross product or difference of zero leaves an axis empty.
    D3DXVECTOR3 zaxis, xaxis, yaxis, tmp;
    D3DXVec3Subtract(&tmp, at, eye);
    D3DXVec3Normalize(&zaxis, &tmp);
    D3DXVec3Cross(&tmp, up, &zaxis);
    D3DXVec3Normalize(&xaxis, &tmp);
    // Needs no normalising, as z and x are already unit length and perpendicular. The dot products
    // in the last row then move the eye to the origin: eye (0, 0, -5) looking at (0, 0, 0) puts
    // that target at depth 5.
    D3DXVec3Cross(&yaxis, &zaxis, &xaxis);
    // clang-format off
    *out = D3DXMATRIX(xaxis.x, yaxis.x, zaxis.x, 0.0f,
                      xaxis.y, yaxis.y, zaxis.y, 0.0f,
                      xaxis.z, yaxis.z, zaxis.z, 0.0f,
                      -D3DXVec3Dot(&xaxis, eye), -D3DXVec3Dot(&yaxis, eye), -D3DXVec3Dot(&zaxis, eye), 1.0f);
    // clang-format on
    return out;
}

D3DMATRIX* D3DXMatrixPerspectiveFovLH(D3DMATRIX* out, float fovy, float aspect, float zn,
                                      float zf) {
    // The angle is the full vertical one in radians, hence the half; 90 degrees gives a scale of
    // 1. Dividing by aspect makes room for a wider picture.
    const float yScale = 1.0f / std::tan(fovy / 2.0f);
    const float xScale = yScale / aspect;
    // Together with -zn * q this maps zn to depth 0 and zf to 1 after the divide by w, which is
    // the view z. With zn = 1 and zf = 101, q is 1.01 and z = 101 gives (102.01 - 1.01) / 101 = 1.
    // The two distances must differ.
    const float q = zf / (zf - zn);
    // clang-format off
    *out = D3DXMATRIX(xScale, 0, 0, 0,
                      0, yScale, 0, 0,
                      0, 0, q, 1,
                      0, 0, -zn * q, 0);
    // clang-format on
    return out;
}

// The edges l, r, b and t are measured on the near plane. For a symmetric window the sums in the
// third row vanish; for l = 0 and r = 2 the term is -1, which shifts x = 0 to the left edge, -1,
// and x = 2 to the right edge, 1.
D3DMATRIX* D3DXMatrixPerspectiveOffCenterLH(D3DMATRIX* out, float l, float r, float b, float t,
                                            float zn, float zf) {
    // clang-format off
    *out = D3DXMATRIX(2 * zn / (r - l), 0, 0, 0,
                      0, 2 * zn / (t - b), 0, 0,
                      (l + r) / (l - r), (t + b) / (b - t), zf / (zf - zn), 1,
                      0, 0, zn * zf / (zn - zf), 0);
    // clang-format on
    return out;
}

D3DMATRIX* D3DXMatrixReflect(D3DMATRIX* out, const D3DXPLANE* plane) {
    D3DXPLANE p;
    // Moving a point by twice its plane distance along the normal is right only for a unit normal.
    // The plane y = 3 is (0, 1, 0, -3), so _22 is -1 and _42 is 6, and y = 1 lands at 5. A mirror
    // also reverses the winding of triangles.
    D3DXPlaneNormalize(&p, plane);
    const float a = p.a, b = p.b, c = p.c, d = p.d;
    // clang-format off
    *out = D3DXMATRIX(1 - 2 * a * a, -2 * a * b, -2 * a * c, 0,
                      -2 * b * a, 1 - 2 * b * b, -2 * b * c, 0,
                      -2 * c * a, -2 * c * b, 1 - 2 * c * c, 0,
                      -2 * d * a, -2 * d * b, -2 * d * c, 1);
    // clang-format on
    return out;
}

// ---- Quaternions ---------------------------------------------------------------

D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* out, float yaw, float pitch,
                                                   float roll) {
    // Half angles, as quaternions need. The sums are the product of the three single-axis
    // quaternions written out, giving the same rotation as D3DXMatrixRotationYawPitchRoll.
    const float cy = std::cos(yaw * 0.5f), sy = std::sin(yaw * 0.5f);
    const float cp = std::cos(pitch * 0.5f), sp = std::sin(pitch * 0.5f);
    const float cr = std::cos(roll * 0.5f), sr = std::sin(roll * 0.5f);
    out->x = cy * sp * cr + sy * cp * sr;
    out->y = sy * cp * cr - cy * sp * sr;
    out->z = cy * cp * sr - sy * sp * cr;
    out->w = cy * cp * cr + sy * sp * sr;
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DVECTOR* axis,
                                           float angle) {
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, axis);
    // A unit axis times this sine, with the half angle's cosine as w, makes a unit quaternion: a
    // quarter turn about z gives (0, 0, 0.7071, 0.7071).
    const float s = std::sin(angle * 0.5f);
    *out = D3DXQUATERNION(n.x * s, n.y * s, n.z * s, std::cos(angle * 0.5f));
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DMATRIX* m) {
    // For a rotation the trace is 4w² - 1. The branches choose a component that is surely not near
    // zero, because the other three are found by dividing by it.
    const float trace = m->_11 + m->_22 + m->_33;
    D3DXQUATERNION q;
    if (trace > 0.0f) {
        // Here s is 4w. The identity has trace 3, so s is 4, w is 1 and the differences give
        // zeros.
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = D3DXQUATERNION((m->_23 - m->_32) / s, (m->_31 - m->_13) / s, (m->_12 - m->_21) / s,
                           0.25f * s);
    } else if (m->_11 >= m->_22 && m->_11 >= m->_33) {
        // Here s is 4x. A half turn about x has the diagonal 1, -1, -1: s is 4, x is 1 and w is 0,
        // where the branch above would have divided by zero.
        const float s = std::sqrt(1.0f + m->_11 - m->_22 - m->_33) * 2.0f;
        q = D3DXQUATERNION(0.25f * s, (m->_12 + m->_21) / s, (m->_13 + m->_31) / s,
                           (m->_23 - m->_32) / s);
    } else if (m->_22 >= m->_33) {
        // The same with s as 4y, for when _22 is the largest on the diagonal.
        const float s = std::sqrt(1.0f + m->_22 - m->_11 - m->_33) * 2.0f;
        q = D3DXQUATERNION((m->_12 + m->_21) / s, 0.25f * s, (m->_23 + m->_32) / s,
                           (m->_31 - m->_13) / s);
    } else {
        // What remains is _33 as the largest, with s as 4z.
        const float s = std::sqrt(1.0f + m->_33 - m->_11 - m->_22) * 2.0f;
        q = D3DXQUATERNION((m->_13 + m->_31) / s, (m->_23 + m->_32) / s, 0.25f * s,
                           (m->_12 - m->_21) / s);
    }
    *out = q;
    return out;
}

// Nothing is normalised: unit inputs give a unit result up to rounding, and a long chain of
// products slowly drifts away from that.
D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* q1,
                                       const D3DXQUATERNION* q2) {
    // Hamilton product q2 q1: q1's rotation comes first for row vectors.
    const D3DXQUATERNION a = *q2, b = *q1;
    *out = D3DXQUATERNION(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                          a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
                          a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
    return out;
}

// ---- Planes --------------------------------------------------------------------

D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DVECTOR* point,
                                    const D3DVECTOR* normal) {
    *out = D3DXPLANE(normal->x, normal->y, normal->z, -D3DXVec3Dot(point, normal));
    return out;
}

D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* p) {
    // Only the normal sets the length, but d is scaled along with it so that the plane stays where
    // it was: (0, 2, 0, -6) becomes (0, 1, 0, -3). Without a normal there is no plane, and d is
    // cleared too.
    const float len = std::sqrt(p->a * p->a + p->b * p->b + p->c * p->c);
    if (len == 0.0f) {
        *out = D3DXPLANE(0, 0, 0, 0);
    } else {
        const float inv = 1.0f / len;
        *out = D3DXPLANE(p->a * inv, p->b * inv, p->c * inv, p->d * inv);
    }
    return out;
}

float D3DXPlaneDotCoord(const D3DXPLANE* p, const D3DVECTOR* v) {
    // Positive on the side the normal points to, zero on the plane. It is a true distance only for
    // a unit normal: (0, 1, 0, -3) at y = 5 gives 2.
    return p->a * v->x + p->b * v->y + p->c * v->z + p->d;
}

// ---- Ray tests -----------------------------------------------------------------

int D3DXIntersectTri(const D3DXVECTOR3* p0, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2,
                     const D3DXVECTOR3* rayPos, const D3DXVECTOR3* rayDir, float* u, float* v,
                     float* dist) {
    // Solve Pos + t Dir = P0 + u (P1 - P0) + v (P2 - P0).
    const D3DXVECTOR3 e1 = *p1 - *p0;
    // The unknowns u, v and t come from Cramer's rule, with cross products shared between them.
    // For the triangle (0, 0, 0), (1, 0, 0), (0, 1, 0) and a ray from (0.25, 0.25, -2) along +z,
    // det is -1, u and v are 0.25 and t is 2.
    const D3DXVECTOR3 e2 = *p2 - *p0;
    D3DXVECTOR3 pvec;
    D3DXVec3Cross(&pvec, rayDir, &e2);
    // The sign tells which side the ray comes from; testing the magnitude lets both sides pass. A
    // triangle without area gives zero as well, and the bound keeps the reciprocal finite.
    const float det = D3DXVec3Dot(&e1, &pvec);
    if (std::fabs(det) < std::numeric_limits<float>::min())
        return false;  // ray parallel to the plane
    const float inv = 1.0f / det;
    const D3DXVECTOR3 tvec = *rayPos - *p0;
    const float uu = D3DXVec3Dot(&tvec, &pvec) * inv;
    if (uu < 0.0f || uu > 1.0f) return false;
    D3DXVECTOR3 qvec;
    D3DXVec3Cross(&qvec, &tvec, &e1);
    const float vv = D3DXVec3Dot(rayDir, &qvec) * inv;
    // The sum limits the hit to the near side of the edge P1 P2. Comparisons are strict, so points
    // exactly on an edge count as hits.
    if (vv < 0.0f || uu + vv > 1.0f) return false;
    const float t = D3DXVec3Dot(&e2, &qvec) * inv;
    if (t < 0.0f) return false;
    // Written only after all tests have passed, so a miss leaves the caller's values as they were.
    if (u) *u = uu;
    if (v) *v = vv;
    if (dist) *dist = t;
    return true;
}

int D3DXBoxBoundProbe(const D3DXVECTOR3* min, const D3DXVECTOR3* max, const D3DXVECTOR3* rayPos,
                      const D3DXVECTOR3* rayDir) {
    // Slab test over t >= 0.
    const float lo[3] = {min->x, min->y, min->z};
    const float hi[3] = {max->x, max->y, max->z};
    const float o[3] = {rayPos->x, rayPos->y, rayPos->z};
    const float d[3] = {rayDir->x, rayDir->y, rayDir->z};
    // The stretch of the ray inside all slabs so far. Starting at 0 makes an origin inside the box
    // a hit and a box behind it a miss.
    float tNear = 0.0f;
    float tFar = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i) {
        // Parallel to this pair of faces the ray never crosses them, and dividing could give 0 /
        // 0; the origin alone decides.
        if (d[i] == 0.0f) {
            if (o[i] < lo[i] || o[i] > hi[i]) return false;
            continue;
        }
        float t1 = (lo[i] - o[i]) / d[i];
        float t2 = (hi[i] - o[i]) / d[i];
        // A negative direction reaches the high face first, so the two are put in entry, exit
        // order.
        if (t1 > t2) std::swap(t1, t2);
        tNear = std::max(tNear, t1);
        tFar = std::min(tFar, t2);
        // The ray must be in all slabs at once. Spans 1..2 and 2..3 meet at 2 and count as a
        // touch; 1..2 and 3..4 do not.
        if (tNear > tFar) return false;
    }
    return true;
}
