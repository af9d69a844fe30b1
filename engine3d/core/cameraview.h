// The view matrix of a camera record, as the frame sets it: for the passes
// that need the frame's view before TEngine::UpdateCamera sets it.
#pragma once

#include "engine3d/core/camera.h"

// The view of the camera's place and turn (yaw, pitch, roll); its right, up
// and look axes go to the pointers that are given.
D3DXMATRIX CameraView(const TKamera& cam, TD3DVector* right = nullptr, TD3DVector* up = nullptr,
                      TD3DVector* look = nullptr);
