// Vector, matrix, quaternion and plane math with Direct3D's conventions: row
// vectors (a point p becomes p x M), left-handed coordinates, depth 0..1.
// Functions take and return pointers as the D3DX calls do; vector arguments
// are D3DVECTOR so that plain records and D3DXVECTOR3 both pass, matrices are
// D3DMATRIX for the same reason.
#pragma once

#include "platform/d3d9/d3dtypes.h"

struct D3DXVECTOR2 {
    float x, y;

    D3DXVECTOR2() = default;
    constexpr D3DXVECTOR2(float x_, float y_) : x(x_), y(y_) {}
};

struct D3DXVECTOR3 : D3DVECTOR {
    D3DXVECTOR3() = default;
    constexpr D3DXVECTOR3(float x_, float y_, float z_) : D3DVECTOR{x_, y_, z_} {}
    constexpr D3DXVECTOR3(const D3DVECTOR& v) : D3DVECTOR(v) {}

    D3DXVECTOR3& operator+=(const D3DVECTOR& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    D3DXVECTOR3& operator-=(const D3DVECTOR& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    D3DXVECTOR3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    D3DXVECTOR3 operator-() const { return {-x, -y, -z}; }
};

inline D3DXVECTOR3 operator+(const D3DVECTOR& a, const D3DVECTOR& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline D3DXVECTOR3 operator-(const D3DVECTOR& a, const D3DVECTOR& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline D3DXVECTOR3 operator*(const D3DVECTOR& a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline D3DXVECTOR3 operator*(float s, const D3DVECTOR& a) {
    return {a.x * s, a.y * s, a.z * s};
}
inline bool operator==(const D3DVECTOR& a, const D3DVECTOR& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

struct D3DXVECTOR4 {
    float x, y, z, w;

    D3DXVECTOR4() = default;
    constexpr D3DXVECTOR4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
};

struct D3DXQUATERNION {
    float x, y, z, w;

    D3DXQUATERNION() = default;
    constexpr D3DXQUATERNION(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
};

// a x + b y + c z + d = 0
struct D3DXPLANE {
    float a, b, c, d;

    D3DXPLANE() = default;
    constexpr D3DXPLANE(float a_, float b_, float c_, float d_) : a(a_), b(b_), c(c_), d(d_) {}
};

struct D3DXMATRIX : D3DMATRIX {
    D3DXMATRIX() = default;
    constexpr D3DXMATRIX(const D3DMATRIX& m) : D3DMATRIX(m) {}
    D3DXMATRIX(float m11, float m12, float m13, float m14, float m21, float m22, float m23,
               float m24, float m31, float m32, float m33, float m34, float m41, float m42,
               float m43, float m44);

    float& operator()(int row, int col) { return m[row][col]; }
    float operator()(int row, int col) const { return m[row][col]; }
    D3DXMATRIX operator*(const D3DMATRIX& o) const;
    D3DXMATRIX& operator*=(const D3DMATRIX& o);
};

static_assert(sizeof(D3DXVECTOR2) == 8);
static_assert(sizeof(D3DXVECTOR3) == 12);
static_assert(sizeof(D3DXVECTOR4) == 16);
static_assert(sizeof(D3DXQUATERNION) == 16);
static_assert(sizeof(D3DXPLANE) == 16);
static_assert(sizeof(D3DXMATRIX) == 64);

// ---- 3-vectors ---------------------------------------------------------------

float D3DXVec3Length(const D3DVECTOR* v);
float D3DXVec3LengthSq(const D3DVECTOR* v);
float D3DXVec3Dot(const D3DVECTOR* a, const D3DVECTOR* b);
D3DVECTOR* D3DXVec3Cross(D3DVECTOR* out, const D3DVECTOR* a, const D3DVECTOR* b);
D3DVECTOR* D3DXVec3Add(D3DVECTOR* out, const D3DVECTOR* a, const D3DVECTOR* b);
D3DVECTOR* D3DXVec3Subtract(D3DVECTOR* out, const D3DVECTOR* a, const D3DVECTOR* b);
D3DVECTOR* D3DXVec3Scale(D3DVECTOR* out, const D3DVECTOR* v, float s);
// A zero vector stays zero.
D3DVECTOR* D3DXVec3Normalize(D3DVECTOR* out, const D3DVECTOR* v);
// (x, y, z, 1) x M, divided by the resulting w.
D3DVECTOR* D3DXVec3TransformCoord(D3DVECTOR* out, const D3DVECTOR* v, const D3DMATRIX* m);
// (x, y, z, 0) x M: the upper 3x3 part only.
D3DVECTOR* D3DXVec3TransformNormal(D3DVECTOR* out, const D3DVECTOR* v, const D3DMATRIX* m);
// (x, y, z, 1) x M without the divide.
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DVECTOR* v, const D3DMATRIX* m);
// Screen point (pixels, depth in the viewport's MinZ..MaxZ) back to object
// space through World x View x Projection. Null matrices count as identity, a
// null viewport as clip space already.
D3DVECTOR* D3DXVec3Unproject(D3DVECTOR* out, const D3DVECTOR* v, const D3DVIEWPORT9* viewport,
                             const D3DMATRIX* projection, const D3DMATRIX* view,
                             const D3DMATRIX* world);

// ---- Matrices ------------------------------------------------------------------

D3DMATRIX* D3DXMatrixIdentity(D3DMATRIX* out);
bool D3DXMatrixIsIdentity(const D3DMATRIX* m);
// out may alias a or b.
D3DMATRIX* D3DXMatrixMultiply(D3DMATRIX* out, const D3DMATRIX* a, const D3DMATRIX* b);
D3DMATRIX* D3DXMatrixTranspose(D3DMATRIX* out, const D3DMATRIX* m);
// Null (out untouched) when M is singular; the determinant is stored when asked.
D3DMATRIX* D3DXMatrixInverse(D3DMATRIX* out, float* determinant, const D3DMATRIX* m);
float D3DXMatrixDeterminant(const D3DMATRIX* m);
D3DMATRIX* D3DXMatrixScaling(D3DMATRIX* out, float sx, float sy, float sz);
D3DMATRIX* D3DXMatrixTranslation(D3DMATRIX* out, float x, float y, float z);
D3DMATRIX* D3DXMatrixRotationX(D3DMATRIX* out, float angle);
D3DMATRIX* D3DXMatrixRotationY(D3DMATRIX* out, float angle);
D3DMATRIX* D3DXMatrixRotationZ(D3DMATRIX* out, float angle);
// Roll about z, then pitch about x, then yaw about y.
D3DMATRIX* D3DXMatrixRotationYawPitchRoll(D3DMATRIX* out, float yaw, float pitch, float roll);
D3DMATRIX* D3DXMatrixRotationQuaternion(D3DMATRIX* out, const D3DXQUATERNION* q);
// About an axis through the origin (normalised first); RotationX for (1, 0, 0).
D3DMATRIX* D3DXMatrixRotationAxis(D3DMATRIX* out, const D3DVECTOR* axis, float angle);
D3DMATRIX* D3DXMatrixLookAtLH(D3DMATRIX* out, const D3DVECTOR* eye, const D3DVECTOR* at,
                              const D3DVECTOR* up);
D3DMATRIX* D3DXMatrixPerspectiveFovLH(D3DMATRIX* out, float fovy, float aspect, float zn, float zf);
D3DMATRIX* D3DXMatrixPerspectiveOffCenterLH(D3DMATRIX* out, float l, float r, float b, float t,
                                            float zn, float zf);
// Mirror through a plane (normalised first).
D3DMATRIX* D3DXMatrixReflect(D3DMATRIX* out, const D3DXPLANE* plane);

// ---- Quaternions ---------------------------------------------------------------

D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* out, float yaw, float pitch,
                                                   float roll);
D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DVECTOR* axis, float angle);
// The rotation part of M (assumed orthonormal).
D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DMATRIX* m);
// The rotation Q1 followed by Q2 (as matrices: M(Q1) x M(Q2)). out may alias.
D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* q1,
                                       const D3DXQUATERNION* q2);

// ---- Planes --------------------------------------------------------------------

// (n, -p . n); n is taken as given.
D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DVECTOR* point,
                                    const D3DVECTOR* normal);
D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* p);
float D3DXPlaneDotCoord(const D3DXPLANE* p, const D3DVECTOR* v);

// ---- Ray tests -----------------------------------------------------------------

// These two keep the D3DX signature (D3DXVECTOR3 arguments, a BOOL result as
// int) so that the D3DX layer's declarations name the same functions.
//
// Ray Pos + t Dir (t >= 0) against the triangle P0 P1 P2, both sides. On a hit
// U and V are the barycentric weights of P1 and P2 and Dist is t (in units of
// Dir's length). Any of the outputs may be null.
int D3DXIntersectTri(const D3DXVECTOR3* p0, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2,
                     const D3DXVECTOR3* rayPos, const D3DXVECTOR3* rayDir, float* u, float* v,
                     float* dist);
// Whether the ray Pos + t Dir (t >= 0) touches the axis-aligned box Min..Max.
int D3DXBoxBoundProbe(const D3DXVECTOR3* min, const D3DXVECTOR3* max, const D3DXVECTOR3* rayPos,
                      const D3DXVECTOR3* rayDir);
