// TFigur: the timed move to a square or a point, its notices, and the step
// of every frame (move, body, threat blink).
#include <algorithm>
#include <cmath>

#include "engine3d/core/engine.h"
#include "engine3d/objects/md2.h"
#include "engine3d/objects/particles.h"
#include "engine3d/objects/terrain.h"
#include "game/environment.h"
#include "game/figure.h"
#include "game/figure_effects.h"
#include "game/options.h"
#include "game/state.h"

namespace game {

namespace {

float SquareWidth() {
    return BoardLayout.SquareRect.MaxX - BoardLayout.SquareRect.MinX;
}

float Distance(const D3DVECTOR& a, const D3DVECTOR& b) {
    const TD3DVector d = TD3DVector(a) - TD3DVector(b);
    return D3DXVec3Length(&d);
}

// The unit vector from A to B; zero when they coincide.
TD3DVector UnitFromTo(const D3DVECTOR& a, const D3DVECTOR& b) {
    TD3DVector d = TD3DVector(b) - TD3DVector(a);
    const float length = D3DXVec3Length(&d);
    return length > 0 ? d * (1.0f / length) : TD3DVector(0, 0, 0);
}

}  // namespace

void TFigur::MoveToPoint(const D3DVECTOR& p, float speed) {
    MoveRecord = TFigurMove{};
    MoveRecord.Moving = true;
    const float w = SquareWidth();
    MoveRecord.Speed = speed > -1 ? speed : std::sqrt(Scale * w * 0.35f) * MoveSpeedFactor;
    MoveRecord.StartPos = Position;
    MoveRecord.TargetPos = p;
    MoveRecord.TargetCell = TBoardPos{-1, -1};
    MoveRecord.ArriveRadius = 0.1f;
    MoveRecord.NearRadius = 2.5f * BoardLayout.Unit;
    float h = 0;
    const TD3DTerrain* board = BoardSurface();
    MoveRecord.FollowGround = board && board->GetHeight(p.x, p.z, h) && h == p.y;
    Direction = UnitFromTo(Position, MoveRecord.TargetPos);
}

void TFigur::MoveToCell(TBoardPos gridCell, bool followGround, float speed) {
    MoveRecord = TFigurMove{};
    MoveRecord.Moving = true;
    const float w = SquareWidth();
    MoveRecord.Speed = speed > -1 ? speed : std::sqrt(Scale * w * 0.35f) * MoveSpeedFactor;
    MoveRecord.StartPos = Position;
    // Without a board surface the move ends where it starts.
    const TD3DTerrain* board = BoardSurface();
    MoveRecord.TargetPos =
        board ? board->GetCellPoint(TPos{gridCell.X, gridCell.Y}, 1) : TD3DVector(Position);
    MoveRecord.TargetCell = gridCell;
    MoveRecord.ArriveRadius = 0.1f;
    MoveRecord.NearRadius = 0.5f * w;
    MoveRecord.FollowGround = followGround;
    Direction = UnitFromTo(Position, MoveRecord.TargetPos);

    if (!MD2Object()) return;
    const std::uint8_t set = PieceSet;
    if (Kind == 2 && (set == 5 || set == 7 || set == 8))
        MoveRecord.NearRadius = 5 * w;
    else if (Kind == 4 && (set == 6 || set == 8))
        MoveRecord.NearRadius = 2 * w;
    else if (Kind == 1 && set == 8)
        MoveRecord.NearRadius = 5 * w;
    else
        MoveRecord.NearRadius = 2.5f * BoardLayout.Unit;
    StartKnightTrail(*this);
    if (GameOptions.Animated) PlayAnimation(2, std::sqrt(MoveRecord.Speed) * AnimRate);
}

void TFigur::PauseMove(bool paused) {
    MoveRecord.Paused = paused;
    if (paused) {
        PlayAnimation(0, 5.0f);
        return;
    }
    PlayAnimation(2, AnimRate);
    // Effects hidden when the figure stopped come back; those started while
    // it stood end. An entry that stays is passed over.
    std::size_t i = 0;
    while (i < Effects.size()) {
        const TFigurEffect& e = Effects[i];
        if (e.ObjectKind == 12 && GameEngine &&
            TEngine::IsValidSlot(&GameEngine->ParticleSystems, e.ObjectIndex)) {
            TParticlesystem* system = GameEngine->ParticleSystems[std::size_t(e.ObjectIndex)];
            if (!system->Visible) {
                system->Visible = true;
                ++i;
                continue;
            }
        }
        if (!RemoveEffect(std::int32_t(i))) ++i;
    }
}

bool TFigur::HasArrived(const D3DVECTOR& p, const D3DVECTOR& t) {
    const float distance = Distance(p, t);
    if (distance <= MoveRecord.ArriveRadius) return true;
    if (Distance(t, MoveRecord.StartPos) < Distance(p, MoveRecord.StartPos)) return true;
    if (distance <= MoveRecord.NearRadius && OnNear && MoveRecord.NearFired == 0) {
        MoveRecord.NearFired = 1;
        OnNear(Index, TBoardPos{MoveRecord.TargetCell.X - BoardLayout.CellOffset.X,
                                MoveRecord.TargetCell.Y - BoardLayout.CellOffset.Y});
    }
    return false;
}

void TFigur::Update() {
    // 1. The move, held while the game waits with rendering or paused.
    TFigurMove& m = MoveRecord;
    if (WaitRenderingDepth() == 0 && m.Moving && !m.Paused) {
        const TBoardPos arrivedAt{m.TargetCell.X - BoardLayout.CellOffset.X,
                                  m.TargetCell.Y - BoardLayout.CellOffset.Y};
        if (HasArrived(Position, m.TargetPos)) {
            m.Moving = false;
            if (m.TargetCell.X >= 0 && m.TargetCell.Y >= 0)
                SetBoardPos(arrivedAt);
            else
                SetPosition(m.TargetPos);
            if (MD2Object()) SetRotation(RestRotation);
            if (OnArrive) OnArrive(Index, arrivedAt);
            if (MD2Index > -1) PlayAnimation(0, 5.0f);
        } else {
            Direction = UnitFromTo(Position, m.TargetPos);
            const float dt = GameEngine ? float(GameEngine->FrameTime) : 0.0f;
            TD3DVector p = Position + Direction * (m.Speed * dt);
            float h = 0;
            if (m.FollowGround) {
                const TD3DTerrain* board = BoardSurface();
                if (board && board->GetHeight(p.x, p.z, h)) p.y = h;
            }
            if (Distance(m.TargetPos, m.StartPos) < Distance(p, m.StartPos))
                SetPosition(m.TargetPos);
            else
                SetPosition(p);
            if (MD2Object()) {
                // The figure faces its way.
                const float length = std::hypot(Direction.x, Direction.z);
                if (length > 0) {
                    float yaw = std::acos(std::clamp(Direction.x / length, -1.0f, 1.0f));
                    if (Direction.z > 0) yaw = -yaw;
                    SetRotation(TD3DVector(Rotation.x, yaw, Rotation.z));
                }
            }
            if (GameOptions.Animated)
                for (std::size_t i = 0; i < Effects.size(); ++i)
                    UpdateEffectPosition(std::int32_t(i));
        }
    }

    // 2. The rigid body carries the figure.
    if (GameOptions.PhysicsOn) {
        if (Geom && Body) {
            const dReal* g = dGeomGetPosition(Geom);
            D3DXMATRIX r;
            D3DXMatrixIdentity(&r);
            D3DToODERotation3(dGeomGetRotation(Geom), r);
            const TD3DVector size = GetSize();
            const TD3DVector half(0, size.y / 2, 0);
            TD3DVector offset;
            D3DXVec3TransformNormal(&offset, &half, &r);
            const TD3DVector foot = TD3DVector(float(g[0]), float(g[1]), float(g[2])) - offset;
            if (Distance(Position, foot) > 0.01f) Position = foot;
            const TD3DVector ones(1, 1, 1);
            TD3DVector a, b;
            D3DXVec3TransformNormal(&a, &ones, &r);
            D3DXVec3TransformNormal(&b, &ones, &RotationMatrix);
            if (Distance(a, b) > 0.01f) RotationMatrix = r;
        }
        ApplyTransform();
    }

    // 3. The threat mark blinks a second on, a second off.
    if (Threatened && GameEngine) {
        const double now = GameEngine->GetFrameTime();
        if (now - BlinkTime > 1.0) {
            BlinkTime = now;
            BlinkOn = !BlinkOn;
            SetHighlight(BlinkOn);
        }
    }
}

}  // namespace game
