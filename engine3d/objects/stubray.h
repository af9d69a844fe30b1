// Answers a test gives the stand-ins' ray and ground queries: while Set,
// the query reports exactly these values instead of the bounds test.
#pragma once

#include "engine3d/core/global.h"

struct TStubRayAnswer {
    bool Set = false;
    bool Hit = false;
    float Distance = 0;
    TD3DVector Point{};
    TD3DVector Point2{};         // images and 3D texts: the second point
    float CellU = 0, CellV = 0;  // terrains
    std::int32_t Frame = 0;      // X-file objects
    std::uint8_t Side = 0;       // images and 3D texts
};

// A terrain's extent in the x-z plane (bounds inclusive) and its flat height.
struct TStubGround {
    bool Set = false;
    float MinX = 0, MaxX = 0, MinZ = 0, MaxZ = 0;
    float Height = 0;
    bool Contains(float x, float z) const {
        return x >= MinX && x <= MaxX && z >= MinZ && z <= MaxZ;
    }
};

// An image's pick as the answer says: the detail flag from Side, the local
// hit from Point2, the world hit from Point.
inline bool AnswerImagePick(const TStubRayAnswer& a, float& distance, TD3DVector& localHit,
                            TD3DVector& worldHit, bool& detail) {
    if (!a.Hit) return false;
    detail = a.Side != 0;
    localHit = a.Point2;
    worldHit = a.Point;
    distance = a.Distance;
    return true;
}
