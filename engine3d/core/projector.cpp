/*
 * Derives a projector's view and projection matrices and unit direction from its position and
 * target, and copies the placement to and from a backup array. SavePlacement has to come before
 * RestorePlacement, which copies the fields back without calling UpdateMatrices.
 */
#include "engine3d/core/resources.h"

#include <cstring>

void TProjector::SetPlacement(const D3DVECTOR& position, const D3DVECTOR& target) {
    Position = position;
    Target = target;
    UpdateMatrices();
}

void TProjector::UpdateMatrices() {
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXMatrixLookAtLH(&View, &Position, &Target, &up);
    D3DXMatrixPerspectiveFovLH(&Projection, FieldOfView, 1.0f, 1.0f, 200.0f);
    Direction = VecNormalize(Target - Position);
}

void TProjector::SavePlacement() {
    // 12 bytes are the three floats of one vector, hence the steps of three in Backup.
    std::memcpy(&Backup[0], &Position, 12);
    std::memcpy(&Backup[3], &Target, 12);
    std::memcpy(&Backup[6], &Direction, 12);
    std::memcpy(&Backup[9], Placement, sizeof(Placement));
}

void TProjector::RestorePlacement() {
    std::memcpy(&Position, &Backup[0], 12);
    std::memcpy(&Target, &Backup[3], 12);
    std::memcpy(&Direction, &Backup[6], 12);
    std::memcpy(Placement, &Backup[9], sizeof(Placement));
}
