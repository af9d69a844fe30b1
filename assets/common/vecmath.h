// Small vector types for the generators: plain floats, value semantics.
#pragma once

#include <cmath>

namespace assets {

struct Vec2 {
    float x = 0, y = 0;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

inline Vec2 operator+(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
inline Vec2 operator-(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
inline Vec2 operator*(Vec2 a, float s) {
    return {a.x * s, a.y * s};
}
inline Vec2 operator*(float s, Vec2 a) {
    return a * s;
}
inline float Dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
// Positive when b lies counter-clockwise from a: (1, 0) and (0, 1) give 1, and swapping them gives
// -1.
inline float Cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}
inline float Length(Vec2 a) {
    return std::sqrt(Dot(a, a));
}
inline Vec2 Normalize(Vec2 a) {
    const float l = Length(a);
    // A zero vector has no direction; it comes back as zero instead of being divided by its
    // length.
    return l > 0 ? a * (1 / l) : Vec2{};
}
inline Vec2 Lerp(Vec2 a, Vec2 b, float t) {
    // t is not clamped, so values outside 0 to 1 run on past a or b.
    return a + (b - a) * t;
}

inline Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator-(Vec3 a) {
    return {-a.x, -a.y, -a.z};
}
inline Vec3 operator*(Vec3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline Vec3 operator*(float s, Vec3 a) {
    return a * s;
}
inline Vec3& operator+=(Vec3& a, Vec3 b) {
    return a = a + b;
}
inline float Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(Vec3 a) {
    return std::sqrt(Dot(a, a));
}
inline Vec3 Normalize(Vec3 a) {
    const float l = Length(a);
    // As for Vec2, a zero vector stays zero, which lets a caller find the case by testing the
    // length of the result.
    return l > 0 ? a * (1 / l) : Vec3{};
}
inline Vec3 Lerp(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * t;
}
inline Vec3 Min(Vec3 a, Vec3 b) {
    // fmin and fmax return the other operand when one is NaN, so a NaN coordinate does not spread
    // through a running bound.
    return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)};
}
inline Vec3 Max(Vec3 a, Vec3 b) {
    return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)};
}

inline float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
inline float Smoothstep(float e0, float e1, float v) {
    // The edges must differ. With edges 0 and 2, v = 0.5 gives t = 0.25 and 0.0625 * 2.5 = 0.156;
    // outside the edges the result stays at 0 or 1.
    const float t = Clamp((v - e0) / (e1 - e0), 0, 1);
    return t * t * (3 - 2 * t);
}
inline float Mix(float a, float b, float t) {
    return a + (b - a) * t;
}

constexpr float kPi = 3.14159265358979f;

}  // namespace assets
