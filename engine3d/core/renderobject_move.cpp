// The per-frame step of the render-object base: straight-line moves with
// their near and arrival notices, rotation animations, and the objects
// attached to an object.
#include "engine3d/core/renderobject.h"

#include "engine3d/core/engine.h"

namespace {

constexpr std::uint8_t NotifyNear = 1;
constexpr std::uint8_t NotifyArrival = 2;

float FrameSeconds() {
    return GameEngine ? float(GameEngine->FrameTime) : 0.0f;
}

}  // namespace

void TRenderobject::Update() {
    if (PhysicsDriven) {
        UpdatePhysics();
        return;
    }
    const float dt = FrameSeconds();
    if (Move.Active) {
        const float r = RemainingMoveDistance();
        if (r <= Move.ArrivalDistance) {
            // Stops where it is: the object is not put onto the target.
            Move.Active = false;
            if (MoveNotify && (MoveNotifyMask & NotifyArrival)) {
                MoveNotifyMask &= ~NotifyArrival;
                MoveNotify(MoveEventArrival, Info.Index, &Move);
            }
        } else if (r <= Move.NearDistance) {
            if (MoveNotify && (MoveNotifyMask & NotifyNear)) {
                MoveNotifyMask &= ~NotifyNear;
                MoveNotify(MoveEventNear, Info.Index, &Move);
            }
            ++Move.NearFrames;
        }
        if (Move.Active) {
            const TD3DVector direction = VecNormalize(Move.Target - Position);
            const TD3DVector next = Position + direction * (Move.Speed * dt);
            Move.Speed += Move.Acceleration * dt;
            SetPosition(next);
        }
    }
    if (Move.Rotating) {
        Rotation = Rotation + Move.AngularVelocity * dt;
        Move.AngularVelocity = Move.AngularVelocity + Move.AngularAcceleration * dt;
        // Rotation is already stored, so this only rebuilds the matrix.
        SetRotation(Rotation);
    }
}

// Clearing the whole record also ends a rotation animation.
void TRenderobject::MoveTo(const D3DVECTOR& target, std::uint8_t tag, float speed,
                           float acceleration) {
    Move = TMove{};
    Move.Active = true;
    Move.Start = Position;
    Move.Target = target;
    Move.Cell = MakePos(-1, -1);
    Move.Speed = speed;
    Move.Acceleration = acceleration;
    Move.ArrivalDistance = 0.05f;
    Move.NearDistance = 0.5f;
    Move.NearFrames = 0;
    Move.Tag = tag;
}

float TRenderobject::RemainingMoveDistance() const {
    return VecLength(Move.Target - Move.Start) - VecLength(Position - Move.Start);
}

void TRenderobject::SetRotationAnimation(const D3DVECTOR& angularVelocity,
                                         const D3DVECTOR& angularAcceleration) {
    Move.AngularVelocity = angularVelocity;
    Move.AngularAcceleration = angularAcceleration;
    Move.Rotating = true;
}

// ---- Attached objects ---------------------------------------------------------------

std::int32_t TRenderobject::LinkObject(std::int32_t id) {
    TObjectInfo info;
    if (id == Info.Id || !GameEngine || !GameEngine->DecodeObjectId(id, info)) return -1;
    std::int32_t result = -1;
    if (info.Kind == 4 || info.Kind == 8 || info.Kind == 12) {
        Links.push_back(info);
        result = std::int32_t(Links.size()) - 1;
    }
    UpdateLinkedObjects();
    return result;
}

bool TRenderobject::UnlinkObject(std::int32_t i) {
    if (i < 0 || std::size_t(i) >= Links.size()) return false;
    Links.erase(Links.begin() + i);
    return true;
}

namespace {

// The engine's object in the slot that Link names, when it is still that
// object (same unique number).
TRenderobject* LinkedObject(const TObjectInfo& link) {
    TEngine::TKindList list;
    if (!GameEngine || !GameEngine->KindToList(link.Kind, list) || link.Index < 0 ||
        std::size_t(link.Index) >= list.Size())
        return nullptr;
    TRenderobject* object = list.At(std::size_t(link.Index));
    return object && object->Info.Number == link.Number ? object : nullptr;
}

}  // namespace

// An entry whose slot now holds another object (or none) was removed from the
// engine behind our back: it is dropped.
void TRenderobject::UpdateLinkedObjects() {
    std::size_t i = 0;
    while (i < Links.size()) {
        if (TRenderobject* object = LinkedObject(Links[i])) {
            object->SetPosition(Position);
            ++i;
        } else {
            UnlinkObject(std::int32_t(i));
        }
    }
}

// Only objects still in their slots go: a slot that was freed and given to
// another object keeps that object.
void TRenderobject::RemoveLinkedObjects() {
    const TObjectInfoArray links = std::move(Links);
    Links.clear();
    for (const TObjectInfo& link : links)
        if (LinkedObject(link)) GameEngine->RemoveObject(link.Kind, link.Index);
}
