// The per-frame update after Present: frame statistics, camera keys, wheel
// and drags turned into camera commands, the fixed-step physics and the
// game's own update.
#include "engine3d/core/engine.h"

#include "engine3d/objects/sound.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

namespace {

constexpr double MinPhysicsFrame = 0.00001;
constexpr double MaxPhysicsFrame = 0.05;
// The most whole steps one call may run: what the clamped frame time and a
// remainder below one step add up to.
constexpr int MaxStepsPerCall = 2;

// Runs the near callback inside the collision, and keeps an exception it
// raises from unwinding through the physics library: the first one stops
// further callbacks of this pass and is raised again afterwards.
struct TCollideContext {
    TContactProc Callback = nullptr;
    std::exception_ptr Error;
};

void CollideTrampoline(void* data, dGeomID g1, dGeomID g2) {
    auto* context = static_cast<TCollideContext*>(data);
    if (context->Error) return;
    try {
        context->Callback(nullptr, g1, g2);
    } catch (...) {
        context->Error = std::current_exception();
    }
}

}  // namespace

void TEngine::UpdateFrameStatistics() {
    const double now = GetTime(5);
    if (LastFpsTime == 0) LastFpsTime = now;
    FrameTime = GetTime(7);
    TotalTime += FrameTime;
    FrameCount += 1;
    FrameTimeSum += FrameTime;
    SmoothFrameTime = FrameTimeSum / FrameCount;
    if (std::abs(SmoothFrameTime - FrameTime) > FrameTime) SmoothFrameTime = FrameTime;
    if (now - LastFpsTime > 1.0 && FrameTime > 0) {
        LastFpsTime = now;
        FPS = float(1.0 / FrameTime);
        FrameTimeSum = 0;
        FrameCount = 0;
        if (OnLowFrameRate) {
            if (FPS < 5.0f) {
                if (LowFpsChecks > 20) {
                    LowFpsChecks = 0;
                    OnLowFrameRate(FPS);
                } else {
                    LowFpsChecks += 1;
                }
            } else {
                LowFpsChecks = 0;
            }
        }
    }
    if (SoundStream) SoundStream->Update();
}

void TEngine::Update() {
    TKamera* cam = (CurrentCamera >= 0 && std::size_t(CurrentCamera) < Cameras.size())
                       ? Cameras[std::size_t(CurrentCamera)]
                       : nullptr;
    if (cam) {
        const bool following = cam->Mode == 1;
        // Keys and wheel; of two opposite keys the one tested first wins.
        auto key = [&](int held, int opposite, bool extra) {
            const bool on = CameraKeys[held] || extra;
            if (on) CameraKeys[opposite] = false;
            return on;
        };
        if (key(0, 1, MouseState.Wheel >= 1)) cam->MoveCommand = 1;
        if (key(1, 0, MouseState.Wheel < 0)) cam->MoveCommand = 2;
        if (key(2, 3, false)) {
            if (following)
                cam->MoveCommand = 3;
            else
                cam->TurnCommand = 4;
        }
        if (key(3, 2, false)) {
            if (following)
                cam->MoveCommand = 4;
            else
                cam->TurnCommand = 3;
        }
        if (key(4, 5, false)) cam->MoveCommand = 5;
        if (key(5, 4, false)) cam->MoveCommand = 6;
        if (key(6, 7, false)) {
            if (following)
                cam->MoveCommand = 5;
            else
                cam->TurnCommand = 2;
        }
        if (key(7, 6, false)) {
            if (following)
                cam->MoveCommand = 6;
            else
                cam->TurnCommand = 1;
        }

        // Drags; a pixel or less gives nothing.
        if (CameraKeys[12] || MouseState.RightDown) {
            const std::int32_t dx = MouseState.X - MouseState.PrevX;
            const std::int32_t dy = MouseState.Y - MouseState.PrevY;
            if (std::abs(dx) < std::abs(dy)) {
                if (MouseState.LeftDown) {
                    if (dy < -1) cam->MoveCommand = 5;
                    if (dy > 1) cam->MoveCommand = 6;
                } else {
                    if (dy < -1) cam->MoveCommand = 1;
                    if (dy > 1) cam->MoveCommand = 2;
                }
            } else {
                if (dx < -1) cam->MoveCommand = 3;
                if (dx > 1) cam->MoveCommand = 4;
            }
            MouseState.PrevX = MouseState.X;
            MouseState.PrevY = MouseState.Y;
        }
    }
    MouseState.Wheel = 0;

    if (cam) {
        // Speed: full while a command is held, then it runs down; a following
        // camera glides on in its last direction.
        const float decay = cam->Deceleration * float(SmoothFrameTime);
        if (cam->MoveCommand != 0) cam->Speed = cam->MaxSpeed;
        if (cam->TurnCommand != 0) cam->Speed = cam->MaxSpeed;
        if (cam->MoveCommand == 0 && cam->Speed > 0) {
            cam->Speed -= decay;
            cam->MoveCommand = cam->LastMoveCommand;
            if (cam->Speed < 0) cam->Speed = 0;
        }
        if (cam->TurnCommand == 0 && cam->Speed > 0) {
            cam->Speed -= decay;
            if (cam->Speed < 0) cam->Speed = 0;
        }
        if (cam->Speed > 0) {
            if (cam->Mode == 1) {
                UpdateCameraFollow(cam->MoveCommand);
            } else {
                if (cam->MoveCommand != 0) MoveCameraDir(cam->MoveCommand);
                if (cam->TurnCommand != 0) RotateCamera(cam->TurnCommand);
            }
        }
        cam->MoveCommand = 0;
        cam->TurnCommand = 0;
        if (ConstrainCamera(cam->Position)) UpdateCamera();
    }

    StepPhysics();
    if (OnUpdate) OnUpdate();
}

// A failed step drops the time of its frame: the accumulator is emptied, so
// that the time of failing frames never piles up into a burst of steps.
void TEngine::StepPhysics() {
    if (!World) return;
    try {
        const double dt = std::clamp(FrameTime, MinPhysicsFrame, MaxPhysicsFrame);
        PhysicsAccumulator += dt;
        int steps = int(PhysicsAccumulator / PhysicsStepSize);
        steps = std::min(steps, MaxStepsPerCall);
        for (int i = 0; i < steps; ++i) {
            TCollideContext context;
            context.Callback = ContactCallback;
            if (Space && ContactCallback) dSpaceCollide(Space, &context, &CollideTrampoline);
            if (context.Error) std::rethrow_exception(context.Error);
            dWorldQuickStep(World, PhysicsStepSize);
            if (Physics.ContactGroup) dJointGroupEmpty(Physics.ContactGroup);
        }
        PhysicsAccumulator -= steps * double(PhysicsStepSize);
        PhysicsAccumulator = std::clamp(PhysicsAccumulator, 0.0, double(PhysicsStepSize));
    } catch (...) {
        if (Physics.ContactGroup) dJointGroupEmpty(Physics.ContactGroup);
        PhysicsAccumulator = 0;
    }
}
