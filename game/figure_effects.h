// The figures' effects and animations: attack, death and grave beam.
#pragma once

namespace game {

void PlayAttackEffect(int figure);
// Also for a pawn taken en passant.
void PlayDeathEffect(int figure);
void PlayGraveBeam(int figure);

}  // namespace game
