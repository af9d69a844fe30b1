// The projection parameters, camera placement, key-driven moves and turns,
// the ground and world-box constraint and the target camera.
#include "engine3d/core/engine.h"

#include "engine3d/core/renderobject.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/particles.h"
#include "engine3d/objects/scenery.h"
#include "platform/d3d9/glwindow.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float Pi = 3.14159265358979f;

// The sign test comes before the cast, because a negative index cast to std::size_t would become a
// huge number. A null result can mean an index out of range or an empty slot, so callers need one
// check for both.
TKamera* CameraAt(std::vector<TKamera*>& cameras, std::int32_t index) {
    if (index < 0 || std::size_t(index) >= cameras.size()) return nullptr;
    return cameras[std::size_t(index)];
}

// The same lookup for the object lists. The element type must convert to TRenderobject, which lets
// CenterCameraOnPosition read WorldBox from any of them through one pointer.
template <class T>
TRenderobject* Occupied(const std::vector<T*>& list, std::int32_t index) {
    if (index < 0 || std::size_t(index) >= list.size()) return nullptr;
    return list[std::size_t(index)];
}

}  // namespace

// ---- Projection -------------------------------------------------------------------

void TEngine::SetProjection(float nearPlane, float farPlane, float fieldOfView) {
    NearPlane = nearPlane;
    FarPlane = farPlane;
    FieldOfView = fieldOfView;
    // UpdateProjection takes no arguments, so the three fields have to be stored first. Unlike the
    // two setters below, this one does not call UpdateCamera.
    UpdateProjection();
}

void TEngine::SetFieldOfView(float value) {
    FieldOfView = value;
    UpdateProjection();
    UpdateCamera();
}

void TEngine::SetFarPlane(float value) {
    FarPlane = value;
    UpdateProjection();
    UpdateCamera();
}

// Without a render control the back buffer gives the size, as it does for
// the projection's aspect.
void TEngine::GetViewSize(RECT& r) const {
    // The zeros make a missing control fall into the back buffer branch. One bad dimension
    // replaces both: a control of 640 by 0 yields the full back buffer size, not a mix.
    std::int32_t width = 0, height = 0;
    if (RenderControl) {
        width = RenderControl->width();
        height = RenderControl->height();
    }
    if (width <= 0 || height <= 0) {
        width = std::int32_t(PresentParams.BackBufferWidth);
        height = std::int32_t(PresentParams.BackBufferHeight);
    }
    // Right and bottom are the fields written; left and top keep whatever the caller had in them.
    r.right = width;
    r.bottom = height;
}

// ---- Placement --------------------------------------------------------------------

void TEngine::SetCameraPosition(std::int32_t index, const D3DVECTOR& p, bool update) {
    TKamera* cam = CameraAt(Cameras, index);
    if (!cam) return;
    // ConstrainCamera returns to PreviousPosition and measures the slope from it, so it is saved
    // before the overwrite. If p refers to the camera's own Position, the new value is already
    // there and both fields end up equal.
    cam->PreviousPosition = cam->Position;
    cam->Position = p;
    if (update) UpdateCamera();
}

void TEngine::SetCurrentCameraPosition(const D3DVECTOR& p, bool update) {
    SetCameraPosition(CurrentCamera, p, update);
}

// Rotation holds radians, with x as pitch and y as yaw, as UpdateCameraFollow fills them. No
// earlier rotation is kept.
void TEngine::SetCameraRotation(std::int32_t index, const D3DVECTOR& r, bool update) {
    TKamera* cam = CameraAt(Cameras, index);
    if (!cam) return;
    cam->Rotation = r;
    if (update) UpdateCamera();
}

void TEngine::SetCurrentCameraRotation(const D3DVECTOR& r, bool update) {
    SetCameraRotation(CurrentCamera, r, update);
}

void TEngine::SetCameraPlacement(std::int32_t index, const D3DVECTOR& p, const D3DVECTOR& r,
                                 bool update) {
    TKamera* cam = CameraAt(Cameras, index);
    if (!cam) return;
    // Position and rotation change together so that one UpdateCamera covers both, with no state in
    // between where just one of them is new.
    cam->PreviousPosition = cam->Position;
    cam->Position = p;
    cam->Rotation = r;
    if (update) UpdateCamera();
}

void TEngine::MoveCamera(const D3DVECTOR& p, const D3DVECTOR& r, bool update) {
    SetCameraPlacement(CurrentCamera, p, r, update);
}

// ---- Key-driven moves and turns -------------------------------------------------------

void TEngine::MoveCameraDir(std::uint8_t command) {
    TKamera* cam = CameraAt(Cameras, CurrentCamera);
    if (!cam) return;
    // Commands 1 to 4 follow the camera's own axes, while 5 and 6 use the world's vertical
    // whatever the pitch. An unknown command leaves a zero direction, yet MoveCameraBy still runs
    // with its constraint, callback and update.
    TD3DVector direction{0, 0, 0};
    switch (command) {
        case 1:
            direction = cam->Look;
            break;
        case 2:
            direction = -cam->Look;
            break;
        case 3:
            direction = -cam->Right;
            break;
        case 4:
            direction = cam->Right;
            break;
        case 5:
            direction = TD3DVector(0, 1, 0);
            break;
        case 6:
            direction = TD3DVector(0, -1, 0);
            break;
        default:
            break;
    }
    MoveCameraBy(direction);
}

void TEngine::MoveCameraBy(const D3DVECTOR& direction) {
    TKamera* cam = CameraAt(Cameras, CurrentCamera);
    if (!cam) return;
    // The step is taken before ConstrainCamera, which may set Speed to 0. Speed 10 with a
    // SmoothFrameTime of 0.02 gives 0.2 units for a direction of length one; a longer direction
    // moves proportionally further.
    const float step = cam->Speed * float(SmoothFrameTime);
    cam->PreviousPosition = cam->Position;
    cam->Position = cam->Position + TD3DVector(direction) * step;
    // Position is passed by reference and corrected in place, so the callback sees the constrained
    // place. UpdateCamera comes last and picks up what the callback may have changed.
    ConstrainCamera(cam->Position);
    if (OnCameraMoved) OnCameraMoved();
    UpdateCamera();
}

void TEngine::RotateCamera(std::uint8_t command) {
    TKamera* cam = CameraAt(Cameras, CurrentCamera);
    if (!cam) return;
    // Turning reuses the move speed at a tenth: Speed 10 and a SmoothFrameTime of 0.02 turn by
    // 0.02 radians. The angles are neither wrapped nor limited here.
    const float step = 0.1f * cam->Speed * float(SmoothFrameTime);
    switch (command) {
        case 1:
            cam->Rotation.x += step;
            break;
        case 2:
            cam->Rotation.x -= step;
            break;
        case 3:
            cam->Rotation.y += step;
            break;
        case 4:
            cam->Rotation.y -= step;
            break;
        case 5:
            cam->Rotation.z += step;
            break;
        case 6:
            cam->Rotation.z -= step;
            break;
        default:
            break;
    }
    // Here the update precedes the callback, the reverse of MoveCameraBy, so the listener is told
    // of a rotation already applied.
    UpdateCamera();
    if (OnCameraTurned) OnCameraTurned(cam->Rotation);
}

// ---- Ground and world box -----------------------------------------------------------

bool TEngine::PointInWorldBox(const D3DVECTOR& p) const {
    // The bounds are inclusive, so a point that ConstrainCamera has clamped onto a face counts as
    // inside and is not corrected again.
    return WorldBox.MinX <= p.x && p.x <= WorldBox.MaxX && WorldBox.MinZ <= p.z &&
           p.z <= WorldBox.MaxZ && WorldBox.MinY <= p.y && p.y <= WorldBox.MaxY;
}

// P is usually the camera's own position, so the setters called here see
// the changed value already.
bool TEngine::ConstrainCamera(D3DVECTOR& p) {
    // The result tells whether p was altered. UpdateCameraFollow relies on it, because angles
    // worked out for the old p no longer point at the target.
    TKamera* cam = CameraAt(Cameras, CurrentCamera);
    if (!cam) return false;
    bool changed = false;
    // Slots can be empty, so a list with entries does not prove there is a terrain. With target
    // kind 9 and no terrain, both ground branches are skipped and just the world box applies.
    const bool anyTerrain =
        std::any_of(Terrains.begin(), Terrains.end(), [](TD3DTerrain* t) { return t != nullptr; });
    if (cam->TargetKind == 9 && anyTerrain) {
        // Beyond the terrains there is no ground to stand on, so a camera with a positive
        // GroundHeight has its whole move undone. With zero or less it may leave the terrain.
        if (FindTerrainAt(p.x, p.z) < 0) {
            if (cam->GroundHeight > 0) {
                p = cam->PreviousPosition;
                changed = true;
            }
        } else {
            float h = 0;
            GetGroundHeight(h, 1u << 9, p.x, p.z, 0, 0);
            if (cam->Mode == 2 && cam->GroundHeight > 0) {
                p.y = h + cam->GroundHeight;
                // Keep the speed along the slope.
                const TD3DVector previous = cam->PreviousPosition;
                // The level step plus the climb is longer than one step, so the direction is kept
                // and the length cut back. With step 1 and ground rising 0.75 per unit, the raw
                // move is (1, 0.75), length 1.25; it becomes (0.8, 0.6), length 1.
                const TD3DVector d = VecNormalize(TD3DVector(p) - previous);
                p = previous + d * (float(SmoothFrameTime) * cam->Speed);
                // Shortening the move changed x and z, so the height under the first point no
                // longer applies.
                GetGroundHeight(h, 1u << 9, p.x, p.z, 0, 0);
                p.y = h + cam->GroundHeight;
                SetCurrentCameraPosition(p, true);
                changed = true;
            } else if (p.y - cam->MinGroundClearance < h) {
                // Sinking below the clearance lifts the camera and stops it. Ground 10, clearance
                // 2 and p.y 11 give 9 < 10, so p.y becomes 12. No setter is called here; the
                // caller's reference carries the result.
                p.y = h + cam->MinGroundClearance;
                cam->Speed = 0;
                cam->MoveCommand = 0;
                changed = true;
            }
        }
    } else if (cam->GroundHeight > 0 && cam->TargetKind == 0) {
        // Without a target the height is asked of all kinds. The test is against the surface
        // itself, but the lift adds GroundHeight: over ground 10 with GroundHeight 2, a camera at
        // 11 stays and one at 9 goes to 12.
        const float h = GetHeightAt(AllKinds, 0, p.x, p.z, 0);
        if (p.y < h) {
            p.y = h + cam->GroundHeight;
            SetCurrentCameraPosition(p, true);
            cam->Speed = 0;
            cam->MoveCommand = 0;
            changed = true;
        }
    }
    // The box comes after the ground rules and so has the last word. std::clamp requires each
    // minimum to be no greater than its maximum.
    if (!PointInWorldBox(p)) {
        p.x = std::clamp(p.x, WorldBox.MinX, WorldBox.MaxX);
        p.z = std::clamp(p.z, WorldBox.MinZ, WorldBox.MaxZ);
        p.y = std::clamp(p.y, WorldBox.MinY, WorldBox.MaxY);
        SetCurrentCameraPosition(p, true);
        changed = true;
    }
    return changed;
}

// ---- Target camera ----------------------------------------------------------------

void TEngine::CenterCameraOn(std::uint8_t mode, const D3DVECTOR* point, float minDistance,
                             float maxDistance, std::int32_t id) {
    TKamera* cam = CameraAt(Cameras, CurrentCamera);
    if (!cam) return;
    TObjectInfo info;
    // An id that does not decode means no target. Kind 0 also switches ConstrainCamera to its test
    // against all kinds.
    if (DecodeObjectId(id, info)) {
        cam->TargetKind = info.Kind;
        cam->TargetIndex = info.Index;
    } else {
        cam->TargetKind = 0;
        cam->TargetIndex = -1;
    }
    cam->Mode = mode;
    cam->MinDistance = minDistance;
    cam->MaxDistance = maxDistance;
    // Mode 1 backs the camera away from the target along its present view direction. Target
    // (0,0,0), Look (0,0,1) and minDistance 5 put it at (0,0,-5). Without a point, the earlier
    // TargetPoint is used.
    if (mode == 1) {
        if (point) cam->TargetPoint = *point;
        SetCurrentCameraPosition(cam->TargetPoint - cam->Look * minDistance, true);
    }
    // This reads the target kind and index, so they must be set by now. For a live object the box
    // centre then replaces the point given above.
    CenterCameraOnPosition();
}

void TEngine::CenterCameraOnPosition() {
    TKamera* cam = CameraAt(Cameras, CurrentCamera);
    if (!cam) return;
    TRenderobject* target = nullptr;
    // The kind number chooses the list to search. A kind without a case, or an emptied slot,
    // leaves TargetPoint as it was.
    switch (cam->TargetKind) {
        case 1:
            target = Occupied(D3DObjects, cam->TargetIndex);
            break;
        case 2:
            target = Occupied(MD2Objects, cam->TargetIndex);
            break;
        case 9:
            target = Occupied(Terrains, cam->TargetIndex);
            break;
        case 12:
            target = Occupied(ParticleSystems, cam->TargetIndex);
            break;
        default:
            break;
    }
    if (!target) return;
    const TD3DVector min(target->WorldBox.Min), max(target->WorldBox.Max);
    const TD3DVector centre = min + (max - min) * 0.5f;
    // The tolerance keeps rounding noise from causing a follow update for an object at rest. Move
    // 0 re-aims without a step, though it still enforces the distance limits.
    if (VecLength(centre - cam->TargetPoint) > 0.001f) {
        cam->TargetPoint = centre;
        UpdateCameraFollow(0);
    }
}

bool TEngine::UpdateCameraFollow(std::uint8_t move) {
    TKamera* cam = CameraAt(Cameras, CurrentCamera);
    if (!Initialised || !cam || cam->Mode == 0) return false;
    // p is a working copy; the camera changes when a setter is called with it.
    TD3DVector p = cam->Position;
    float dist = 0, h = 0;
    float yaw = cam->Rotation.y, pitch = cam->Rotation.x;

    // Keeps P between the distances and finds the angles that look at the
    // target. Straight above (or at) the target the yaw has no meaning: it
    // stays, and the camera looks straight down.
    auto aimAtTarget = [&] {
        // The direction runs from target to camera, so scaling it slides the camera along the line
        // of sight. With MinDistance 5, a camera 2 units away is pushed out to 5. The angles are
        // computed afterwards, from the corrected p.
        const TD3DVector t = cam->TargetPoint;
        const TD3DVector d = p - t;
        const TD3DVector n = VecNormalize(d);
        dist = VecLength(d);
        if (dist < cam->MinDistance) {
            dist = cam->MinDistance;
            p = t + n * dist;
            SetCurrentCameraPosition(p, true);
        } else if (dist > cam->MaxDistance) {
            dist = cam->MaxDistance;
            p = t + n * dist;
            SetCurrentCameraPosition(p, true);
        }
        h = std::sqrt((t.x - p.x) * (t.x - p.x) + (t.z - p.z) * (t.z - p.z));
        if (h <= 0 || dist <= 0) {
            pitch = Pi / 2;
            return;
        }
        // asin covers just the half circle where the target lies towards +Z; the other half is
        // mirrored with Pi - yaw. Target at the origin and camera at (3,0,4) give asin(-0.6) =
        // -0.644, then 3.785, which faces (-0.6, -0.8). The clamp stops rounding from producing a
        // NaN.
        yaw = std::asin(std::clamp((t.x - p.x) / h, -1.0f, 1.0f));
        pitch = std::acos(std::clamp(h / dist, -1.0f, 1.0f));
        if (p.z > t.z) yaw = Pi - yaw;
    };
    // Roll is reset to zero. The update requested here also covers a position stored just before
    // with update off.
    auto turn = [&] { SetCurrentCameraRotation(TD3DVector(pitch, yaw, 0), true); };

    // Fills dist, h, yaw and pitch, which the moves below start from.
    aimAtTarget();
    const TD3DVector t = cam->TargetPoint;
    const float step = cam->Speed * float(SmoothFrameTime);
    switch (move) {
        case 0:
            turn();
            break;
        case 1:
            // MoveCameraDir writes the camera itself, so p is read back before aiming. An
            // overshoot is undone there: from 5.1 with MinDistance 5, a step of 0.5 reaches 4.6
            // and is pushed back to 5.
            if (dist > cam->MinDistance) {
                MoveCameraDir(1);
                p = cam->Position;
                aimAtTarget();
                turn();
            }
            break;
        case 2:
            MoveCameraDir(2);
            p = cam->Position;
            aimAtTarget();
            turn();
            break;
        case 3:
        case 4:
            // Orbits at constant height on a circle of radius h, inverting the yaw formula above.
            // With the target at the origin, h 5 and yaw 0, the camera stands at z -5 and faces
            // +Z.
            yaw += (move == 3 ? 0.1f : -0.1f) * step;
            p.x = t.x - std::sin(yaw) * h;
            p.z = t.z - std::cos(yaw) * h;
            // A corrected p is off the planned circle, so the angles must be found again before
            // turning.
            if (ConstrainCamera(p)) aimAtTarget();
            SetCurrentCameraPosition(p, false);
            turn();
            break;
        case 5:
        case 6:
            // A vertical step leaves h unchanged, so distance and pitch change while yaw stays.
            p.y += move == 5 ? step : -step;
            dist = VecLength(t - p);
            if (dist > 0) pitch = std::acos(std::clamp(h / dist, -1.0f, 1.0f));
            // A step that would leave the box is dropped rather than clamped. Since p is a copy,
            // the camera keeps its place.
            if (PointInWorldBox(p)) {
                if (ConstrainCamera(p)) aimAtTarget();
                SetCurrentCameraPosition(p, false);
                turn();
            }
            break;
        default:
            break;
    }
    // Recorded even when the move was blocked or unknown; true means the follow ran, not that the
    // camera moved.
    cam->LastMoveCommand = move;
    return true;
}
