// The figures' effects: the attack each animated set and kind plays at its
// victim, the victim's death and the beam over its captured slot, the
// footstep dust and the knight's trail.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine3d/core/particleparams.h"

namespace game {

class TFigur;

void PlayAttackEffect(int figure);
// Also for a pawn taken en passant.
void PlayDeathEffect(int figure);
void PlayGraveBeam(int figure);

// Dust at foot 0 or 1 of a walking rook of sets 5 and 7.
void RaiseFootDust(const TFigur& f, int foot);
// The smoke trail of set 8's knight, when a move starts.
void StartKnightTrail(TFigur& f);
// The engine index of the last dust system, -1 none.
extern std::int32_t FootDustSystem;

// Offset turned about the vertical axis as the figure faces, plus a quarter
// turn (the models' front).
TD3DVector TurnWithFigure(const TFigur& f, const D3DVECTOR& offset);

// One request of the effects to the engine's particle factories.
struct TParticleRequest {
    bool Standard = false;  // AddParticleStd, else AddParticleSystem
    // AddParticleSystem:
    TD3DVector Position{};
    std::uint8_t Kind = 0;
    std::uint8_t EndMode = 0;
    bool HasParams = false;
    TParticleParams Params;
    // AddParticleStd:
    TParticleSettings Settings;
    std::uint8_t Flags = 0;
    std::string Texture;
    std::uint8_t ImageCode = 0;
    std::int32_t Index = -1;  // what the factory gave
};
// When set, every request is appended (the tests' view of the effects).
extern std::vector<TParticleRequest>* ParticleRequests;

}  // namespace game
