// The engine's camera record. Cameras live in TEngine::Cameras; the view is
// built from the current camera by TEngine::UpdateCamera.
#pragma once

#include "engine3d/core/global.h"

class TKamera {
public:
    TD3DVector Position{0, 1, 0};
    TD3DVector PreviousPosition{0, 0, 0};
    TD3DVector Rotation{0, 0, 0};  // x pitch, y yaw, z roll
    std::uint8_t MoveCommand = 0;  // 0 none, 1 forward, 2 back, 3 left, 4 right, 5 up, 6 down
    float MaxSpeed = 5.0f;
    float Speed = 0;
    float Deceleration = 15.0f;
    std::uint8_t TurnCommand = 0;  // 0 none, 1/2 pitch, 3/4 yaw, 5/6 roll
    std::uint8_t LastMoveCommand = 0;
    TD3DVector Right{};
    TD3DVector Up{};
    TD3DVector Look{};
    float MinGroundClearance = 1.0f;
    std::uint8_t Mode = 0;  // 0 free, 1 target, 2 walking
    TD3DVector TargetPoint{};
    std::uint8_t TargetKind = 0;
    std::int32_t TargetIndex = -1;
    float MaxDistance = 0;
    float MinDistance = 0;
    float GroundHeight = 0;
};
